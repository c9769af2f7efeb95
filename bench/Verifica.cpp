// Where the reference check's time goes, on a suite folder whose pair a merge has just changed
// (vardelo-cli --sem-verificacao): attaching, the discovery's catalog queries, then the default
// check of the deleted codes twice, each in a transaction of its own, the first one after the
// merge's commit, the second after the first ended. The first read of the rows the merge changed
// also collects the record versions the merge left behind; the second finds them collected, so
// it costs the lookups alone.
// Usage: vardelo-bench-verifica PASTA_DA_SUITE
// The credentials come from ISC_USER and ISC_PASSWORD. The deleted codes are the gaps in the
// codes of TB_Clientes and TB_Pessoas, which vardelo-bench-bancos numbers from 1 without gaps.
#include "bench/Cpu.h"
#include "cli/Verificacao.h"
#include "db/BibliotecaCliente.h"
#include "db/ConectaBase.h"
#include "db/Consulta.h"
#include "merge/Descoberta.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vardelo;

namespace {

// Prints one Markdown row: the step, its wall and CPU seconds (embedded: the engine's too).
void Mede(const char* passo, const std::function<std::string()>& faz) {
    const auto inicio = std::chrono::steady_clock::now();
    const double cpu = bench::SegundosCpu();
    const std::string resultado = faz();
    const double parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    std::printf("| %s | %.3f | %.3f | %s |\n", passo, parede, bench::SegundosCpu() - cpu, resultado.c_str());
    std::fflush(stdout);
}

// The codes from 1 to the largest that no row holds.
std::vector<int32_t> Lacunas(Conexao& conexao, const char* tabela, const char* chave) {
    Consulta q("Q_Codigos", conexao,
               {std::string("SELECT ") + chave + " AS C FROM " + tabela + " ORDER BY 1"},
               {{"C", TipoCampo::Inteiro}});
    std::vector<int32_t> lacunas;
    int32_t esperado = 1;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        const int32_t codigo = q.Inteiro("C").value_or(0);
        for (; esperado < codigo; ++esperado)
            lacunas.push_back(esperado);
        esperado = codigo + 1;
    }
    q.Close();
    return lacunas;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SUITE_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path pasta = argv[1];
    try {
        CarregaBibliotecaCliente();
        Conexao zirel(ConfiguracaoZirel(), Credenciais::DoAmbiente());
        Conexao financeiro(ConfiguracaoFinanceiro(), Credenciais::DoAmbiente());
        auto mostra = [](const std::string& texto) { std::fprintf(stderr, "%s\n", texto.c_str()); };
        std::printf("| step | wall (s) | CPU (s) | result |\n|---|---:|---:|---|\n");
        Mede("attach both databases", [&] {
            if (!ConectaBase(zirel, pasta / kPastaQuenlo / "BaseZirel.ini", mostra) ||
                !ConectaBase(financeiro, pasta / kPastaFinanceiro / "BaseZirel.ini", mostra))
                throw std::runtime_error("no connection");
            return std::string(zirel.Remota() ? "through a server" : "embedded");
        });
        std::vector<ColunaReferencia> fora;
        Mede("discovery (catalog of both databases)", [&] {
            for (const bool fin : {false, true})
                for (ColunaReferencia& c : DescobreReferencias(fin ? financeiro : zirel, fin))
                    fora.push_back(std::move(c));
            zirel.Rollback();
            financeiro.Rollback();
            return std::to_string(fora.size()) + " columns outside the plan";
        });
        std::vector<int32_t> clientes, pessoas;
        Mede("the deleted codes (not part of the check)", [&] {
            clientes = Lacunas(zirel, "TB_Clientes", "CLI_CODIGO");
            pessoas = Lacunas(financeiro, "TB_Pessoas", "PES_CODIGO");
            zirel.Rollback();
            financeiro.Rollback();
            return std::to_string(clientes.size()) + " clients, " + std::to_string(pessoas.size()) +
                   " persons";
        });
        for (const char* vez : {"default check, first read after the merge", "default check, again"})
            Mede(vez, [&] {
                const cli::Soltas soltas = cli::ContaNosExcluidos(zirel, financeiro, clientes, pessoas, fora);
                zirel.Rollback();
                financeiro.Rollback();
                return std::to_string(soltas.porTabela.size()) + " columns, " +
                       std::to_string(soltas.Total()) + " rows";
            });
        Mede("detach both databases", [&] {
            zirel.Fecha();
            financeiro.Fecha();
            return std::string();
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
