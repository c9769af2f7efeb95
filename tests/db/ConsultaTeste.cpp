// The generic query against a real database: typed reads of the current row, the fields bound
// at each open, the cursor, named parameters, and a new prepare after its connection closed.
#include "db/ConectaBase.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "tools/BancoTeste.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

namespace vardelo {
namespace {

using teste::BancoTeste;
using teste::PastaTemporaria;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A dialect-3 database with a table of the column kinds the getters and the fields know.
class ConsultaGenerica {
public:
    ConsultaGenerica()
        : banco_((pasta_ / "t.fdb").string(), teste::EsquemaFinanceiro()),
          db_(ConfiguracaoConexao{"DB_Teste", "Teste", banco_.Nome(), 3}, teste::CredenciaisEmbutidas()) {
        banco_.Executa("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(30), C CHAR(5), "
                       "I INTEGER, P SMALLINT, G BIGINT, N NUMERIC(9,2), D DATE, M BLOB SUB_TYPE 1, "
                       "B BLOB SUB_TYPE 0)");
    }

    // Inserts a row whose column `coluna` holds the SQL expression `valor`.
    void Insere(int id, const std::string& coluna, const std::string& valor) {
        banco_.Executa("INSERT INTO T (ID, " + coluna + ") VALUES (" + std::to_string(id) + ", " + valor +
                       ")");
    }
    std::unique_ptr<Consulta> Cria(const std::string& sql, std::vector<Campo> campos = {}) {
        return std::make_unique<Consulta>("Q_Teste", db_, std::vector<std::string>{sql}, std::move(campos));
    }

protected:
    PastaTemporaria pasta_;
    BancoTeste banco_;
    Conexao db_;
};

class ConsultaBanco : public ConsultaGenerica, public ::testing::Test {};

template <typename T> std::string NomeDoCaso(const ::testing::TestParamInfo<T>& caso) {
    return caso.param.nome;
}

// A table row shows as its name.
template <typename Caso>
requires requires(const Caso& caso) {
    caso.nome;
}
void PrintTo(const Caso& caso, std::ostream* saida) {
    *saida << caso.nome;
}

// Texto(): one stored value read back through a text field of the given size.
struct CasoTexto {
    const char* nome;
    const char* coluna;
    std::string valor; // SQL expression stored
    int tamanho = 0;   // the field's size; 0: none given
    std::optional<std::string> lido{};
    std::string mensagem{}; // not empty: the read fails with it
};

class ConsultaTexto : public ConsultaGenerica, public ::testing::TestWithParam<CasoTexto> {};

TEST_P(ConsultaTexto, LeComoAColunaGuarda) {
    const CasoTexto& caso = GetParam();
    Insere(1, caso.coluna, caso.valor);
    auto q = Cria(std::string("SELECT ") + caso.coluna + " FROM T",
                  {{caso.coluna, TipoCampo::Texto, caso.tamanho}});
    q->Open();
    if (!caso.mensagem.empty()) {
        EXPECT_THAT([&] { q->Texto(caso.coluna); }, ThrowsMessage<ErroCliente>(StrEq(caso.mensagem)));
        EXPECT_TRUE(q->Ativa()) << "a failed read leaves the query open";
        return;
    }
    EXPECT_EQ(q->Texto(caso.coluna), caso.lido);
}

INSTANTIATE_TEST_SUITE_P(
    Valores, ConsultaTexto,
    ::testing::Values(
        CasoTexto{.nome = "Nulo", .coluna = "V", .valor = "NULL", .lido = std::nullopt},
        CasoTexto{.nome = "Vazio", .coluna = "V", .valor = "''", .lido = ""},
        CasoTexto{.nome = "VarcharGuardaBrancosFinais", .coluna = "V", .valor = "'ab  '", .lido = "ab  "},
        CasoTexto{.nome = "CharPerdeBrancosFinais", .coluna = "C", .valor = "'ab'", .lido = "ab"},
        CasoTexto{.nome = "CharPerdeControlesFinais",
                  .coluna = "C",
                  .valor = "'a b' || ASCII_CHAR(9) || ASCII_CHAR(1)",
                  .lido = "a b"},
        CasoTexto{.nome = "CharGuardaBrancosIniciais", .coluna = "C", .valor = "' a'", .lido = " a"},
        CasoTexto{.nome = "CharNuloEhNulo", .coluna = "C", .valor = "NULL", .lido = std::nullopt},
        CasoTexto{.nome = "PaginaDeCodigoDasBases", .coluna = "V", .valor = "'ação €'", .lido = "ação €"},
        // A document's 18 characters are the merge's rule, not the query's.
        CasoTexto{.nome = "SemTamanhoNaoMede",
                  .coluna = "V",
                  .valor = "'abcdefghijklmnopqrstuvwxy'",
                  .lido = "abcdefghijklmnopqrstuvwxy"},
        CasoTexto{.nome = "CabeNoCampo", .coluna = "V", .valor = "'abc'", .tamanho = 3, .lido = "abc"},
        CasoTexto{.nome = "LongoDemaisParaOCampo",
                  .coluna = "V",
                  .valor = "'abcd'",
                  .tamanho = 3,
                  .mensagem = "Size Mismatch - Field V size is too small for data"},
        // A CHAR value is as long as its column, whatever it holds.
        CasoTexto{.nome = "CharMedidoPelaColuna",
                  .coluna = "C",
                  .valor = "'ab'",
                  .tamanho = 4,
                  .mensagem = "Size Mismatch - Field C size is too small for data"},
        CasoTexto{.nome = "CharQueCabe", .coluna = "C", .valor = "'ab'", .tamanho = 5, .lido = "ab"},
        CasoTexto{.nome = "NuloNaoMede", .coluna = "C", .valor = "NULL", .tamanho = 1, .lido = std::nullopt}),
    NomeDoCaso<CasoTexto>);

// Inteiro(): one stored value read back, no field bound.
struct CasoInteiro {
    const char* nome;
    const char* coluna;
    std::string valor;
    std::optional<int32_t> lido{};
    std::string mensagem{}; // not empty: the read fails with it
};

class ConsultaInteiro : public ConsultaGenerica, public ::testing::TestWithParam<CasoInteiro> {};

TEST_P(ConsultaInteiro, LeComoAColunaGuarda) {
    const CasoInteiro& caso = GetParam();
    Insere(1, caso.coluna, caso.valor);
    auto q = Cria(std::string("SELECT ") + caso.coluna + " FROM T");
    q->Open();
    if (!caso.mensagem.empty()) {
        EXPECT_THAT([&] { q->Inteiro(caso.coluna); }, ThrowsMessage<ErroCliente>(StrEq(caso.mensagem)));
        return;
    }
    EXPECT_EQ(q->Inteiro(caso.coluna), caso.lido);
}

std::string TipoErrado(const char* coluna, const char* tipo) {
    return std::string("Q_Teste: Type mismatch for field '") + coluna +
           "', expecting: Integer actual: " + tipo;
}

INSTANTIATE_TEST_SUITE_P(
    Valores, ConsultaInteiro,
    ::testing::Values(
        CasoInteiro{.nome = "Nulo", .coluna = "I", .valor = "NULL", .lido = std::nullopt},
        CasoInteiro{.nome = "Zero", .coluna = "I", .valor = "0", .lido = 0},
        CasoInteiro{.nome = "Maior", .coluna = "I", .valor = "2147483647", .lido = 2147483647},
        CasoInteiro{.nome = "Menor", .coluna = "I", .valor = "-2147483648", .lido = INT32_MIN},
        CasoInteiro{.nome = "Smallint", .coluna = "P", .valor = "-32768", .lido = -32768},
        CasoInteiro{.nome = "SmallintNulo", .coluna = "P", .valor = "NULL", .lido = std::nullopt},
        CasoInteiro{.nome = "Bigint", .coluna = "G", .valor = "1", .mensagem = TipoErrado("G", "LargeInt")},
        CasoInteiro{.nome = "Numerico", .coluna = "N", .valor = "1", .mensagem = TipoErrado("N", "BCD")},
        CasoInteiro{
            .nome = "Texto", .coluna = "V", .valor = "'1'", .mensagem = TipoErrado("V", "WideString")},
        CasoInteiro{.nome = "Memo", .coluna = "M", .valor = "'1'", .mensagem = TipoErrado("M", "Blob")}),
    NomeDoCaso<CasoInteiro>);

// The fields are bound to the result columns at each open: the kind of each column, named as the
// field-binding messages name it, must be one the field takes.
struct CasoCampo {
    const char* nome;
    Campo campo;
    std::string mensagem{}; // empty: the field is bound
};

class ConsultaCampo : public ConsultaGenerica, public ::testing::TestWithParam<CasoCampo> {};

TEST_P(ConsultaCampo, LigadoNaAbertura) {
    const CasoCampo& caso = GetParam();
    Insere(1, "V", "'x'");
    auto q = Cria("SELECT * FROM T", {caso.campo});
    if (caso.mensagem.empty()) {
        EXPECT_NO_THROW(q->Open());
        EXPECT_TRUE(q->Ativa());
        return;
    }
    EXPECT_THAT([&] { q->Open(); }, ThrowsMessage<ErroCliente>(StrEq(caso.mensagem)));
    EXPECT_FALSE(q->Ativa());
    EXPECT_FALSE(q->TemLinhas()) << "nothing read";
}

std::string Esperava(const char* coluna, const char* campo, const char* tipo) {
    return std::string("Q_Teste: Type mismatch for field '") + coluna + "', expecting: " + campo +
           " actual: " + tipo;
}

using T = TipoCampo;

INSTANTIATE_TEST_SUITE_P(
    Tipos, ConsultaCampo,
    ::testing::Values(
        // A blob's kind follows its subtype: text is a memo, any other subtype a plain blob.
        CasoCampo{.nome = "MemoEmBlobDeTexto", .campo = {"M", T::Memo}},
        CasoCampo{.nome = "MemoEmBlobBinario", .campo = {"B", T::Memo}},
        CasoCampo{.nome = "TextoEmBlobDeTexto",
                  .campo = {"M", T::Texto},
                  .mensagem = Esperava("M", "WideString", "WideMemo")},
        CasoCampo{.nome = "TextoEmBlobBinario",
                  .campo = {"B", T::Texto},
                  .mensagem = Esperava("B", "WideString", "Blob")},
        CasoCampo{.nome = "InteiroEmBlobDeTexto",
                  .campo = {"M", T::Inteiro},
                  .mensagem = Esperava("M", "Integer", "WideMemo")},
        CasoCampo{.nome = "TextoEmVarchar", .campo = {"V", T::Texto, 10}},
        CasoCampo{.nome = "TextoEmChar", .campo = {"C", T::Texto}},
        CasoCampo{.nome = "TextoEmInteger",
                  .campo = {"I", T::Texto},
                  .mensagem = Esperava("I", "WideString", "Integer")},
        CasoCampo{.nome = "InteiroEmInteger", .campo = {"I", T::Inteiro}},
        CasoCampo{.nome = "InteiroEmSmallint", .campo = {"P", T::Inteiro}},
        CasoCampo{.nome = "InteiroEmBigint",
                  .campo = {"G", T::Inteiro},
                  .mensagem = Esperava("G", "Integer", "LargeInt")},
        CasoCampo{.nome = "DecimalDeDuasCasas", .campo = {"N", T::Decimal, 2}},
        CasoCampo{.nome = "DecimalDeOutrasCasas",
                  .campo = {"N", T::Decimal, 4},
                  .mensagem = "Q_Teste: Size mismatch for field 'N', expecting: 4 actual: 2"},
        CasoCampo{.nome = "DataEmDate", .campo = {"D", T::Data}},
        CasoCampo{.nome = "ColunaQueNaoExiste",
                  .campo = {"X", T::Texto},
                  .mensagem = "Q_Teste: Field 'X' not found"}),
    NomeDoCaso<CasoCampo>);

// Rows arrive as the cursor moves; past the end the last row stays current.
TEST_F(ConsultaBanco, CursorEFimDasLinhas) {
    for (int id : {3, 1, 2})
        Insere(id, "V", "'v" + std::to_string(id) + "'");
    auto q = Cria("SELECT ID, V FROM T ORDER BY ID");
    q->Open();
    ASSERT_TRUE(q->TemLinhas());
    EXPECT_EQ(q->RecordCount(), 1) << "one row read by the open";
    std::vector<std::pair<int32_t, std::string>> lidas;
    for (; !q->Eof(); q->Next())
        lidas.emplace_back(*q->Inteiro("ID"), *q->Texto("V"));
    EXPECT_EQ(lidas, (std::vector<std::pair<int32_t, std::string>>{{1, "v1"}, {2, "v2"}, {3, "v3"}}));
    EXPECT_EQ(q->Inteiro("ID"), 3) << "past the end the last row stays current";
    q->Next();
    EXPECT_TRUE(q->Eof());
    q->First();
    EXPECT_FALSE(q->Eof());
    EXPECT_EQ(q->Inteiro("ID"), 1);
    EXPECT_EQ(q->RecordCount(), 3);

    q->Close();
    q->Open();
    q->FetchAll();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->Inteiro("ID"), 1) << "fetching all keeps the current row";
    EXPECT_THAT([&] { q->Texto("X"); }, ThrowsMessage<ErroCliente>(StrEq("Q_Teste: Field 'X' not found")));
}

TEST_F(ConsultaBanco, SemLinhasNadaParaLer) {
    auto q = Cria("SELECT ID FROM T");
    q->Open();
    EXPECT_TRUE(q->Eof()) << "at the end right after the open";
    EXPECT_FALSE(q->TemLinhas());
    EXPECT_TRUE(q->Ativa());
    EXPECT_THAT(
        [&] { q->Inteiro("ID"); },
        ThrowsMessage<ErroCliente>(StrEq("Q_Teste: Cannot perform this operation on a closed dataset")));
    q->Close();
    EXPECT_FALSE(q->Ativa());
}

// A named parameter goes as text in the databases' code page, every placeholder of that name
// (in any letter case) takes it, and a colon inside quotes is text. One never given is null.
TEST_F(ConsultaBanco, ParametrosPorNome) {
    Insere(1, "V", "'ação'");
    Insere(2, "C", "'ação'");
    Insere(3, "V", "':valor'");
    Insere(4, "V", "'outro'");
    banco_.Executa("INSERT INTO T (ID) VALUES (5)");
    auto q = Cria("SELECT ID FROM T WHERE V = :valor OR C = :VALOR OR V = ':valor' ORDER BY ID");
    const auto ids = [&] {
        std::vector<int32_t> lidos;
        q->Close();
        q->Open();
        for (; !q->Eof(); q->Next())
            lidos.push_back(*q->Inteiro("ID"));
        return lidos;
    };
    q->DefineParametro("Valor", "ação");
    EXPECT_EQ(ids(), (std::vector<int32_t>{1, 2, 3}));
    q->DefineParametro("valor", "outro");
    EXPECT_EQ(ids(), (std::vector<int32_t>{3, 4}));
    EXPECT_THAT([&] { q->DefineParametro("outro", "1"); },
                ThrowsMessage<ErroCliente>(StrEq("Q_Teste: Parameter 'outro' not found")));

    auto nulo = Cria("SELECT ID FROM T WHERE V IS NOT DISTINCT FROM :v AND C IS NOT DISTINCT FROM :v");
    nulo->Open();
    ASSERT_FALSE(nulo->Eof());
    EXPECT_EQ(nulo->Inteiro("ID"), 5);
    nulo->Next();
    EXPECT_TRUE(nulo->Eof());
}

// The connect step closes the connection: its queries close, and the next open prepares and
// describes against whatever database the connection now holds.
TEST_F(ConsultaBanco, ConexaoFechadaPreparaDeNovo) {
    Insere(1, "V", "'A'");
    BancoTeste outro((pasta_ / "outro.fdb").string(), teste::EsquemaFinanceiro());
    outro.Executa("CREATE TABLE T (ID INTEGER NOT NULL, V CHAR(10))");
    outro.Executa("INSERT INTO T (ID, V) VALUES (2, 'B')");

    auto textos = Cria("SELECT V FROM T", {{"V", TipoCampo::Texto, 10}});
    auto codigos = Cria("SELECT ID FROM T", {{"ID", TipoCampo::Inteiro}});
    textos->Open();
    codigos->Open();
    EXPECT_EQ(textos->Texto("V"), "A");
    EXPECT_EQ(codigos->Inteiro("ID"), 1);

    teste::MensagensGravadas mensagens;
    teste::EscreveIni(pasta_ / "BaseZirel.ini", outro.Nome());
    ASSERT_TRUE(ConectaBase(db_, pasta_ / "BaseZirel.ini", mensagens));
    EXPECT_FALSE(textos->Ativa());
    EXPECT_FALSE(codigos->Ativa());

    textos->Open();
    codigos->Open();
    EXPECT_EQ(textos->Texto("V"), "B") << "a CHAR column now: described anew";
    EXPECT_EQ(codigos->Inteiro("ID"), 2);
}

} // namespace
} // namespace vardelo
