// vardelo-cli.exe, the Windows build, run under wine against the test server through the
// stand-in gds32.dll (tests/wine/gds32): the demo installation previewed, merged and undone, a
// backup, a refused password; the databases checked after each run. Run by .ci/windows.sh, which
// sets VARDELO_WINE_CLI (the .exe, with gds32.dll beside it) and WINEPREFIX; skipped without them.
#include "tests/cli/Esperado.h"
#include "tests/cli/Processo.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::teste;

namespace {

const char* const kWine = "/usr/lib/wine/wine64";

// A Windows path as the test reads it: wine's Z: drive is the root of this machine.
std::string ParaLinux(std::string caminho) {
    if (caminho.size() > 2 && (caminho[0] == 'Z' || caminho[0] == 'z') && caminho[1] == ':')
        caminho.erase(0, 2);
    std::replace(caminho.begin(), caminho.end(), '\\', '/');
    return caminho;
}

std::string SemRetornos(std::string texto) {
    std::erase(texto, '\r');
    return texto;
}

// The demo installation on the test server; its settings files name the databases by server name
// (the Linux client under the stand-in reads "C:\..." as a host).
class InstalacaoNoServidor {
public:
    explicit InstalacaoNoServidor(const ServidorTeste& servidor)
        : servidor_(servidor), pastaServidor_(servidor.pasta) {
        OpcoesBanco z = EsquemaZirel(), f = EsquemaFinanceiro();
        z.scripts = {ArquivoDemo("sementes-zirel.sql")};
        f.scripts = {ArquivoDemo("sementes-financeiro.sql")};
        zirel = std::make_unique<BancoTeste>(servidor.Nome(pastaServidor_ / "zirel.fdb"), z,
                                             servidor.credenciais);
        financeiro = std::make_unique<BancoTeste>(servidor.Nome(pastaServidor_ / "financeiro.fdb"), f,
                                                  servidor.credenciais);
        EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini", zirel->Nome());
        EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini", financeiro->Nome());
    }

    // vardelo-cli.exe under wine on this suite folder, the server's login in ISC_USER/ISC_PASSWORD
    // unless `ambiente` says otherwise; the password never shows in what it prints.
    Resultado Roda(std::vector<std::string> argumentos,
                   std::map<std::string, std::optional<std::string>> ambiente = {}) {
        zirel->Desconecta();
        financeiro->Desconecta();
        argumentos.insert(argumentos.begin(), std::getenv("VARDELO_WINE_CLI"));
        argumentos.push_back("--pasta");
        argumentos.push_back(pasta.Caminho().string());
        ambiente.try_emplace("ISC_USER", servidor_.credenciais.usuario);
        ambiente.try_emplace("ISC_PASSWORD", servidor_.credenciais.senha);
        Resultado r = ExecutaProcesso(kWine, argumentos, ambiente);
        r.saida = SemRetornos(r.saida);
        r.erros = SemRetornos(r.erros);
        EXPECT_EQ((r.saida + r.erros).find(servidor_.credenciais.senha), std::string::npos)
            << "password shown";
        return r;
    }

    Foto Fotografa() {
        Foto foto;
        for (const Tabela& t : kTabelas) {
            BancoTeste& banco = t.financeiro ? *financeiro : *zirel;
            for (const auto& l :
                 banco.Linhas(std::string("SELECT ") + t.chave + ", " + t.codigo + " FROM " + t.nome))
                foto[t.nome][l[0]] = l[1];
        }
        zirel->Desconecta();
        financeiro->Desconecta();
        return foto;
    }

    PastaTemporaria pasta;
    std::unique_ptr<BancoTeste> zirel, financeiro;

private:
    const ServidorTeste& servidor_;
    PastaTemporaria pastaServidor_;
};

class CliWine : public ::testing::Test {
protected:
    void SetUp() override {
        servidor_ = ServidorTeste::DoAmbiente();
        if (!std::getenv("VARDELO_WINE_CLI") || !std::getenv("WINEPREFIX") || !servidor_)
            GTEST_SKIP() << "run by .ci/windows.sh: needs VARDELO_WINE_CLI, WINEPREFIX and the test server";
    }
    std::optional<ServidorTeste> servidor_;
};

// The journal a merge names on standard error.
std::string DiarioDe(const Resultado& r) {
    const std::string marca = "Diário da unificação: ";
    const size_t onde = r.erros.find(marca);
    if (onde == std::string::npos)
        return {};
    const size_t inicio = onde + marca.size();
    return r.erros.substr(inicio, r.erros.find('\n', inicio) - inicio);
}

} // namespace

// For each system choice: the preview says what the merge then does and changes nothing; the
// merge prints what the Linux build prints and changes the databases; its journal undoes it.
TEST_F(CliWine, PreviaUnificacaoEDesfazer) {
    for (const CasoDemo& caso : kCasosDemo) {
        SCOPED_TRACE(caso.sistema);
        InstalacaoNoServidor inst(*servidor_);
        const Foto antes = inst.Fotografa();

        const Resultado previa = inst.Roda({"--sistema", caso.sistema, "--simular"});
        ASSERT_EQ(previa.codigo, 0) << previa.erros;
        EXPECT_NE(previa.saida.find(TotaisDaPrevia(caso)), std::string::npos) << previa.saida;
        EXPECT_NE(previa.saida.find("\n" + FimDaPrevia(caso)), std::string::npos) << previa.saida;
        EXPECT_EQ(inst.Fotografa(), antes);

        const Resultado unificacao = inst.Roda({"--sistema", caso.sistema});
        ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
        EXPECT_EQ(unificacao.saida, SaidaDaUnificacao(caso));
        const Foto depois = inst.Fotografa();
        EXPECT_NE(depois, antes);
        const long excluidos =
            static_cast<long>(antes.at("TB_Clientes").size() + antes.at("TB_Pessoas").size()) -
            static_cast<long>(depois.at("TB_Clientes").size() + depois.at("TB_Pessoas").size());
        EXPECT_GE(excluidos, caso.duplicatas);

        const std::string diario = ParaLinux(DiarioDe(unificacao));
        ASSERT_TRUE(fs::is_regular_file(diario)) << unificacao.erros;
        const Resultado desfeito = inst.Roda({"--desfazer", diario});
        EXPECT_EQ(desfeito.codigo, 0) << desfeito.erros << desfeito.saida;
        EXPECT_EQ(inst.Fotografa(), antes);
    }
}

// A backup of each database, written by the server in a folder of the server, before the merge.
TEST_F(CliWine, CopiaDeSegurancaAntesDaUnificacao) {
    InstalacaoNoServidor inst(*servidor_);
    const Foto antes = inst.Fotografa();
    PastaTemporaria copias(servidor_->pasta);
    const Resultado r = inst.Roda({"--copia-seguranca", copias.Caminho().string()});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(copias.Caminho())) {
        const std::string nome = e.path().filename().string();
        nomes.push_back(nome.substr(0, nome.find('-')));
        EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        EXPECT_EQ(e.path().extension(), ".fbk");
    }
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"financeiro", "quenlo"})) << r.erros;
    EXPECT_NE(inst.Fotografa(), antes);
}

// A password the server refuses: the connect step explains it, exit 1, nothing changed.
TEST_F(CliWine, SenhaRecusada) {
    InstalacaoNoServidor inst(*servidor_);
    const Foto antes = inst.Fotografa();
    const Resultado r = inst.Roda({"--sistema", "integrado"}, {{"ISC_PASSWORD", "nao-e-esta"}});
    EXPECT_EQ(r.codigo, 1) << r.erros;
    EXPECT_NE(r.erros.find("vardelo-cli: Não foi possível conectar com a base de dados do Zirel Quenlo\n"),
              std::string::npos)
        << r.erros;
    EXPECT_NE(r.erros.find("  Causa: login recusado"), std::string::npos) << r.erros;
    EXPECT_EQ(r.erros.find("Processo finalizado"), std::string::npos) << r.erros;
    EXPECT_EQ(inst.Fotografa(), antes);
}
