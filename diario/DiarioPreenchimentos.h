// The journal's record of the survivors' fields filled by --completar: table `preenchimento`.
#pragma once

#include "diario/Diario.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>

struct sqlite3;

namespace vardelo {

// The table and its line in `sobre`, run when a journal is created.
extern const char* const kEsquemaPreenchimentos;

// Writes one fill of the journal's duplicate `duplicata`; false when SQLite refused it (its
// error message says why).
bool GravaPreenchimento(sqlite3* banco, int64_t duplicata, const Preenchimento& preenchimento);

// Reads the fills into `duplicatas` (found by journal id through `indice`), in the order they
// were written; a journal made before the table existed has none. Raises ErroDiario.
void LePreenchimentos(sqlite3* banco, const std::filesystem::path& arquivo,
                      std::vector<DuplicataDiario>& duplicatas, const std::map<int64_t, size_t>& indice);

} // namespace vardelo
