/*
 * Escapes fields and converts paths; the apostrophe goes on before the quoting test, so =1;2 comes
 * out as "'=1;2".
 */
#include "cli/Csv.h"

#include <string_view>

namespace vardelo::cli {

std::string CampoCsv(const std::string& original) {
    const bool formula =
        !original.empty() && std::string_view("=+-@\t\r").find(original.front()) != std::string_view::npos;
    const std::string texto = formula ? "'" + original : original;
    if (texto.find_first_of(";\"\r\n") == std::string::npos)
        return texto;
    std::string saida = "\"";
    for (char c : texto) {
        if (c == '"')
            saida += '"';
        saida += c;
    }
    return saida + "\"";
}

std::string TextoUtf8(const std::filesystem::path& caminho) {
    const std::u8string u = caminho.u8string();
    // u8string holds char8_t, which does not convert to char by itself, so the bytes are copied
    // across.
    return std::string(u.begin(), u.end());
}

} // namespace vardelo::cli
