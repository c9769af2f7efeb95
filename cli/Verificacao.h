// Counts references that point at no row: what a merge must never add.
#pragma once

#include "db/Conexao.h"
#include "merge/Plano.h"

#include <ostream>
#include <string>
#include <vector>

namespace vardelo::cli {

struct Soltas {
    std::vector<std::pair<std::string, long long>> porTabela; // "TB_Contrato.CLI_CODIGO" -> rows
    long long clientesSemPessoa = -1; // clients linking to a missing person; -1 when not read
    long long Total() const;
};

// Reads, in each open connection's transaction, the rows of the plan's repointed tables whose
// code names no client or person, and (with both open) the clients whose person is missing.
Soltas ContaSoltas(Conexao& zirel, Conexao& financeiro);

// One line per count, before and after; true when the run added any.
bool EscreveSoltas(std::ostream& saida, const Soltas& antes, const Soltas& depois);

} // namespace vardelo::cli
