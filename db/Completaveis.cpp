#include "db/Completaveis.h"

#include "db/Comando.h"
#include "db/Consulta.h"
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

bool EhTexto(const XSQLVAR& x) {
    const int tipo = x.sqltype & ~1;
    if (tipo == SQL_TEXT || tipo == SQL_VARYING)
        return (x.sqlsubtype & 0xFF) != kConjuntoOctets; // bytes, not characters
    return tipo == SQL_BLOB && x.sqlsubtype == 1;
}

// The columns of any unique index (primary and unique keys included) or foreign key of a table.
std::set<std::string> ColunasDeChaves(Conexao& conexao, const std::string& tabela) {
    Consulta consulta("Q_ColunasDeChaves", conexao,
                      {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$INDICES i",
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME",
                       "WHERE i.RDB$RELATION_NAME = :tabela AND (i.RDB$UNIQUE_FLAG = 1 OR "
                       "i.RDB$FOREIGN_KEY IS NOT NULL)"},
                      {{"NOME", TipoCampo::Texto, 63}});
    consulta.DefineParametro("tabela", tabela);
    consulta.Open();
    std::set<std::string> nomes;
    for (consulta.First(); !consulta.Eof(); consulta.Next())
        nomes.insert(consulta.Texto("NOME").value_or(""));
    consulta.Close();
    return nomes;
}

} // namespace

bool ValorVazio(const ValorColuna& valor) {
    if (valor.nulo)
        return true;
    return std::all_of(valor.bytes.begin(), valor.bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

CamposCompletaveis LeCamposCompletaveis(Conexao& conexao, bool financeiro) {
    const TabelaCatalogo t = LeTabela(conexao, TabelaDe(financeiro));
    CamposCompletaveis campos;
    campos.tabela = t.nome;
    campos.colunaCodigo = CodigoDe(financeiro);
    if (t.colunas.empty())
        return campos;
    std::set<std::string> fora = ColunasDeChaves(conexao, t.nome);
    fora.insert(std::begin(kNuncaCompletadas), std::end(kNuncaCompletadas));
    fora.insert(t.chave.begin(), t.chave.end());
    std::string lista;
    for (const std::string& coluna : t.colunas)
        lista += (lista.empty() ? "" : ", ") + Identificador(coluna, conexao.Dialeto());
    Comando comando;
    conexao.Prepara(comando, "SELECT " + lista + " FROM " + Identificador(t.nome, conexao.Dialeto()));
    const Descritor& saida = comando.Saida();
    for (int i = 0; i < saida.Quantidade() && static_cast<size_t>(i) < t.colunas.size(); ++i) {
        const std::string& nome = t.colunas[static_cast<size_t>(i)];
        const XSQLVAR& x = saida.Var(i);
        if (fora.count(nome) || !EhTexto(x))
            continue;
        ValorColuna c;
        c.coluna = nome;
        c.tipo = static_cast<short>(x.sqltype & ~1);
        c.escala = x.sqlscale;
        c.subtipo = x.sqlsubtype;
        c.tamanho = x.sqllen;
        campos.colunas.push_back(c);
    }
    return campos;
}

} // namespace vardelo
