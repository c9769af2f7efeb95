// Makes a demo installation of the suite: both databases, created through the embedded engine
// from tests/sql and seeded with demo/sementes-*.sql, and the two settings files.
// Usage: vardelo-demo-bancos SUITE_FOLDER            (makes the installation)
//        vardelo-demo-bancos --contagens SUITE_FOLDER (row counts of its tables)
#include "BancoTeste.h"
#include "BibliotecaCliente.h"
#include "Consulta.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::teste;

namespace {

// Gives, for example, SUITE/Zirel Quenlo/zireldb/ZIRELDB.FDB. Creation and counting both get the
// path here, so the counts read the very files that the other mode made.
fs::path Banco(const fs::path& suite, const char* sistema) {
    return suite / sistema / "zireldb" / "ZIRELDB.FDB";
}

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
        // The counts write nothing, so there is no work for a commit to keep.
        conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
        for (const char* tabela : b.tabelas) {
            // COUNT(*) is a 64-bit value in Firebird; the cast brings it to the 32-bit type that
            // the field list declares for N. A table name cannot be a query parameter, so it is
            // joined to the text, and it comes from the constant list above.
            Consulta q("Q_Contagem", conexao,
                       {std::string("SELECT CAST(COUNT(*) AS INTEGER) AS N FROM ") + tabela},
                       {{"N", TipoCampo::Inteiro}});
            q.Open();
            std::printf("  %-18s %-26s %6d\n", b.sistema, tabela, q.Codigo("N"));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const bool contagens = argc == 3 && std::string(argv[1]) == "--contagens";
    if (argc != 2 && !contagens) {
        std::fprintf(stderr, "uso: vardelo-demo-bancos [--contagens] PASTA_DA_SUITE\n");
        return 2;
    }
    try {
        CarregaBibliotecaCliente();
        // The folder is the last argument in both forms: argv[1] alone, or argv[2] after
        // --contagens. It is made absolute because the path goes into the settings files, which
        // must not depend on the folder this program was started in.
        const fs::path suite = fs::absolute(argv[argc - 1]);
        if (contagens) {
            Contagens(suite);
            return 0;
        }
        const fs::path demo = fs::path(VARDELO_DIR_FONTES) / "demo";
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
            // An earlier database at this path is deleted with all its rows, so each run starts
            // from the seeds alone. On a first run there is no file, and remove just returns
            // false.
            fs::remove(banco);
            s.opcoes.scripts = {demo / s.sementes};
            // The scripts set above must be in the options by now. The temporary object is gone
            // when this statement ends, and the settings file comes after it, so a creation that
            // throws leaves no new settings file for this system; a system finished earlier in the
            // loop stays in place.
            BancoTeste(banco.string(), s.opcoes).Desconecta();
            EscreveIni(suite / s.pasta / "BaseZirel.ini", banco.string());
            std::printf("%s: %s\n", s.pasta, banco.string().c_str());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-demo-bancos: %s\n", e.what());
        return 1;
    }
}
