// What a preview writes besides its groups: the warnings about the catalog and the documents,
// the columns outside the plan, and the names of the customers.
#pragma once

#include "cli/Argumentos.h"
#include "cli/Relatorio.h"
#include "merge/Referencias.h"
#include "sessao/Sessao.h"

#include <filesystem>
#include <ostream>

namespace vardelo::cli {

// Writes the catalog and document warnings of a preview, read on the connections the run opened
// (the exclusions file is read from the suite folder).
void Avisos(Sessao& c, const Opcoes& opcoes, const std::filesystem::path& pasta, std::ostream& saida);

// Writes the columns outside the plan the run found: per column the rows that point at
// duplicates the merge deletes (or, left alone, would delete), and what it does with them.
void EscreveReferenciasFora(std::ostream& saida, const Referencias& referencias, const Relatorio& relatorio);

// Gives the report the names for the preview's lines; read after its rollback, when every row
// is there again.
void LeNomes(Sessao& c, Sistema sistema, Relatorio& relatorio);

} // namespace vardelo::cli
