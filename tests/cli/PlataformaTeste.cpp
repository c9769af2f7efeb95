// The program's version and the suite folder it uses when none is given.
#include "cli/Plataforma.h"
#include "tests/cli/Processo.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <fstream>

#if !defined(VARDELO_CLI) || !defined(VARDELO_VERSAO)
#error "VARDELO_CLI and VARDELO_VERSAO must be defined"
#endif

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::teste;

namespace {

// The program's own folder is chosen when it holds a subfolder named exactly after either system;
// one is enough. Otherwise the second argument is the answer, as when the program runs from a
// build folder.
TEST(Plataforma, PastaSuitePadrao) {
    struct Caso {
        const char* nome;
        std::vector<const char*> pastas; // made in the program's folder
        std::vector<const char*> arquivos;
        bool doPrograma;
    } casos[] = {
        {"pasta do Quenlo", {"Zirel Quenlo"}, {}, true},
        {"pasta do Financeiro", {"Zirel Financeiro"}, {}, true},
        {"as duas", {"Zirel Quenlo", "Zirel Financeiro"}, {}, true},
        {"nenhuma (pasta de compilação)", {"cli", "tests"}, {"vardelo-cli"}, false},
        {"arquivo com o nome do sistema", {}, {"Zirel Quenlo"}, false},
        {"nome parecido", {"Zirel Quenlo (copia)"}, {}, false},
    };
    // This folder is not created by the test; it is only passed in and compared with the result.
    const fs::path suite = "/opt/Zirel-instalada";
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new folder for each case keeps the subfolders of one case from deciding the next.
        PastaTemporaria programa;
        for (const char* p : caso.pastas)
            fs::create_directories(programa / p);
        // The unnamed stream closes at the end of the statement, so the file is there before the
        // check. A plain file bearing a system's name must not count as its folder.
        for (const char* a : caso.arquivos)
            std::ofstream(programa / a) << "x";
        EXPECT_EQ(cli::PastaSuitePadrao(programa.Caminho(), suite),
                  caso.doPrograma ? programa.Caminho() : suite);
    }
}

// The version text must match to the last byte with nothing on standard error, while the help is
// only searched for the option's name.
TEST(Plataforma, Versao) {
    const Resultado r = ExecutaProcesso(VARDELO_CLI, {"--version"}, {});
    EXPECT_EQ(r.codigo, 0);
    EXPECT_EQ(r.saida, "vardelo-cli " VARDELO_VERSAO "\n");
    EXPECT_EQ(r.erros, "");
    const Resultado ajuda = ExecutaProcesso(VARDELO_CLI, {"--help"}, {});
    EXPECT_NE(ajuda.saida.find("--version"), std::string::npos) << ajuda.saida;
}

} // namespace
