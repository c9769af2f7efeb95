/*
 * Runs the duplicate-number query and the per-number record query of both databases against real
 * database files built for each test. The fixture keeps two connections: the test's own one fills
 * the tables and the tool's one opens the queries, so a difference between them shows what is
 * still uncommitted. Cria has to run first, because Insere and the query factories use the
 * database and the connection it sets up. The later suite builds altered tables instead and
 * expects an exact error at the open, an exact error at the read, or normal acceptance.
 */
#include "db/Erros.h"
#include "merge/Consultas.h"
#include "merge/Rotinas.h"
#include "tools/BancoTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <ostream>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::OpcoesBanco;
using teste::PastaTemporaria;

// One of the two databases with its group and record queries.
struct Lado {
    // Becomes the last part of the test name, so it must be unique within the suite and made of
    // letters and digits, as GoogleTest requires.
    const char* nome;
    // Schema, configuration and queries are held as function pointers, so building the constants
    // below runs no code from other source files during static initialization; the calls happen
    // inside the tests.
    OpcoesBanco (*esquema)();
    ConfiguracaoConexao (*configuracao)();
    std::unique_ptr<Consulta> (*grupo)(Conexao&);
    std::unique_ptr<Consulta> (*registros)(Conexao&);
    // Deletes by code through the tool's own connection, so the queries opened on that connection
    // share its transaction.
    const Rotina* exclusao;
    const char* tabela;
    const char* codigo;
    const char* documento;
    const char* vinculo;    // another integer column of the record query, null in the test rows
    // Compared character for character with what the server reports, so the double space after
    // HAVING, the missing space before the equals sign and the mixed letter case all count.
    const char* textoGrupo; // the statements as the server receives them
    const char* textoRegistros;
};

// clang-format off
const Lado kClientes{.nome = "Clientes", .esquema = teste::EsquemaZirel, .configuracao = ConfiguracaoZirel,
                     .grupo = CriaQ_Busca, .registros = CriaQ_Clientes, .exclusao = &kExcluiCliente,
                     .tabela = "TB_Clientes", .codigo = "CLI_CODIGO", .documento = "CLI_CGCCPF",
                     .vinculo = "CLI_CODIGOFINANCEIRO",
                     .textoGrupo = "SELECT cli_cgccpf FROM tb_clientes where cli_cgccpf <> ''\r\n"
                                   "GROUP BY cli_cgccpf\r\n"
                                   "HAVING  Count(*) > 1",
                     .textoRegistros = "SELECT *\r\nFROM Tb_Clientes\r\nWHERE cli_cgccpf= ?\r\n"
                                       "Order by Cli_Codigo desc"};
// Mirrors the entry above on the financial schema. A new member of Lado has to be filled in both,
// since every ConsultaLado test runs on each.
const Lado kPessoas{.nome = "Pessoas", .esquema = teste::EsquemaFinanceiro, .configuracao = ConfiguracaoFinanceiro,
                    .grupo = CriaQ_BuscaFinanceiro, .registros = CriaQ_Pessoas, .exclusao = &kExcluiPessoa,
                    .tabela = "TB_Pessoas", .codigo = "PES_CODIGO", .documento = "PES_CGCCPF",
                    .vinculo = "PES_CODIGOCOM",
                    .textoGrupo = "SELECT pes_cgccpf FROM tb_pessoas where pes_cgccpf <> ''\r\n"
                                  "GROUP BY pes_cgccpf\r\n"
                                  "HAVING  Count(*) > 1",
                    .textoRegistros = "SELECT *\r\nFROM Tb_Pessoas\r\nWHERE pes_cgccpf= ?\r\n"
                                      "Order by Pes_codigo desc"};
// clang-format on

// Every document number of an open group query, after fetching all of them.
std::vector<std::string> Grupos(Consulta& grupo, const std::string& coluna) {
    // Fetching everything also makes RecordCount the full number of groups, which callers check
    // after this function returns. The query is left at its end.
    grupo.FetchAll();
    std::vector<std::string> numeros;
    for (grupo.First(); !grupo.Eof(); grupo.Next())
        numeros.push_back(Documento(grupo, coluna));
    // The statement groups without an ORDER BY, so the server promises no order; sorting keeps the
    // comparison stable.
    std::sort(numeros.begin(), numeros.end());
    return numeros;
}

// The codes of the record query's rows for one number, in the order read.
std::vector<int32_t> Codigos(Consulta& registros, const std::string& numero, const std::string& coluna) {
    // Closing first lets one query object be reused for several numbers: the new value is set
    // while it is closed and takes effect at the next open. A query that was never opened goes
    // through the same path. The codes are not sorted here, because their order is part of what
    // the callers check.
    registros.Close();
    registros.DefineParametro("cnpj", numero);
    registros.Open();
    std::vector<int32_t> codigos;
    for (registros.First(); !registros.Eof(); registros.Next())
        codigos.push_back(Codigo(registros, coluna));
    return codigos;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const Lado& lado, std::ostream* saida) {
    *saida << lado.nome;
}

// Serves both suites of this file, and works for any parameter type with a nome member.
template <typename T> std::string NomeDoCaso(const ::testing::TestParamInfo<T>& caso) {
    return caso.param.nome;
}

class ConsultaLado : public ::testing::TestWithParam<Lado> {
protected:
    // The database file is created before the connection is configured, because the connection
    // takes its name from it. Nothing is opened on the tool's side here; that waits for the first
    // query or routine. The returned reference is the test's own connection, for looking at the
    // data from outside.
    BancoTeste& Cria(OpcoesBanco opcoes) {
        banco_.emplace((pasta_ / "b.fdb").string(), opcoes);
        db_.emplace(GetParam().configuracao(), teste::CredenciaisEmbutidas());
        db_->DefineNomeBanco(banco_->Nome());
        return *banco_;
    }
    // For tests that need no altered columns; the others change the schema options first and pass
    // them in.
    BancoTeste& Cria() { return Cria(GetParam().esquema()); }
    // Inserts one row per (code, document number); nullopt for a null number.
    void Insere(const std::vector<std::pair<int, std::optional<std::string>>>& linhas) {
        // Rows go in through the test's connection, one statement each, and must be visible to the
        // tool's connection afterwards. A number is placed between single quotes as it stands, so
        // test numbers hold no apostrophe.
        const Lado& l = GetParam();
        for (const auto& [codigo, numero] : linhas)
            banco_->Executa(std::string("INSERT INTO ") + l.tabela + " (" + l.codigo + ", " + l.documento +
                            ") VALUES (" + std::to_string(codigo) + ", " +
                            (numero ? "'" + *numero + "'" : std::string("NULL")) + ")");
    }

    // Declared first so that it is destroyed last: the connection goes, then the database, and
    // only then the folder that holds the file.
    PastaTemporaria pasta_;
    // Optional because the schema is known only inside the test body, after the fixture has been
    // constructed.
    std::optional<BancoTeste> banco_;
    std::optional<Conexao> db_;
};

TEST_P(ConsultaLado, SemNumeroRepetidoNaoHaGrupo) {
    Cria();
    // 111 and 11.1 differ only by punctuation. If the query compared digits alone, codes 1 and 3
    // would form a group and the result would not be empty.
    Insere({{1, "111"}, {2, "222"}, {3, "11.1"}, {4, std::nullopt}, {5, ""}});
    auto grupo = GetParam().grupo(*db_);
    grupo->Open();
    EXPECT_TRUE(grupo->Eof()) << "at end right after the open";
    grupo->FetchAll();
    EXPECT_EQ(grupo->RecordCount(), 0);
    EXPECT_TRUE(grupo->Eof());
}

// Null and empty numbers are never grouped; two spellings of one CNPJ are two numbers.
TEST_P(ConsultaLado, SoONumeroExatoAgrupa) {
    Cria();
    // The three nulls and the three empty strings would each pass a count above 1 if they reached
    // the grouping. The WHERE clause drops both: comparing null with '' is not true, and '' is not
    // different from itself. Of the rest only codes 7 and 9 are equal; code 8 has punctuation and
    // code 10 a leading blank, which SQL comparison does not ignore.
    Insere({{1, std::nullopt},
            {2, std::nullopt},
            {3, std::nullopt},
            {4, ""},
            {5, ""},
            {6, ""},
            {7, "12345678000195"},
            {8, "12.345.678/0001-95"},
            {9, "12345678000195"},
            {10, " 12345678000195"}});
    const Lado& l = GetParam();
    auto grupo = l.grupo(*db_);
    grupo->Open();
    EXPECT_EQ(Grupos(*grupo, l.documento), std::vector<std::string>{"12345678000195"});
    // Counts groups, not rows: codes 7 and 9 together give one.
    EXPECT_EQ(grupo->RecordCount(), 1);

    auto registros = l.registros(*db_);
    EXPECT_EQ(Codigos(*registros, "12345678000195", l.codigo), (std::vector<int32_t>{9, 7}));
    // A number that forms no group can still be looked up; the record query does not require a
    // duplicate.
    EXPECT_EQ(Codigos(*registros, "12.345.678/0001-95", l.codigo), std::vector<int32_t>{8});
}

TEST_P(ConsultaLado, ColunaChar18DevolveNumerosSemBrancosFinais) {
    const Lado& l = GetParam();
    OpcoesBanco opcoes = l.esquema();
    // The map is keyed by column name and holds the whole replacement definition, name included.
    opcoes.colunas[l.documento] = std::string(l.documento) + " CHAR(18)";
    Cria(opcoes);
    // A CHAR column pads to its full length, so "111" and "111   " are stored alike and codes 1, 2
    // and 3 form one group. The single "9" stays out.
    Insere({{1, "111"}, {2, "111"}, {3, "111   "}, {4, "22.333/4"}, {5, "22.333/4"}, {6, "9"}});
    // Adds codes 7 and 8, both holding T followed by a tab and character 1, which the server then
    // pads with blanks. The group is expected to read as plain T, so trailing control characters
    // are cut together with the blanks. Building the value with ASCII_CHAR keeps those characters
    // out of the SQL text.
    banco_->Executa(std::string("INSERT INTO ") + l.tabela + " (" + l.codigo + ", " + l.documento +
                    ") SELECT 7 + CAST(x AS INTEGER), 'T' || ASCII_CHAR(9) || ASCII_CHAR(1) FROM "
                    "(SELECT 0 AS x FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE)");

    auto grupo = l.grupo(*db_);
    grupo->Open();
    EXPECT_EQ(Grupos(*grupo, l.documento), (std::vector<std::string>{"111", "22.333/4", "T"}));

    auto registros = l.registros(*db_);
    // The unpadded parameter still matches the padded column, because SQL compares strings of
    // different length as if the shorter one were filled with blanks.
    EXPECT_EQ(Codigos(*registros, "111", l.codigo), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(Codigos(*registros, "22.333/4", l.codigo), (std::vector<int32_t>{5, 4}));
}

TEST_P(ConsultaLado, RegistrosDoMaiorCodigoParaOMenor) {
    const Lado& l = GetParam();
    Cria();
    // Inserted neither ascending nor descending, so the expected order can only come from the
    // ORDER BY. The negative code shows that the sort is numeric and signed.
    Insere({{5, "X"}, {12, "X"}, {-3, "X"}, {7, "X"}, {8, "Y"}});
    // Each row gets ten times its code in the second column, so a value read from the wrong row
    // would show. Code 12 is left out and keeps its null.
    banco_->Executa(std::string("UPDATE ") + l.tabela + " SET " + l.vinculo + " = " + l.codigo +
                    " * 10 WHERE " + l.codigo + " <> 12");

    auto registros = l.registros(*db_);
    registros->DefineParametro("cnpj", "X");
    registros->Open();
    ASSERT_TRUE(registros->TemLinhas());
    std::vector<std::pair<int32_t, int32_t>> lidos;
    // No call to First: a freshly opened query already stands on its first row.
    for (; !registros->Eof(); registros->Next())
        lidos.emplace_back(Codigo(*registros, l.codigo), Codigo(*registros, l.vinculo));
    // The null of code 12 is read as 0, while the others give 70, 50 and -30.
    EXPECT_EQ(lidos, (std::vector<std::pair<int32_t, int32_t>>{{12, 0}, {7, 70}, {5, 50}, {-3, -30}}));
    EXPECT_TRUE(registros->Eof());
    EXPECT_EQ(Codigo(*registros, l.codigo), -3) << "past the end the last row stays current";
}

// A number deleted after the groups were read: the record query opens empty. The query sees
// the statement's uncommitted deletion, and nothing is committed by either.
TEST_P(ConsultaLado, NumeroQueSumiuNaoTemLinhas) {
    const Lado& l = GetParam();
    BancoTeste& banco = Cria();
    Insere({{1, "A"}, {2, "A"}, {3, "B"}, {4, "B"}, {5, "B"}});
    auto grupo = l.grupo(*db_);
    grupo->Open();
    // Must stop the test on failure: the deletions below are meant to happen after the groups are
    // completely fetched.
    ASSERT_EQ(Grupos(*grupo, l.documento), (std::vector<std::string>{"A", "B"}));

    // Both rows of A go, but only one of the three rows of B, so B keeps codes 3 and 4 and is
    // still a duplicate.
    EXPECT_EQ(ExecutaRotina(*db_, *l.exclusao, 1), 1);
    EXPECT_EQ(ExecutaRotina(*db_, *l.exclusao, 2), 1);
    EXPECT_EQ(ExecutaRotina(*db_, *l.exclusao, 5), 1);
    auto registros = l.registros(*db_);
    registros->DefineParametro("cnpj", "A");
    registros->Open();
    EXPECT_FALSE(registros->TemLinhas());
    EXPECT_TRUE(registros->Eof());
    EXPECT_EQ(Codigos(*registros, "B", l.codigo), (std::vector<int32_t>{4, 3}));

    // The rows already fetched are not refreshed by the deletions; only a new open runs the
    // statement again.
    grupo->Close();
    grupo->Open();
    EXPECT_EQ(Grupos(*grupo, l.documento), std::vector<std::string>{"B"}) << "a reopened group query sees it";

    EXPECT_TRUE(db_->TransacaoAtiva());
    // Asked through the test's own connection, which cannot see the three pending deletions. After
    // the commit the same question gives 5 - 3 = 2.
    EXPECT_EQ(banco.Inteiro(std::string("SELECT COUNT(*) FROM ") + l.tabela), 5) << "nothing committed";
    db_->Commit();
    EXPECT_EQ(banco.Inteiro(std::string("SELECT COUNT(*) FROM ") + l.tabela), 2);
}

// What the server runs is the stored text: its lines joined by CR LF, with letter case and
// spacing kept, and the named placeholder sent as a positional marker. Read back from the
// monitoring table of the tool's attachment, in a new transaction of the test's own.
TEST_P(ConsultaLado, OServidorRecebeOTextoGuardado) {
    const Lado& l = GetParam();
    Cria();
    auto grupo = l.grupo(*db_);
    auto registros = l.registros(*db_);
    EXPECT_FALSE(db_->Aberta()) << "creating a query touches no database";
    int32_t anexo = 0;
    {
        // The block releases this helper query before the monitoring table is read; otherwise its
        // text would appear as a third statement. CURRENT_CONNECTION is the number that
        // MON$ATTACHMENT_ID holds, and opening the query is also what connects the tool.
        Consulta id("Q_Anexo", *db_,
                    {"SELECT CAST(CURRENT_CONNECTION AS INTEGER) AS ANEXO FROM RDB$DATABASE"}, {});
        id.Open();
        anexo = id.Inteiro("ANEXO").value();
    }
    // Both queries have to be open at the same time, so that the server still holds their
    // statements when they are listed.
    grupo->Open();
    registros->DefineParametro("cnpj", "1");
    registros->Open();
    std::vector<std::string> textos;
    // MON$SQL_TEXT is a text blob, and the cast delivers it as an ordinary string. The limit of
    // 400 has to stay above the length of the longest expected text.
    for (const auto& linha : banco_->Linhas("SELECT CAST(MON$SQL_TEXT AS VARCHAR(400)) FROM MON$STATEMENTS "
                                            "WHERE MON$ATTACHMENT_ID = " +
                                            std::to_string(anexo)))
        textos.push_back(linha[0]);
    // Rows of the monitoring table come in no fixed order. The match is exact in number, so one
    // more statement on the tool's attachment would fail it.
    EXPECT_THAT(textos, ::testing::UnorderedElementsAre(l.textoGrupo, l.textoRegistros));
}

INSTANTIATE_TEST_SUITE_P(Bancos, ConsultaLado, ::testing::Values(kClientes, kPessoas), NomeDoCaso<Lado>);

// Tables the tool cannot merge: the failure, its message and where it happens.
enum class Qual { Busca, BuscaFinanceiro, Clientes, Pessoas };

// One altered table and its outcome. An empty mensagem means the rows are read normally; a filled
// one is expected at the open, or at the first read of the document when naLeitura is set.
struct Recusa {
    const char* nome;
    Qual consulta;
    // Column name to its full new definition; no value removes the column from the table. A
    // definition may carry further columns after a comma, which is how the extra-column cases add
    // theirs.
    std::map<std::string, std::optional<std::string>> colunas{};
    // Stored in both rows and, for the record queries, also passed as the parameter, so it must be
    // valid for the altered column type.
    std::string documento;
    std::string mensagem{}; // empty: the table is accepted
    bool naLeitura = false;
    unsigned short dialeto = 0; // 0: the schema's own
};

void PrintTo(const Recusa& recusa, std::ostream* saida) {
    *saida << recusa.nome;
}

class ConsultaRecusa : public ::testing::TestWithParam<Recusa> {};

TEST_P(ConsultaRecusa, FalhaComAMensagemExata) {
    const Recusa& r = GetParam();
    const bool financeiro = r.consulta == Qual::BuscaFinanceiro || r.consulta == Qual::Pessoas;
    PastaTemporaria pasta;
    OpcoesBanco opcoes = financeiro ? teste::EsquemaFinanceiro() : teste::EsquemaZirel();
    opcoes.colunas = r.colunas;
    if (r.dialeto)
        opcoes.dialeto = r.dialeto;
    BancoTeste banco((pasta / "b.fdb").string(), opcoes);
    const std::string tabela = financeiro ? "TB_Pessoas" : "TB_Clientes";
    const std::string prefixo = financeiro ? "PES_" : "CLI_";
    // Two rows with one number make exactly one group for the group queries and the codes 2, 1 for
    // the record queries.
    for (int codigo : {1, 2})
        banco.Executa("INSERT INTO " + tabela + " (" + prefixo + "CODIGO, " + prefixo + "CGCCPF) VALUES (" +
                      std::to_string(codigo) + ", '" + r.documento + "')");

    Conexao db(financeiro ? ConfiguracaoFinanceiro() : ConfiguracaoZirel(), teste::CredenciaisEmbutidas());
    db.DefineNomeBanco(banco.Nome());
    std::unique_ptr<Consulta> consulta;
    switch (r.consulta) {
    case Qual::Busca:
        consulta = CriaQ_Busca(db);
        break;
    case Qual::BuscaFinanceiro:
        consulta = CriaQ_BuscaFinanceiro(db);
        break;
    case Qual::Clientes:
        consulta = CriaQ_Clientes(db);
        break;
    case Qual::Pessoas:
        consulta = CriaQ_Pessoas(db);
        break;
    }
    const bool grupo = r.consulta == Qual::Busca || r.consulta == Qual::BuscaFinanceiro;
    // Only the record queries have this parameter; the group statements take none.
    if (!grupo)
        consulta->DefineParametro("cnpj", r.documento);

    if (r.mensagem.empty() || r.naLeitura) {
        ASSERT_NO_THROW(consulta->Open());
        if (r.mensagem.empty()) {
            // The code column belongs to the record queries alone, so an accepted case has to use
            // Clientes or Pessoas.
            std::vector<int32_t> codigos;
            for (; !consulta->Eof(); consulta->Next())
                codigos.push_back(Codigo(*consulta, prefixo + "CODIGO"));
            EXPECT_EQ(codigos, (std::vector<int32_t>{2, 1}));
            return;
        }
        // Fetching the oversized value does not fail by itself. The size is checked when the field
        // is read, which is why the row count is still available here.
        consulta->FetchAll();
        EXPECT_EQ(consulta->RecordCount(), 1);
        EXPECT_THAT([&] { Documento(*consulta, prefixo + "CGCCPF"); },
                    ::testing::ThrowsMessage<ErroCliente>(::testing::StrEq(r.mensagem)));
        EXPECT_TRUE(consulta->Ativa()) << "a failed read leaves the query open";
        return;
    }

    // The fields are bound to the columns during the open, so a missing or mistyped column stops
    // it before any row is delivered.
    EXPECT_THAT([&] { consulta->Open(); },
                ::testing::ThrowsMessage<ErroCliente>(::testing::StrEq(r.mensagem)));
    EXPECT_FALSE(consulta->Ativa());
    EXPECT_FALSE(consulta->TemLinhas()) << "nothing read";
    // Failing again the same way: the binding runs at every open.
    EXPECT_THROW(consulta->Open(), ErroCliente);
}

// One character more than the 18 of a fully punctuated number. It fits the VARCHAR(30) column of
// the cases below, so the server accepts it and the refusal comes from the tool's field.
const std::string kLongo = "12.345.678/0001-95X"; // 19 characters

// The commission cases step through the scale: four decimals are still BCD but of the wrong size,
// six turn the type into FMTBcd, and dialect 1 stores 15 digits as a floating-point number.
// ColunaChar20 holds only "1", yet fails like the 19-character value, because the padding to 20
// counts before trailing blanks are cut. A case without dialeto runs in the dialect of its schema.
INSTANTIATE_TEST_SUITE_P(
    Tabelas, ConsultaRecusa,
    ::testing::Values(
        Recusa{.nome = "SemCliWeb",
               .consulta = Qual::Clientes,
               .colunas = {{"CLI_WEB", std::nullopt}},
               .documento = "1",
               .mensagem = "Q_Clientes: Field 'CLI_WEB' not found"},
        // BIGINT exists only in a dialect-3 database; the client connection still prepares in dialect 1.
        Recusa{.nome = "CodigoBigint",
               .consulta = Qual::Clientes,
               .colunas = {{"CLI_CODIGO", "CLI_CODIGO BIGINT NOT NULL"}},
               .documento = "1",
               .mensagem =
                   "Q_Clientes: Type mismatch for field 'CLI_CODIGO', expecting: Integer actual: LargeInt",
               .dialeto = 3},
        Recusa{.nome = "ComissaoQuatroCasas",
               .consulta = Qual::Pessoas,
               .colunas = {{"PES_COMISSAO", "PES_COMISSAO NUMERIC(15,4)"}},
               .documento = "1",
               .mensagem = "Q_Pessoas: Size mismatch for field 'PES_COMISSAO', expecting: 2 actual: 4"},
        Recusa{.nome = "FinanceiroDialeto1",
               .consulta = Qual::Pessoas,
               .documento = "1",
               .mensagem = "Q_Pessoas: Type mismatch for field 'PES_COMISSAO', expecting: BCD actual: Float",
               .dialeto = 1},
        Recusa{
            .nome = "ComissaoSeisCasas",
            .consulta = Qual::Pessoas,
            .colunas = {{"PES_COMISSAO", "PES_COMISSAO NUMERIC(15,6)"}},
            .documento = "1",
            .mensagem = "Q_Pessoas: Type mismatch for field 'PES_COMISSAO', expecting: BCD actual: FMTBcd"},
        Recusa{.nome = "FinanceiroDialeto1SeisCasas",
               .consulta = Qual::Pessoas,
               .colunas = {{"PES_COMISSAO", "PES_COMISSAO NUMERIC(9,6)"}},
               .documento = "1",
               .mensagem = "Q_Pessoas: Type mismatch for field 'PES_COMISSAO', expecting: BCD actual: Float",
               .dialeto = 1},
        // Nine digits stay an integer in dialect 1, and a DATE there is a timestamp.
        Recusa{.nome = "FinanceiroDialeto1NoveDigitos",
               .consulta = Qual::Pessoas,
               .colunas = {{"PES_COMISSAO", "PES_COMISSAO NUMERIC(9,2)"}},
               .documento = "1",
               .dialeto = 1},
        Recusa{.nome = "ColunasAMaisIgnoradas",
               .consulta = Qual::Clientes,
               .colunas = {{"CLI_NOME",
                            "CLI_NOME VARCHAR(120), CLI_EXTRA DOUBLE PRECISION, CLI_OUTRA BLOB SUB_TYPE 0"}},
               .documento = "1"},
        Recusa{.nome = "ColunasAMaisIgnoradasPessoas",
               .consulta = Qual::Pessoas,
               .colunas = {{"PES_NOME", "PES_NOME VARCHAR(120), PES_EXTRA DOUBLE PRECISION"}},
               .documento = "1"},
        Recusa{.nome = "DocumentoInteiro",
               .consulta = Qual::Busca,
               .colunas = {{"CLI_CGCCPF", "CLI_CGCCPF INTEGER"}},
               .documento = "1",
               .mensagem =
                   "Q_Busca: Type mismatch for field 'CLI_CGCCPF', expecting: WideString actual: Integer"},
        Recusa{.nome = "ValorLongoDemais",
               .consulta = Qual::Busca,
               .colunas = {{"CLI_CGCCPF", "CLI_CGCCPF VARCHAR(30)"}},
               .documento = kLongo,
               .mensagem = "Size Mismatch - Field CLI_CGCCPF size is too small for data",
               .naLeitura = true},
        Recusa{.nome = "ValorLongoDemaisPessoas",
               .consulta = Qual::BuscaFinanceiro,
               .colunas = {{"PES_CGCCPF", "PES_CGCCPF VARCHAR(30)"}},
               .documento = kLongo,
               .mensagem = "Size Mismatch - Field PES_CGCCPF size is too small for data",
               .naLeitura = true},
        Recusa{.nome = "ColunaChar20",
               .consulta = Qual::Busca,
               .colunas = {{"CLI_CGCCPF", "CLI_CGCCPF CHAR(20)"}},
               .documento = "1",
               .mensagem = "Size Mismatch - Field CLI_CGCCPF size is too small for data",
               .naLeitura = true}),
    NomeDoCaso<Recusa>);

} // namespace
} // namespace vardelo
