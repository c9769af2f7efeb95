/*
 * Queries Firebird's system tables for columns that hold client or person codes, and counts the
 * rows behind given codes. The catalog queries run through Le, which hands back plain strings.
 * DescobreReferencias combines two of them, foreign keys first and same-named columns second, and
 * drops what ColunasDoPlano says the plan already moves. ContaApontando chooses between the
 * column's index and a single grouped read by ContaPorCodigo. No state is kept between calls: each
 * works on the connection it is given.
 */
#include "merge/Descoberta.h"

#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Descritor.h"
#include "db/Erros.h"
#include "db/Texto.h"
#include "merge/Imagens.h"
#include "merge/Plano.h"
#include "merge/Rotinas.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace vardelo {

namespace {

// The counting block's list of codes: 11 characters each (sign included).
constexpr int kTamanhoLista = 32000;
// Integer division rounds down: 32000 / 11 gives 2909 codes, and 2909 * 11 = 31999 characters
// still fit in the list.
constexpr size_t kCodigosPorBloco = kTamanhoLista / 11;

// Catalog names are CHAR columns: trimmed and cast so that they come back as plain text.
// Every foreign key to the table, of one column or several: COLUNA is its column at the place of
// the referenced key's `chave` (empty when the referenced key does not hold it).
const std::vector<std::string> kChaves{
    "SELECT CAST(TRIM(rc.RDB$RELATION_NAME) AS VARCHAR(93)) AS TABELA,",
    "       CAST(TRIM((SELECT seg.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS seg",
    "                  JOIN RDB$INDEX_SEGMENTS useg ON useg.RDB$FIELD_POSITION = seg.RDB$FIELD_POSITION",
    "                  WHERE seg.RDB$INDEX_NAME = rc.RDB$INDEX_NAME AND useg.RDB$INDEX_NAME = "
    "uq.RDB$INDEX_NAME",
    "                    AND useg.RDB$FIELD_NAME = :chave)) AS VARCHAR(93)) AS COLUNA,",
    "       CAST(TRIM(rc.RDB$CONSTRAINT_NAME) AS VARCHAR(93)) AS RESTRICAO,",
    "       CAST(TRIM(ref.RDB$DELETE_RULE) AS VARCHAR(33)) AS REGRA",
    "FROM RDB$RELATION_CONSTRAINTS rc",
    "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME",
    "JOIN RDB$RELATION_CONSTRAINTS uq ON uq.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ",
    "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND uq.RDB$RELATION_NAME = :tabela"};

// Integer columns (SMALLINT, INTEGER, BIGINT, unscaled, stored) of user tables, by name.
const std::vector<std::string> kColunasComNome{
    "SELECT CAST(TRIM(rf.RDB$RELATION_NAME) AS VARCHAR(93)) AS TABELA,",
    "       CAST(TRIM(rf.RDB$FIELD_NAME) AS VARCHAR(93)) AS COLUNA",
    "FROM RDB$RELATION_FIELDS rf",
    "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME",
    "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
    "WHERE rf.RDB$FIELD_NAME = :coluna AND r.RDB$VIEW_BLR IS NULL",
    "  AND COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND f.RDB$COMPUTED_BLR IS NULL",
    "  AND f.RDB$FIELD_TYPE IN (7, 8, 16) AND COALESCE(f.RDB$FIELD_SCALE, 0) = 0"};

// A missing table and a system table both return no row, which InspecionaColuna reports as
// SemTabela.
const std::vector<std::string> kTabela{
    "SELECT CAST(CASE WHEN RDB$VIEW_BLR IS NULL THEN 'T' ELSE 'V' END AS VARCHAR(1)) AS TIPO",
    "FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :tabela AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"};

// A NUMERIC(9,2) column is also stored as type 8, but its scale is -2, so it answers 'N'. A
// computed column answers 'N' too, since it cannot be updated.
const std::vector<std::string> kColuna{
    "SELECT CAST(CASE WHEN f.RDB$FIELD_TYPE IN (7, 8, 16) AND COALESCE(f.RDB$FIELD_SCALE, 0) = 0",
    "  AND f.RDB$COMPUTED_BLR IS NULL THEN 'S' ELSE 'N' END AS VARCHAR(1)) AS INTEIRA",
    "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
    "WHERE rf.RDB$RELATION_NAME = :tabela AND rf.RDB$FIELD_NAME = :coluna"};

// An active index whose first column is the column.
const std::vector<std::string> kIndice{
    "SELECT CAST(TRIM(i.RDB$INDEX_NAME) AS VARCHAR(93)) AS INDICE FROM RDB$INDICES i",
    "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME",
    "WHERE i.RDB$RELATION_NAME = :tabela AND s.RDB$FIELD_NAME = :coluna",
    "  AND s.RDB$FIELD_POSITION = 0 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0"};

// The rows of a catalog query as texts, one vector per row in the order of `colunas`.
std::vector<std::vector<std::string>> Le(Conexao& conexao, const char* nome,
                                         const std::vector<std::string>& sql,
                                         const std::vector<std::pair<std::string, std::string>>& parametros,
                                         const std::vector<std::string>& colunas) {
    // Each column is declared as text of 93, the widest cast in the queries above, so the shorter
    // ones fit as well.
    std::vector<Campo> campos;
    for (const std::string& c : colunas)
        campos.push_back({c, TipoCampo::Texto, 93});
    Consulta q(nome, conexao, sql, campos);
    for (const auto& [p, valor] : parametros)
        q.DefineParametro(p, valor);
    q.Open();
    q.FetchAll();
    std::vector<std::vector<std::string>> linhas;
    for (q.First(); !q.Eof(); q.Next()) {
        std::vector<std::string> linha;
        // A null becomes an empty string. DescobreReferencias relies on this: an empty COLUNA
        // means that the foreign key does not hold the code.
        for (const std::string& c : colunas)
            linha.push_back(q.Texto(c).value_or(""));
        linhas.push_back(std::move(linha));
    }
    q.Close();
    return linhas;
}

int32_t InteiroDe(const XSQLVAR& v) {
    return InteiroDaColuna(v, "The counting query returned an unexpected column").value_or(0);
}

} // namespace

// Upper case is required: the names are compared by equality with the catalog, where Firebird
// stores unquoted identifiers in upper case.
const char* TabelaReferida(bool financeiro) {
    return financeiro ? "TB_PESSOAS" : "TB_CLIENTES";
}

const char* ChaveReferida(bool financeiro) {
    return financeiro ? "PES_CODIGO" : "CLI_CODIGO";
}

// Walks the plans of the three systems and keeps a column the first time it appears, since plans
// may share routines. Routines of the other database are skipped, as are those that delete,
// because they repoint nothing. DescobreReferencias looks for exact matches in this list, so the
// names must be spelled as in the catalog.
std::vector<std::pair<std::string, std::string>> ColunasDoPlano(bool financeiro) {
    std::vector<std::pair<std::string, std::string>> colunas;
    for (Sistema s : {Sistema::Integrado, Sistema::Financeiro, Sistema::Quenlo})
        for (const Rotina* r : RotinasDoPlano(s)) {
            if (r->financeiro != financeiro || r->exclusao)
                continue;
            std::pair<std::string, std::string> c{Maiusculas(r->tabela), ColunaAlterada(*r)};
            if (std::find(colunas.begin(), colunas.end(), c) == colunas.end())
                colunas.push_back(std::move(c));
        }
    return colunas;
}

std::vector<ColunaReferencia> DescobreReferencias(Conexao& conexao, bool financeiro,
                                                  std::vector<std::string>* semCodigo) {
    const std::string referida = TabelaReferida(financeiro);
    const std::string chave = ChaveReferida(financeiro);
    const auto plano = ColunasDoPlano(financeiro);
    std::vector<ColunaReferencia> colunas;
    // True for a column that is neither the referenced key itself nor one the plan repoints.
    auto fora = [&](const std::string& tabela, const std::string& coluna) {
        if (tabela == referida && coluna == chave)
            return false;
        return std::find(plano.begin(), plano.end(), std::pair{tabela, coluna}) == plano.end();
    };
    for (const auto& l : Le(conexao, "Q_ChavesReferencias", kChaves, {{"tabela", referida}, {"chave", chave}},
                            {"TABELA", "COLUNA", "RESTRICAO", "REGRA"})) {
        // A key whose column at the code's place holds codes refers to a client or person like
        // a key of that column alone. Any other key to the table cannot be followed by code: it
        // only matters when its rule changes rows as a duplicate is deleted.
        if (!l[1].empty() && InspecionaColuna(conexao, l[0], l[1]) == EstadoColuna::Inteira) {
            // Two foreign keys on the same column give two entries, each with its own constraint
            // and delete rule.
            if (fora(l[0], l[1]))
                colunas.push_back({financeiro, l[0], l[1], l[2], l[3]});
        } else if (l[3] == "CASCADE" || l[3] == "SET NULL" || l[3] == "SET DEFAULT") {
            if (semCodigo)
                semCodigo->push_back(l[2] + " (" + l[0] + ", ON DELETE " + l[3] + ")");
        }
    }
    // This pass must come second: a column already found through a foreign key keeps its
    // constraint and rule, and only columns without an entry are added, with both fields empty.
    for (const auto& l :
         Le(conexao, "Q_ColunasReferencias", kColunasComNome, {{"coluna", chave}}, {"TABELA", "COLUNA"})) {
        if (!fora(l[0], l[1]))
            continue;
        const bool jaTem = std::any_of(colunas.begin(), colunas.end(), [&](const ColunaReferencia& c) {
            return c.tabela == l[0] && c.coluna == l[1];
        });
        if (!jaTem)
            colunas.push_back({financeiro, l[0], l[1], "", ""});
    }
    std::sort(colunas.begin(), colunas.end(), [](const ColunaReferencia& a, const ColunaReferencia& b) {
        return std::tie(a.tabela, a.coluna) < std::tie(b.tabela, b.coluna);
    });
    return colunas;
}

// Asks about the table before the column, so that a missing table is told apart from a missing
// column, and a view is reported without looking at its columns. DescobreReferencias accepts a
// foreign key's column only when this returns Inteira.
EstadoColuna InspecionaColuna(Conexao& conexao, const std::string& tabela, const std::string& coluna) {
    const auto tipo = Le(conexao, "Q_TabelaReferencia", kTabela, {{"tabela", tabela}}, {"TIPO"});
    if (tipo.empty())
        return EstadoColuna::SemTabela;
    if (tipo.front().front() == "V")
        return EstadoColuna::Visao;
    const auto inteira =
        Le(conexao, "Q_ColunaReferencia", kColuna, {{"tabela", tabela}, {"coluna", coluna}}, {"INTEIRA"});
    if (inteira.empty())
        return EstadoColuna::SemColuna;
    return inteira.front().front() == "S" ? EstadoColuna::Inteira : EstadoColuna::NaoInteira;
}

std::map<int32_t, long> ContaPorCodigo(Conexao& conexao, const std::string& tabela,
                                       const std::string& coluna) {
    const std::string c = Identificador(coluna, conexao.Dialeto());
    // The range test keeps the cast from failing on a BIGINT value that does not fit in 32 bits,
    // and it also drops nulls. A column holding 5, 5, null and 9 gives {5: 2, 9: 1}; a code
    // without rows has no entry.
    const std::string sql = "SELECT CAST(" + c + " AS INTEGER), CAST(COUNT(*) AS INTEGER) FROM " +
                            Identificador(tabela, conexao.Dialeto()) + " WHERE " + c +
                            " BETWEEN -2147483648 AND 2147483647 GROUP BY " + c;
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.Executa(conexao.Transacao());
    std::map<int32_t, long> contagens;
    while (comando.Busca())
        contagens[InteiroDe(comando.Saida().Var(0))] = InteiroDe(comando.Saida().Var(1));
    return contagens;
}

// A column that comes second or later in an index does not count, because a search by that column
// alone could not use the index.
bool TemIndice(Conexao& conexao, const std::string& tabela, const std::string& coluna) {
    return !Le(conexao, "Q_IndiceReferencia", kIndice, {{"tabela", tabela}, {"coluna", coluna}}, {"INDICE"})
                .empty();
}

long ContaApontando(Conexao& conexao, const std::string& tabela, const std::string& coluna,
                    std::vector<int32_t> codigos) {
    // Repeated codes must go, or the block below would count their rows once per repetition. An
    // empty list returns before any statement is prepared.
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    if (codigos.empty())
        return 0;
    if (!TemIndice(conexao, tabela, coluna)) {
        // Without an index every execution would read the whole table: it is read once.
        const std::map<int32_t, long> porCodigo = ContaPorCodigo(conexao, tabela, coluna);
        const std::set<int32_t> procurados(codigos.begin(), codigos.end());
        long total = 0;
        for (const int32_t codigo : procurados)
            if (const auto it = porCodigo.find(codigo); it != porCodigo.end())
                total += it->second;
        return total;
    }
    // One block walks a list of codes and counts each through the index: one statement and one
    // round trip per kCodigosPorBloco codes, whatever the optimizer would make of a long IN list.
    const std::string c = Identificador(coluna, conexao.Dialeto());
    // The list is cut at fixed positions: three codes make 33 characters, read at i = 1, 12 and
    // 23, and the loop ends at 34. SUSPEND comes after the loop, so each execution returns one row
    // with the block's total.
    const std::string sql =
        "EXECUTE BLOCK (lista VARCHAR(" + std::to_string(kTamanhoLista) +
        ") CHARACTER SET NONE = ?)\nRETURNS (total INTEGER)\nAS\n"
        "  DECLARE i INTEGER = 1;\n  DECLARE codigo INTEGER;\n  DECLARE n INTEGER;\nBEGIN\n"
        "  total = 0;\n  WHILE (i < CHAR_LENGTH(lista)) DO\n  BEGIN\n"
        "    codigo = CAST(SUBSTRING(lista FROM i FOR 11) AS INTEGER);\n"
        "    SELECT COUNT(*) FROM " +
        Identificador(tabela, conexao.Dialeto()) + " WHERE " + c +
        " = :codigo INTO :n;\n"
        "    total = total + n;\n    i = i + 11;\n  END\n  SUSPEND;\nEND";
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    // The list is copied straight into this buffer below, so its type and length are checked
    // first. Masking the lowest bit of sqltype removes the flag that marks a nullable parameter.
    XSQLVAR& v = comando.Entrada().Var(0);
    if (comando.Entrada().Quantidade() != 1 || (v.sqltype & ~1) != SQL_VARYING || v.sqllen < kTamanhoLista)
        throw ErroCliente("The counting block's parameter is not the one it declares");
    long total = 0;
    // The prepared statement is reused for each block: 3000 codes take two executions, one with
    // 2909 codes and one with 91.
    for (size_t inicio = 0; inicio < codigos.size(); inicio += kCodigosPorBloco) {
        std::string lista;
        for (size_t k = inicio; k < std::min(inicio + kCodigosPorBloco, codigos.size()); ++k) {
            char item[12];
            // Padding with zeros gives each code the same width: 12 becomes 00000000012 and -5
            // becomes -0000000005. The longest value, -2147483648, is exactly 11 characters, and
            // the twelfth byte holds the terminator.
            std::snprintf(item, sizeof item, "%011d", codigos[k]);
            lista += item;
        }
        // A SQL_VARYING value is a two-byte length followed by its characters. The longest list,
        // 31999 bytes, fits in a short.
        const auto tamanho = static_cast<short>(lista.size());
        std::memcpy(v.sqldata, &tamanho, sizeof tamanho);
        std::memcpy(v.sqldata + sizeof tamanho, lista.data(), lista.size());
        if (v.sqlind)
            *v.sqlind = 0;
        comando.ExecutaComSaida(conexao.Transacao());
        total += InteiroDe(comando.Saida().Var(0));
    }
    return total;
}

} // namespace vardelo
