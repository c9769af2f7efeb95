#include "db/BibliotecaCliente.h"
#include "db/ConectaBase.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "tests/apoio/Falhas.h"
#include "tools/BancoTeste.h"
#ifndef _WIN32
#include "tools/ProxyTcp.h"
#endif
#include "db/Texto.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::MensagensGravadas;
using teste::PastaTemporaria;
using ::testing::AllOf;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;
using ::testing::ThrowsMessage;

// Shown to the user word for word, one text per configuration, so the tests compare them whole.
const std::string kFalhaQuenlo = "Não foi possível conectar com a base de dados do Zirel Quenlo";
const std::string kFalhaFinanceiro = "Não foi possível conectar com a base de dados do Zirel Financeiro";

class ConexaoEmbutida : public ::testing::Test {
protected:
    std::string Banco(const std::string& nome) { return (pasta_ / nome).string(); }
    // Calls with the same name rewrite the same file, which is how a test points one connection at
    // another database. A test that needs several settings files at once has to pass different
    // names.
    std::filesystem::path Ini(const std::string& valor, const std::string& nome = "BaseZirel.ini") {
        const auto arquivo = pasta_ / nome;
        teste::EscreveIni(arquivo, valor);
        return arquivo;
    }
    // Counts through the test's own attachment, not the connection under test, so uncommitted rows
    // of that connection do not show.
    long long Clientes(BancoTeste& banco) { return banco.Inteiro("SELECT COUNT(*) FROM TB_Clientes"); }

    // Databases and connections are locals of each test, so they are destroyed before this folder
    // is.
    PastaTemporaria pasta_;
    MensagensGravadas mensagens_;
};

// Opening starts no transaction; TransacaoAtiva turns true only once a statement has run, as the
// next test shows.
TEST_F(ConexaoEmbutida, ConectaBaseAbreSemIniciarTransacao) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_TRUE(db.Aberta());
    EXPECT_FALSE(db.TransacaoAtiva());
    EXPECT_EQ(db.NomeBanco(), banco.Nome());
    EXPECT_TRUE(mensagens_.textos.empty());
}

TEST_F(ConexaoEmbutida, NovoConectaBaseConfirmaOTrabalhoPendente) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    const auto ini = Ini(banco.Nome());
    ASSERT_TRUE(ConectaBase(db, ini, mensagens_));
    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    EXPECT_TRUE(db.TransacaoAtiva());
    EXPECT_EQ(Clientes(banco), 0) << "pending work is not visible to others";

    // The same settings file is used again, so the commit comes from the connect step itself and
    // not from a change of database.
    ASSERT_TRUE(ConectaBase(db, ini, mensagens_));
    EXPECT_EQ(Clientes(banco), 1);
    EXPECT_FALSE(db.TransacaoAtiva());
}

TEST_F(ConexaoEmbutida, IniQueSumiuConfirmaEFechaSemMensagem) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    const auto ini = Ini(banco.Nome());
    ASSERT_TRUE(ConectaBase(db, ini, mensagens_));
    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    // Removed while the insert is still pending: the second connect finds no settings, yet it must
    // commit and close before it returns false.
    std::filesystem::remove(ini);

    EXPECT_FALSE(ConectaBase(db, ini, mensagens_));
    EXPECT_FALSE(db.Aberta());
    EXPECT_TRUE(mensagens_.textos.empty());
    EXPECT_EQ(Clientes(banco), 1);
}

TEST_F(ConexaoEmbutida, LinkSimbolicoParaIniConta) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    // The target has another name, so the default settings path exists only as the link.
    const auto alvo = Ini(banco.Nome(), "real.ini");
    std::filesystem::create_symlink(alvo, pasta_ / "BaseZirel.ini");
    EXPECT_TRUE(ConectaBase(db, pasta_ / "BaseZirel.ini", mensagens_));
}

// A blank name fails in the tool, before any server is looked for.
TEST_F(ConexaoEmbutida, NomeVazioFalhaSemProcurarServidor) {
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    // The ini reader trims the blanks, so the connection receives an empty name. Opening it
    // directly afterwards exposes the error that ConectaBase turns into a plain message.
    EXPECT_FALSE(ConectaBase(db, Ini("   "), mensagens_));
    EXPECT_THAT([&] { db.Abre(); }, ThrowsMessage<ErroCliente>(StrEq("Database name is missing")));
}

// Every connect step that cannot open returns false with the connection closed; a wrong
// database name shows the message of the system that failed, a missing settings file none.
TEST_F(ConexaoEmbutida, ConectaBaseQueNaoAbre) {
    // The file exists and is not empty, so the refusal has to come from its contents and not from
    // a missing file.
    std::ofstream(pasta_ / "lixo.fdb", std::ios::binary) << std::string(40000, '\x5A');
    std::filesystem::create_directory(pasta_ / "pasta.fdb");
    std::filesystem::create_directory(pasta_ / "pasta.ini");
    // The flag mensagem tells the two groups apart: without a readable settings file the step
    // fails silently, while a name that was read but cannot be opened shows one message.
    struct Caso {
        const char* nome;
        std::filesystem::path ini;
        bool mensagem;
    };
    const std::vector<Caso> casos{
        {.nome = "settings file is a folder", .ini = pasta_ / "pasta.ini", .mensagem = false},
        {.nome = "no settings file", .ini = pasta_ / "nao-existe.ini", .mensagem = false},
        {.nome = "blank name", .ini = Ini("   ", "branco.ini"), .mensagem = true},
        {.nome = "no such file", .ini = Ini(Banco("nao-existe.fdb"), "ausente.ini"), .mensagem = true},
        {.nome = "not a database", .ini = Ini(Banco("lixo.fdb"), "lixo.ini"), .mensagem = true},
        {.nome = "a folder", .ini = Ini(Banco("pasta.fdb"), "pasta-fdb.ini"), .mensagem = true},
        {.nome = "name too long", .ini = Ini(std::string(5000, 'x'), "longo.ini"), .mensagem = true},
    };
    for (const Caso& c : casos) {
        // Each case runs under both configurations, which proves that the text follows the
        // configuration and not the kind of failure.
        for (auto [cfg, texto] : {std::pair{ConfiguracaoZirel(), kFalhaQuenlo},
                                  std::pair{ConfiguracaoFinanceiro(), kFalhaFinanceiro}}) {
            // Both objects are new in each pass, so a message or state left by one case cannot
            // satisfy the next.
            MensagensGravadas mensagens;
            Conexao db(cfg, teste::CredenciaisEmbutidas());
            EXPECT_FALSE(ConectaBase(db, c.ini, mensagens)) << c.nome;
            EXPECT_EQ(mensagens.textos,
                      c.mensagem ? std::vector<std::string>{texto} : std::vector<std::string>{})
                << c.nome << ", " << cfg.sistema;
            EXPECT_FALSE(db.Aberta()) << c.nome;
        }
    }
}

// The connect step drops the failure's text; the connection keeps the failure itself, with the
// operating system's error, for whoever explains it, until an opening succeeds.
TEST_F(ConexaoEmbutida, FalhaDaAberturaFicaGuardadaAteAbrir) {
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    EXPECT_FALSE(db.FalhaAoAbrir());
    EXPECT_FALSE(ConectaBase(db, Ini(Banco("nao-existe.fdb")), mensagens_));
    // This has to be an ASSERT: rethrowing a null exception_ptr is undefined behaviour, so the
    // test must stop here if no failure was kept.
    ASSERT_TRUE(db.FalhaAoAbrir());
    try {
        std::rethrow_exception(db.FalhaAoAbrir());
    } catch (const ErroBanco& e) {
        EXPECT_EQ(e.CodigoMotor(), isc_io_error);
        // Guards the dereferences below, since a database error may carry no operating system
        // part. The expected kind and code differ by platform, though both mean that the file was
        // not found.
        ASSERT_TRUE(e.Sistema());
#ifdef _WIN32
        EXPECT_EQ(e.Sistema()->tipo, isc_arg_win32);
        EXPECT_EQ(e.Sistema()->codigo, 2); // ERROR_FILE_NOT_FOUND
#else
        EXPECT_EQ(e.Sistema()->tipo, isc_arg_unix);
        EXPECT_EQ(e.Sistema()->codigo, ENOENT);
#endif
    }
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    // The same connection object is reused, so the null checked next shows that a successful
    // opening clears the stored failure.
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_FALSE(db.FalhaAoAbrir());
}

TEST_F(ConexaoEmbutida, FinanceiroDeDialeto1BaixaODialetoDeVez) {
    auto opcoes1 = teste::EsquemaFinanceiro();
    opcoes1.dialeto = 1;
    BancoTeste dialeto1(Banco("f1.fdb"), opcoes1);
    BancoTeste dialeto3(Banco("f3.fdb"), teste::EsquemaFinanceiro());
    Conexao db(ConfiguracaoFinanceiro(), teste::CredenciaisEmbutidas());
    EXPECT_EQ(db.Dialeto(), 3);
    ASSERT_TRUE(ConectaBase(db, Ini(dialeto3.Nome()), mensagens_));
    EXPECT_EQ(db.Dialeto(), 3);
    EXPECT_FALSE(db.Remota()) << "the engine runs in this process";
    EXPECT_TRUE(db.VersaoDoRegistro()) << "a Firebird 3 database: its rows' versions can be read";
    ASSERT_TRUE(ConectaBase(db, Ini(dialeto1.Nome()), mensagens_));
    EXPECT_EQ(db.Dialeto(), 1);
    ASSERT_TRUE(ConectaBase(db, Ini(dialeto3.Nome()), mensagens_));
    EXPECT_EQ(db.Dialeto(), 1) << "the lowered dialect stays for the process";
}

// The reverse of the previous case: the configuration asks for dialect 1 and a dialect 3 database
// does not raise it. The update's condition is false, so only the parsing of the double quotes is
// tested and no row is needed.
TEST_F(ConexaoEmbutida, ClienteEmBancoDeDialeto3AindaPreparaEmDialeto1) {
    auto opcoes = teste::EsquemaZirel();
    opcoes.dialeto = 3;
    BancoTeste banco(Banco("z3.fdb"), opcoes);
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_EQ(db.Dialeto(), 1);
    // Double quotes delimit a string in dialect 1 and an identifier in dialect 3.
    EXPECT_NO_THROW(teste::ExecutaNaConexao(db, "UPDATE TB_Clientes SET CLI_NOME = \"x\" WHERE 1 = 0"));
}

TEST_F(ConexaoEmbutida, TextoDoErroDoBancoJuntaAsLinhasSemPontoFinal) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    // The constraint is named here because the message quotes that name; otherwise the engine
    // would generate one and the exact comparison below could not be written.
    banco.Executa("ALTER TABLE TB_Contrato ADD CONSTRAINT FK_CONTRATO_CLIENTE FOREIGN KEY (CLI_CODIGO) "
                  "REFERENCES TB_Clientes (CLI_CODIGO)");
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    // The whole text is compared: the lines are joined by CR LF, with no full stop and no line
    // break after the last. The SQL code and the engine code are checked apart from the text, so
    // callers can rely on them without parsing it.
    EXPECT_THAT(
        [&] {
            teste::ExecutaNaConexao(db, "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (1, 99)");
        },
        Throws<ErroBanco>(AllOf(
            Property(
                &ErroBanco::what,
                StrEq(
                    "violation of FOREIGN KEY constraint \"FK_CONTRATO_CLIENTE\" on table \"TB_CONTRATO\"\r\n"
                    "Foreign key reference target does not exist\r\n"
                    "Problematic key value is (\"CLI_CODIGO\" = 99)")),
            Property(&ErroBanco::CodigoSql, -530), Property(&ErroBanco::CodigoMotor, isc_foreign_key))));
    EXPECT_TRUE(db.TransacaoAtiva()) << "a refused statement leaves the transaction active";
}

TEST_F(ConexaoEmbutida, NomesComAcentoNaPaginaDeCodigo) {
    std::filesystem::create_directory(pasta_.Caminho() / "Conceição");
    // The accented folder is part of the database path, so the name has to survive being written
    // to the ini, read back and handed to the client library.
    const std::string nome = (pasta_.Caminho() / "Conceição" / "db.fdb").string();
    BancoTeste banco(nome, teste::EsquemaZirel());

    // The settings file holds the name in the code page; the folder is found all the same.
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    ASSERT_TRUE(ConectaBase(db, Ini(nome), mensagens_));
    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CIDADE) VALUES (1, 'Conceição')");
    // Without this commit the separate attachment used below would not see the row.
    db.Commit();
    // Nine bytes for nine characters proves single-byte storage; the same word in UTF-8 takes
    // eleven, because ç and ã need two bytes each. The next check reads it back as UTF-8 text.
    EXPECT_EQ(banco.Inteiro("SELECT OCTET_LENGTH(CLI_CIDADE) FROM TB_Clientes"), 9);
    EXPECT_EQ(banco.Linhas("SELECT CLI_CIDADE FROM TB_Clientes")[0][0], "Conceição");
}

TEST_F(ConexaoEmbutida, ConflitoDeTravaFalhaNaHoraSemEsperar) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    // The row is in place before the two connections open, so both can see it and compete for it.
    banco.Executa("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    Conexao outroPrograma(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    const auto ini = Ini(banco.Nome());
    ASSERT_TRUE(ConectaBase(outroPrograma, ini, mensagens_));
    ASSERT_TRUE(ConectaBase(db, ini, mensagens_));
    // Left uncommitted on purpose: the open transaction holds the row, and the delete from the
    // other connection runs into it.
    teste::ExecutaNaConexao(outroPrograma, "UPDATE TB_Clientes SET CLI_NOME = 'a' WHERE CLI_CODIGO = 1");
    // The leading engine code may be either of two, so the test accepts both and looks for the
    // update conflict among the remaining codes. A connection that waited for the lock would hang
    // here, since nothing ends the first transaction.
    EXPECT_THAT(
        [&] { teste::ExecutaNaConexao(db, "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 1"); },
        Throws<ErroBanco>(AllOf(Property(&ErroBanco::CodigoMotor, AnyOf(isc_deadlock, isc_lock_conflict)),
                                teste::ContemCodigoMotor(isc_update_conflict))));
    // Reading never waits either: the other program's change is not seen.
    EXPECT_EQ(banco.Linhas("SELECT CLI_NOME FROM TB_Clientes")[0][0], "<null>");
}

// The transaction that follows is the one started before the commit (its number is older than
// a transaction started after it), it sees what was committed, and the connection keeps its
// default action. While the connection's own transaction is active, its pending work is kept and
// the following one is dropped.
TEST_F(ConexaoEmbutida, TransacaoSeguinteComecaAntesDaConfirmacao) {
    BancoTeste banco(Banco("z.fdb"), teste::EsquemaZirel());
    Conexao db(ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    db.DefineAcaoPadrao(AcaoPadrao::Rollback);
    auto numero = [&db] {
        Consulta q("Q_Numero", db,
                   {"SELECT CAST(CURRENT_TRANSACTION AS INTEGER) AS N, CAST(COUNT(*) AS INTEGER) AS C",
                    "FROM TB_Clientes"},
                   {{"N", TipoCampo::Inteiro}, {"C", TipoCampo::Inteiro}});
        q.Open();
        q.First();
        const std::pair<int32_t, int32_t> lido{q.Inteiro("N").value_or(0), q.Inteiro("C").value_or(-1)};
        q.Close();
        return lido;
    };

    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    db.IniciaSeguinte();
    db.Commit();
    const long long depois = banco.Inteiro("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
    db.UsaSeguinte();
    EXPECT_TRUE(db.TransacaoAtiva());
    const auto [seguinte, clientes] = numero();
    EXPECT_LT(seguinte, depois);
    EXPECT_EQ(clientes, 1);
    EXPECT_EQ(db.Acao(), AcaoPadrao::Rollback);
    db.Rollback();

    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (2)");
    const int32_t propria = numero().first;
    db.IniciaSeguinte();
    db.UsaSeguinte();
    EXPECT_EQ(numero(), std::pair(propria, 2));
    db.Commit();
    EXPECT_EQ(Clientes(banco), 2);
    db.UsaSeguinte();
    EXPECT_FALSE(db.TransacaoAtiva());
}

TEST(BibliotecaCliente, AusenteOuIncompleta) {
    EXPECT_THAT(
        [] { BibliotecaCliente::Carrega("libnao-existe-vardelo.so"); },
        ThrowsMessage<ErroCliente>(StrEq("InterBase library libnao-existe-vardelo.so not found in the "
                                         "path. Please install InterBase to use this functionality")));
    // The C maths library does load but has none of the client's entry points, so this reaches the
    // second kind of failure, where the error names the function that was not found.
    EXPECT_THAT([] { BibliotecaCliente::Carrega("libm.so.6"); },
                ThrowsMessage<ErroCliente>(HasSubstr("isc_attach_database")));
}

// What only a server shows: remote names, refused passwords, an unreachable server.
class ConexaoServidor : public ::testing::Test {
protected:
    // GTEST_SKIP returns from this function, so without a server pastaServidor_ stays empty and
    // the test body does not run. The bodies can therefore dereference both optionals without
    // checking them.
    void SetUp() override {
        servidor_ = teste::ServidorTeste::DoAmbiente();
        if (!servidor_)
            GTEST_SKIP() << "no test server (VARDELO_TESTE_SERVIDOR); the test command starts one";
        pastaServidor_.emplace(servidor_->pasta);
    }
    // Joins the server's address form to a path inside the server's own folder, because it is the
    // server process that opens the file.
    std::string Remoto(const std::string& arquivo) {
        return servidor_->Nome(pastaServidor_->Caminho() / arquivo);
    }
    // There is a single settings file per test, so each call replaces the earlier name and returns
    // the same path.
    std::filesystem::path Ini(const std::string& valor) {
        teste::EscreveIni(local_ / "BaseZirel.ini", valor);
        return local_ / "BaseZirel.ini";
    }
    // These are optional because they can be filled only once SetUp has found a server.
    std::optional<teste::ServidorTeste> servidor_;
    std::optional<PastaTemporaria> pastaServidor_;
    PastaTemporaria local_;
    MensagensGravadas mensagens_;
};

TEST_F(ConexaoServidor, NomeRemotoAbre) {
    BancoTeste banco(Remoto("z.fdb"), teste::EsquemaZirel(), servidor_->credenciais);
    Conexao db(ConfiguracaoZirel(), servidor_->credenciais);
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_TRUE(db.Remota());
    EXPECT_TRUE(db.VersaoDoRegistro());
    EXPECT_EQ(db.Dialeto(), 1);
    teste::ExecutaNaConexao(db, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    ASSERT_TRUE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_EQ(banco.Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 1);
}

TEST_F(ConexaoServidor, SenhaErradaMostraAMensagem) {
    // The database is created with the right credentials, so it exists and the password is the
    // only thing that can be refused.
    BancoTeste banco(Remoto("f.fdb"), teste::EsquemaFinanceiro(), servidor_->credenciais);
    Credenciais erradas = servidor_->credenciais;
    erradas.senha += "-errada";
    Conexao db(ConfiguracaoFinanceiro(), erradas);
    EXPECT_FALSE(ConectaBase(db, Ini(banco.Nome()), mensagens_));
    EXPECT_EQ(mensagens_.textos, std::vector<std::string>{kFalhaFinanceiro});
    // Opens directly to reach the error that ConectaBase replaced with its fixed message. The
    // error must be a login failure, and its text must not repeat the password that was tried.
    EXPECT_THAT([&] { db.Abre(); },
                Throws<ErroBanco>(AllOf(Property(&ErroBanco::CodigoMotor, isc_login),
                                        Property(&ErroBanco::what, Not(HasSubstr(erradas.senha))))));
}

TEST_F(ConexaoServidor, ServidorInalcancavel) {
    Conexao db(ConfiguracaoZirel(), servidor_->credenciais);
    // Names port 1 on the loopback interface, where no server is expected, so the attempt ends at
    // the network and the file path is never looked at.
    EXPECT_FALSE(ConectaBase(db, Ini("127.0.0.1/1:/tmp/nada.fdb"), mensagens_));
    EXPECT_EQ(mensagens_.textos, std::vector<std::string>{kFalhaQuenlo});
}

#ifndef _WIN32
// A lost attachment: the network between the tool and the server is cut mid-work.
class ConexaoPerdida : public ConexaoServidor {
protected:
    void SetUp() override {
        ConexaoServidor::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the lines
        // below would dereference an empty servidor_.
        if (IsSkipped())
            return;
        // Attached directly to the server and not through the proxy, so it can still count rows
        // after the cut.
        banco_.emplace(Remoto("z.fdb"), teste::EsquemaZirel(), servidor_->credenciais);
        const std::string caminho = (pastaServidor_->Caminho() / "z.fdb").string();
        proxy_.emplace(servidor_->porta);
        db_.emplace(ConfiguracaoZirel(), servidor_->credenciais);
        // Only this connection goes through the proxy: the name carries the proxy's port, with the
        // path as the server sees it.
        ASSERT_TRUE(ConectaBase(*db_, Ini("127.0.0.1/" + std::to_string(proxy_->Porta()) + ":" + caminho),
                                mensagens_));
        // Leaves a transaction open with an uncommitted row, the work that the cut is meant to
        // lose.
        teste::ExecutaNaConexao(*db_, "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
        // Rewrites the same settings file, now with the direct name. It has to come after the
        // connect above, which needed the proxy's name; later connects then avoid the severed
        // proxy.
        direto_ = Ini(banco_->Nome());
    }
    // The order matters on destruction, which runs in reverse: the connection goes first, then the
    // proxy it runs through, then the test database, and the server folder in the base class after
    // them.
    std::optional<BancoTeste> banco_;
    std::optional<teste::ProxyTcp> proxy_;
    std::optional<Conexao> db_;
    std::filesystem::path direto_;
};

// The client library reports the cut as a network error on the call that meets it; the
// next connect step then starts afresh, and the lost transaction's work is gone.
TEST_F(ConexaoPerdida, ComandoFalhaEONovoConectaBaseRecomeca) {
    proxy_->Corta();
    EXPECT_THAT([&] { teste::ExecutaNaConexao(*db_, "DELETE FROM TB_Clientes"); },
                ThrowsMessage<ErroBanco>(StrEq("Error reading data from the connection")));
    ASSERT_TRUE(ConectaBase(*db_, direto_, mensagens_));
    // Zero rows means that the insert made in SetUp was neither committed nor repeated by the new
    // connection.
    EXPECT_EQ(banco_->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 0);
    EXPECT_NO_THROW(teste::ExecutaNaConexao(*db_, "DELETE FROM TB_Clientes"));
}

TEST_F(ConexaoPerdida, ConsultaNaExecucao) {
    // Still in scope when ConectaBase runs below, so the connect step has to cope with a statement
    // prepared on the lost attachment.
    Comando comando;
    // Preparing and describing are finished before the cut, which leaves the execution and the
    // fetch as the only calls that can meet it.
    db_->Prepara(comando, "SELECT CLI_CODIGO FROM TB_Clientes");
    comando.DescreveEntrada();
    proxy_->Corta();
    // The execution may be sent with the first fetch: one of the two meets the cut.
    EXPECT_THROW(
        {
            comando.Executa(db_->Transacao());
            comando.Busca();
        },
        ErroBanco);
    // ConectaBase therefore starts from a connection that still reports itself open, and must
    // recover even though the old attachment can no longer commit.
    EXPECT_TRUE(db_->Aberta()) << "the loss is not known to the connection yet";
    ASSERT_TRUE(ConectaBase(*db_, direto_, mensagens_));
    EXPECT_EQ(banco_->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 0);
}

#endif

} // namespace
} // namespace vardelo
