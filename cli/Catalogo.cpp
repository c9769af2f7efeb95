/*
 * Compares a database's own catalog with the columns the merge routines repoint and returns a
 * warning for each mismatch. The expected columns come from the routine tables through Listadas,
 * so a routine added to RotinasFinanceiras is checked without a change here. VerificaCatalogo
 * first reads the foreign keys that refer to the given table and reports those the run does not
 * follow, then checks that each expected table exists and that its column leads an index. It runs
 * queries alone and changes no data.
 */
#include "cli/Catalogo.h"

#include "db/Consulta.h"
#include "db/Texto.h"
#include "merge/Descoberta.h"
#include "merge/Rotinas.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace vardelo::cli {

namespace {

// Catalog names are CHAR columns; trimmed and cast so they come back as plain text.
const std::vector<std::string> kChavesEstrangeiras{
    "SELECT CAST(TRIM(rc.RDB$CONSTRAINT_NAME) AS VARCHAR(93)) AS RESTRICAO,",
    "       CAST(TRIM(rc.RDB$RELATION_NAME) AS VARCHAR(93)) AS TABELA,",
    "       CAST(TRIM(seg.RDB$FIELD_NAME) AS VARCHAR(93)) AS COLUNA,",
    "       CAST(TRIM((SELECT s2.RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS s2",
    "                  JOIN RDB$INDEX_SEGMENTS u2 ON u2.RDB$FIELD_POSITION = s2.RDB$FIELD_POSITION",
    "                  WHERE s2.RDB$INDEX_NAME = rc.RDB$INDEX_NAME AND u2.RDB$INDEX_NAME = uq.RDB$INDEX_NAME",
    "                    AND u2.RDB$FIELD_NAME = :chave)) AS VARCHAR(93)) AS CODIGO",
    "FROM RDB$RELATION_CONSTRAINTS rc",
    "JOIN RDB$REF_CONSTRAINTS ref ON ref.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME",
    "JOIN RDB$RELATION_CONSTRAINTS uq ON uq.RDB$CONSTRAINT_NAME = ref.RDB$CONST_NAME_UQ",
    "LEFT JOIN RDB$INDEX_SEGMENTS seg ON seg.RDB$INDEX_NAME = rc.RDB$INDEX_NAME",
    "WHERE rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' AND uq.RDB$RELATION_NAME = :tabela",
    "ORDER BY rc.RDB$RELATION_NAME, rc.RDB$CONSTRAINT_NAME, seg.RDB$FIELD_POSITION"};

// Just the first segment of an index counts, since a search by a later column alone cannot use it.
// RDB$INDEX_INACTIVE may be null for an active index, hence the COALESCE.
const std::vector<std::string> kIndicesDaColuna{
    "SELECT CAST(COUNT(*) AS INTEGER) AS INDICES", "FROM RDB$INDICES i",
    "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME",
    "WHERE i.RDB$RELATION_NAME = :tabela AND s.RDB$FIELD_NAME = :coluna",
    "  AND s.RDB$FIELD_POSITION = 0 AND COALESCE(i.RDB$INDEX_INACTIVE, 0) = 0"};

// A count returns a row even when the table is absent, so the caller reads 0 instead of meeting an
// empty result.
const std::vector<std::string> kTabelaExiste{
    "SELECT CAST(COUNT(*) AS INTEGER) AS TABELAS FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :tabela"};

// Picks the routines of one database and pairs each table with the code column used there. Names
// go to upper case because they are compared exactly with the catalog's, which stores unquoted
// names that way.
std::vector<ColunaListada> Listadas(bool financeiro) {
    std::vector<const Rotina*> rotinas{&kAtualizaContrato, &kAtualizaMateriais};
    for (const Rotina* r : RotinasFinanceiras())
        rotinas.push_back(r);
    std::vector<ColunaListada> saida;
    for (const Rotina* r : rotinas)
        if (r->financeiro == financeiro)
            saida.push_back({Maiusculas(r->tabela), financeiro ? "PES_CODIGO" : "CLI_CODIGO"});
    return saida;
}

} // namespace

std::vector<ColunaListada> ColunasListadasZirel() {
    return Listadas(false);
}
std::vector<ColunaListada> ColunasListadasFinanceiro() {
    return Listadas(true);
}

std::vector<std::string> VerificaCatalogo(Conexao& conexao, const std::string& tabelaReferida,
                                          const std::vector<ColunaListada>& listadas) {
    std::vector<std::string> avisos;
    const std::string referida = Maiusculas(tabelaReferida);

    // A foreign key put together from its rows, one row per column.
    struct Chave {
        std::string tabela;
        std::vector<std::string> colunas;
        bool peloCodigo = false; // a column of it stands at the place of the referred key
    };
    // A vector keeps the query's order, so the warnings come out sorted by table and then by key.
    std::vector<std::pair<std::string, Chave>> chaves;
    {
        Consulta q("Q_ChavesEstrangeiras", conexao, kChavesEstrangeiras,
                   {{"RESTRICAO", TipoCampo::Texto, 93},
                    {"TABELA", TipoCampo::Texto, 93},
                    {"COLUNA", TipoCampo::Texto, 93},
                    {"CODIGO", TipoCampo::Texto, 93}});
        q.DefineParametro("tabela", referida);
        // The code column depends on which table is referred to: the comparison tells the
        // financial table from the client one. The query uses it to find the key's column that
        // stands at the same position as that code.
        q.DefineParametro("chave", std::string(ChaveReferida(referida == TabelaReferida(true))));
        q.Open();
        q.FetchAll();
        for (q.First(); !q.Eof(); q.Next()) {
            const std::string nome = q.Texto("RESTRICAO").value_or("");
            // The query orders by table, key and position, so the rows of a key arrive together
            // and comparing with the last entry is enough. A key over A and B comes as two rows
            // and becomes one entry with {A, B}. CODIGO does not depend on the row's segment, so
            // taking it from the first row is enough.
            if (chaves.empty() || chaves.back().first != nome)
                chaves.push_back({nome, {q.Texto("TABELA").value_or(""), {}, q.Texto("CODIGO").has_value()}});
            chaves.back().second.colunas.push_back(q.Texto("COLUNA").value_or(""));
        }
    }
    for (const auto& [nome, chave] : chaves) {
        // A key of several columns does not count as listed, even if one of them is repointed,
        // because the match needs a single column.
        const bool listada = chave.colunas.size() == 1 &&
                             std::any_of(listadas.begin(), listadas.end(), [&](const ColunaListada& c) {
                                 return c.tabela == chave.tabela && c.coluna == chave.colunas.front();
                             });
        // A key through the code is a reference the run finds and handles itself (it repoints
        // it, or leaves the duplicates it points at alone): the preview lists it there.
        if (listada || chave.peloCodigo)
            continue;
        std::string colunas;
        for (const std::string& c : chave.colunas)
            colunas += (colunas.empty() ? "" : ", ") + c;
        avisos.push_back("Chave estrangeira " + nome + " de " + chave.tabela + " (" + colunas +
                         ") referencia " + referida +
                         " e não é repontada: a exclusão de uma duplicata referida por ela será " +
                         "recusada.");
    }

    // Both queries are reused for every column; each is closed before the next turn sets its
    // parameters again.
    Consulta indices("Q_IndicesDaColuna", conexao, kIndicesDaColuna, {{"INDICES", TipoCampo::Inteiro}});
    Consulta tabelas("Q_TabelaExiste", conexao, kTabelaExiste, {{"TABELAS", TipoCampo::Inteiro}});
    for (const ColunaListada& c : listadas) {
        tabelas.DefineParametro("tabela", c.tabela);
        tabelas.Open();
        const bool existe = tabelas.Inteiro("TABELAS").value_or(0) > 0;
        tabelas.Close();
        if (!existe) {
            avisos.push_back("Tabela " + c.tabela + " não existe: o repontamento de " + c.coluna +
                             " será recusado.");
            // Without the table the index check would add a second, misleading warning about a
            // missing index.
            continue;
        }
        indices.DefineParametro("tabela", c.tabela);
        indices.DefineParametro("coluna", c.coluna);
        indices.Open();
        const bool temIndice = indices.Inteiro("INDICES").value_or(0) > 0;
        indices.Close();
        if (!temIndice)
            avisos.push_back("Coluna " + c.tabela + "." + c.coluna +
                             " sem índice: cada repontamento lerá a tabela inteira.");
    }
    return avisos;
}

} // namespace vardelo::cli
