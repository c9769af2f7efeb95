/*
 * Builds the list of text columns that may be filled in one of two tables. The catalog entry comes
 * first, then a set of excluded names, and a described column is kept only if it is outside that
 * set and holds text. The emptiness test stands apart and looks only at a value's null flag and
 * bytes.
 */
#include "db/Completaveis.h"

#include "db/TabelaCatalogo.h"

#include <algorithm>
#include <set>

namespace vardelo {

namespace {

// Codes, documents and links, whatever the catalog says of them.
constexpr const char* kNuncaCompletadas[] = {"CLI_CODIGO", "CLI_CGCCPF", "CLI_CODIGOFINANCEIRO",
                                             "PES_CODIGO", "PES_CGCCPF", "PES_GUID"};
constexpr short kConjuntoOctets = 1;

const char* TabelaDe(bool financeiro) {
    return financeiro ? "TB_Pessoas" : "TB_Clientes";
}
const char* CodigoDe(bool financeiro) {
    return financeiro ? "PES_CODIGO" : "CLI_CODIGO";
}

bool EhTexto(const ValorColuna& c) {
    // The low byte of a string's subtype is its character set, the high byte its collation: 0x0101
    // masks to 1 and is refused.
    if (c.tipo == SQL_TEXT || c.tipo == SQL_VARYING)
        return (c.subtipo & 0xFF) != kConjuntoOctets; // bytes, not characters
    return c.tipo == SQL_BLOB && c.subtipo == 1;
}

} // namespace

bool ValorVazio(const ValorColuna& valor) {
    if (valor.nulo)
        return true;
    // A zero-length value passes too. Without the cast, a signed char such as 0xE7 would be
    // negative and count as blank.
    return std::all_of(valor.bytes.begin(), valor.bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

CamposCompletaveis LeCamposCompletaveis(Conexao& conexao, bool financeiro) {
    const TabelaCatalogo t = LeTabela(conexao, TabelaDe(financeiro));
    CamposCompletaveis campos;
    campos.tabela = t.nome;
    campos.colunaCodigo = CodigoDe(financeiro);
    // The table and code column names are already set here; only the column list stays empty.
    if (t.colunas.empty())
        return campos;
    const std::vector<std::string> chaves = ColunasDeChaves(conexao, t.nome);
    std::set<std::string> fora(chaves.begin(), chaves.end());
    fora.insert(std::begin(kNuncaCompletadas), std::end(kNuncaCompletadas));
    fora.insert(t.chave.begin(), t.chave.end());
    for (ValorColuna& c : DescreveColunas(conexao, t))
        if (!fora.count(c.coluna) && EhTexto(c))
            campos.colunas.push_back(std::move(c));
    return campos;
}

} // namespace vardelo
