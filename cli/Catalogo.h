// What the merge run cannot see, read from a database's catalog.
#pragma once

#include "db/Conexao.h"

#include <string>
#include <vector>

namespace vardelo::cli {

// A column the run repoints: table and code column, in upper case.
struct ColunaListada {
    std::string tabela;
    std::string coluna;
};

// The columns the client database's and the financial database's routines repoint.
std::vector<ColunaListada> ColunasListadasZirel();
std::vector<ColunaListada> ColunasListadasFinanceiro();

// Warnings, one text each: foreign keys that reference `tabelaReferida` through neither a listed
// column nor a column at the place of its code (the run cannot follow them, and the deletion of
// a duplicate that such a key refers to is refused), and listed columns that no index has as its
// first segment (each repointing statement reads the whole table). Runs on the connection's
// current transaction.
std::vector<std::string> VerificaCatalogo(Conexao& conexao, const std::string& tabelaReferida,
                                          const std::vector<ColunaListada>& listadas);

} // namespace vardelo::cli
