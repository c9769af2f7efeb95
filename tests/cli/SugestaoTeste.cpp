// The nearest option to a typo, and the server a database name points at.
#include "cli/Diagnostico.h"
#include "cli/Sugestao.h"

#include <gtest/gtest.h>

namespace vardelo::cli {
namespace {

// The cases cover swapped, missing and extra letters, wrong case, missing dashes and shortened
// options. A shortened option must fit just one choice: "--sim" leads to "--simular", but "--si"
// also begins "--sistema" and so gives nothing, as does "--", which begins them all.
TEST(Sugestao, MaisParecida) {
    const std::vector<std::string> opcoes{"--sistema", "--pasta",         "--simular", "--relatorio",
                                          "--usuario", "--senha-arquivo", "--help"};
    const struct {
        const char* digitado;
        const char* sugestao; // nullptr: none
    } casos[] = {
        {"--simulr", "--simular"},
        {"--smiular", "--simular"},
        {"-simular", "--simular"},
        {"simular", "--simular"},
        {"--SIMULAR", "--simular"},
        {"--sim", "--simular"},
        {"--sis", "--sistema"},
        {"--relat", "--relatorio"},
        {"--senha-arq", "--senha-arquivo"},
        {"--pastas", "--pasta"},
        {"--hepl", "--help"},
        {"--si", nullptr},
        {"--xyz", nullptr},
        {"--", nullptr},
        {"--verbose", nullptr},
        {"--senhaarquivo", "--senha-arquivo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        const auto sugestao = MaisParecida(caso.digitado, opcoes);
        if (caso.sugestao) {
            EXPECT_EQ(sugestao, std::optional<std::string>(caso.sugestao));
        } else {
            // The value after << is evaluated only when the check fails, that is, when there is a
            // suggestion to print.
            EXPECT_FALSE(sugestao) << *sugestao;
        }
    }
}

TEST(Diagnostico, EnderecoServidor) {
    const struct {
        const char* nome;
        const char* endereco; // nullptr: opened on this machine
    } casos[] = {
        {"/opt/Zirel/Zirel Quenlo/zireldb/ZIRELDB.FDB", nullptr},
        {"zireldb/ZIRELDB.FDB", nullptr},
        {"/tmp/a:b.fdb", nullptr},
        {"servidor:/dados/ZIRELDB.FDB", "servidor:3050"},
        {"servidor:C:\\Zirel\\ZIRELDB.FDB", "servidor:3050"},
        {"127.0.0.1/3051:/dados/z.fdb", "127.0.0.1:3051"},
        {"servidor/gds_db:/dados/z.fdb", "servidor:gds_db"},
        {"[::1]:/dados/z.fdb", "[::1]:3050"},
        {"[::1]/3051:/dados/z.fdb", "[::1]:3051"},
        {"inet://servidor/dados/z.fdb", "servidor:3050"},
        {"INET://servidor:3051/dados/z.fdb", "servidor:3051"},
        {"inet6://[::1]:3052/dados/z.fdb", "[::1]:3052"},
        {"xnet://ZIRELDB", nullptr},
        {"\\\\servidor\\C:\\Zirel\\z.fdb", "servidor"},
        {"", nullptr},
#ifdef _WIN32
        {"C:\\Zirel\\Zirel Quenlo\\zireldb\\ZIRELDB.FDB", nullptr},
#else
        // Outside Windows the client library takes the letter for a host.
        {"C:\\Zirel\\Zirel Quenlo\\zireldb\\ZIRELDB.FDB", "C:3050"},
#endif
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto endereco = EnderecoServidor(caso.nome);
        // A local name must give an empty optional, not an empty string, so the two outcomes are
        // checked apart.
        if (caso.endereco) {
            EXPECT_EQ(endereco, std::optional<std::string>(caso.endereco));
        } else {
            EXPECT_FALSE(endereco) << *endereco;
        }
    }
}

} // namespace
} // namespace vardelo::cli
