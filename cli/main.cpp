// vardelo-cli: the merge runs of the window, driven from a terminal, with an exact preview.
#include "cli/Argumentos.h"
#include "cli/Desfazer.h"
#include "cli/ExecutaUnificacao.h"
#include "cli/Plataforma.h"
#include "cli/Terminal.h"
#include "db/Erros.h"

#include <clocale>
#include <cstdio>
#include <cstring>

#if !defined(VARDELO_VERSAO)
#error "VARDELO_VERSAO must be defined"
#endif

using namespace vardelo;
using namespace vardelo::cli;

// Turns each outcome into an exit status: 0 for success, 1 for a failed run, 2 for bad usage; the
// undo and merge runs return their own.
int main(int argc, char** argv) {
    ProtegeProcesso();
    // The client library reads file names in the locale's encoding.
    std::setlocale(LC_ALL, "");
    PreparaConsole();
    // Answered only when it is the sole argument, before any option is parsed.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vardelo-cli " VARDELO_VERSAO);
        return kSucesso;
    }
    InstalaInterrupcao();
    Opcoes opcoes;
    try {
        opcoes = LeArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ErroUso& e) {
        std::fprintf(stderr, "vardelo-cli: %s (veja vardelo-cli --help)\n", e.texto.c_str());
        return kUso;
    }
    // Help that was asked for goes to stdout with status 0, while a usage error goes to stderr.
    if (opcoes.ajuda) {
        std::fputs(TextoAjuda(), stdout);
        return kSucesso;
    }
    try {
        if (opcoes.desfazer)
            return ExecutaDesfazer(opcoes);
        return ExecutaUnificacao(opcoes);
    } catch (const Abortar&) {
        // Ends with the failure status and adds no message, unlike the handler below.
        return kFalha;
    } catch (const std::exception& e) {
        Erro(TextoDeErro(e.what()));
        return kFalha;
    }
}
