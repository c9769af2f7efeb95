/*
 * Holds the small helpers the runs share for errors on stderr, counts, credentials and the suite
 * folder.
 */
#include "cli/Terminal.h"

#include "cli/Painel.h"
#include "cli/Plataforma.h"
#include "sessao/Mensagens.h"

#include <cstdio>

#if !defined(VARDELO_PASTA_SUITE)
#error "VARDELO_PASTA_SUITE must be defined"
#endif

namespace vardelo::cli {

std::string TextoDeErro(const std::string& mensagem) {
    return ParaTerminal(ComPontoFinal(mensagem));
}

void Erro(const std::string& texto) {
    std::string linhas;
    // Only breaks inside the text gain the indent: "a\nb" prints as "vardelo-cli: a" and then "
    // b".
    for (char c : texto)
        linhas += c == '\n' ? std::string("\n  ") : std::string(1, c);
    std::fprintf(stderr, "vardelo-cli: %s\n", linhas.c_str());
    std::fflush(stderr);
}

void Explica(const std::vector<std::string>& linhas) {
    for (const std::string& linha : linhas)
        std::fprintf(stderr, "%s\n", linha.c_str());
    std::fflush(stderr);
}

std::string Contagem(int n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

std::optional<Acesso> PedeAcesso(const Opcoes& opcoes) {
    // An empty PerguntaSenha tells LeAcesso that nobody can answer, so a run fed by a pipe goes on
    // without asking.
    std::optional<Acesso> acesso =
        LeAcesso(opcoes, EntradaEhTerminal() ? PerguntaSenha(PerguntaNoTerminal) : PerguntaSenha());
    if (!acesso)
        Erro("interrompido antes de conectar.");
    return acesso;
}

std::filesystem::path PastaDaSuite(const Opcoes& opcoes) {
    // --pasta is taken as given; the executable's folder and the build-time default count only
    // without it.
    return opcoes.pasta ? *opcoes.pasta
                        : PastaSuitePadrao(PastaDoExecutavel(), std::filesystem::path(VARDELO_PASTA_SUITE));
}

} // namespace vardelo::cli
