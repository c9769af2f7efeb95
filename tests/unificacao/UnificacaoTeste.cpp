#include "Instalacao.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::PastaTemporaria;

using Unificacao = teste::Instalacao;
using teste::Final;
using teste::kAguarde;

TEST_F(Unificacao, SemDuplicadosTerminaComZero) {
    Cliente(1, "52998224725");
    Cliente(2, "11144477735");
    unificador_.UnificaClientes();
    EXPECT_EQ(progresso_.status, (std::vector<std::string>{kAguarde, Final(0)}));
    EXPECT_EQ(progresso_.maximo, 0);
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, MaiorCodigoSobreviveEAsReferenciasVaoParaEle) {
    for (int codigo : {30, 12, 7}) {
        Cliente(codigo, "12345678000195");
        ReferenciasCliente(codigo);
    }
    Cliente(40, "12.345.678/0001-95"); // another spelling is another number
    unificador_.UnificaClientes();

    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"30", "40"}));
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 30"), 3);
    EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 30"), 3);
    EXPECT_EQ(progresso_.status.back(), Final(1));
    EXPECT_EQ(progresso_.posicao, 1);
}

TEST_F(Unificacao, DoisGruposDeTresContamDois) {
    for (int codigo : {1, 2, 3})
        Cliente(codigo, "52998224725");
    for (int codigo : {4, 5, 6})
        Cliente(codigo, "11144477735");
    unificador_.UnificaClientes();
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"3", "6"}));
    EXPECT_EQ(progresso_.status.back(), Final(2));
    // The status shows the next group's number after each group, the last one twice.
    ASSERT_EQ(progresso_.status.size(), 4u);
    EXPECT_EQ(progresso_.status[2], progresso_.status[1]);
    EXPECT_EQ(progresso_.status[1].rfind("Unificando clientes com CNPJ: ", 0), 0u);
}

TEST_F(Unificacao, IntegradoLevaAPessoaVinculada) {
    Pessoa(500, "12345678000195");
    Pessoa(400, "12345678000195x");
    ReferenciasPessoa(500);
    ReferenciasPessoa(400);
    Cliente(20, "12345678000195", 500);
    Cliente(10, "12345678000195", 400);
    ReferenciasCliente(10);
    unificador_.UnificaIntegrado();

    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes"), (std::vector<std::string>{"20"}));
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 20"), 1);
    EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20"), 1);
    EXPECT_EQ(RefsPessoa(500), 16);
    EXPECT_EQ(RefsPessoa(400), 0);
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas"), (std::vector<std::string>{"500"}));
    EXPECT_EQ(progresso_.status.back(), Final(1));
}

TEST_F(Unificacao, IntegradoSoTocaOQueOsClientesApontam) {
    Pessoa(1, "99999999999");
    Pessoa(2, "99999999999");
    Cliente(1, "52998224725");
    unificador_.UnificaIntegrado();
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "1 = 1"), 2);
}

// Without a person on both sides, or with the same person on both, nothing of the financial
// database may be touched: no references moved to or from person 0, no linked person deleted.
TEST_F(Unificacao, IntegradoSemPessoaParaMoverNaoMexeNoFinanceiro) {
    Pessoa(0, "00000000000");
    Pessoa(7, "77777777777");
    Pessoa(8, "88888888888");
    for (int p : {0, 7, 8})
        ReferenciasPessoa(p);
    Cliente(30, "52998224725", 7); // survivor linked to 7
    Cliente(20, "52998224725");    // duplicate without a person
    Cliente(10, "52998224725", 7); // duplicate linked to the survivor's person
    Cliente(60, "11144477735");    // survivor without a person: takes 8
    Cliente(50, "11144477735", 8); // duplicate linked to 8
    unificador_.UnificaIntegrado();
    EXPECT_EQ(zirel_.Inteiro("SELECT CLI_CODIGOFINANCEIRO FROM TB_Clientes WHERE CLI_CODIGO = 60"), 8);

    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"30", "60"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"0", "7", "8"}));
    for (int p : {0, 7, 8})
        EXPECT_EQ(RefsPessoa(p), 8) << "person " << p;
}

TEST_F(Unificacao, PessoasSemOSistemaDeClientesNaoConectaOBancoDeClientes) {
    std::filesystem::remove(pasta_ / "Zirel Quenlo" / "BaseZirel.ini");
    Pessoa(5, "52998224725");
    Pessoa(9, "52998224725");
    ReferenciasPessoa(5);
    Cliente(1, "52998224725", 5);
    Cliente(2, "52998224725");
    unificador_.UnificaPessoas();
    EXPECT_FALSE(componentes_.DB_Zirel.Aberta());
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas"), (std::vector<std::string>{"9"}));
    EXPECT_EQ(RefsPessoa(9), 8);
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGOFINANCEIRO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"<null>", "5"}));
}

// With the client system installed, a merged person takes its clients along.
TEST_F(Unificacao, PessoasComOSistemaDeClientesLevaOsClientesJunto) {
    Pessoa(5, "52998224725");
    Pessoa(9, "52998224725");
    ReferenciasPessoa(5);
    Cliente(1, "52998224725", 5);
    Cliente(2, "11144477735", 5);
    Cliente(3, "11144477735", 7);
    unificador_.UnificaPessoas();
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas"), (std::vector<std::string>{"9"}));
    EXPECT_EQ(RefsPessoa(9), 8);
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGOFINANCEIRO FROM TB_Clientes ORDER BY CLI_CODIGO"),
              (std::vector<std::string>{"9", "9", "7"}))
        << "clients are followed, never merged, by the person run";
}

TEST_F(Unificacao, FalhaNaConexaoFinanceiraNaoMudaNada) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    teste::EscreveIni(pasta_ / "Zirel Financeiro" / "BaseZirel.ini", (pasta_ / "nao-existe.fdb").string());
    progresso_.DefineMaximo(4);
    progresso_.DefinePosicao(2);
    unificador_.UnificaIntegrado();
    EXPECT_EQ(progresso_.mensagens,
              std::vector<std::string>{"Não foi possível conectar com a base de dados do Zirel Financeiro"});
    EXPECT_TRUE(progresso_.status.empty());
    EXPECT_EQ(progresso_.maximo, 4);
    EXPECT_EQ(progresso_.posicao, 2);
    EXPECT_TRUE(componentes_.DB_Zirel.Aberta());
    EXPECT_FALSE(componentes_.DB_Zirel.TransacaoAtiva());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

// A statement refused in the middle of a duplicate undoes that duplicate on both sides.
TEST_F(Unificacao, QuintoComandoRecusadoDesfazADuplicataNasDuasBases) {
    Pessoa(500, "1");
    Pessoa(400, "2");
    ReferenciasPessoa(400);
    Cliente(20, "52998224725", 500);
    Cliente(10, "52998224725", 400);
    ReferenciasCliente(10);
    financeiro_.Executa("DROP TABLE TB_CarteiraCobranca");

    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroBanco);
    EXPECT_EQ(progresso_.status, std::vector<std::string>{kAguarde});
    componentes_.ConfirmaPendentes();
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 10"), 1);
    EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 10"), 1);
    EXPECT_EQ(RefsPessoa(400, "TB_CarteiraCobranca"), 7);
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "1 = 1"), 2);
}

// A batch's statements run inside its block. A block that fails is undone and its duplicates
// run again one statement at a time, which leaves the same databases: only the statement
// running when each row changes tells the two apart. The second case fills the blocks of the
// financial database past what one request may hold (twenty duplicates of eight updates and a
// delete each).
TEST_F(Unificacao, LoteRodaNoBloco) {
    const std::string registra =
        " BEFORE UPDATE AS DECLARE t VARCHAR(20); BEGIN IN AUTONOMOUS TRANSACTION DO SELECT FIRST 1 "
        "CAST(SUBSTRING(MON$SQL_TEXT FROM 1 FOR 13) AS VARCHAR(20)) FROM MON$STATEMENTS WHERE "
        "MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$STATE = 1 INTO :t; INSERT INTO T_QUEM VALUES (:t); "
        "END";
    for (BancoTeste* banco : {&zirel_, &financeiro_})
        banco->Executa("CREATE TABLE T_QUEM (TEXTO VARCHAR(20))");
    zirel_.Executa("CREATE TRIGGER TR_QUEM FOR TB_Contrato" + registra);
    financeiro_.Executa("CREATE TRIGGER TR_QUEM FOR TB_Boletos" + registra);

    struct Caso {
        Sistema sistema;
        int duplicatas;
        int lote;
        const char* documento;
    };
    for (const Caso& caso :
         {Caso{Sistema::Quenlo, 2, 3, "52998224725"}, Caso{Sistema::Integrado, 20, 100, "11144477735"}}) {
        SCOPED_TRACE(NomeSistema(caso.sistema));
        for (BancoTeste* banco : {&zirel_, &financeiro_})
            banco->Executa("DELETE FROM T_QUEM");
        const int base = caso.sistema == Sistema::Quenlo ? 100 : 200;
        for (int i = 0; i <= caso.duplicatas; ++i) {
            Pessoa(base + i, caso.documento);
            ReferenciasPessoa(base + i);
            Cliente(base + i, caso.documento, base + i);
            ReferenciasCliente(base + i);
        }
        unificador_.DefineLote(caso.lote);
        unificador_.Unifica(caso.sistema);
        const int sobrevivente = base + caso.duplicatas;
        EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = " + std::to_string(sobrevivente)),
                  caso.duplicatas + 1);
        EXPECT_EQ(Codigos(zirel_, "SELECT TEXTO FROM T_QUEM"),
                  std::vector<std::string>(static_cast<size_t>(caso.duplicatas), "EXECUTE BLOCK"));
        const int pessoas = caso.sistema == Sistema::Integrado ? caso.duplicatas : 0;
        EXPECT_EQ(Conta(financeiro_, "TB_Boletos", "PES_CODIGO = " + std::to_string(sobrevivente)),
                  pessoas + 1);
        EXPECT_EQ(Codigos(financeiro_, "SELECT TEXTO FROM T_QUEM"),
                  std::vector<std::string>(static_cast<size_t>(pessoas), "EXECUTE BLOCK"));
    }
}

TEST_F(Unificacao, RunFinalizadaJaEstaConfirmada) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    unificador_.UnificaClientes();
    EXPECT_FALSE(componentes_.DB_Zirel.TransacaoAtiva());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 1) << "visible to other programs at once";
}

// A commit refused by the database (here by a commit trigger) is shown as the run's failure,
// never as success; at the next commit point it is rolled back without a word.
TEST_F(Unificacao, ConfirmacaoRecusadaNaoMostraOTextoFinal) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    RecusaConfirmacaoSemDoisClientes();
    EXPECT_THAT([&] { unificador_.UnificaClientes(); },
                ::testing::ThrowsMessage<ErroBanco>(::testing::HasSubstr("confirmação recusada")));
    EXPECT_NE(progresso_.status.back(), Final(1));
    EXPECT_TRUE(componentes_.DB_Zirel.TransacaoAtiva());

    EXPECT_NO_THROW(componentes_.DB_Zirel.Fecha());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, ConfirmacaoRecusadaNoFimDoProgramaDesfazEmSilencio) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    RecusaConfirmacaoSemDoisClientes();
    {
        Componentes componentes(teste::CredenciaisEmbutidas());
        teste::MensagensGravadas mensagens;
        ASSERT_TRUE(ConectaBase(componentes.DB_Zirel, pasta_ / "Zirel Quenlo" / "BaseZirel.ini", mensagens));
        teste::ExecutaNaConexao(componentes.DB_Zirel, "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 1");
    }
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, SegundaRunComecaOndeAPrimeiraDeixouOMedidor) {
    for (int g = 0; g < 5; ++g)
        for (int c = 0; c < 2; ++c)
            Cliente(10 * g + c, std::to_string(1000 + g));
    unificador_.UnificaClientes();
    EXPECT_EQ(progresso_.posicao, 5);

    for (int g = 0; g < 3; ++g)
        for (int c = 0; c < 2; ++c)
            Cliente(100 + 10 * g + c, std::to_string(2000 + g));
    progresso_.inicioGrupos.clear();
    unificador_.UnificaClientes();
    ASSERT_FALSE(progresso_.inicioGrupos.empty());
    EXPECT_EQ(progresso_.inicioGrupos.front(), std::make_pair(3, 3)) << "a full bar from the start";

    for (int g = 0; g < 8; ++g)
        for (int c = 0; c < 2; ++c)
            Cliente(200 + 10 * g + c, std::to_string(3000 + g));
    progresso_.DefineMaximo(5);
    progresso_.DefinePosicao(5);
    progresso_.inicioGrupos.clear();
    unificador_.UnificaClientes();
    EXPECT_EQ(progresso_.inicioGrupos.front(), std::make_pair(5, 8));
    EXPECT_EQ(progresso_.posicao, 8);
}

TEST_F(Unificacao, FimDoProgramaConfirmaOFinanceiroAntesDoCliente) {
    const char* gatilho =
        "CREATE TRIGGER TR_ORDEM ON TRANSACTION COMMIT AS DECLARE I INTEGER = 0; BEGIN "
        "IF (EXISTS (SELECT 1 FROM MARCA WHERE T = CURRENT_TRANSACTION)) THEN BEGIN "
        "INSERT INTO ORDEM VALUES (CAST('NOW' AS TIMESTAMP)); WHILE (I < 400000) DO I = I + 1; END END";
    for (BancoTeste* banco : {&zirel_, &financeiro_}) {
        banco->Executa("CREATE TABLE MARCA (T INTEGER)");
        banco->Executa("CREATE TABLE ORDEM (QUANDO TIMESTAMP)");
        banco->Executa(gatilho);
    }
    {
        Componentes componentes(teste::CredenciaisEmbutidas());
        teste::MensagensGravadas mensagens;
        for (auto [conexao, sistema] : {std::pair{&componentes.DB_Zirel, "Zirel Quenlo"},
                                        std::pair{&componentes.DB_Financeiro, "Zirel Financeiro"}}) {
            ASSERT_TRUE(ConectaBase(*conexao, pasta_ / sistema / "BaseZirel.ini", mensagens));
            teste::ExecutaNaConexao(*conexao, "INSERT INTO MARCA VALUES (CURRENT_TRANSACTION)");
        }
    }
    const auto quandoFinanceiro = financeiro_.Linhas("SELECT QUANDO FROM ORDEM");
    const auto quandoCliente = zirel_.Linhas("SELECT QUANDO FROM ORDEM");
    ASSERT_EQ(quandoFinanceiro.size(), 1u);
    ASSERT_EQ(quandoCliente.size(), 1u);
    EXPECT_LT(quandoFinanceiro[0][0], quandoCliente[0][0]);
}

} // namespace
} // namespace vardelo
