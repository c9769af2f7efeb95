// The nearest known word to a mistyped one, for "você quis dizer ...?".
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vardelo::cli {

// The candidate the typed word most likely meant: the one it begins (at least two letters,
// leading dashes and letter case aside), else the only nearest within a small edit distance
// (a swap of two neighbours counting as one edit). Nothing when no candidate is close enough
// or two are equally close.
std::optional<std::string> MaisParecida(const std::string& digitado,
                                        const std::vector<std::string>& candidatos);

} // namespace vardelo::cli
