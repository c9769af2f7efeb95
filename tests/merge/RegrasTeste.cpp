// The merge's small pure rules, case by case.
#include "db/Erros.h"
#include "db/TabelaCatalogo.h"
#include "merge/Plano.h"
#include "sessao/Escolha.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace vardelo {
namespace {

// What happens to a duplicate's person in the integrated run.
TEST(Regras, DecideFinanceiro) {
    const struct {
        int32_t sobrevivente, duplicata;
        int outros;
        SemFinanceiro motivo;
    } casos[] = {
        {10, 0, 0, SemFinanceiro::SemPessoa},            // the duplicate links to no person
        {0, 0, 0, SemFinanceiro::SemPessoa},             // neither does the survivor
        {0, 20, 0, SemFinanceiro::SobreviventeAssume},   // the survivor takes the duplicate's
        {0, 20, 3, SemFinanceiro::SobreviventeAssume},   // however many others share it
        {20, 20, 0, SemFinanceiro::MesmaPessoa},         // both link to one person
        {20, 20, 2, SemFinanceiro::MesmaPessoa},         //
        {10, 20, 1, SemFinanceiro::PessoaCompartilhada}, // another client still links to it
        {10, 20, 0, SemFinanceiro::Nao},                 // merged into the survivor's person
        {-5, 20, 0, SemFinanceiro::Nao},                 // codes are only compared
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecideFinanceiro(c.sobrevivente, c.duplicata, c.outros), c.motivo)
            << c.sobrevivente << " " << c.duplicata << " " << c.outros;
}

// A catalog name as a statement writes it, in dialect 3 and in dialect 1.
TEST(Regras, Identificador) {
    const struct {
        std::string nome;
        std::optional<std::string> dialeto3, dialeto1; // none: refused
    } casos[] = {
        {"TB_CLIENTES", "TB_CLIENTES", "TB_CLIENTES"},
        {"CLI_CODIGO2", "CLI_CODIGO2", "CLI_CODIGO2"},
        {"RDB$X", "RDB$X", "RDB$X"},
        {"tb_clientes", "\"tb_clientes\"", std::nullopt}, // lower case is kept by quoting
        {"Tb Clientes", "\"Tb Clientes\"", std::nullopt},
        {"A\"B", "\"A\"\"B\"", std::nullopt},     // a quote inside is doubled
        {"2COLUNA", "\"2COLUNA\"", std::nullopt}, // a plain name starts with a letter
        {"_X", "\"_X\"", std::nullopt},
        {"AÇÃO", "\"AÇÃO\"", std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::string(63, 'A'), std::string(63, 'A'), std::string(63, 'A')},
        {std::string(64, 'A'), std::nullopt, std::nullopt},
        {std::string("A\0B", 3), std::nullopt, std::nullopt},
    };
    for (const auto& c : casos)
        for (const auto& [dialeto, esperado] : {std::pair{3, c.dialeto3}, std::pair{1, c.dialeto1}}) {
            SCOPED_TRACE("\"" + c.nome + "\", dialeto " + std::to_string(dialeto));
            if (esperado)
                EXPECT_EQ(Identificador(c.nome, static_cast<unsigned short>(dialeto)), *esperado);
            else
                EXPECT_THROW(Identificador(c.nome, static_cast<unsigned short>(dialeto)), ErroCliente);
        }
}

// The choice worked out against a suite folder: which settings files it needs and which databases
// it connects, in order; the person run takes the client database along only when the client
// system is installed.
TEST(Regras, EscolhaDaSuite) {
    teste::PastaTemporaria suite;
    using Pastas = std::vector<std::string>;
    auto nomes = [](const std::vector<const char*>& pastas) { return Pastas(pastas.begin(), pastas.end()); };
    const struct {
        Sistema sistema;
        bool comClientes; // "Zirel Quenlo/BaseZirel.ini" exists
        Pastas necessarias, usadas;
        bool comSistemaClientes;
    } casos[] = {
        {Sistema::Quenlo, true, {kPastaQuenlo}, {kPastaQuenlo}, false},
        {Sistema::Quenlo, false, {kPastaQuenlo}, {kPastaQuenlo}, false},
        {Sistema::Financeiro, false, {kPastaFinanceiro}, {kPastaFinanceiro}, false},
        {Sistema::Financeiro, true, {kPastaFinanceiro}, {kPastaFinanceiro, kPastaQuenlo}, true},
        {Sistema::Integrado,
         false,
         {kPastaQuenlo, kPastaFinanceiro},
         {kPastaQuenlo, kPastaFinanceiro},
         false},
    };
    const std::filesystem::path ini = ArquivoBase(suite.Caminho(), kPastaQuenlo);
    EXPECT_EQ(ini, suite / "Zirel Quenlo" / "BaseZirel.ini");
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(NomeSistema(c.sistema)) +
                     (c.comClientes ? ", client system installed" : ""));
        std::filesystem::remove_all(suite / "Zirel Quenlo");
        if (c.comClientes)
            teste::EscreveIni(ini, "z.fdb");
        const Escolha e = Escolha::Resolve(c.sistema, suite.Caminho());
        EXPECT_EQ(nomes(e.necessarias), c.necessarias);
        EXPECT_EQ(nomes(e.usadas), c.usadas);
        EXPECT_EQ(e.ComSistemaClientes(), c.comSistemaClientes);
        EXPECT_EQ(e.UsaClientes(), std::count(c.usadas.begin(), c.usadas.end(), kPastaQuenlo) == 1);
        EXPECT_TRUE(e.bancos.empty());
    }
    // An undo connects the databases its journal names, by name, in the same order.
    const Escolha ambas = Escolha::DosBancos("z.fdb", "f.fdb");
    EXPECT_EQ(nomes(ambas.usadas), (Pastas{kPastaQuenlo, kPastaFinanceiro}));
    EXPECT_EQ(ambas.bancos.at(kPastaQuenlo), "z.fdb");
    EXPECT_EQ(ambas.bancos.at(kPastaFinanceiro), "f.fdb");
    const Escolha financeiro = Escolha::DosBancos("", "f.fdb");
    EXPECT_EQ(nomes(financeiro.usadas), Pastas{kPastaFinanceiro});
    EXPECT_FALSE(financeiro.UsaClientes());
    EXPECT_TRUE(financeiro.UsaFinanceiro());
}

} // namespace
} // namespace vardelo
