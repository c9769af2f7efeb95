// Runs vardelo-cli as a child process with its own environment, capturing its output.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::teste {

struct Resultado {
    int codigo = -1; // exit status; 128 + signal when a signal ended it
    std::string saida;
    std::string erros;
};

// Runs the program with the arguments and the given variables set in (or, when nullopt,
// removed from) the environment. `aoLerErros`, when given, sees standard error as it grows and
// gets the child's process id, so a test can act in the middle of a run. Standard input is
// `entrada` when given (a terminal, say), else /dev/null.
Resultado ExecutaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                          const std::map<std::string, std::optional<std::string>>& ambiente,
                          const std::function<void(const std::string& erros, int pid)>& aoLerErros = {},
                          int entrada = -1);

// The command line of a running process as the process list shows it, arguments joined by blanks.
std::string LinhaDeComando(int pid);

} // namespace vardelo::teste
