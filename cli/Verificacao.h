// Counts references that point at no row: what a merge must never add.
#pragma once

#include "db/Conexao.h"
#include "merge/Descoberta.h"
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

// Reads, in each open connection's transaction, the rows of the plan's repointed tables and of
// the columns outside the plan that refer to clients or persons whose code names no client or
// person, and (with both open) the clients whose person is missing. Every table is read whole.
Soltas ContaSoltas(Conexao& zirel, Conexao& financeiro);

// One line per count, before and after; true when the run added any.
bool EscreveSoltas(std::ostream& saida, const Soltas& antes, const Soltas& depois);

// The rows that still point at a code the run deleted, per column: the plan's repointed columns
// and the columns outside it (`fora`), read through their indexes. Its cost grows with the
// codes deleted, not with the tables. Every count must be 0.
Soltas ContaNosExcluidos(Conexao& zirel, Conexao& financeiro, const std::vector<int32_t>& clientes,
                         const std::vector<int32_t>& pessoas, const std::vector<ColunaReferencia>& fora);

// One line with the total, then one per column that has any; true when any.
bool EscreveNosExcluidos(std::ostream& saida, const Soltas& soltas);

} // namespace vardelo::cli
