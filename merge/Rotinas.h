// The statement routines that repoint references to a survivor and delete duplicates.
#pragma once

#include "db/Conexao.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// A fixed statement with named integer parameters: its routine, connection, table and the
// column it selects rows by.
struct Rotina {
    const char* nome;
    const char* tabela;
    bool financeiro; // runs on DB_Financeiro (else DB_Zirel)
    const char* sql;
    const char* coluna;        // the column the statement matches (and repoints)
    const char* parametros[2]; // placeholder names in binding order; the second may be null
    bool exclusao;             // deletes the row it matches
};

// Whether a caller reads the number of rows a statement changed. Asking the server for it is
// one more network round trip per statement, so a caller that keeps no count says Nao.
enum class ContaLinhas { Sim, Nao };

// Prepares the statement anew on the connection, binds each value by parameter name
// (case ignored) as a 32-bit integer, scale 0, not null, executes it once in the connection's
// transaction and frees it on every path. Commits nothing. Returns the rows changed, or -1
// when they were not asked for.
long ExecutaRotina(Conexao& conexao, const Rotina& rotina,
                   const std::vector<std::pair<std::string, int32_t>>& valores,
                   ContaLinhas conta = ContaLinhas::Sim);
// The same, binding the values to the routine's placeholders in order.
long ExecutaRotina(Conexao& conexao, const Rotina& rotina, int32_t primeiro, int32_t segundo = 0,
                   ContaLinhas conta = ContaLinhas::Sim);

extern const Rotina kAtualizaContrato, kAtualizaMateriais, kAtualizaContratos, kAtualizaBoletos,
    kAtualizaCarteiraCobranca, kAtualizaCheques, kAtualizaComissionadosContrato, kAtualizaContaMensal,
    kAtualizaContasPagar, kAtualizaContasReceber, kExcluiPessoa, kExcluiCliente;

// Clients that link to a merged person follow it to the surviving person.
extern const Rotina kAtualizaPessoaClientes;
// A survivor client without a person takes the person of a duplicate.
extern const Rotina kAssumePessoa;

// The eight repointing routines of the financial database, in the order a merge runs them.
const std::vector<const Rotina*>& RotinasFinanceiras();

} // namespace vardelo
