// The check, before an undo changes anything, of every value it will write back.
#pragma once

#include "diario/Diario.h"
#include "sessao/Sessao.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// Checks, before anything is changed, every value the undo will write back: each has the type
// and length of its column in the catalog, and each client or person it refers to exists or
// is inserted again by this same undo. A journal edited by hand is refused whole.
class Sessao;

// Raises ErroDiario, naming the first fault, when a value of `unidades` does not have the type and
// length of its column, or refers to a client or person that neither exists nor comes back with
// this same undo.
void ConfereValores(Sessao& sessao, const std::vector<const DuplicataDiario*>& unidades);

// Whether a journal's value has the type, scale, length and (but for a blob) subtype of its
// column as the catalog describes it, and whether its bytes fit that length.
bool DoTipoDaColuna(const ValorColuna& coluna, const ValorColuna& valor);
bool CabeNaColuna(const ValorColuna& valor);

} // namespace vardelo
