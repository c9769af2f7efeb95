/*
 * Sorts the arguments, in one pass from left to right, into plain options, options with a value
 * and operands, and ends the program itself for help or wrong usage, so a caller that gets a
 * result can rely on the number of operands.
 */
#include "tools/LinhaDeComando.h"

#include <cstdio>
#include <cstdlib>

namespace vardelo::ferramentas {

namespace {

[[noreturn]] void UsoIncorreto(const char* programa, const std::string& motivo, const Uso& uso) {
    std::fprintf(stderr, "%s: %s\n%s", programa, motivo.c_str(), uso.texto);
    std::exit(2);
}

} // namespace

Argumentos LeArgumentos(int argc, char** argv, const Uso& uso) {
    const char* programa = argc > 0 ? argv[0] : "";
    Argumentos lidos;
    bool fimDasOpcoes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument and a lone "-" count as operands.
        if (fimDasOpcoes || arg.empty() || arg[0] != '-' || arg == "-") {
            lidos.operandos.push_back(arg);
        } else if (arg == "--") {
            fimDasOpcoes = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(uso.texto, stdout);
            std::exit(0);
        } else if (uso.opcoes.count(arg)) {
            lidos.opcoes.insert(arg);
        } else if (uso.comValor.count(arg)) {
            if (i + 1 >= argc)
                UsoIncorreto(programa, "falta o valor de " + arg, uso);
            // The next argument is taken as it is, even when it starts with "-"; a repeated option
            // keeps its last value.
            lidos.valores[arg] = argv[++i];
        } else {
            UsoIncorreto(programa, "opção desconhecida: " + arg, uso);
        }
    }
    if (lidos.operandos.size() != uso.operandos)
        UsoIncorreto(programa, "número errado de argumentos", uso);
    return lidos;
}

} // namespace vardelo::ferramentas
