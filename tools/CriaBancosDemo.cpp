// Makes a demo installation of the suite: both databases, created through the embedded engine
// from tests/sql and seeded with demo/sementes-*.sql, and the two settings files.
#include "db/BibliotecaCliente.h"
#include "db/Consulta.h"
#include "tools/Bancos.h"
#include "tools/LinhaDeComando.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::ferramentas;

namespace {

// The creation loop and Contagens both take the database's place from here, so that --contagens
// finds what a previous run made. For the suite folder "demo" and the system "Zirel Quenlo" it
// gives demo/Zirel Quenlo/zireldb/ZIRELDB.FDB.
fs::path Banco(const fs::path& suite, const char* sistema) {
    return suite / sistema / "zireldb" / "ZIRELDB.FDB";
}

// Opens the two databases one after the other and counts the rows of the tables listed for each.
// It creates nothing: a database or table that cannot be read ends in main's handler, after the
// lines already printed.
void Contagens(const fs::path& suite) {
    struct {
        const char* sistema;
        std::vector<const char*> tabelas;
    } const bancos[] = {
        {"Zirel Quenlo", {"TB_Clientes", "TB_Contrato", "TB_Materiais"}},
        {"Zirel Financeiro",
         {"TB_Pessoas", "TB_Contratos", "TB_Boletos", "TB_CarteiraCobranca", "TB_Cheques",
          "TB_ComissionadosContrato", "TB_ContaMensal", "TB_ContasPagar", "TB_ContasReceber"}}};
    for (const auto& b : bancos) {
        Conexao conexao(ConfiguracaoConexao{"DB_Demo", b.sistema, Banco(suite, b.sistema).string(), 3},
                        CredenciaisEmbutidas());
        // The connection is used for counting alone, so there is no change that a commit would
        // have to keep.
        conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
        for (const char* tabela : b.tabelas) {
            // The cast gives the column the INTEGER type declared for N in the field list,
            // whatever width the engine gives COUNT(*). A table name cannot be a query parameter,
            // so it is joined to the text; it comes from the fixed list above.
            Consulta q("Q_Contagem", conexao,
                       {std::string("SELECT CAST(COUNT(*) AS INTEGER) AS N FROM ") + tabela},
                       {{"N", TipoCampo::Inteiro}});
            q.Open();
            std::printf("  %-18s %-26s %6d\n", b.sistema, tabela, q.Inteiro("N").value_or(0));
        }
    }
}

} // namespace

const Uso kUso{.texto =
                   "uso: vardelo-demo-bancos [--contagens] PASTA_DA_SUITE\n"
                   "Cria em PASTA_DA_SUITE uma instalação de demonstração: as bases do Zirel Quenlo e do\n"
                   "Zirel Financeiro, com dados de exemplo, e os seus arquivos BaseZirel.ini.\n"
                   "  --contagens  mostra as linhas de cada tabela de uma instalação já feita\n"
                   "  --help       mostra este texto\n",
               .opcoes = {"--contagens"},
               .operandos = 1};

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // Stands outside the try because it ends the program itself on wrong usage. Once it returns
    // there is exactly one operand, which front() below relies on.
    const Argumentos argumentos = LeArgumentos(argc, argv, kUso);
    try {
        CarregaBibliotecaCliente();
        // The path goes into BaseZirel.ini, so it is made absolute: a relative one would depend on
        // the folder the reader of the file is started in.
        const fs::path suite = fs::absolute(argumentos.operandos.front());
        if (argumentos.opcoes.count("--contagens")) {
            Contagens(suite);
            return 0;
        }
        struct Sistema {
            const char* pasta;
            OpcoesBanco opcoes;
            const char* sementes;
        } sistemas[] = {{"Zirel Quenlo", EsquemaZirel(), "sementes-zirel.sql"},
                        {"Zirel Financeiro", EsquemaFinanceiro(), "sementes-financeiro.sql"}};
        for (Sistema& s : sistemas) {
            const fs::path banco = Banco(suite, s.pasta);
            const fs::path pasta = banco.parent_path();
            fs::create_directories(pasta);
            // A rerun replaces the database and loses what was in it. A file that does not exist
            // is no error here; one that cannot be removed raises and stops the run.
            fs::remove(banco);
            s.opcoes.scripts = {ArquivoDemo(s.sementes)};
            CriaBanco(banco.string(), s.opcoes, CredenciaisEmbutidas());
            // Written after the database is complete, so a failure in CriaBanco leaves the
            // settings file untouched. The first system may already be finished when the second
            // one fails.
            EscreveIni(suite / s.pasta / "BaseZirel.ini", banco.string());
            std::printf("%s: %s\n", s.pasta, banco.string().c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-demo-bancos: %s\n", e.what());
        return 1;
    }
}
