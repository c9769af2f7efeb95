/*
 * Finds the one known word that a mistyped word most likely stands for. A word that begins exactly
 * one candidate wins outright; otherwise the candidates are compared by edit distance, and a tie
 * or too great a distance gives no suggestion. Comparison ignores leading dashes and letter case,
 * but the candidate is returned as it was spelled in the list.
 */
#include "cli/Sugestao.h"

#include <algorithm>
#include <cctype>

namespace vardelo::cli {

namespace {

std::string SemTracosMinusculo(const std::string& texto) {
    // A text of dashes alone makes the search return npos; min() turns that into the length, and
    // substr then gives an empty string instead of throwing.
    std::string saida = texto.substr(std::min(texto.find_first_not_of('-'), texto.size()));
    for (char& c : saida)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return saida;
}

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of
// neighbouring characters.
size_t Distancia(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i characters of a and the first j of b. For "ab"
    // and "ba" the plain edits give 2, but the swap adds 1 to d[0][0] and gives 1.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t custo = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + custo});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::optional<std::string> MaisParecida(const std::string& digitado,
                                        const std::vector<std::string>& candidatos) {
    const std::string palavra = SemTracosMinusculo(digitado);
    if (palavra.empty())
        return std::nullopt;

    std::vector<const std::string*> comecos;
    for (const std::string& c : candidatos)
        if (palavra.size() >= 2 && SemTracosMinusculo(c).rfind(palavra, 0) == 0)
            comecos.push_back(&c);
    // Several candidates with the same beginning decide nothing here and go on to the distance
    // comparison.
    if (comecos.size() == 1)
        return *comecos.front();

    // Short words allow one edit, longer ones two.
    const size_t limite = palavra.size() <= 4 ? 1 : 2;
    const std::string* melhor = nullptr;
    // Starting one above the limit means a candidate must be within the limit to be chosen. A
    // distance equal to this start may set the tie flag early, but the first closer candidate
    // clears it.
    size_t menor = limite + 1;
    bool empate = false;
    for (const std::string& c : candidatos) {
        const size_t d = Distancia(palavra, SemTracosMinusculo(c));
        if (d < menor) {
            menor = d;
            melhor = &c;
            empate = false;
        } else if (d == menor) {
            empate = true;
        }
    }
    if (!melhor || empate)
        return std::nullopt;
    return *melhor;
}

} // namespace vardelo::cli
