#include "db/TabelaCatalogo.h"

#include "db/Consulta.h"
#include "db/Erros.h"
#include "db/Texto.h"

#include <cctype>

namespace vardelo {

namespace {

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
    t.colunas =
        Nomes(conexao, "Q_Colunas",
              {"SELECT CAST(TRIM(rf.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_FIELDS rf",
               "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
               "WHERE rf.RDB$RELATION_NAME = :tabela AND f.RDB$COMPUTED_BLR IS NULL",
               "ORDER BY rf.RDB$FIELD_POSITION"},
              t.nome);
    t.chave =
        Nomes(conexao, "Q_Chave",
              {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_CONSTRAINTS c",
               "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME",
               "WHERE c.RDB$RELATION_NAME = :tabela AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
               "ORDER BY s.RDB$FIELD_POSITION"},
              t.nome);
    return t;
}

std::string Identificador(const std::string& nome, unsigned short dialeto) {
    bool simples = !nome.empty() && nome.size() <= 63 && std::isupper(static_cast<unsigned char>(nome[0]));
    for (const char c : nome)
        simples = simples && (std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    if (simples)
        return nome;
    if (dialeto < 3 || nome.empty() || nome.size() > 63 || nome.find('\0') != std::string::npos)
        throw ErroCliente("Nome de coluna ou tabela que não pode ser usado: " + nome);
    std::string citado = "\"";
    for (const char c : nome) {
        if (c == '"')
            citado += '"';
        citado += c;
    }
    return citado + "\"";
}

} // namespace vardelo
