// Every duplicate whole or untouched, in both databases: refusals, stops and shared persons.
#include "db/DuasFases.h"
#include "tests/unificacao/Instalacao.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;

class Inteireza : public teste::Instalacao {
protected:
    // One group of three clients: 30 (person 300) survives; 20 (person 200) and 10 (person 100)
    // are merged, each with a row in every referencing table.
    void TresClientesComPessoas() {
        for (int c : {30, 20, 10}) {
            Pessoa(c * 10, std::to_string(c));
            ReferenciasPessoa(c * 10);
            Cliente(c, "52998224725", c * 10);
            ReferenciasCliente(c);
        }
    }

    // Every row of every table the merge reads or changes, in both databases.
    static std::string Despejo(BancoTeste& zirel, BancoTeste& financeiro) {
        std::string texto;
        auto tabela = [&](BancoTeste& banco, const std::string& nome) {
            texto += nome + ":";
            for (const auto& linha : banco.Linhas("SELECT * FROM " + nome + " ORDER BY 1")) {
                texto += " (";
                for (const std::string& v : linha)
                    texto += v + ",";
                texto += ")";
            }
            texto += "\n";
        };
        for (const char* t : {"TB_Clientes", "TB_Contrato", "TB_Materiais"})
            tabela(zirel, t);
        tabela(financeiro, "TB_Pessoas");
        for (const char* t : kTabelasFinanceiras)
            tabela(financeiro, t);
        return texto;
    }
    std::string Despejo() { return Despejo(zirel_, financeiro_); }

    // The databases as an uninterrupted integrated run leaves them, made on copies.
    std::string DespejoSemParada() {
        zirel_.Desconecta();
        financeiro_.Desconecta();
        const fs::path gemeo = pasta_ / "gemeo";
        fs::create_directories(gemeo);
        fs::copy_file(zirel_.Nome(), gemeo / "z.fdb");
        fs::copy_file(financeiro_.Nome(), gemeo / "f.fdb");
        teste::EscreveIni(gemeo / "Zirel Quenlo" / "BaseZirel.ini", (gemeo / "z.fdb").string());
        teste::EscreveIni(gemeo / "Zirel Financeiro" / "BaseZirel.ini", (gemeo / "f.fdb").string());
        {
            teste::ProgressoGravado progresso;
            Sessao componentes(teste::CredenciaisEmbutidas());
            Unificador unificador(componentes, progresso, [gemeo] { return gemeo; });
            unificador.UnificaIntegrado();
        }
        BancoTeste z(BancoTeste::Existente{}, (gemeo / "z.fdb").string());
        BancoTeste f(BancoTeste::Existente{}, (gemeo / "f.fdb").string());
        return Despejo(z, f);
    }

    size_t Limbo(BancoTeste& banco) {
        Conexao conexao(ConfiguracaoConexao{"DB_Limbo", "", banco.Nome(), 3}, teste::CredenciaisEmbutidas());
        return LimboDaFerramenta(conexao).size();
    }
};

// A commit refused at the end by either database leaves both as they were.
TEST_F(Inteireza, ConfirmacaoRecusadaEmQualquerLadoNaoMudaNenhum) {
    for (const bool noFinanceiro : {false, true}) {
        SCOPED_TRACE(noFinanceiro ? "financial side refuses" : "client side refuses");
        teste::PastaTemporaria pasta;
        BancoTeste zirel((pasta / "z.fdb").string(), teste::EsquemaZirel());
        BancoTeste financeiro((pasta / "f.fdb").string(), teste::EsquemaFinanceiro());
        teste::EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini", zirel.Nome());
        teste::EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini", financeiro.Nome());
        zirel.Executa("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (2, "
                      "'52998224725', 20)");
        zirel.Executa("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (1, "
                      "'52998224725', 10)");
        financeiro.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (20, 'a')");
        financeiro.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (10, 'b')");
        BancoTeste& recusa = noFinanceiro ? financeiro : zirel;
        recusa.Executa("CREATE EXCEPTION E_RECUSA 'confirmação recusada'");
        recusa.Executa("CREATE TRIGGER TR_RECUSA ON TRANSACTION COMMIT AS BEGIN "
                       "IF ((SELECT COUNT(*) FROM " +
                       std::string(noFinanceiro ? "TB_Pessoas" : "TB_Clientes") +
                       ") < 2) THEN EXCEPTION E_RECUSA; END");
        {
            teste::ProgressoGravado progresso;
            Sessao componentes(teste::CredenciaisEmbutidas());
            Unificador unificador(componentes, progresso, [&pasta] { return pasta.Caminho(); });
            EXPECT_THROW(unificador.UnificaIntegrado(), ErroBanco);
        } // the program's end commits nothing more
        EXPECT_EQ(zirel.Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 2);
        EXPECT_EQ(financeiro.Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 2);
    }
}

// The second duplicate's person is locked: that duplicate is undone on both sides, the first
// one is kept whole; once the lock is gone a new run ends where an uninterrupted one would.
TEST_F(Inteireza, TravaNumaPessoaDepoisNovaExecucaoIgualASemTrava) {
    TresClientesComPessoas();
    const std::string esperado = DespejoSemParada();

    Conexao outra(ConfiguracaoConexao{"DB_Outra", "", financeiro_.Nome(), 3}, teste::CredenciaisEmbutidas());
    teste::ExecutaNaConexao(outra, "UPDATE TB_Pessoas SET PES_CGCCPF = PES_CGCCPF WHERE PES_CODIGO = 100");
    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroBanco);
    componentes_.ConfirmaPendentes();
    outra.Rollback();
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"10", "30"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"100", "300"}));
    EXPECT_EQ(RefsPessoa(100), 8) << "the refused duplicate's rows stay where they were";
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 10"), 1);

    unificador_.UnificaIntegrado();
    EXPECT_EQ(Despejo(), esperado);
}

// A crash between the two phases leaves limbo transactions; the next run's connect steps
// complete them to agree with each other (rolled back when the partner was never prepared), and
// the run then ends as an uninterrupted one.
TEST_F(Inteireza, ParadaEntreAsFasesSeResolveNaNovaExecucao) {
    for (const char* fase : {"uma-preparada", "preparadas", "primeira"}) {
        SCOPED_TRACE(fase);
        teste::PastaTemporaria pasta;
        BancoTeste zirel((pasta / "z.fdb").string(), teste::EsquemaZirel());
        BancoTeste financeiro((pasta / "f.fdb").string(), teste::EsquemaFinanceiro());
        teste::EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini", zirel.Nome());
        teste::EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini", financeiro.Nome());
        for (int c : {30, 20, 10}) {
            zirel.Executa("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (" +
                          std::to_string(c) + ", '52998224725', " + std::to_string(c * 10) + ")");
            zirel.Executa("INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (" + std::to_string(c) +
                          ", " + std::to_string(c) + ")");
            financeiro.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (" +
                               std::to_string(c * 10) + ", 'x')");
            financeiro.Executa("INSERT INTO TB_Boletos (BOL_CODIGO, PES_CODIGO) VALUES (" +
                               std::to_string(c) + ", " + std::to_string(c * 10) + ")");
        }
        zirel.Desconecta();
        financeiro.Desconecta();
        const std::string comando =
            std::string(VARDELO_PARADA) + " \"" + pasta.Caminho().string() + "\" " + fase;
        ASSERT_NE(std::system(comando.c_str()), 0) << "the helper must stop, not finish";
        {
            Conexao z(ConfiguracaoConexao{"DB_Z", "", zirel.Nome(), 1}, teste::CredenciaisEmbutidas());
            Conexao f(ConfiguracaoConexao{"DB_F", "", financeiro.Nome(), 3}, teste::CredenciaisEmbutidas());
            const size_t limbo = LimboDaFerramenta(z).size() + LimboDaFerramenta(f).size();
            EXPECT_EQ(limbo, std::string(fase) == "preparadas" ? 2u : 1u);
            if (std::string(fase) == "uma-preparada") {
                EXPECT_EQ(LimboDaFerramenta(f).size(), 1u) << "the financial database is prepared first";
            }
        }

        teste::ProgressoGravado progresso;
        {
            Sessao componentes(teste::CredenciaisEmbutidas());
            Unificador unificador(componentes, progresso, [&pasta] { return pasta.Caminho(); });
            unificador.UnificaIntegrado();
        }
        ASSERT_FALSE(progresso.mensagens.empty());
        const bool desfeita = std::string(fase) == "uma-preparada";
        EXPECT_NE(progresso.mensagens.front().find(desfeita ? "foi desfeita" : "foi confirmada"),
                  std::string::npos)
            << progresso.mensagens.front();
        EXPECT_EQ(zirel.Linhas("SELECT CLI_CODIGO, CLI_CODIGOFINANCEIRO FROM TB_Clientes"),
                  (std::vector<std::vector<std::string>>{{"30", "300"}}));
        EXPECT_EQ(financeiro.Linhas("SELECT PES_CODIGO FROM TB_Pessoas"),
                  (std::vector<std::vector<std::string>>{{"300"}}));
        EXPECT_EQ(zirel.Inteiro("SELECT COUNT(*) FROM TB_Contrato WHERE CLI_CODIGO = 30"), 3);
        EXPECT_EQ(financeiro.Inteiro("SELECT COUNT(*) FROM TB_Boletos WHERE PES_CODIGO = 300"), 3);
        zirel.Desconecta();
        financeiro.Desconecta();
        Conexao z(ConfiguracaoConexao{"DB_Z", "", zirel.Nome(), 1}, teste::CredenciaisEmbutidas());
        Conexao f(ConfiguracaoConexao{"DB_F", "", financeiro.Nome(), 3}, teste::CredenciaisEmbutidas());
        EXPECT_TRUE(LimboDaFerramenta(z).empty());
        EXPECT_TRUE(LimboDaFerramenta(f).empty());
    }
}

// The description a prepared transaction leaves names the run, its order and both databases.
TEST(DuasFases, DescricaoIdaEVolta) {
    const DescricaoDuasFases d{"123-45", 2, "/dados/z.fdb", "srv/3050:/dados/f|x.fdb"};
    const auto lida = DescricaoDuasFases::Le(d.Texto());
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->execucao, "123-45");
    EXPECT_EQ(lida->ordem, 2);
    EXPECT_EQ(lida->banco, "/dados/z.fdb");
    EXPECT_EQ(lida->parceiro, "srv/3050:/dados/f|x.fdb");
    EXPECT_FALSE(DescricaoDuasFases::Le("outra ferramenta|1|2|3|4"));
}

// Client 29 of one group links to person 2, which the survivor of another group links to:
// its person is neither moved nor deleted, in the integrated run.
TEST_F(Inteireza, PessoaDeOutroClienteNaoEMovidaNemExcluida) {
    for (int p : {2, 3})
        Pessoa(p, std::to_string(p));
    ReferenciasPessoa(2);
    Cliente(40, "52998224725", 3); // survivor of group A, person 3
    Cliente(29, "52998224725", 2); // duplicate of group A, person 2
    Cliente(50, "11144477735", 2); // survivor of group B, person 2
    Cliente(45, "11144477735", 2); // duplicate of group B, same person
    unificador_.UnificaIntegrado();
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO || ':' || CLI_CODIGOFINANCEIRO FROM TB_Clientes ORDER BY 1"),
              (std::vector<std::string>{"40:3", "50:2"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
              (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(RefsPessoa(2), 8);
    EXPECT_EQ(RefsPessoa(3), 0);
}

// A survivor without a person takes the first linked duplicate's; a later duplicate's person
// is then merged into that one.
TEST_F(Inteireza, SobreviventeSemPessoaAssumeADaPrimeiraDuplicata) {
    for (int p : {8, 4})
        Pessoa(p, std::to_string(p));
    ReferenciasPessoa(8);
    ReferenciasPessoa(4);
    Cliente(60, "52998224725");
    Cliente(50, "52998224725", 8);
    Cliente(40, "52998224725", 4);
    unificador_.UnificaIntegrado();
    EXPECT_EQ(Codigos(zirel_, "SELECT CLI_CODIGO || ':' || CLI_CODIGOFINANCEIRO FROM TB_Clientes"),
              (std::vector<std::string>{"60:8"}));
    EXPECT_EQ(Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas"), (std::vector<std::string>{"8"}));
    EXPECT_EQ(RefsPessoa(8), 16);
}

// Placeholder numbers are shared by different customers: never grouped, not counted.
TEST_F(Inteireza, DocumentosGenericosFicamDeFora) {
    int codigo = 0;
    for (const char* documento : {"00000000000", "000.000.000-00", "00000000000000", "11111111111", "-"})
        for (int i = 0; i < 2; ++i)
            Cliente(++codigo, documento);
    Cliente(++codigo, "52998224725");
    Cliente(++codigo, "52998224725");
    unificador_.UnificaClientes();
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "1 = 1"), codigo - 1);
    EXPECT_EQ(progresso_.maximo, 1);
    EXPECT_EQ(progresso_.status.back(), teste::Final(1));
}

TEST(Documentos, Genericos) {
    for (const char* d :
         {"", "-", "00000000000", "000.000.000-00", "00000000000000", "11111111111", "99.999.999/9999-99"})
        EXPECT_TRUE(DocumentoGenerico(d)) << d;
    for (const char* d : {"52998224725", "12.345.678/0001-95", "00000000001"})
        EXPECT_FALSE(DocumentoGenerico(d)) << d;
}

} // namespace
} // namespace vardelo
