// A merge or preview from the terminal, from its options to its exit status.
#pragma once

#include "cli/Argumentos.h"

namespace vardelo::cli {

// Reads and checks the plan, the settings files and the access before anything connects, makes
// the backups asked for, then runs the merge or preview; returns the exit status.
int ExecutaUnificacao(const Opcoes& dadas);

} // namespace vardelo::cli
