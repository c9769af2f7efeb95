// Runs vardelo-cli as a child process with its own environment, capturing its output.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vardelo::teste {

struct Resultado {
    int codigo = -1; // exit status; 128 + signal when a signal ended it
    std::string saida;
    std::string erros;
};

// Runs the program with the arguments and the given variables added to the environment.
// `aoLerErros`, when given, sees standard error as it grows and gets the child's process id,
// so a test can act in the middle of a run.
Resultado ExecutaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                          const std::map<std::string, std::string>& ambiente,
                          const std::function<void(const std::string& erros, int pid)>& aoLerErros = {});

} // namespace vardelo::teste
