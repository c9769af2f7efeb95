/*
 * Runs the repointing and deletion routines through the tool's connection and checks the row
 * counts they return, what they leave in the tables and how they fail. A second connection, the
 * test's own, reads the same tables, so each change can be shown to stay pending until Commit. The
 * parameterized suites cover the routines one by one, and the remaining tests cover errors,
 * parameter names, column types and the release of server statements. Failures are expected to
 * leave the transaction open with the earlier changes still in it.
 */
#include "db/BibliotecaCliente.h"
#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "merge/Consultas.h"
#include "merge/Rotinas.h"
#include "tests/apoio/Falhas.h"
#include "tools/BancoTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;
using teste::PastaTemporaria;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

// A routine and the key column of the table it changes.
struct CasoRotina {
    // Points at a routine defined elsewhere, which also supplies the table, the SQL and the choice
    // of database; only the key column has to be given here.
    const Rotina* rotina;
    const char* chave;
};

// Prints the routine's name in failure messages instead of two raw pointers.
void PrintTo(const CasoRotina& caso, std::ostream* saida) {
    *saida << caso.rotina->nome;
}

// The routine name doubles as the test name, so two cases of one suite cannot share a routine.
std::string Nome(const ::testing::TestParamInfo<CasoRotina>& info) {
    return info.param.rotina->nome;
}

// The client or the financial database a routine runs on, with a connection of the tool.
class BancoDaRotina {
public:
    // The two databases get different file names, so a test can hold both in one folder.
    BancoDaRotina(const PastaTemporaria& pasta, bool financeiro)
        : banco((pasta / (financeiro ? "f.fdb" : "z.fdb")).string(),
                financeiro ? teste::EsquemaFinanceiro() : teste::EsquemaZirel()),
          db(financeiro ? ConfiguracaoFinanceiro() : ConfiguracaoZirel(), teste::CredenciaisEmbutidas()) {
        db.DefineNomeBanco(banco.Nome());
    }
    // Declared before the connection on purpose: it is built first, which gives the connection a
    // name to take, and is destroyed last, after the connection has gone.
    BancoTeste banco;
    Conexao db;
};

// Key and code of every row, as the test's own committed connection reads them.
std::vector<std::vector<std::string>> Linhas(BancoTeste& banco, const std::string& tabela,
                                             const std::string& chave, const std::string& coluna) {
    // Sorting by the key makes lists taken before and after a change comparable. A null comes back
    // as the text <null>.
    return banco.Linhas("SELECT " + chave + ", " + coluna + " FROM " + tabela + " ORDER BY 1");
}

class Repontamento : public ::testing::TestWithParam<CasoRotina> {};

TEST_P(Repontamento, MoveSoAsLinhasDoCodigoDuplicado) {
    const CasoRotina& c = GetParam();
    const Rotina& r = *c.rotina;
    // The column being repointed is the same in all tables of one database, so it follows from the
    // routine's database alone.
    const std::string coluna = r.financeiro ? "PES_CODIGO" : "CLI_CODIGO";
    PastaTemporaria pasta;
    BancoDaRotina b(pasta, r.financeiro);
    // Three rows hold the duplicate's code 10. The others show what must stay put or be matched
    // exactly: another code, a negative one and a null.
    for (const char* valores : {"1, 10", "2, 20", "3, 10", "4, -7", "5, NULL", "6, 10"})
        b.banco.Executa(std::string("INSERT INTO ") + r.tabela + " (" + c.chave + ", " + coluna +
                        ") VALUES (" + valores + ")");
    const auto antes = Linhas(b.banco, r.tabela, c.chave, coluna);

    // The survivor comes first and the duplicate second. Swapping them would still compile, since
    // both are integers.
    EXPECT_EQ(ExecutaRotina(b.db, r, 99, 555), 0) << "a code no row holds";
    // Counts the rows matched, not the values changed: rows 1, 3 and 6 are rewritten with the 10
    // they already had. They are therefore still there for the next call.
    EXPECT_EQ(ExecutaRotina(b.db, r, 10, 10), 3) << "survivor equal to the duplicate";
    EXPECT_EQ(ExecutaRotina(b.db, r, 99, 10), 3);
    // Zero and negative codes get no special treatment; row 4 goes from -7 to 0.
    EXPECT_EQ(ExecutaRotina(b.db, r, 0, -7), 1);
    // Rows 1, 3 and 6 now hold 99, so nothing is left to match 10.
    EXPECT_EQ(ExecutaRotina(b.db, r, 5, 10), 0) << "the statements see each other's changes";

    EXPECT_TRUE(b.db.TransacaoAtiva());
    EXPECT_EQ(Linhas(b.banco, r.tabela, c.chave, coluna), antes) << "nothing committed";
    b.db.Commit();
    // Row 2 never matched, and row 5 keeps its null because a null equals no code.
    EXPECT_EQ(Linhas(b.banco, r.tabela, c.chave, coluna),
              (std::vector<std::vector<std::string>>{
                  {"1", "99"}, {"2", "20"}, {"3", "99"}, {"4", "0"}, {"5", "<null>"}, {"6", "99"}}));
}

// The first two routines change the client database and the other eight the financial one. A new
// repointing routine needs its own entry here to be covered.
INSTANTIATE_TEST_SUITE_P(
    Rotinas, Repontamento,
    ::testing::Values(CasoRotina{.rotina = &kAtualizaContrato, .chave = "CTR_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaMateriais, .chave = "MAT_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaContratos, .chave = "CON_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaBoletos, .chave = "BOL_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaCarteiraCobranca, .chave = "CAR_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaCheques, .chave = "CHQ_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaComissionadosContrato, .chave = "CMC_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaContaMensal, .chave = "CTM_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaContasPagar, .chave = "CPG_CODIGO"},
                      CasoRotina{.rotina = &kAtualizaContasReceber, .chave = "CRC_CODIGO"}),
    Nome);

class Exclusao : public ::testing::TestWithParam<CasoRotina> {};

TEST_P(Exclusao, ApagaUmaLinhaSo) {
    const CasoRotina& c = GetParam();
    const Rotina& r = *c.rotina;
    PastaTemporaria pasta;
    BancoDaRotina b(pasta, r.financeiro);
    // Includes zero and a negative code, to show that the deletion compares plain integers.
    for (int codigo : {1, 2, 3, -4, 0})
        b.banco.Executa(std::string("INSERT INTO ") + r.tabela + " (" + c.chave + ") VALUES (" +
                        std::to_string(codigo) + ")");
    // The key is passed as both columns, because these tables have no second column of interest;
    // each row reads as a pair such as 3, 3.
    const auto antes = Linhas(b.banco, r.tabela, c.chave, c.chave);

    EXPECT_EQ(ExecutaRotina(b.db, r, 2), 1);
    // Deleting nothing is reported as 0 and is not an error, even though the row vanished earlier
    // in the same transaction.
    EXPECT_EQ(ExecutaRotina(b.db, r, 2), 0) << "a code that no longer exists";
    EXPECT_EQ(ExecutaRotina(b.db, r, 555), 0);
    EXPECT_EQ(ExecutaRotina(b.db, r, -4), 1);

    EXPECT_TRUE(b.db.TransacaoAtiva());
    EXPECT_EQ(Linhas(b.banco, r.tabela, c.chave, c.chave), antes) << "nothing committed";
    b.db.Commit();
    // Of the five codes, 2 and -4 are gone.
    EXPECT_EQ(Linhas(b.banco, r.tabela, c.chave, c.chave),
              (std::vector<std::vector<std::string>>{{"0", "0"}, {"1", "1"}, {"3", "3"}}));
}

INSTANTIATE_TEST_SUITE_P(Rotinas, Exclusao,
                         ::testing::Values(CasoRotina{.rotina = &kExcluiCliente, .chave = "CLI_CODIGO"},
                                           CasoRotina{.rotina = &kExcluiPessoa, .chave = "PES_CODIGO"}),
                         Nome);

class RotinasEmbutidas : public ::testing::Test {
protected:
    // One folder for the whole test, removed when the fixture is destroyed, after the databases
    // declared in the test body.
    PastaTemporaria pasta_;
};

// Every routine whose table is missing fails at preparation with the server's text alone.
TEST_F(RotinasEmbutidas, TabelaAusenteFalhaNaPreparacao) {
    BancoDaRotina zirel(pasta_, false);
    BancoDaRotina financeiro(pasta_, true);
    std::vector<const Rotina*> rotinas{&kAtualizaContrato, &kAtualizaMateriais, &kExcluiCliente,
                                       &kExcluiPessoa};
    // Four routines listed by hand plus the eight financial ones give the 12 checked next. The
    // check makes the test notice when the shared list grows or shrinks.
    rotinas.insert(rotinas.end(), RotinasFinanceiras().begin(), RotinasFinanceiras().end());
    ASSERT_EQ(rotinas.size(), 12u);
    // Every table is dropped before any routine runs. This relies on no two routines naming the
    // same table, since a second drop would find nothing.
    for (const Rotina* r : rotinas)
        (r->financeiro ? financeiro : zirel).banco.Executa(std::string("DROP TABLE ") + r->tabela);

    for (const Rotina* r : rotinas) {
        Conexao& db = (r->financeiro ? financeiro : zirel).db;
        // The server stores unquoted names in upper case and reports them so, while the routine
        // may write them in mixed case. The cast to unsigned char is needed because toupper is
        // undefined for negative values.
        std::string tabela = r->tabela;
        for (char& ch : tabela)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const size_t coluna = std::string(r->sql).find(r->tabela) + 1;
        EXPECT_THAT(
            [&] {
                // One set of values serves both kinds of routine: the repointings use the first
                // two names and the deletions the third.
                ExecutaRotina(db, *r, {{"Ultimo", 4242}, {"Anterior", 7373}, {"codigo", 7373}});
            },
            Throws<ErroBanco>(AllOf(
                Property(&ErroBanco::what, StrEq("Dynamic SQL Error\r\nSQL error code = -204\r\nTable "
                                                 "unknown\r\n" +
                                                 tabela + "\r\nAt line 1, column " + std::to_string(coluna))),
                Property(&ErroBanco::CodigoSql, -204), teste::ContemCodigoMotor(isc_dsql_relation_err))))
            << r->nome;
        // The transaction is started before the statement is prepared and survives the failure,
        // leaving the commit or rollback to the caller.
        EXPECT_TRUE(db.TransacaoAtiva()) << r->nome;
    }
}

// A deletion refused by a table the tool does not know: the server's texts, and the earlier
// repointing still pending in the open transaction.
TEST_F(RotinasEmbutidas, ExclusaoRecusadaPorChaveEstrangeiraDeOutraTabela) {
    BancoDaRotina b(pasta_, false);
    // The foreign key is what makes the server refuse the deletion; no routine touches this table,
    // so its reference to client 1 stays.
    b.banco.Executa(
        "CREATE TABLE TB_Outra (OUT_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER, "
        "CONSTRAINT FK_OUTRA_CLIENTE FOREIGN KEY (CLI_CODIGO) REFERENCES TB_Clientes (CLI_CODIGO))");
    // The order matters: the row of TB_Outra can only go in once client 1 exists.
    for (const char* sql : {"INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (1, 'A')",
                            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (2, 'A')",
                            "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (1, 1)",
                            "INSERT INTO TB_Outra (OUT_CODIGO, CLI_CODIGO) VALUES (1, 1)"})
        b.banco.Executa(sql);

    // Moves the contract off client 1, so the only thing still blocking the deletion is the row in
    // TB_Outra.
    EXPECT_EQ(ExecutaRotina(b.db, kAtualizaContrato, 2, 1), 1);
    EXPECT_THAT(
        [&] { ExecutaRotina(b.db, kExcluiCliente, 1); },
        Throws<ErroBanco>(AllOf(
            Property(
                &ErroBanco::what,
                StrEq("violation of FOREIGN KEY constraint \"FK_OUTRA_CLIENTE\" on table \"TB_OUTRA\"\r\n"
                      "Foreign key references are present for the record\r\n"
                      "Problematic key value is (\"CLI_CODIGO\" = 1)")),
            teste::ContemCodigoMotor(isc_foreign_key))));

    EXPECT_TRUE(b.db.TransacaoAtiva());
    // Finds a row only if the contract already points at 2. Had the refused deletion undone the
    // first repointing, the contract would be back at 1 and this would return 0.
    EXPECT_EQ(ExecutaRotina(b.db, kAtualizaContrato, 3, 2), 1)
        << "the earlier repointing is still in the transaction";
    // Opened on the tool's connection, so it looks inside the pending transaction, where both
    // clients must still be present.
    auto clientes = CriaQ_Clientes(b.db);
    clientes->DefineParametro("cnpj", "A");
    clientes->Open();
    std::vector<int32_t> codigos;
    for (; !clientes->Eof(); clientes->Next())
        codigos.push_back(Codigo(*clientes, "CLI_CODIGO"));
    EXPECT_EQ(codigos, (std::vector<int32_t>{2, 1})) << "the refused deletion removed nothing";
    // The test's connection sees the contract as it was first inserted, although it has been
    // repointed twice in the open transaction.
    EXPECT_EQ(b.banco.Linhas("SELECT CLI_CODIGO FROM TB_Contrato"),
              std::vector<std::vector<std::string>>{{"1"}})
        << "nothing committed";
}

TEST_F(RotinasEmbutidas, ParametrosPorNomeSemDistinguirCaixa) {
    BancoDaRotina b(pasta_, false);
    for (const char* sql : {"INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (1, 7)",
                            "INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (2, 8)",
                            "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (8)"})
        b.banco.Executa(sql);

    // The other tests write these names as Ultimo and Anterior. Only row 1 holds 7, so one row
    // changes, and a mix-up of the two values would turn row 2 into 7 instead.
    EXPECT_EQ(ExecutaRotina(b.db, kAtualizaMateriais, {{"ULTIMO", 8}, {"anterior", 7}}), 1);
    EXPECT_EQ(ExecutaRotina(b.db, kExcluiCliente, {{"CODIGO", 8}}), 1);
    b.db.Commit();
    EXPECT_EQ(b.banco.Linhas("SELECT MAT_CODIGO, CLI_CODIGO FROM TB_Materiais ORDER BY 1"),
              (std::vector<std::vector<std::string>>{{"1", "8"}, {"2", "8"}}));
    EXPECT_EQ(b.banco.Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 0);
}

// The values go as 32-bit integers whatever the column's type; the server converts them. With
// or without the rows-changed request, the statement does the same. Embedded, the preparation
// asks only for the statement type; through the test server (when it runs) it takes the full
// description, and the values still go as the tool describes them.
TEST(Rotinas, CodigoEmColunaDeOutroTipo) {
    // One way of reaching the database. An empty servidor means the embedded engine; otherwise it
    // supplies the folder, the credentials and the form of the database name.
    struct Modo {
        const char* nome;
        std::optional<teste::ServidorTeste> servidor;
    };
    std::vector<Modo> modos{{"embedded", std::nullopt}};
    // Without a test server in the environment the list keeps its single embedded entry and the
    // test still passes.
    if (auto servidor = teste::ServidorTeste::DoAmbiente())
        modos.push_back({"server", std::move(servidor)});
    // Each type gets a fresh database, because the column type is fixed when the tables are
    // created.
    for (const Modo& modo : modos)
        for (const char* tipo : {"SMALLINT", "NUMERIC(9,0)", "DOUBLE PRECISION", "VARCHAR(12)", "CHAR(12)"}) {
            SCOPED_TRACE(std::string(modo.nome) + ", " + tipo);
            // For the server the folder is made below the one it provides, so that its process
            // works on the same file; the embedded engine can use the ordinary temporary folder.
            const PastaTemporaria pasta(modo.servidor ? modo.servidor->pasta : fs::temp_directory_path());
            const std::string arquivo = (pasta / "z.fdb").string();
            const Credenciais acesso =
                modo.servidor ? modo.servidor->credenciais : teste::CredenciaisEmbutidas();
            teste::OpcoesBanco opcoes = teste::EsquemaZirel();
            opcoes.colunas["CLI_CODIGO"] = std::string("CLI_CODIGO ") + tipo + " NOT NULL";
            BancoTeste banco(modo.servidor ? modo.servidor->Nome(arquivo) : arquivo, opcoes, acesso);
            for (const char* sql : {"INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (10)",
                                    "INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (20)",
                                    "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (1, 10)",
                                    "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (2, 20)",
                                    "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (3, 10)"})
                banco.Executa(sql);
            Conexao db(ConfiguracaoZirel(), acesso);
            db.DefineNomeBanco(banco.Nome());

            // Contracts 1 and 3 match 10, so the count is 2 whatever type the column has.
            EXPECT_EQ(ExecutaRotina(db, kAtualizaContrato, {{"Ultimo", 20}, {"Anterior", 10}}), 2);
            // Confirms that the run really took the intended path, since both would otherwise give
            // the same results.
            EXPECT_EQ(db.Remota(), modo.servidor.has_value());
            // Without counting, the result is -1 whether or not a row was hit: client 10 is
            // deleted here, while the next call finds no material at all. The effect is therefore
            // checked in the tables further down.
            EXPECT_EQ(ExecutaRotina(db, kExcluiCliente, {{"codigo", 10}}, ContaLinhas::Nao), -1);
            EXPECT_EQ(ExecutaRotina(db, kAtualizaMateriais, 20, 10, ContaLinhas::Nao), -1);
            db.Commit();
            db.Fecha();
            // Contract 2 held 20 from the start, and contracts 1 and 3 were moved to it.
            EXPECT_EQ(banco.Inteiro("SELECT COUNT(*) FROM TB_Contrato WHERE CLI_CODIGO = 20"), 3);
            // The cast gives one text for all the types; read directly, a padded CHAR or a
            // floating-point column could print 20 differently.
            EXPECT_EQ(banco.Linhas("SELECT CAST(CLI_CODIGO AS INTEGER) FROM TB_Clientes"),
                      std::vector<std::vector<std::string>>{{"20"}});
            banco.Desconecta();
        }
}

// Every call that fails lets go of its server statement: afterwards the tool's attachment holds
// as many statements as before. A statement still held is counted (the first case shows it).
TEST_F(RotinasEmbutidas, ComandoLiberadoEmCadaFalha) {
    BancoDaRotina b(pasta_, false);
    // Prepares the ground for the failures below: a reference that blocks the deletion of client
    // 1, a key already taken in TB_Outra, and a missing TB_Materiais.
    b.banco.Executa(
        "CREATE TABLE TB_Outra (OUT_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER, "
        "CONSTRAINT FK_OUTRA_CLIENTE FOREIGN KEY (CLI_CODIGO) REFERENCES TB_Clientes (CLI_CODIGO))");
    b.banco.Executa("INSERT INTO TB_Clientes (CLI_CODIGO) VALUES (1)");
    b.banco.Executa("INSERT INTO TB_Outra (OUT_CODIGO, CLI_CODIGO) VALUES (1, 1)");
    b.banco.Executa("DROP TABLE TB_Materiais");
    int32_t anexo = 0;
    {
        // Lives in its own block so that its statement is released before the baseline is taken.
        // Opening it also connects the tool and starts the transaction that is later expected to
        // stay active.
        Consulta id("Q_Anexo", b.db,
                    {"SELECT CAST(CURRENT_CONNECTION AS INTEGER) AS ANEXO FROM RDB$DATABASE"},
                    {{"ANEXO", TipoCampo::Inteiro}});
        id.Open();
        anexo = id.Inteiro("ANEXO").value();
    }
    // Read from the test's own attachment, in a new transaction each time: a monitoring
    // snapshot lasts as long as the transaction that reads it.
    const auto comandos = [&] {
        return b.banco.Inteiro("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = " +
                               std::to_string(anexo));
    };
    // The counting query runs on the test's attachment and so never counts itself.
    const long long antes = comandos();
    {
        Comando retido;
        // Prepared but never executed, which is enough for the server to hold it. Leaving the
        // block destroys it, and the count has to fall back to the baseline.
        b.db.Prepara(retido, "SELECT CLI_CODIGO FROM TB_Clientes");
        ASSERT_EQ(comandos(), antes + 1) << "a statement still held must be seen";
    }
    ASSERT_EQ(comandos(), antes);

    struct Falha {
        const char* nome;
        // A stored call, so that the loop below can run each failure under the same checks.
        std::function<void()> chamada;
    };
    // The cases fail at successive stages: while preparing, while filling parameters, while
    // executing, and while binding the fields of a query. The second execution case repeats key 1
    // in TB_Outra. By then a later stage holds a prepared statement, which the error path has to
    // give back.
    const std::vector<Falha> falhas{
        {.nome = "tabela ausente na preparação",
         .chamada = [&] { ExecutaRotina(b.db, kAtualizaMateriais, 2, 1); }},
        {.nome = "parâmetro sem valor depois da preparação",
         .chamada =
             [&] {
                 // Anterior is left out, so the routine fails with its statement already prepared.
                 ExecutaRotina(b.db, kAtualizaContrato, {{"Ultimo", 2}});
             }},
        {.nome = "exclusão recusada na execução", .chamada = [&] { ExecutaRotina(b.db, kExcluiCliente, 1); }},
        {.nome = "comando recusado na execução",
         .chamada = [&] { teste::ExecutaNaConexao(b.db, "INSERT INTO TB_Outra (OUT_CODIGO) VALUES (1)"); }},
        {.nome = "campo de tipo errado na abertura de uma consulta",
         .chamada =
             [&] {
                 // The column is an integer but is declared as a date, so the open fails after the
                 // statement exists; the query object itself is destroyed as the exception leaves
                 // the lambda.
                 Consulta q("Q_Errada", b.db, {"SELECT CLI_CODIGO FROM TB_Clientes"},
                            {{"CLI_CODIGO", TipoCampo::Data}});
                 q.Open();
             }},
    };
    for (const Falha& f : falhas) {
        EXPECT_ANY_THROW(f.chamada()) << f.nome;
        // Checked after each case rather than once at the end, so a leak is reported under the
        // name of the failure that caused it.
        EXPECT_EQ(comandos(), antes) << f.nome;
        EXPECT_TRUE(b.db.TransacaoAtiva()) << f.nome;
    }
}

} // namespace
} // namespace vardelo
