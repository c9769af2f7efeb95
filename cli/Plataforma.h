// What the terminal front end needs of the operating system.
#pragma once

#include <filesystem>

namespace vardelo::cli {

// The folder of the running executable.
std::filesystem::path PastaDoExecutavel();

// True when standard error / standard input is a terminal.
bool ErroEhTerminal();
bool EntradaEhTerminal();

// Ctrl-C (SIGINT or SIGTERM; the console's Ctrl-C/Ctrl-Break on Windows) only raises a flag the
// run polls between duplicates; a second one ends the process at once (nothing pending is
// committed). To be called at start, before the database client library is loaded.
void InstalaInterrupcao();
bool InterrupcaoRecebida();

} // namespace vardelo::cli
