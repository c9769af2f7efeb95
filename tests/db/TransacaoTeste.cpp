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

} // namespace
} // namespace vardelo
