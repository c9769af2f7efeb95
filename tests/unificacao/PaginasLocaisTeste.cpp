// The page caches of a run's two databases: shared out by size when the engine runs in this
// process, left alone through a server.
#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Status.h"
#include "sessao/PaginasLocais.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <optional>

namespace vardelo {
namespace {

using teste::BancoTeste;

TEST(RepartePaginas, CadaBancoAMesmaParteDoSeuTamanho) {
    struct Caso {
        const char* nome;
        long total, zirel, financeiro; // buffers; each database's pages
        long esperadoZirel;
    };
    const Caso casos[] = {
        {"by size", 4096, 2230, 4270, 1405},
        {"never below the minimum", 4096, 10, 100000, kMinimoPaginasCache},
        {"the same the other way", 4096, 100000, 10, 4096 - kMinimoPaginasCache},
        {"too few to share: halves", 300, 100, 5000, 150},
        {"a size unknown: halves", 4096, 0, 5000, 2048},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Reparticao r = RepartePaginas(c.total, c.zirel, c.financeiro);
        EXPECT_EQ(r.zirel, c.esperadoZirel);
        EXPECT_EQ(r.zirel + r.financeiro, c.total);
    }
}

// Counts the closings of a connection: each one an attach again.
struct Fechamentos : RecursoConexao {
    int vezes = 0;
    void FechaPorConexao() noexcept override { ++vezes; }
};

// About 3 MB of rows that do not compress, so that the database has some 400 pages more.
void Engorda(BancoTeste& banco) {
    banco.Executa("CREATE TABLE TB_Enchimento (E VARCHAR(8000))");
    banco.Executa("EXECUTE BLOCK AS DECLARE S VARCHAR(8000) = ''; DECLARE I INTEGER = 0; BEGIN "
                  "WHILE (CHAR_LENGTH(S) < 7900) DO S = S || UUID_TO_CHAR(GEN_UUID()); "
                  "WHILE (I < 400) DO BEGIN INSERT INTO TB_Enchimento VALUES (:S || :I); I = I + 1; END END");
}

class Caches : public ::testing::Test {
protected:
    // Both connections open, each with `paginas` buffers, the financial database some 400
    // pages larger than it was made.
    void AbreCom(long paginas) {
        Engorda(financeiroBanco_);
        financeiroBanco_.Desconecta();
        zirelBanco_.Desconecta();
        for (Conexao* c : {&zirel_, &financeiro_}) {
            c->Abre();
            c->ReabreComCache(static_cast<uint32_t>(paginas));
            ASSERT_EQ(c->PaginasCache(), paginas);
            ASSERT_FALSE(c->Remota());
        }
    }

    teste::PastaTemporaria pasta_;
    BancoTeste zirelBanco_{(pasta_ / "z.fdb").string(), teste::EsquemaZirel()};
    BancoTeste financeiroBanco_{(pasta_ / "f.fdb").string(), teste::EsquemaFinanceiro()};
    Conexao zirel_{ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", zirelBanco_.Nome(), 1},
                   teste::CredenciaisEmbutidas()};
    Conexao financeiro_{ConfiguracaoConexao{"DB_Financeiro", "Zirel Financeiro", financeiroBanco_.Nome(), 3},
                        teste::CredenciaisEmbutidas()};
};

TEST_F(Caches, EmbutidosSeRepartemPeloTamanho) {
    AbreCom(300);
    ASSERT_GT(financeiro_.Paginas(), 300);
    ASSERT_LT(zirel_.Paginas(), financeiro_.Paginas() / 2);

    // The window asks for the login before an attach, and restores its signal handlers after
    // each one (the client library sets its own): only the latter runs again.
    int antes = 0, depois = 0;
    for (Conexao* c : {&zirel_, &financeiro_})
        c->DefineGanchosAnexacao([&](Conexao&) { ++antes; }, [&] { ++depois; });
    RepartePaginasLocais(zirel_, financeiro_);
    EXPECT_EQ(antes, 0) << "a login asked for again";
    EXPECT_EQ(depois, 2);
    EXPECT_GT(financeiro_.PaginasCache(), 300) << "the larger database takes the larger share";
    EXPECT_LT(zirel_.PaginasCache(), 300);
    EXPECT_GE(zirel_.PaginasCache(), kMinimoPaginasCache);
    EXPECT_EQ(zirel_.PaginasCache() + financeiro_.PaginasCache(), 600) << "no more memory than before";
    for (Conexao* c : {&zirel_, &financeiro_}) {
        EXPECT_FALSE(c->Remota());
        EXPECT_NO_THROW(c->ExecutaImediato("SAVEPOINT VARDELO_TESTE")) << c->Nome();
        c->Rollback();
    }
}

TEST_F(Caches, NadaMudaComTransacaoOuQuandoCabem) {
    AbreCom(300);
    Fechamentos fechamentos;
    zirel_.Registra(&fechamentos);
    financeiro_.Registra(&fechamentos);
    // Work under way on one side: neither attachment is touched.
    zirel_.Transacao();
    RepartePaginasLocais(zirel_, financeiro_);
    EXPECT_EQ(fechamentos.vezes, 0);
    EXPECT_THROW(zirel_.ReabreComCache(600), UsoIndevido);
    zirel_.Rollback();
    // Both fit in their caches: nothing to gain.
    financeiro_.ReabreComCache(static_cast<uint32_t>(financeiro_.Paginas() + 100));
    fechamentos.vezes = 0;
    RepartePaginasLocais(zirel_, financeiro_);
    EXPECT_EQ(fechamentos.vezes, 0);
    zirel_.Remove(&fechamentos);
    financeiro_.Remove(&fechamentos);
}

#ifndef _WIN32
// Sets the page buffers a server gives a database when it opens it (in the database's header).
void BuffersNoCabecalho(const std::string& nome, const Credenciais& credenciais, int paginas) {
    std::vector<char> dpb = MontaDpb(credenciais);
    dpb.push_back(isc_dpb_set_page_buffers);
    dpb.push_back(4);
    for (int i = 0; i < 4; ++i)
        dpb.push_back(static_cast<char>((paginas >> (8 * i)) & 0xFF));
    ISC_STATUS_ARRAY status{};
    isc_db_handle banco = 0;
    Fb().attach_database(status, static_cast<short>(nome.size()), nome.data(), &banco,
                         static_cast<short>(dpb.size()), dpb.data());
    Verifica(status);
    Fb().detach_database(status, &banco);
    Verifica(status);
}

// Through a server the cache is the server's, shared by everyone attached there: neither
// attachment is opened again, even with the financial database larger than its cache.
TEST(CachesNoServidor, FicamComoOServidorOsDeu) {
    const std::optional<teste::ServidorTeste> servidor = teste::ServidorTeste::DoAmbiente();
    if (!servidor)
        GTEST_SKIP() << "no test server (VARDELO_TESTE_*)";
    teste::PastaTemporaria pasta(servidor->pasta);
    BancoTeste zirelBanco(servidor->Nome(pasta / "z.fdb"), teste::EsquemaZirel(), servidor->credenciais);
    BancoTeste financeiroBanco(servidor->Nome(pasta / "f.fdb"), teste::EsquemaFinanceiro(),
                               servidor->credenciais);
    Engorda(financeiroBanco);
    financeiroBanco.Desconecta();
    zirelBanco.Desconecta();
    BuffersNoCabecalho(financeiroBanco.Nome(), servidor->credenciais, 100);
    Conexao zirel(ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", zirelBanco.Nome(), 1},
                  servidor->credenciais);
    Conexao financeiro(ConfiguracaoConexao{"DB_Financeiro", "Zirel Financeiro", financeiroBanco.Nome(), 3},
                       servidor->credenciais);
    zirel.Abre();
    financeiro.Abre();
    ASSERT_TRUE(financeiro.Remota());
    ASSERT_EQ(financeiro.PaginasCache(), 100);
    ASSERT_GT(financeiro.Paginas(), financeiro.PaginasCache());
    Fechamentos fechamentos;
    zirel.Registra(&fechamentos);
    financeiro.Registra(&fechamentos);

    RepartePaginasLocais(zirel, financeiro);
    EXPECT_EQ(fechamentos.vezes, 0);
    EXPECT_EQ(financeiro.PaginasCache(), 100);
    EXPECT_THROW(financeiro.ReabreComCache(1000), UsoIndevido);
    zirel.Remove(&fechamentos);
    financeiro.Remove(&fechamentos);
}
#endif

} // namespace
} // namespace vardelo
