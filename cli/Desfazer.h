// --desfazer from the terminal.
#pragma once

#include "cli/Argumentos.h"

namespace vardelo::cli {

// Undoes the merge of the journal --desfazer names, duplicate by duplicate, writes a line per
// duplicate and the totals, and returns the exit status: a failure when a duplicate or a field
// was refused or the undo left new dangling references.
int ExecutaDesfazer(const Opcoes& opcoes);

} // namespace vardelo::cli
