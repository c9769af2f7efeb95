// What points at clients and persons outside the merge plan, read from a database's catalog.
#pragma once

#include "db/Conexao.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vardelo {

// A column of a user table that refers to the clients (client database) or to the persons
// (financial database) and that the plan does not repoint.
struct ColunaReferencia {
    bool financeiro = false; // in the financial database (refers to persons), else to clients
    std::string tabela;      // as the catalog writes it
    std::string coluna;
    std::string restricao;     // the foreign key through which it refers; empty when none
    std::string regraExclusao; // that key's delete rule: "CASCADE", "SET NULL", "RESTRICT", ...

    // TABELA.COLUNA
    std::string Nome() const { return tabela + "." + coluna; }
    bool operator==(const ColunaReferencia&) const = default;
};

// The table a database's references point at (TB_Clientes or TB_Pessoas), and its key.
const char* TabelaReferida(bool financeiro);
const char* ChaveReferida(bool financeiro);

// The columns the plan repoints in one database, as (TABELA, COLUNA) in upper case.
std::vector<std::pair<std::string, std::string>> ColunasDoPlano(bool financeiro);

// Reads the catalog, in the connection's transaction, and changes nothing: every foreign key to
// TB_Clientes or TB_Pessoas whose column at the key's place is an integer (a key of several
// columns too), with its delete rule, and every integer column named after the key (CLI_CODIGO,
// PES_CODIGO) of a table that is neither a view nor a system table. Columns the plan repoints and
// the key itself are left out. Foreign keys to the table that hold no such column but would
// delete or change rows with a duplicate (CASCADE, SET NULL, SET DEFAULT) go to `semCodigo`, as
// "RESTRICAO (TABELA, ON DELETE REGRA)". Only what Firebird 2.5 also accepts is asked. Ordered by
// table and column.
std::vector<ColunaReferencia> DescobreReferencias(Conexao& conexao, bool financeiro,
                                                  std::vector<std::string>* semCodigo = nullptr);

// What the catalog says of a column named for repointing.
enum class EstadoColuna { Inteira, SemTabela, Visao, SemColuna, NaoInteira };
// The column's state; `tabela` and `coluna` are matched as the catalog writes them.
EstadoColuna InspecionaColuna(Conexao& conexao, const std::string& tabela, const std::string& coluna);

// Rows per code a column holds, in the connection's transaction (codes outside 32 bits are
// left out: no client or person has one).
std::map<int32_t, long> ContaPorCodigo(Conexao& conexao, const std::string& tabela,
                                       const std::string& coluna);

// Whether an active index starts with the column.
bool TemIndice(Conexao& conexao, const std::string& tabela, const std::string& coluna);

// Rows of the column whose code is one of `codigos` (each code once), read through the column's
// index when it has one (a block that counts code by code, one execution per 2,909 codes), else
// with one read of the table.
long ContaApontando(Conexao& conexao, const std::string& tabela, const std::string& coluna,
                    std::vector<int32_t> codigos);

} // namespace vardelo
