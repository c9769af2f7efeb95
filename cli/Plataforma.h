// What the terminal front end needs of the operating system.
#pragma once

#include <filesystem>

namespace vardelo::cli {

// The folder of the running executable.
std::filesystem::path PastaDoExecutavel();

// The suite folder when none is given: the program's own folder when it holds a system folder
// ("Zirel Quenlo" or "Zirel Financeiro"), else `suite`, where the suite is installed.
std::filesystem::path PastaSuitePadrao(const std::filesystem::path& programa,
                                       const std::filesystem::path& suite);

// Core dumps off for the process (a dump would hold the password and customers' rows). When
// VARDELO_RASTRO names a file (the tests set it), a fatal signal first writes every thread's
// backtrace there, with gdb attached to the process, so that an intermittent crash explains
// itself. To be called first thing.
void ProtegeProcesso();

// On Windows the console shows the program's UTF-8 text as it is (code page 65001).
void PreparaConsole();

// True when standard error / standard input is a terminal.
bool ErroEhTerminal();
bool EntradaEhTerminal();

// Ctrl-C (SIGINT, SIGTERM or SIGHUP; the console's Ctrl-C/Ctrl-Break on Windows) only raises a flag the
// run polls between duplicates; a second one ends the process at once (nothing pending is
// committed). To be called at start, before the database client library is loaded.
void InstalaInterrupcao();
bool InterrupcaoRecebida();

// While one lives, a second Ctrl-C, SIGTERM or SIGHUP does not end the process: the ending of
// both databases' transactions it guards is finished first.
class FimProtegido {
public:
    FimProtegido();
    ~FimProtegido();
    FimProtegido(const FimProtegido&) = delete;
    FimProtegido& operator=(const FimProtegido&) = delete;
};

} // namespace vardelo::cli
