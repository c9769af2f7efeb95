/*
 * Finds documents that need attention: one number written in several ways, and CPF or CNPJ numbers
 * whose check digits do not match. LeDocumentos builds a list of occurrences through LeTextos, and
 * GrafiasDiferentes and DigitosErrados each work on such a list without touching the database.
 * Both trim trailing blanks first, then use Normaliza for the bare number; the former groups by
 * that number, the latter by the spelling. Results come out in the key order of a map.
 */
#include "cli/Documentos.h"

#include "merge/Consultas.h"

#include <algorithm>
#include <map>

namespace vardelo::cli {

namespace {

bool SoDigitos(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The check digit for the digits given, with weights running from `pesoInicial` down to 2
// and starting again at 9 (CNPJ) or not at all (CPF).
int Digito(std::string_view digitos, int pesoInicial, int pesoMaximo) {
    // For the CPF digits 111444777 the weights 10 to 2 give 162, which leaves 8 over 11, so the
    // digit is 3. For the CNPJ digits 112223330001 the weights run 5 to 2, then 9 to 2, and give
    // 102, remainder 3, digit 8.
    int soma = 0;
    int peso = pesoInicial;
    for (char c : digitos) {
        soma += (c - '0') * peso;
        peso = peso == 2 ? pesoMaximo : peso - 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

std::string SemBrancosNoFim(std::string texto) {
    while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= 32)
        texto.pop_back();
    return texto;
}

} // namespace

std::string Normaliza(std::string_view documento) {
    std::string saida;
    for (char c : documento)
        if (c != '.' && c != '/' && c != '-' && c != ' ' && c != '\t')
            saida += c;
    return saida;
}

bool CnpjValido(std::string_view d) {
    // The size and digit tests come first because the fixed indexes and the subtraction of '0'
    // below depend on them.
    if (d.size() != 14 || !SoDigitos(d))
        return false;
    return Digito(d.substr(0, 12), 5, 9) == d[12] - '0' && Digito(d.substr(0, 13), 6, 9) == d[13] - '0';
}

bool CpfValido(std::string_view d) {
    if (d.size() != 11 || !SoDigitos(d))
        return false;
    return Digito(d.substr(0, 9), 10, 10) == d[9] - '0' && Digito(d.substr(0, 10), 11, 11) == d[10] - '0';
}

std::vector<Grafias> GrafiasDiferentes(const std::vector<Ocorrencia>& ocorrencias) {
    std::map<std::string, Grafias> porNumero;
    for (const Ocorrencia& o : ocorrencias) {
        const std::string grafia = SemBrancosNoFim(o.documento);
        const std::string normalizado = Normaliza(grafia);
        if (normalizado.empty())
            continue;
        Grafias& g = porNumero[normalizado];
        g.normalizado = normalizado;
        // The linear search keeps spellings in order of first appearance. With 111.444.777-35 for
        // code 4 and 11144477735 for code 9, both land under one number and the group is returned;
        // a document repeated in a single spelling is not.
        auto it = std::find_if(g.grafias.begin(), g.grafias.end(),
                               [&](const auto& par) { return par.first == grafia; });
        if (it == g.grafias.end())
            g.grafias.push_back({grafia, {o.codigo}});
        else
            it->second.push_back(o.codigo);
    }
    std::vector<Grafias> saida;
    for (auto& [numero, g] : porNumero)
        if (g.grafias.size() > 1)
            saida.push_back(std::move(g));
    return saida;
}

std::vector<DocumentoInvalido> DigitosErrados(const std::vector<Ocorrencia>& ocorrencias) {
    std::map<std::string, DocumentoInvalido> porGrafia;
    for (const Ocorrencia& o : ocorrencias) {
        const std::string grafia = SemBrancosNoFim(o.documento);
        const std::string numero = Normaliza(grafia);
        // Empty text passes SoDigitos, but like any length other than 11 and 14 it gets no tipo
        // and is skipped.
        if (!SoDigitos(numero))
            continue;
        const char* tipo = nullptr;
        if (numero.size() == 14 && !CnpjValido(numero))
            tipo = "CNPJ";
        else if (numero.size() == 11 && !CpfValido(numero))
            tipo = "CPF";
        if (!tipo)
            continue;
        DocumentoInvalido& d = porGrafia[grafia];
        d.documento = grafia;
        d.tipo = tipo;
        d.codigos.push_back(o.codigo);
    }
    std::vector<DocumentoInvalido> saida;
    for (auto& [grafia, d] : porGrafia)
        saida.push_back(std::move(d));
    return saida;
}

// Rows with a NULL text are left out too, as a comparison with NULL is not true. The order by code
// carries over to the code lists built from the result.
std::vector<std::pair<int32_t, std::string>> LeTextos(Conexao& conexao, const std::string& tabela,
                                                      const std::string& colunaCodigo,
                                                      const std::string& colunaTexto) {
    // Fixed texts: the table and column names come from the tool itself, never from input.
    Consulta consulta("Q_Textos", conexao,
                      {"SELECT " + colunaCodigo + ", " + colunaTexto + " FROM " + tabela,
                       "WHERE " + colunaTexto + " <> ''", "ORDER BY " + colunaCodigo},
                      {{colunaCodigo, TipoCampo::Inteiro}, {colunaTexto, TipoCampo::Texto}});
    consulta.Open();
    consulta.FetchAll();
    std::vector<std::pair<int32_t, std::string>> saida;
    for (consulta.First(); !consulta.Eof(); consulta.Next())
        saida.emplace_back(Codigo(consulta, colunaCodigo), Documento(consulta, colunaTexto));
    consulta.Close();
    return saida;
}

std::vector<Ocorrencia> LeDocumentos(Conexao& conexao, const std::string& tabela,
                                     const std::string& colunaCodigo, const std::string& colunaDocumento) {
    std::vector<Ocorrencia> saida;
    // The pair is (code, text) while Ocorrencia starts with the text. The texts can be moved out
    // because the vector is a temporary that lives until the loop ends.
    for (auto& [codigo, documento] : LeTextos(conexao, tabela, colunaCodigo, colunaDocumento))
        saida.push_back({std::move(documento), codigo});
    return saida;
}

} // namespace vardelo::cli
