// The CSV files the terminal writes (the report and the plan), as a spreadsheet in a Portuguese
// locale opens them: fields separated by ";", UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace vardelo::cli {

// One field: quoted when it holds the separator, a quote or a line break; with a leading
// apostrophe when a spreadsheet would read it as a formula (it starts with =, +, -, @, a tab or
// a carriage return), so that a customer's name is shown and never evaluated.
std::string CampoCsv(const std::string& texto);

// A path as UTF-8 text, for messages and the files' heads.
std::string TextoUtf8(const std::filesystem::path& caminho);

} // namespace vardelo::cli
