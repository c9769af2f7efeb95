#include "tests/unificacao/Instalacao.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <tuple>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::PastaTemporaria;

using Unificacao = teste::Instalacao;
using teste::Final;
using teste::kAguarde;

// One run on a small installation, and what it shows and leaves in both databases.
struct Desfecho {
    const char* nome;
    Sistema sistema;
    // Before the run.
    std::vector<std::tuple<int, std::string, std::optional<int>>> clientes{}; // code, number, person
    std::vector<std::pair<int, std::string>> pessoas{};
    std::vector<int> referenciasClientes{}; // a row in TB_Contrato and in TB_Materiais per code
    std::vector<int> referenciasPessoas{};  // a row in each of the eight financial tables per code
    bool semSistemaClientes = false;        // the client system's settings file is missing
    // After it.
    int grupos = 0; // in the final text, the gauge's maximum and its position
    // The number the status shows after each group: the next group's, the last one twice.
    std::vector<std::string> status{};
    std::vector<std::vector<std::string>> clientesDepois{}; // code and person, by code
    std::vector<std::string> pessoasDepois{};
    std::map<int, long long> referenciasClientesDepois{}; // rows in TB_Contrato, and in TB_Materiais
    std::map<int, long long> referenciasPessoasDepois{};  // rows in the eight tables together
};

void PrintTo(const Desfecho& desfecho, std::ostream* saida) {
    *saida << desfecho.nome;
}

class Desfechos : public teste::Instalacao, public ::testing::WithParamInterface<Desfecho> {};

TEST_P(Desfechos, OQueARunMostraEDeixaNasBases) {
    const Desfecho& d = GetParam();
    if (d.semSistemaClientes)
        std::filesystem::remove(pasta_ / "Zirel Quenlo" / "BaseZirel.ini");
    for (const auto& [codigo, documento, pessoa] : d.clientes)
        Cliente(codigo, documento, pessoa);
    for (const auto& [codigo, documento] : d.pessoas)
        Pessoa(codigo, documento);
    for (int codigo : d.referenciasClientes)
        ReferenciasCliente(codigo);
    for (int codigo : d.referenciasPessoas)
        ReferenciasPessoa(codigo);

    unificador_.Unifica(d.sistema);

    std::vector<std::string> status{kAguarde};
    for (const std::string& documento : d.status)
        status.push_back("Unificando clientes com CNPJ: " + documento);
    status.push_back(Final(d.grupos));
    EXPECT_EQ(progresso_.status, status);
    EXPECT_EQ(progresso_.maximo, d.grupos);
    EXPECT_EQ(progresso_.posicao, d.grupos);
    EXPECT_EQ(componentes_.Zirel().Aberta(), !d.semSistemaClientes);
    EXPECT_EQ(componentes_.Financeiro().Aberta(), d.sistema != Sistema::Quenlo);

    EXPECT_EQ(zirel_.Linhas("SELECT CLI_CODIGO, CLI_CODIGOFINANCEIRO FROM TB_Clientes ORDER BY 1"),
              d.clientesDepois);
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"), d.pessoasDepois);
    for (const auto& [codigo, n] : d.referenciasClientesDepois) {
        EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = " + std::to_string(codigo)), n)
            << "client " << codigo;
        EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = " + std::to_string(codigo)), n)
            << "client " << codigo;
    }
    for (const auto& [codigo, n] : d.referenciasPessoasDepois)
        EXPECT_EQ(RefsPessoa(codigo), n) << "person " << codigo;
}

const std::string kNulo = "<null>";

INSTANTIATE_TEST_SUITE_P(
    Casos, Desfechos,
    ::testing::Values(
        Desfecho{.nome = "SemDuplicadosTerminaComZero",
                 .sistema = Sistema::Quenlo,
                 .clientes = {{1, "52998224725", std::nullopt}, {2, "11144477735", std::nullopt}},
                 .clientesDepois = {{"1", kNulo}, {"2", kNulo}}},
        // Another spelling of a number is another number.
        Desfecho{.nome = "MaiorCodigoSobreviveEAsReferenciasVaoParaEle",
                 .sistema = Sistema::Quenlo,
                 .clientes = {{30, "12345678000195", std::nullopt},
                              {12, "12345678000195", std::nullopt},
                              {7, "12345678000195", std::nullopt},
                              {40, "12.345.678/0001-95", std::nullopt}},
                 .referenciasClientes = {30, 12, 7},
                 .grupos = 1,
                 .status = {"12345678000195"},
                 .clientesDepois = {{"30", kNulo}, {"40", kNulo}},
                 .referenciasClientesDepois = {{30, 3}, {12, 0}, {7, 0}}},
        Desfecho{.nome = "DoisGruposDeTresContamDois",
                 .sistema = Sistema::Quenlo,
                 .clientes = {{1, "52998224725", std::nullopt},
                              {2, "52998224725", std::nullopt},
                              {3, "52998224725", std::nullopt},
                              {4, "11144477735", std::nullopt},
                              {5, "11144477735", std::nullopt},
                              {6, "11144477735", std::nullopt}},
                 .grupos = 2,
                 .status = {"52998224725", "52998224725"},
                 .clientesDepois = {{"3", kNulo}, {"6", kNulo}}},
        Desfecho{.nome = "IntegradoLevaAPessoaVinculada",
                 .sistema = Sistema::Integrado,
                 .clientes = {{20, "12345678000195", 500}, {10, "12345678000195", 400}},
                 .pessoas = {{500, "12345678000195"}, {400, "12345678000195x"}},
                 .referenciasClientes = {10},
                 .referenciasPessoas = {500, 400},
                 .grupos = 1,
                 .status = {"12345678000195"},
                 .clientesDepois = {{"20", "500"}},
                 .pessoasDepois = {"500"},
                 .referenciasClientesDepois = {{20, 1}, {10, 0}},
                 .referenciasPessoasDepois = {{500, 16}, {400, 0}}},
        Desfecho{.nome = "IntegradoSoTocaOQueOsClientesApontam",
                 .sistema = Sistema::Integrado,
                 .clientes = {{1, "52998224725", std::nullopt}},
                 .pessoas = {{1, "99999999999"}, {2, "99999999999"}},
                 .clientesDepois = {{"1", kNulo}},
                 .pessoasDepois = {"1", "2"}},
        // Without a person on both sides, or with the same person on both, nothing of the
        // financial database may be touched: no references moved to or from person 0, no linked
        // person deleted. A survivor without a person takes its duplicate's.
        Desfecho{.nome = "IntegradoSemPessoaParaMoverNaoMexeNoFinanceiro",
                 .sistema = Sistema::Integrado,
                 .clientes = {{30, "52998224725", 7},
                              {20, "52998224725", std::nullopt},
                              {10, "52998224725", 7},
                              {60, "11144477735", std::nullopt},
                              {50, "11144477735", 8}},
                 .pessoas = {{0, "00000000000"}, {7, "77777777777"}, {8, "88888888888"}},
                 .referenciasPessoas = {0, 7, 8},
                 .grupos = 2,
                 .status = {"52998224725", "52998224725"},
                 .clientesDepois = {{"30", "7"}, {"60", "8"}},
                 .pessoasDepois = {"0", "7", "8"},
                 .referenciasPessoasDepois = {{0, 8}, {7, 8}, {8, 8}}},
        Desfecho{.nome = "PessoasSemOSistemaDeClientesNaoConectaOBancoDeClientes",
                 .sistema = Sistema::Financeiro,
                 .clientes = {{1, "52998224725", 5}, {2, "52998224725", std::nullopt}},
                 .pessoas = {{5, "52998224725"}, {9, "52998224725"}},
                 .referenciasPessoas = {5},
                 .semSistemaClientes = true,
                 .grupos = 1,
                 .status = {"52998224725"},
                 .clientesDepois = {{"1", "5"}, {"2", kNulo}},
                 .pessoasDepois = {"9"},
                 .referenciasPessoasDepois = {{9, 8}, {5, 0}}},
        // With the client system installed, a merged person takes its clients along; clients
        // are followed, never merged, by the person run.
        Desfecho{.nome = "PessoasComOSistemaDeClientesLevaOsClientesJunto",
                 .sistema = Sistema::Financeiro,
                 .clientes = {{1, "52998224725", 5}, {2, "11144477735", 5}, {3, "11144477735", 7}},
                 .pessoas = {{5, "52998224725"}, {9, "52998224725"}},
                 .referenciasPessoas = {5},
                 .grupos = 1,
                 .status = {"52998224725"},
                 .clientesDepois = {{"1", "9"}, {"2", "9"}, {"3", "7"}},
                 .pessoasDepois = {"9"},
                 .referenciasPessoasDepois = {{9, 8}, {5, 0}}}),
    [](const ::testing::TestParamInfo<Desfecho>& caso) { return std::string(caso.param.nome); });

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
    EXPECT_TRUE(componentes_.Zirel().Aberta());
    EXPECT_FALSE(componentes_.Zirel().TransacaoAtiva());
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

// A batch of many duplicates runs as blocks: 20 duplicates with every financial step (180
// financial statements, more than a request's 256 contexts if each were written out), and none
// is refused and run again statement by statement.
TEST_F(Unificacao, LoteCheioRodaEmBlocos) {
    for (int g = 0; g < 20; ++g) {
        const std::string documento = "5299822" + std::to_string(4700 + g);
        for (int codigo : {200 + 2 * g, 199 + 2 * g}) {
            Pessoa(codigo, "p" + std::to_string(codigo));
            Cliente(codigo, documento, codigo);
        }
    }
    for (int p : {199, 237}) // the first and the last duplicate's persons
        ReferenciasPessoa(p);
    unificador_.DefineLote(100);
    unificador_.UnificaIntegrado();

    EXPECT_EQ(unificador_.LotesRefeitos(), 0);
    EXPECT_EQ(progresso_.status.back(), Final(20));
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "MOD(CLI_CODIGO, 2) = 0"), 20);
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 20);
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "1 = 1"), 20);
    EXPECT_EQ(RefsPessoa(200), 8);
    EXPECT_EQ(RefsPessoa(238), 8);
    EXPECT_EQ(RefsPessoa(199) + RefsPessoa(237), 0);
}

// Each engine: the per-call path, batches of one duplicate, and batches that read many groups'
// rows before the earlier duplicates ran.
class UnificacaoPorLote : public teste::Instalacao, public ::testing::WithParamInterface<int> {};

// The first group's duplicate links to a person that a client of the second group links to as
// well: that person stays where it is, and the second group, whose rows concern it, merges its
// own person into that one, in every engine alike.
TEST_P(UnificacaoPorLote, PessoaCompartilhadaEntreGrupos) {
    for (int p : {500, 400, 300})
        Pessoa(p, "p" + std::to_string(p));
    ReferenciasPessoa(400);
    ReferenciasPessoa(300);
    Cliente(20, "11144477735", 500);
    Cliente(10, "11144477735", 400);
    Cliente(40, "52998224725", 400);
    Cliente(30, "52998224725", 300);
    unificador_.DefineLote(GetParam());
    unificador_.UnificaIntegrado();

    EXPECT_EQ(unificador_.LotesRefeitos(), 0);
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"20", "40"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"400", "500"}));
    EXPECT_EQ(RefsPessoa(400), 16);
    EXPECT_EQ(progresso_.status.back(), Final(2));
}

// A VARCHAR document is stored with and without trailing blanks: the server takes both
// spellings for one number, so the group merges whole, with the highest code surviving, in every
// engine (the batched one matches the rows it read to their group by the number without blanks).
TEST_P(UnificacaoPorLote, BrancosFinaisDoDocumentoNaoSeparamOGrupo) {
    Cliente(30, "52998224725 ");
    Cliente(20, "52998224725");
    Cliente(10, "52998224725  ");
    Cliente(5, "11144477735");
    Cliente(4, "11144477735 ");
    for (int codigo : {20, 10, 4})
        ReferenciasCliente(codigo);
    unificador_.DefineLote(GetParam());
    unificador_.Unifica(Sistema::Quenlo);

    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"5", "30"}));
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 30"), 2);
    EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 5"), 1);
    EXPECT_EQ(progresso_.status.back(), Final(2));
}

// Two duplicates of one group link to the same person, who is not the survivor's: the first
// leaves it to the second (another client still links to it), and the second, its last client,
// merges it into the survivor's person. No person is left without a client.
TEST_P(UnificacaoPorLote, DuasDuplicatasDaMesmaPessoaLevamNaNaUltima) {
    Pessoa(300, "52998224725");
    Pessoa(200, "52998224725");
    ReferenciasPessoa(300);
    ReferenciasPessoa(200);
    Cliente(30, "52998224725", 300);
    Cliente(20, "52998224725", 200);
    Cliente(10, "52998224725", 200);
    unificador_.DefineLote(GetParam());
    unificador_.UnificaIntegrado();

    EXPECT_EQ(zirel_.Linhas("SELECT CLI_CODIGO, CLI_CODIGOFINANCEIRO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"30", "300"}}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"300"}));
    EXPECT_EQ(RefsPessoa(300), 16);
    EXPECT_EQ(RefsPessoa(200), 0);
}

INSTANTIATE_TEST_SUITE_P(Unificacao, UnificacaoPorLote, ::testing::Values(0, 1, 100),
                         [](const ::testing::TestParamInfo<int>& caso) {
                             return caso.param == 0 ? std::string("PorComando")
                                                    : "Lote" + std::to_string(caso.param);
                         });

TEST_F(Unificacao, RunFinalizadaJaEstaConfirmada) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    unificador_.UnificaClientes();
    EXPECT_FALSE(componentes_.Zirel().TransacaoAtiva());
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
    EXPECT_TRUE(componentes_.Zirel().TransacaoAtiva());

    EXPECT_NO_THROW(componentes_.Zirel().Fecha());
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), 2);
}

TEST_F(Unificacao, ConfirmacaoRecusadaNoFimDoProgramaDesfazEmSilencio) {
    Cliente(1, "52998224725");
    Cliente(2, "52998224725");
    RecusaConfirmacaoSemDoisClientes();
    {
        Sessao componentes(teste::CredenciaisEmbutidas());
        teste::MensagensGravadas mensagens;
        ASSERT_TRUE(ConectaBase(componentes.Zirel(), pasta_ / "Zirel Quenlo" / "BaseZirel.ini", mensagens));
        teste::ExecutaNaConexao(componentes.Zirel(), "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 1");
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
        Sessao componentes(teste::CredenciaisEmbutidas());
        teste::MensagensGravadas mensagens;
        for (auto [conexao, sistema] : {std::pair{&componentes.Zirel(), "Zirel Quenlo"},
                                        std::pair{&componentes.Financeiro(), "Zirel Financeiro"}}) {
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
