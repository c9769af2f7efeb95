/*
 * Reads the column and key names of a table from the system tables and turns such names into SQL
 * text. The catalogue queries share Nomes, which returns a single column of names in query order.
 * DescreveColunas takes what LeTabela found, builds a SELECT through Identificador and prepares it
 * without executing, just to learn the column types.
 */
#include "db/TabelaCatalogo.h"

#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "db/Texto.h"

#include <cctype>

namespace vardelo {

namespace {

// Every query passed in must name its output NOME and take a :tabela parameter. A null name
// becomes an empty string.
std::vector<std::string> Nomes(Conexao& conexao, const std::string& nome, const std::vector<std::string>& sql,
                               const std::string& tabela) {
    Consulta consulta(nome, conexao, sql, {{"NOME", TipoCampo::Texto, 63}});
    consulta.DefineParametro("tabela", tabela);
    consulta.Open();
    std::vector<std::string> nomes;
    for (consulta.First(); !consulta.Eof(); consulta.Next())
        nomes.push_back(consulta.Texto("NOME").value_or(""));
    consulta.Close();
    return nomes;
}

} // namespace

TabelaCatalogo LeTabela(Conexao& conexao, const std::string& tabela) {
    TabelaCatalogo t;
    t.nome = Maiusculas(tabela);
    // Computed columns are left out, as they cannot be written. A table the catalogue does not
    // hold gives empty lists here, not an error.
    t.colunas =
        Nomes(conexao, "Q_Colunas",
              {"SELECT CAST(TRIM(rf.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_FIELDS rf",
               "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
               "WHERE rf.RDB$RELATION_NAME = :tabela AND f.RDB$COMPUTED_BLR IS NULL",
               "ORDER BY rf.RDB$FIELD_POSITION"},
              t.nome);
    // Follows the order of the key's index segments, which may differ from the column order; empty
    // when the table has no primary key.
    t.chave =
        Nomes(conexao, "Q_Chave",
              {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_CONSTRAINTS c",
               "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME",
               "WHERE c.RDB$RELATION_NAME = :tabela AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
               "ORDER BY s.RDB$FIELD_POSITION"},
              t.nome);
    return t;
}

// Unlike LeTabela, this does not upper-case `tabela`, so it must be spelled as the catalogue
// stores it. A column that belongs to two such indexes appears twice, and the order is
// unspecified.
std::vector<std::string> ColunasDeChaves(Conexao& conexao, const std::string& tabela) {
    return Nomes(conexao, "Q_ColunasDeChaves",
                 {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$INDICES i",
                  "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME",
                  "WHERE i.RDB$RELATION_NAME = :tabela AND (i.RDB$UNIQUE_FLAG = 1 OR "
                  "i.RDB$FOREIGN_KEY IS NOT NULL)"},
                 tabela);
}

std::string Identificador(const std::string& nome, unsigned short dialeto) {
    bool simples = !nome.empty() && nome.size() <= 63 && std::isupper(static_cast<unsigned char>(nome[0]));
    for (const char c : nome)
        simples = simples && (std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    if (simples)
        return nome;
    // Dialects below 3 have no quoted identifiers, so there a name that is not simple can only be
    // refused.
    if (dialeto < 3 || nome.empty() || nome.size() > 63 || nome.find('\0') != std::string::npos)
        throw ErroCliente("Nome de coluna ou tabela que não pode ser usado: " + nome);
    std::string citado = "\"";
    for (const char c : nome) {
        // A quote inside the name is doubled: a"b becomes "a""b".
        if (c == '"')
            citado += '"';
        citado += c;
    }
    return citado + "\"";
}

std::vector<ValorColuna> DescreveColunas(Conexao& conexao, const TabelaCatalogo& t) {
    std::vector<ValorColuna> colunas;
    // An empty column list would make the SELECT below invalid.
    if (t.colunas.empty())
        return colunas;
    std::string lista;
    for (const std::string& coluna : t.colunas)
        lista += (lista.empty() ? "" : ", ") + Identificador(coluna, conexao.Dialeto());
    Comando comando;
    conexao.Prepara(comando, "SELECT " + lista + " FROM " + Identificador(t.nome, conexao.Dialeto()));
    const Descritor& saida = comando.Saida();
    // Output variables match t.colunas by position, because the select list was built in that
    // order.
    for (int i = 0; i < saida.Quantidade() && static_cast<size_t>(i) < t.colunas.size(); ++i)
        colunas.push_back(Descreve(saida.Var(i), t.colunas[static_cast<size_t>(i)]));
    return colunas;
}

} // namespace vardelo
