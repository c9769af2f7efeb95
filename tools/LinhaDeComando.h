// The command line of a tool: known options, options with a value, a fixed number of operands.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vardelo::ferramentas {

// What a tool accepts; `texto` is its usage text, printed by --help.
struct Uso {
    const char* texto = "";
    std::set<std::string> opcoes{};   // options without a value, e.g. "--contagens"
    std::set<std::string> comValor{}; // options followed by a value, e.g. "--volume"
    size_t operandos = 0;             // how many operands (non-options) it takes
};

struct Argumentos {
    std::set<std::string> opcoes;
    std::map<std::string, std::string> valores;
    std::vector<std::string> operandos;
};

// Reads the arguments after the program name. "--help" or "-h" prints the usage and ends the
// program with status 0; an unknown option, a missing value or a wrong number of operands
// prints what is wrong and the usage to the error output and ends it with status 2. "--" ends
// the options.
Argumentos LeArgumentos(int argc, char** argv, const Uso& uso);

} // namespace vardelo::ferramentas
