/*
 * Turns the technician's choices into values a merge can test: a list of excluded documents, role
 * names and the spellings in a group. Text goes through Le, which reads the file whole, then
 * DoTexto, which sorts each entry into a set of digit strings or a set of plain texts. Contem
 * reduces its argument the same way, so both sides must keep using SoDigitos and SemBrancos alike.
 */
#include "merge/Escolhas.h"

#include "db/Erros.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vardelo {

namespace {

std::string_view SemBrancos(std::string_view texto) {
    const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!texto.empty() && branco(texto.front()))
        texto.remove_prefix(1);
    while (!texto.empty() && branco(texto.back()))
        texto.remove_suffix(1);
    return texto;
}

} // namespace

std::string SoDigitos(std::string_view documento) {
    std::string digitos;
    for (char c : documento)
        if (c >= '0' && c <= '9')
            digitos += c;
    return digitos;
}

NaoUnificar NaoUnificar::Le(const std::filesystem::path& arquivo) {
    std::error_code erro;
    const auto tipo = std::filesystem::status(arquivo, erro).type();
    // A status that fails for another reason, such as denied access, is not taken as an empty
    // list: it goes on to the exception below.
    if (tipo == std::filesystem::file_type::not_found)
        return {};
    std::ifstream entrada;
    std::ostringstream texto;
    if (tipo == std::filesystem::file_type::regular) {
        entrada.open(arquivo, std::ios::binary);
        if (entrada && entrada.peek() != std::ifstream::traits_type::eof())
            texto << entrada.rdbuf();
    }
    if (tipo != std::filesystem::file_type::regular || !entrada.is_open() || entrada.bad()) {
        const std::u8string nome = arquivo.u8string();
        throw ErroCliente("Não foi possível ler a lista de documentos que não se unificam " +
                          std::string(nome.begin(), nome.end()));
    }
    return DoTexto(texto.str());
}

NaoUnificar NaoUnificar::DoTexto(std::string_view texto) {
    // A UTF-8 byte order mark would otherwise stick to the first entry and keep a text such as
    // "ISENTO" from matching.
    if (texto.substr(0, 3) == "\xEF\xBB\xBF")
        texto.remove_prefix(3);
    NaoUnificar lista;
    while (!texto.empty()) {
        const size_t fim = texto.find('\n');
        std::string_view linha = texto.substr(0, fim);
        // Without a final line break fim is npos, so the last line is taken whole and the loop
        // ends.
        texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
        linha = SemBrancos(linha.substr(0, linha.find('#')));
        if (linha.empty())
            continue;
        const std::string digitos = SoDigitos(linha);
        // One digit is enough to file a line by number: "12.345-6 # filial" is stored as "123456".
        if (digitos.empty())
            lista.textos_.emplace(linha);
        else
            lista.digitos_.insert(digitos);
    }
    return lista;
}

bool NaoUnificar::Contem(std::string_view documento) const {
    const std::string digitos = SoDigitos(documento);
    if (!digitos.empty())
        return digitos_.count(digitos) > 0;
    // Texts match exactly, case included; a blank document is never found because blank lines are
    // not stored.
    return textos_.count(std::string(SemBrancos(documento))) > 0;
}

const char* NomePapel(Papel papel) {
    switch (papel) {
    case Papel::Sobrevivente:
        return "sobrevivente";
    case Papel::Duplicata:
        return "duplicata";
    case Papel::Fora:
        return "fora";
    }
    return "";
}

std::optional<Papel> PapelPorNome(std::string_view nome) {
    for (Papel p : {Papel::Sobrevivente, Papel::Duplicata, Papel::Fora})
        if (nome == NomePapel(p))
            return p;
    return std::nullopt;
}

std::vector<std::string> GrafiasDoGrupo(const GrupoPlano& grupo) {
    std::vector<std::string> grafias;
    for (const MembroPlano& m : grupo.membros)
        if (std::find(grafias.begin(), grafias.end(), m.documento) == grafias.end())
            grafias.push_back(m.documento);
    return grafias;
}

} // namespace vardelo
