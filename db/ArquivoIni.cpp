/*
 * Looks up one value in an INI settings file. LeValorIni reads the file whole and decodes it by
 * its byte order mark, then hands the text to ValorIni, which scans it line by line and needs no
 * file. A missing file, section or key gives the same empty string as a key with no value, so a
 * caller cannot tell them apart.
 */
#include "db/ArquivoIni.h"

#include "db/Texto.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

namespace vardelo {

namespace {

constexpr size_t kMaximoValor = 2047;

std::string_view Apara(std::string_view s) {
    const auto branco = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && branco(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && branco(s.back()))
        s.remove_suffix(1);
    return s;
}

// Cuts UTF-8 text after `maximo` characters.
std::string Corta(std::string_view s, size_t maximo) {
    size_t caracteres = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted and a
        // cut never splits one: with `maximo` 2, "aéb" is cut at byte 3 and gives "aé".
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && caracteres++ == maximo)
            return std::string(s.substr(0, i));
    }
    return std::string(s);
}

} // namespace

std::string ValorIni(const std::string& texto, const std::string& secao, const std::string& chave) {
    bool secaoVista = false;
    bool naSecao = false;
    size_t inicio = 0;
    while (inicio <= texto.size()) {
        // A CRLF pair yields an extra empty line, which matches nothing.
        size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string::npos)
            fim = texto.size();
        const std::string_view linha = Apara(std::string_view(texto).substr(inicio, fim - inicio));
        inicio = fim + 1;
        if (!linha.empty() && linha.front() == '[') {
            if (naSecao)
                return {}; // only the first section of that name is searched
            const size_t fecha = linha.find(']');
            // "[ Base ]" gives "Base"; without a closing bracket the rest of the line is the name.
            const std::string_view nome =
                Apara(linha.substr(1, fecha == std::string_view::npos ? linha.size() - 1 : fecha - 1));
            naSecao = !secaoVista && IguaisSemCaixa(nome, secao);
            secaoVista = secaoVista || naSecao;
            continue;
        }
        if (!naSecao)
            continue;
        // Only the first '=' splits, so a value may contain others.
        const size_t igual = linha.find('=');
        if (igual == std::string_view::npos || !IguaisSemCaixa(Apara(linha.substr(0, igual)), chave))
            continue;
        std::string_view valor = Apara(linha.substr(igual + 1));
        // Trimming came first, so spaces inside the quotes survive. The size test keeps a lone
        // quote from serving as both ends.
        if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') &&
            valor.back() == valor.front())
            valor = valor.substr(1, valor.size() - 2);
        return Corta(valor, kMaximoValor);
    }
    return {};
}

std::string LeValorIni(const std::filesystem::path& arquivo, const std::string& secao,
                       const std::string& chave) {
    std::string bytes;
    try {
        // Binary mode keeps newline translation from altering UTF-16 bytes.
        std::ifstream entrada(arquivo, std::ios::binary);
        if (!entrada)
            return {};
        bytes.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {}; // a file that cannot be read gives the default, as the system's reader does
    }
    std::string texto;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        texto = DeUtf16(std::string_view(bytes).substr(2), false);
    else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        texto = DeUtf16(std::string_view(bytes).substr(2), true);
    else
        texto = DeAnsi(bytes);
    return ValorIni(texto, secao, chave);
}

} // namespace vardelo
