#include "BancoTeste.h"
#include "ConectaBase.h"
#include "Erros.h"
#include "Unificacao.h"

#include <gtest/gtest.h>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::PastaTemporaria;

const std::string kAguarde = "Aguarde, unificando clientes...";
std::string Final(int n) {
    return "Processo finalizado com sucesso! - Foram unificados " + std::to_string(n) + " registros";
}

// The progress display of a window, with the gauge's rules, recording what the run showed.
struct ProgressoGravado : Progresso {
    std::vector<std::string> status;
    std::vector<std::string> mensagens;
    std::vector<std::pair<int, int>> inicioGrupos; // (position, maximum) when a group starts
    int maximo = 0;
    int posicao = 0;
    int eventos = 0;

    void DefineStatus(const std::string& texto) override { status.push_back(texto); }
    void DefineMaximo(int n) override {
        maximo = std::max(0, n);
        posicao = std::min(posicao, maximo);
    }
    int Maximo() const override { return maximo; }
    void DefinePosicao(int v) override { posicao = std::clamp(v, 0, maximo); }
    int Posicao() const override { return posicao; }
    void ProcessaEventos() override { ++eventos; }
    void Mensagem(const std::string& texto) override { mensagens.push_back(texto); }
    void InicioGrupo(const std::string&, int32_t, int32_t) override {
        inicioGrupos.emplace_back(posicao, maximo);
    }
};

// A suite folder with both systems' settings files and databases, and the program's objects.
class Unificacao : public ::testing::Test {
protected:
    Unificacao()
        : zirel_((pasta_ / "z.fdb").string(), teste::EsquemaZirel()),
          financeiro_((pasta_ / "f.fdb").string(), teste::EsquemaFinanceiro()) {
        teste::EscreveIni(pasta_ / "Zirel Quenlo" / "BaseZirel.ini", zirel_.Nome());
        teste::EscreveIni(pasta_ / "Zirel Financeiro" / "BaseZirel.ini", financeiro_.Nome());
    }
    void Cliente(int codigo, const std::string& documento, std::optional<int> financeiro = std::nullopt) {
        zirel_.Executa(
            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (" +
            std::to_string(codigo) + ", 'Cliente " + std::to_string(codigo) + "', '" + documento + "', " +
            (financeiro ? std::to_string(*financeiro) : "NULL") + ")");
    }
    void Pessoa(int codigo, const std::string& documento) {
        financeiro_.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (" +
                            std::to_string(codigo) + ", '" + documento + "')");
    }
    // One row in each referencing table of the client database for a client code.
    void ReferenciasCliente(int codigo) {
        zirel_.Executa("INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (" +
                       std::to_string(++chave_) + ", " + std::to_string(codigo) + ")");
        zirel_.Executa("INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (" +
                       std::to_string(++chave_) + ", " + std::to_string(codigo) + ")");
    }
    void ReferenciasPessoa(int codigo) {
        for (const char* tabela : kTabelasFinanceiras)
            financeiro_.Executa(std::string("INSERT INTO ") + tabela + " VALUES (" +
                                std::to_string(++chave_) + ", " + std::to_string(codigo) +
                                Complemento(tabela) + ")");
    }
    std::string Complemento(const std::string& tabela) {
        const long long colunas = financeiro_.Inteiro(
            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = UPPER('" + tabela + "')");
        std::string resto;
        for (long long i = 2; i < colunas; ++i)
            resto += ", NULL";
        return resto;
    }
    // The client database refuses any commit that would leave it with fewer than two clients.
    void RecusaConfirmacaoSemDoisClientes() {
        zirel_.Executa("CREATE EXCEPTION E_RECUSA 'confirmação recusada'");
        zirel_.Executa("CREATE TRIGGER TR_RECUSA ON TRANSACTION COMMIT AS BEGIN "
                       "IF ((SELECT COUNT(*) FROM TB_Clientes) < 2) THEN EXCEPTION E_RECUSA; END");
    }
    long long Conta(BancoTeste& banco, const std::string& tabela, const std::string& onde) {
        return banco.Inteiro("SELECT COUNT(*) FROM " + tabela + " WHERE " + onde);
    }
    long long RefsPessoa(int codigo, const std::string& semTabela = "") {
        long long total = 0;
        for (const char* tabela : kTabelasFinanceiras)
            if (tabela != semTabela)
                total += Conta(financeiro_, tabela, "PES_CODIGO = " + std::to_string(codigo));
        return total;
    }
    std::vector<std::string> Codigos(BancoTeste& banco, const std::string& sql) {
        std::vector<std::string> codigos;
        for (const auto& linha : banco.Linhas(sql))
            codigos.push_back(linha[0]);
        return codigos;
    }

    static constexpr const char* kTabelasFinanceiras[] = {
        "TB_Contratos",   "TB_Boletos",     "TB_CarteiraCobranca", "TB_Cheques", "TB_ComissionadosContrato",
        "TB_ContaMensal", "TB_ContasPagar", "TB_ContasReceber"};

    PastaTemporaria pasta_;
    BancoTeste zirel_;
    BancoTeste financeiro_;
    int chave_ = 0;
    ProgressoGravado progresso_;
    Componentes componentes_{teste::CredenciaisEmbutidas()};
    Unificador unificador_{componentes_, progresso_, [this] { return pasta_.Caminho(); }};
};

TEST_F(Unificacao, SemDuplicadosTerminaComZero) {
    Cliente(1, "11111111111");
    Cliente(2, "22222222222");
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
        Cliente(codigo, "11111111111");
    for (int codigo : {4, 5, 6})
        Cliente(codigo, "22222222222");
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
    Cliente(1, "11111111111");
    unificador_.UnificaIntegrado();
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "1 = 1"), 2);
}

// Without a person on both sides, or with the same person on both, nothing of the financial
// database may be touched: no references moved to or from person 0, no linked person deleted.
TEST_F(Unificacao, IntegradoSemCodigoFinanceiroOuComAMesmaPessoaNaoMexeNoFinanceiro) {
    Pessoa(0, "00000000000");
    Pessoa(7, "77777777777");
    Pessoa(8, "88888888888");
    for (int p : {0, 7, 8})
        ReferenciasPessoa(p);
    Cliente(30, "11111111111", 7); // survivor linked to 7
    Cliente(20, "11111111111");    // duplicate without a person
    Cliente(10, "11111111111", 7); // duplicate linked to the survivor's person
    Cliente(60, "22222222222");    // survivor without a person
    Cliente(50, "22222222222", 8); // duplicate linked to 8
    unificador_.UnificaIntegrado();

    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"30", "60"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"0", "7", "8"}));
    for (int p : {0, 7, 8})
        EXPECT_EQ(RefsPessoa(p), 8) << "person " << p;
}

TEST_F(Unificacao, PessoasNaoConectaOBancoDeClientes) {
    Pessoa(5, "11111111111");
    Pessoa(9, "11111111111");
    ReferenciasPessoa(5);
    Cliente(1, "11111111111");
    Cliente(2, "11111111111");
    unificador_.UnificaPessoas();
    EXPECT_FALSE(componentes_.DB_Zirel.Aberta());
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas"), (std::vector<std::string>{"9"}));
    EXPECT_EQ(RefsPessoa(9), 8);
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, FalhaNaConexaoFinanceiraNaoMudaNada) {
    Cliente(1, "11111111111");
    Cliente(2, "11111111111");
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

TEST_F(Unificacao, QuintoComandoRecusadoDeixaOsQuatroPendentes) {
    Pessoa(500, "1");
    Pessoa(400, "2");
    ReferenciasPessoa(400);
    Cliente(20, "11111111111", 500);
    Cliente(10, "11111111111", 400);
    ReferenciasCliente(10);
    financeiro_.Executa("DROP TABLE TB_CarteiraCobranca");

    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroBanco);
    EXPECT_EQ(progresso_.status, std::vector<std::string>{kAguarde});
    // Pending in the tool's transactions, invisible to others.
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 20"), 0);
    EXPECT_EQ(RefsPessoa(400, "TB_CarteiraCobranca"), 7);
    EXPECT_TRUE(componentes_.DB_Zirel.TransacaoAtiva());

    // The next connect steps commit them, before the second run fails the same way.
    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroBanco);
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 20"), 1);
    EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20"), 1);
    EXPECT_EQ(Conta(financeiro_, "TB_Contratos", "PES_CODIGO = 500"), 1);
    EXPECT_EQ(Conta(financeiro_, "TB_Boletos", "PES_CODIGO = 500"), 1);
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, RunFinalizadaJaEstaConfirmada) {
    Cliente(1, "11111111111");
    Cliente(2, "11111111111");
    unificador_.UnificaClientes();
    EXPECT_FALSE(componentes_.DB_Zirel.TransacaoAtiva());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 1) << "visible to other programs at once";
}

// A commit refused by the database (here by a commit trigger) is shown as the run's failure,
// never as success; at the next commit point it is rolled back without a word.
TEST_F(Unificacao, ConfirmacaoRecusadaNaoMostraOTextoFinal) {
    Cliente(1, "11111111111");
    Cliente(2, "11111111111");
    RecusaConfirmacaoSemDoisClientes();
    try {
        unificador_.UnificaClientes();
        FAIL() << "the refused commit must reach the caller";
    } catch (const ErroBanco& e) {
        EXPECT_NE(std::string(e.what()).find("confirmação recusada"), std::string::npos) << e.what();
    }
    EXPECT_NE(progresso_.status.back(), Final(1));
    EXPECT_TRUE(componentes_.DB_Zirel.TransacaoAtiva());

    EXPECT_NO_THROW(componentes_.DB_Zirel.Fecha());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, ConfirmacaoRecusadaNoFimDoProgramaDesfazEmSilencio) {
    Cliente(1, "11111111111");
    Cliente(2, "11111111111");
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
