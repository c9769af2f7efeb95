// The statement routines alone over a report's plan (bench/PlanoDoRelatorio.h): the merge's
// reads (the group query once, the record query of each group) and every statement through
// ExecutaRotina, a fresh prepare per call, in the merge's order; no savepoints, no journal. Then
// the financial database is committed, then the client database. With --conta-linhas each
// statement also asks for its row count. What the per-call protocol's statements cost, apart
// from the merge's units and journal.
// Usage: vardelo-bench-rotinas RELATORIO.csv BANCO_ZIREL BANCO_FINANCEIRO [--conta-linhas]
#include "bench/PlanoDoRelatorio.h"
#include "db/BibliotecaCliente.h"
#include "merge/Consultas.h"

#include <clocale>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

using namespace vardelo;
using namespace vardelo::bench;

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const bool conta = argc == 5 && std::string(argv[4]) == "--conta-linhas";
    if (argc != 4 && !conta) {
        std::fprintf(
            stderr,
            "uso: vardelo-bench-rotinas RELATORIO.csv BANCO_ZIREL BANCO_FINANCEIRO [--conta-linhas]\n");
        return 2;
    }
    try {
        const PlanoLido plano = LePlano(argv[1]);
        if (plano.sistema != Sistema::Integrado)
            throw std::runtime_error("the plan of an integrated merge is needed");
        CarregaBibliotecaCliente();
        const Credenciais credenciais = Credenciais::DoAmbiente();
        Conexao zirel(ConfiguracaoZirel(), credenciais), financeiro(ConfiguracaoFinanceiro(), credenciais);
        zirel.DefineNomeBanco(argv[2]);
        financeiro.DefineNomeBanco(argv[3]);
        zirel.DefineAcaoPadrao(AcaoPadrao::Rollback);
        financeiro.DefineAcaoPadrao(AcaoPadrao::Rollback);
        financeiro.Transacao();
        auto busca = CriaQ_Busca(zirel);
        auto registros = CriaQ_Clientes(zirel);
        busca->Open();
        busca->FetchAll();

        long comandos = 0, linhas = 0;
        std::string grupo;
        for (const DuplicataPlano& d : plano.duplicatas) {
            if (d.documento != grupo) {
                grupo = d.documento;
                registros->Close();
                registros->DefineParametro("cnpj", grupo);
                registros->Open();
                if (registros->Eof() || Codigo(*registros, "CLI_CODIGO") != d.sobrevivente)
                    throw std::runtime_error("the plan's survivor is not the first row of group " + grupo);
                while (!registros->Eof())
                    registros->Next();
            }
            for (const PassoPlano& p : d.passos) {
                linhas += ExecutaRotina(p.rotina->financeiro ? financeiro : zirel, *p.rotina, p.primeiro,
                                        p.segundo, conta ? ContaLinhas::Sim : ContaLinhas::Nao);
                ++comandos;
            }
        }
        financeiro.Commit();
        zirel.Commit();
        std::printf("grupos=%d duplicatas=%zu comandos=%ld", busca->RecordCount(), plano.duplicatas.size(),
                    comandos);
        if (conta)
            std::printf(" linhas=%ld", linhas);
        std::printf("\n");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-rotinas: %s\n", e.what());
        return 1;
    }
}
