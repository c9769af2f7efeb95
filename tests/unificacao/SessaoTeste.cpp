// A run's two databases: the linked work a lost connection takes with it, limbo transactions
// whose partner cannot be read, and the journal's file names.
#include "db/DuasFases.h"
#include "diario/DiarioSqlite.h"
#include "sessao/Limbo.h"
#include "sessao/Unidade.h"
#include "tests/unificacao/Instalacao.h"
#include "tools/Bancos.h"
#include "tools/ProxyTcp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

#ifndef _WIN32
// Both databases created on the test server, and a relay in front of it that can cut a
// connection; skipped without a test server.
class NoServidor : public ::testing::Test {
protected:
    void SetUp() override {
        servidor_ = teste::ServidorTeste::DoAmbiente();
        if (!servidor_)
            GTEST_SKIP() << "no test server (VARDELO_TESTE_*)";
        pasta_.emplace(servidor_->pasta);
        zirel_.emplace(servidor_->Nome(*pasta_ / "z.fdb"), teste::EsquemaZirel(), servidor_->credenciais);
        financeiro_.emplace(servidor_->Nome(*pasta_ / "f.fdb"), teste::EsquemaFinanceiro(),
                            servidor_->credenciais);
        relay_.emplace(servidor_->porta);
    }
    // The name of one of the test's database files reached through the relay.
    std::string PeloRelay(const char* arquivo) const {
        return "127.0.0.1/" + std::to_string(relay_->Porta()) + ":" + (*pasta_ / arquivo).string();
    }

    std::optional<teste::ServidorTeste> servidor_;
    std::optional<teste::PastaTemporaria> pasta_;
    std::optional<BancoTeste> zirel_, financeiro_;
    std::optional<teste::ProxyTcp> relay_;
};

// The client database reached through the relay, each database holding linked work of one run.
class SessaoPerdida : public NoServidor {
protected:
    void SetUp() override {
        NoServidor::SetUp();
        if (IsSkipped())
            return;
        sessao_.emplace(servidor_->credenciais);
        sessao_->Zirel().DefineNomeBanco(PeloRelay("z.fdb"));
        sessao_->Financeiro().DefineNomeBanco(financeiro_->Nome());
        sessao_->Zirel().Abre();
        sessao_->Financeiro().Abre();
        sessao_->Vincula();
        sessao_->Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
        sessao_->Financeiro().ExecutaImediato("INSERT INTO TB_Pessoas (PES_CODIGO) VALUES (1)");
    }
    // The cut, as the next statement on the client database meets it.
    void Corta() {
        relay_->Corta();
        EXPECT_THROW(sessao_->Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (2)"),
                     ConexaoPerdida);
        EXPECT_FALSE(sessao_->Zirel().TransacaoAtiva());
        EXPECT_TRUE(sessao_->LadoPerdido());
    }
    void NadaFicou() {
        EXPECT_FALSE(sessao_->Pendente());
        EXPECT_EQ(financeiro_->Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 0);
        EXPECT_EQ(zirel_->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 0);
    }

    std::optional<Sessao> sessao_;
};

// The financial database commits, then the client database's commit is lost with its
// connection. Both were prepared, so the decision was to commit: the client side stays in limbo
// for the next connection to complete, and the journal says the run's end is pending in limbo
// (an undo then finds the run's work), never that it was undone.
TEST_F(SessaoPerdida, ConfirmacaoPelaMetadeFicaEmLimboNoDiario) {
    fs::path arquivo;
    sessao_->AbreDiario(
        [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
            auto d = DiarioSqlite::CriaNaPasta(*pasta_ / "Vardelo", cabecalho);
            arquivo = d->Caminho();
            return d;
        },
        CabecalhoDiario{}, {});
    EXPECT_ANY_THROW(sessao_->ConfirmaPendentes([&](FaseDuasFases fase) {
        if (fase == FaseDuasFases::PrimeiraConfirmada)
            relay_->Corta();
    }));
    EXPECT_EQ(financeiro_->Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 1);
    EXPECT_TRUE(sessao_->FimEmLimbo());
    const ConteudoDiario conteudo = LeDiario(arquivo);
    ASSERT_FALSE(conteudo.fins.empty());
    EXPECT_EQ(conteudo.fins.back().first, FimDiario::kLimbo) << conteudo.fins.back().second;
    // Ending again, as the terminal does after a failed run, meets the lost side and fails too;
    // the session still knows the work is in limbo, not undone.
    try {
        sessao_->ConfirmaPendentes();
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(sessao_->FimEmLimbo());
    sessao_->Vincula();
    EXPECT_FALSE(sessao_->FimEmLimbo()) << "a new run's linked start forgets the last end";
}

// The end of the run finds one side gone: the other side's work of the run is not committed
// alone.
TEST_F(SessaoPerdida, FimDesfazOOutroLado) {
    Corta();
    EXPECT_THAT(
        [&] { sessao_->ConfirmaPendentes(); },
        ThrowsMessage<ErroCliente>(HasSubstr("A conexão com a base de dados do Zirel Quenlo foi perdida")));
    NadaFicou();
}

// A duplicate's unit over both databases cut in the middle: undoing it cannot keep the two
// sides agreeing, so everything pending is rolled back.
TEST_F(SessaoPerdida, UnidadeDesfazTudo) {
    {
        Unidade unidade(*sessao_, true, true, "VARDELO_TESTE");
        sessao_->Financeiro().ExecutaImediato("INSERT INTO TB_Pessoas (PES_CODIGO) VALUES (2)");
        Corta();
        EXPECT_FALSE(unidade.Desfaz());
    }
    NadaFicou();
    EXPECT_NO_THROW(sessao_->ConfirmaPendentes()) << "nothing is left to end";
    NadaFicou();
}

// A unit that is not released is rolled back by its destructor, on both sides, and only it.
TEST_F(SessaoPerdida, UnidadeSemLiberarVoltaAoPontoDeSalvamento) {
    {
        Unidade unidade(*sessao_, true, true, "VARDELO_TESTE");
        sessao_->Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (2)");
        sessao_->Financeiro().ExecutaImediato("INSERT INTO TB_Pessoas (PES_CODIGO) VALUES (2)");
    }
    {
        Unidade unidade(*sessao_, true, true, "VARDELO_TESTE");
        sessao_->Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (3)");
        unidade.Libera();
    }
    sessao_->ConfirmaPendentes();
    EXPECT_EQ(zirel_->Linhas("SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
    EXPECT_EQ(financeiro_->Linhas("SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1"}}));
}

// The financial database (prepared first, committed first) reached through the relay, cut once
// both are prepared: its commit fails, though the engine may have committed it (here another
// attachment completes it, as a commit whose answer was lost or the next run would). Ending the
// work again must commit the client database's prepared transaction, never roll it back.
TEST_F(SessaoPerdida, PreparadaNaoVoltaAtrasDepoisDeFalharAConfirmacao) {
    sessao_->DesfazPendentes();
    sessao_->Zirel().FechaForcado();
    sessao_->Financeiro().FechaForcado();
    sessao_->Zirel().DefineNomeBanco(zirel_->Nome());
    sessao_->Financeiro().DefineNomeBanco(PeloRelay("f.fdb"));
    sessao_->Vincula();
    sessao_->Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    sessao_->Financeiro().ExecutaImediato("INSERT INTO TB_Pessoas (PES_CODIGO) VALUES (1)");

    EXPECT_ANY_THROW(sessao_->ConfirmaPendentes([&](FaseDuasFases fase) {
        if (fase == FaseDuasFases::Preparadas)
            relay_->Corta();
    }));
    EXPECT_TRUE(sessao_->Zirel().TransacaoPreparada());
    {
        Conexao outra(ConfiguracaoConexao{"DB_Limbo", "", financeiro_->Nome(), 3}, servidor_->credenciais);
        std::vector<TransacaoEmLimbo> limbo;
        for (int i = 0; i < 50 && limbo.empty(); ++i) {
            limbo = LimboDaFerramenta(outra);
            if (limbo.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(limbo.size(), 1u);
        EncerraLimbo(outra, limbo.front().id, true);
    }
    EXPECT_EQ(financeiro_->Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 1);

    try {
        sessao_->ConfirmaPendentes();
    } catch (const std::exception&) {
        // The financial side's connection is gone; the client side is what matters here.
    }
    EXPECT_EQ(zirel_->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 1)
        << "the prepared partner was rolled back";
    EXPECT_FALSE(sessao_->Zirel().TransacaoAtiva());
}

// A batched merge of one group of four clients and their persons on the test server, the
// financial database reached through the relay, in batches of one duplicate.
class LotePerdido : public NoServidor {
protected:
    void SetUp() override {
        NoServidor::SetUp();
        if (IsSkipped())
            return;
        teste::EscreveIni(suite_ / "Zirel Quenlo" / "BaseZirel.ini", zirel_->Nome());
        teste::EscreveIni(suite_ / "Zirel Financeiro" / "BaseZirel.ini", PeloRelay("f.fdb"));
        int chave = 0;
        for (const int c : {40, 30, 20, 10}) {
            financeiro_->Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (" +
                                 std::to_string(c * 10) + ", '52998224725')");
            financeiro_->Executa("INSERT INTO TB_Boletos (BOL_CODIGO, PES_CODIGO) VALUES (" +
                                 std::to_string(++chave) + ", " + std::to_string(c * 10) + ")");
            zirel_->Executa(
                "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) "
                "VALUES (" +
                std::to_string(c) + ", 'Cliente', '52998224725', " + std::to_string(c * 10) + ")");
            zirel_->Executa("INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (" +
                            std::to_string(++chave) + ", " + std::to_string(c) + ")");
        }
        sessao_.emplace(servidor_->credenciais);
        unificador_.emplace(*sessao_, progresso_, [this] { return suite_.Caminho(); });
        unificador_->DefineLote(1);
    }
    std::string Tudo() {
        std::string texto;
        for (const char* t : {"TB_Clientes", "TB_Contrato"})
            for (const auto& l : zirel_->Linhas(std::string("SELECT * FROM ") + t + " ORDER BY 1"))
                for (const std::string& v : l)
                    texto += v + ";";
        for (const char* t : {"TB_Pessoas", "TB_Boletos"})
            for (const auto& l : financeiro_->Linhas(std::string("SELECT * FROM ") + t + " ORDER BY 1"))
                for (const std::string& v : l)
                    texto += v + ";";
        return texto;
    }

    teste::PastaTemporaria suite_;
    teste::ProgressoGravado progresso_;
    std::optional<Sessao> sessao_;
    std::optional<Unificador> unificador_;
};

// The financial database's connection is cut from the journal's thread as it takes the second
// batch, while the third runs on both databases: the run stops, neither database keeps any of
// the run's work, and the journal says it was undone.
TEST_F(LotePerdido, ConexaoCortadaEnquantoODiarioGravaOLote) {
    class Corta : public teste::DiarioRepassado {
    public:
        Corta(std::unique_ptr<DiarioSqlite> d, teste::ProxyTcp& relay)
            : DiarioRepassado(std::move(d)), relay_(relay) {}
        int64_t InicioDuplicata(const DuplicataDiario& d) override {
            if (++inicios_ == 2)
                relay_.Corta();
            return DiarioRepassado::InicioDuplicata(d);
        }

    private:
        teste::ProxyTcp& relay_;
        int inicios_ = 0;
    };
    const std::string original = Tudo();
    fs::path arquivo;
    unificador_->DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
        auto d = std::make_unique<Corta>(DiarioSqlite::CriaNaPasta(suite_ / "Vardelo", cabecalho), *relay_);
        arquivo = d->Caminho();
        return d;
    });
    EXPECT_ANY_THROW(unificador_->UnificaIntegrado());
    // As the terminal does after a failure: whatever is whole is committed, and nothing is.
    EXPECT_ANY_THROW(sessao_->ConfirmaPendentes());
    EXPECT_FALSE(sessao_->Pendente());
    EXPECT_EQ(Tudo(), original);
    const ConteudoDiario conteudo = LeDiario(arquivo);
    ASSERT_FALSE(conteudo.fins.empty());
    EXPECT_EQ(conteudo.fins.back().first, FimDiario::kDesfeita);
}
#endif

class Limbo : public teste::Instalacao {};

// A crash after the financial database alone was prepared leaves it in limbo; when the client
// database, which decides its fate, cannot be read, the run says so and changes nothing (the
// transaction stays in limbo, never guessed); once the partner is back a run completes it.
TEST_F(Limbo, ParceiroInalcancavelNaoDecideNada) {
    for (int c : {30, 20, 10}) {
        Pessoa(c * 10, "1");
        Cliente(c, "52998224725", c * 10);
        ReferenciasCliente(c);
    }
    zirel_.Desconecta();
    financeiro_.Desconecta();
    const std::string comando =
        std::string(VARDELO_PARADA) + " \"" + pasta_.Caminho().string() + "\" uma-preparada";
    ASSERT_NE(std::system(comando.c_str()), 0) << "the helper must stop, not finish";
    auto limbo = [&](BancoTeste& banco) {
        Conexao conexao(ConfiguracaoConexao{"DB_Limbo", "", banco.Nome(), 3}, teste::CredenciaisEmbutidas());
        return LimboDaFerramenta(conexao).size();
    };
    ASSERT_EQ(limbo(financeiro_), 1u);

    // The person run alone: no client settings file, and the client database moved away.
    const fs::path ini = pasta_ / "Zirel Quenlo" / "BaseZirel.ini";
    fs::rename(ini, pasta_ / "BaseZirel.ini.fora");
    fs::rename(zirel_.Nome(), pasta_ / "z.fdb.fora");
    EXPECT_THAT([&] { unificador_.UnificaPessoas(); },
                ThrowsMessage<ErroCliente>(AllOf(HasSubstr("ficou pendente (em limbo)"),
                                                 HasSubstr("não pôde ser lida"), HasSubstr(zirel_.Nome()))));
    componentes_.DesfazPendentes();
    EXPECT_EQ(limbo(financeiro_), 1u) << "left for a run that can read its partner";

    fs::rename(pasta_ / "z.fdb.fora", zirel_.Nome());
    fs::rename(pasta_ / "BaseZirel.ini.fora", ini);
    const Resultado r = unificador_.UnificaIntegrado();
    EXPECT_EQ(r.fim, Resultado::Fim::Concluido);
    ASSERT_FALSE(progresso_.mensagens.empty());
    EXPECT_THAT(progresso_.mensagens.front(), HasSubstr("foi desfeita"));
    EXPECT_EQ(limbo(financeiro_), 0u);
    EXPECT_EQ(limbo(zirel_), 0u);
    EXPECT_EQ(zirel_.Linhas("SELECT CLI_CODIGO FROM TB_Clientes"),
              (std::vector<std::vector<std::string>>{{"30"}}));
}

// Journals of runs that start in the same second get their own names; a file already there,
// whatever it is, is never opened or overwritten.
// Both sides prepared, the first committed, and the second's commit failed (as a lost answer
// would leave it): the decision was to commit. Rolling back pending work afterwards, as the
// terminal does after reading, leaves that side in limbo, and the journal says so, instead of
// rolling it back under its committed partner; the next connection commits it.
TEST(FimPelaMetade, DesfazerDeixaOLadoPreparadoEmLimbo) {
    teste::PastaTemporaria pasta;
    BancoTeste zirel((pasta / "z.fdb").string(), teste::EsquemaZirel());
    BancoTeste financeiro((pasta / "f.fdb").string(), teste::EsquemaFinanceiro());
    zirel.Desconecta();
    financeiro.Desconecta();
    fs::path arquivo;
    {
        Sessao sessao(teste::CredenciaisEmbutidas());
        sessao.Zirel().DefineNomeBanco(zirel.Nome());
        sessao.Financeiro().DefineNomeBanco(financeiro.Nome());
        sessao.AbreDiario(
            [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
                auto d = DiarioSqlite::CriaNaPasta(pasta / "Vardelo", cabecalho);
                arquivo = d->Caminho();
                return d;
            },
            CabecalhoDiario{}, {});
        sessao.Vincula("execucao-teste");
        sessao.Zirel().ExecutaImediato("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
        sessao.Financeiro().ExecutaImediato("INSERT INTO TB_Pessoas (PES_CODIGO) VALUES (1)");
        sessao.Financeiro().PreparaConfirmacao(
            DescricaoDuasFases{"execucao-teste", 1, financeiro.Nome(), zirel.Nome()}.Texto());
        sessao.Zirel().PreparaConfirmacao(
            DescricaoDuasFases{"execucao-teste", 2, zirel.Nome(), financeiro.Nome()}.Texto());
        sessao.Financeiro().Commit();

        sessao.DesfazPendentes();
        EXPECT_FALSE(sessao.Pendente());
        EXPECT_TRUE(sessao.FimEmLimbo());
    }
    const ConteudoDiario conteudo = LeDiario(arquivo);
    ASSERT_FALSE(conteudo.fins.empty());
    EXPECT_EQ(conteudo.fins.back().first, FimDiario::kLimbo) << conteudo.fins.back().second;
    Sessao proxima(teste::CredenciaisEmbutidas());
    proxima.Zirel().DefineNomeBanco(zirel.Nome());
    proxima.Zirel().Abre();
    EXPECT_EQ(ResolveLimbo(proxima, proxima.Zirel()).size(), 1u);
    proxima.Zirel().Fecha();
    EXPECT_EQ(zirel.Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 1)
        << "rolled back under its committed partner";
    EXPECT_EQ(financeiro.Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 1);
}

TEST(NomeDoDiario, ColisoesGanhamSufixo) {
    teste::PastaTemporaria pasta;
    const fs::path vardelo = pasta / "Vardelo";
    CabecalhoDiario cabecalho{"2026-12-16 14:30:05", "maquina", "1", "integrado", "z.fdb", "f.fdb", ""};
    fs::create_directories(vardelo);
    const fs::path alheio = vardelo / "2026-12-16_14-30-05_integrado_2.sqlite";
    std::ofstream(alheio) << "de outro programa";
    const auto primeiro = DiarioSqlite::CriaNaPasta(vardelo, cabecalho);
    const auto terceiro = DiarioSqlite::CriaNaPasta(vardelo, cabecalho);
    const auto quarto = DiarioSqlite::CriaNaPasta(vardelo, cabecalho);
    cabecalho.escolha = "quenlo";
    const auto outraEscolha = DiarioSqlite::CriaNaPasta(vardelo, cabecalho);
    EXPECT_EQ(primeiro->Caminho().filename(), "2026-12-16_14-30-05_integrado.sqlite");
    EXPECT_EQ(terceiro->Caminho().filename(), "2026-12-16_14-30-05_integrado_3.sqlite");
    EXPECT_EQ(quarto->Caminho().filename(), "2026-12-16_14-30-05_integrado_4.sqlite");
    EXPECT_EQ(outraEscolha->Caminho().filename(), "2026-12-16_14-30-05_quenlo.sqlite");
    EXPECT_EQ(ferramentas::LeArquivo(alheio), "de outro programa");
    EXPECT_THROW(DiarioSqlite::Cria(primeiro->Caminho(), cabecalho), ErroDiario) << "never overwritten";
    EXPECT_THROW(DiarioSqlite::Cria(alheio, cabecalho), ErroDiario);
    EXPECT_EQ(ferramentas::LeArquivo(alheio), "de outro programa");
    EXPECT_EQ(LeDiario(terceiro->Caminho()).cabecalho.escolha, "integrado");
}

} // namespace
} // namespace vardelo
