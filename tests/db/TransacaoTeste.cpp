#include "db/DuasFases.h"
#include "db/Erros.h"
#include "tools/BancoTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::PastaTemporaria;
using ::testing::ThrowsMessage;

// One connection's transaction from start to end, then the misuse that must fail loudly.
TEST(Transacao, InicioConfirmacaoDesfazimentoEUsoIndevido) {
    PastaTemporaria pasta;
    BancoTeste banco((pasta / "z.fdb").string(), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    db.DefineNomeBanco(banco.Nome());
    const auto clientes = [&] { return banco.Inteiro("SELECT COUNT(*) FROM TB_Clientes"); };

    {
        // Started by the first statement, committed on request.
        EXPECT_FALSE(db.TransacaoAtiva());
        teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
        EXPECT_TRUE(db.TransacaoAtiva());
        EXPECT_EQ(clientes(), 0);
        db.Commit();
        EXPECT_FALSE(db.TransacaoAtiva());
        EXPECT_EQ(clientes(), 1);
    }
    {
        // Rolled back on request: the work is gone.
        teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (2)");
        db.Rollback();
        EXPECT_FALSE(db.TransacaoAtiva());
        EXPECT_EQ(clientes(), 1);
    }
    {
        // Ending a transaction that is not there is a fault of the caller, not a no-op.
        EXPECT_THAT([&] { db.Commit(); }, ThrowsMessage<UsoIndevido>("No active transaction to commit"));
        EXPECT_THAT([&] { db.Rollback(); }, ThrowsMessage<UsoIndevido>("No active transaction to roll back"));
        EXPECT_NO_THROW(db.ConfirmaSeAtiva());
        EXPECT_NO_THROW(db.DesfazSeAtiva());
        EXPECT_FALSE(db.TransacaoAtiva());
    }
    {
        // The "if active" forms end a running transaction as the plain ones do.
        teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (3)");
        db.DesfazSeAtiva();
        teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (4)");
        db.ConfirmaSeAtiva();
        EXPECT_EQ(banco.Linhas("SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
                  (std::vector<std::vector<std::string>>{{"1"}, {"4"}}));
    }
    {
        // A transaction object on its own: a moved-from one is inactive and refuses to end.
        Transacao t;
        t.Inicia(db.Banco(), MontaTpb());
        Transacao outra = std::move(t);
        EXPECT_FALSE(t.Ativa());
        EXPECT_TRUE(outra.Ativa());
        EXPECT_THROW(t.Commit(), UsoIndevido);
        EXPECT_THAT([&] { t.Prepara("x"); }, ThrowsMessage<UsoIndevido>("No active transaction to prepare"));
        outra.Commit();
        EXPECT_THROW(outra.Rollback(), UsoIndevido);
    }
}

// A prepared transaction whose connection closes, whatever its default action, is neither
// committed nor rolled back: its partner in a two-phase end may be either by then. It stays in
// limbo, where the tool's next connection finds it and ends it as its partner was.
TEST(Transacao, PreparadaFicaEmLimboAoFechar) {
    for (const AcaoPadrao acao : {AcaoPadrao::Commit, AcaoPadrao::Rollback}) {
        SCOPED_TRACE(acao == AcaoPadrao::Commit ? "commit by default" : "rollback by default");
        PastaTemporaria pasta;
        BancoTeste banco((pasta / "z.fdb").string(), teste::EsquemaZirel());
        banco.Desconecta();
        {
            Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
            db.DefineNomeBanco(banco.Nome());
            db.DefineAcaoPadrao(acao);
            teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
            db.PreparaConfirmacao(DescricaoDuasFases{"execucao", 2, banco.Nome(), "parceiro"}.Texto());
            db.FechaForcado();
            EXPECT_FALSE(db.TransacaoAtiva());
        }
        Conexao outra(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
        outra.DefineNomeBanco(banco.Nome());
        const std::vector<TransacaoEmLimbo> limbo = LimboDaFerramenta(outra);
        ASSERT_EQ(limbo.size(), 1u);
        EXPECT_EQ(limbo.front().descricao.execucao, "execucao");
        EncerraLimbo(outra, limbo.front().id, true);
        outra.Fecha();
        EXPECT_EQ(banco.Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 1) << "the prepared work was kept";
    }
}

} // namespace
} // namespace vardelo
