// The engine's backup through the Services API, restored with gbak -c.
#include "db/Copia.h"
#include "db/Erros.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;

// Makes a seeded database, backs it up with CopiaSeguranca, restores the file with gbak and
// compares row counts per table before and after. The round trip runs embedded and, when the
// environment names a test server, once more through it. A second test covers a source database
// that does not exist.
const char* const kTabelas[] = {"TB_Pessoas", "TB_Contratos", "TB_Boletos", "TB_ContasReceber"};

std::vector<long long> Contagens(BancoTeste& banco) {
    std::vector<long long> n;
    for (const char* t : kTabelas)
        n.push_back(banco.Inteiro(std::string("SELECT COUNT(*) FROM ") + t));
    return n;
}

// Embedded, and through the test server when it runs (the file is then written by the server).
TEST(Copia, CopiaRestauradaComGbakTemAsMesmasContagens) {
    // The prefix goes in front of a path to form a database name: server "h" with port "3051"
    // gives "h/3051:", without a port "h:", and embedded stays empty.
    struct Caso {
        std::string nome;
        std::string prefixo; // "" or "host/port:"
        Credenciais credenciais;
        fs::path pasta;
    };
    teste::PastaTemporaria local;
    std::vector<Caso> casos{{"embedded", "", teste::CredenciaisEmbutidas(), local.Caminho()}};
    if (const auto servidor = teste::ServidorTeste::DoAmbiente()) {
        const char* porta = std::getenv("VARDELO_TESTE_PORTA");
        casos.push_back({"server", servidor->servidor + (porta ? std::string("/") + porta : "") + ":",
                         servidor->credenciais, servidor->pasta});
    }
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::OpcoesBanco opcoes = teste::EsquemaFinanceiro();
        opcoes.scripts = {teste::ArquivoDemo("sementes-financeiro.sql")};
        // One suffix ties together the three files of a case: source f, backup copia and restored
        // r.
        const std::string sufixo = std::to_string(std::rand());
        BancoTeste banco(caso.prefixo + (caso.pasta / ("f" + sufixo + ".fdb")).string(), opcoes,
                         caso.credenciais);
        const std::vector<long long> antes = Contagens(banco);
        // With empty tables the comparison at the end would hold even if no row had been copied.
        ASSERT_GT(antes.front(), 0);
        banco.Desconecta();

        // No prefix here: the server writes this path, and the test and gbak then open it
        // directly, so both sides must see the folder.
        const std::string arquivo = (caso.pasta / ("copia" + sufixo + ".fbk")).string();
        const CopiaFeita copia = CopiaSeguranca(banco.Nome(), arquivo, caso.credenciais);
        EXPECT_EQ(copia.servidor + (copia.servidor.empty() ? "" : ":"), caso.prefixo);
        EXPECT_GT(copia.bytes, 0);
        EXPECT_GT(fs::file_size(arquivo), 0u);
        EXPECT_FALSE(copia.saida.empty()) << "the backup's own report";

        // gbak takes the login from the environment, as the tool does.
        const std::string restaurado = caso.prefixo + (caso.pasta / ("r" + sufixo + ".fdb")).string();
        // The final 1 overwrites, so the server case replaces the login left by the embedded one.
        setenv("ISC_USER", caso.credenciais.usuario.c_str(), 1);
        setenv("ISC_PASSWORD", caso.credenciais.senha.c_str(), 1);
        const std::string comando = "gbak -c \"" + arquivo + "\" \"" + restaurado + "\"";
        ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
        BancoTeste copiaRestaurada(BancoTeste::Existente{}, restaurado, caso.credenciais);
        EXPECT_EQ(Contagens(copiaRestaurada), antes);
    }
}

// A backup that cannot be made raises, and leaves no file behind.
TEST(Copia, BancoInexistenteFalha) {
    teste::PastaTemporaria pasta;
    const std::string arquivo = (pasta / "x.fbk").string();
    EXPECT_THROW(CopiaSeguranca((pasta / "nao-existe.fdb").string(), arquivo, teste::CredenciaisEmbutidas()),
                 std::exception);
    // An empty file is tolerated. The existence test comes first because file_size throws on a
    // missing path.
    EXPECT_FALSE(fs::exists(arquivo) && fs::file_size(arquivo) > 0);
}

} // namespace
} // namespace vardelo
