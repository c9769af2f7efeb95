// The undo's part of --completar: the survivors' filled fields checked and put back.
#pragma once

#include "db/Conexao.h"
#include "diario/Diario.h"

#include <string>
#include <vector>

namespace vardelo {

// Before anything changes: every fill the journal holds must be of a field the merge may fill,
// from an empty value, with the catalog's type; raises ErroDiario ("Nada foi desfeito").
void ConferePreenchimentos(Conexao& zirel, Conexao& financeiro,
                           const std::vector<const DuplicataDiario*>& unidades);

// Puts back, last first, the fields a duplicate's merge filled, each only when it still holds
// what the merge wrote; the others are left as they are and told in `mantidos`. Returns the
// number put back. Raises a database failure (the caller rolls the duplicate back).
int RestauraPreenchimentos(Conexao& zirel, Conexao& financeiro, const DuplicataDiario& duplicata,
                           std::vector<std::string>& mantidos);

} // namespace vardelo
