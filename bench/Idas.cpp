// Which Firebird client calls cost a network round trip, and what a statement costs in each way
// of running it.
// Usage: vardelo-bench-idas             (through the test server of scripts/servidor-teste.sh)
//        vardelo-bench-idas --embutido  (embedded access: CPU and time only)
// Remote, it first makes each call of the per-call statement protocol by hand through a
// counting relay, then the tool's own routines and queries. A call that the client library
// defers costs nothing where it is made and shows up with the next call that goes out.
// Then, both ways, it runs the same update many times in several ways of calling the client
// library and prints round trips, CPU and wall time per statement. Prints Markdown tables.
#include "bench/Sonda.h"
#include "db/BibliotecaCliente.h"
#include "db/Status.h"
#include "merge/Consultas.h"
#include "merge/Rotinas.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace vardelo;
using namespace vardelo::bench;

namespace {

// Runs `chamada` `vezes` times and prints the traffic per time; a pause first lets a deferred
// send of the previous step reach the relay.
void Mede(Sonda& sonda, const std::string& nome, const std::function<void()>& chamada, long vezes = 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const teste::TrafegoTcp antes = sonda.Trafego();
    for (long i = 0; i < vezes; ++i)
        chamada();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Imprime(nome, antes, sonda.Trafego(), vezes);
}

void Confere(const ISC_STATUS* status) {
    Verifica(status);
}

// Two 32-bit integers described by the caller, as the statement routines bind their values.
struct DoisInteirosAMao : Descritor {
    explicit DoisInteirosAMao(const std::vector<int32_t>& valores) { DefineInteiros(valores); }
};

// The calls of one statement of the per-call protocol, one by one, on raw handles.
void ProtocoloAMao(Sonda& sonda) {
    const FuncoesCliente& fb = Fb();
    ISC_STATUS_ARRAY st{};
    isc_db_handle banco = 0;
    isc_tr_handle tr = 0;
    const std::string nome = sonda.Nome();
    const std::vector<char> dpb = MontaDpb(sonda.Acesso());
    std::printf("\n| call | round trips | bytes sent | bytes received |\n|---|---:|---:|---:|\n");
    Mede(sonda, "`isc_attach_database`", [&] {
        fb.attach_database(st, static_cast<short>(nome.size()), nome.data(), &banco,
                           static_cast<short>(dpb.size()), dpb.data());
        Confere(st);
    });
    Mede(sonda, "`isc_database_info` (dialect)", [&] {
        const char item = isc_info_db_sql_dialect;
        char buffer[64];
        fb.database_info(st, &banco, 1, &item, sizeof buffer, buffer);
        Confere(st);
    });
    Mede(sonda, "`isc_start_transaction`", [&] {
        const std::vector<char> tpb = MontaTpb();
        struct {
            isc_db_handle* banco;
            int tamanho;
            const char* tpb;
        } teb{&banco, static_cast<int>(tpb.size()), tpb.data()};
        fb.start_multiple(st, &tr, 1, &teb);
        Confere(st);
    });
    const char* sql = "Update TB_Contrato set cli_codigo = ? where cli_codigo = ?";
    for (int vez = 1; vez <= 3; ++vez) {
        const std::string n = " (statement " + std::to_string(vez) + ")";
        isc_stmt_handle comando = 0;
        Descritor saida(1), entrada(1);
        Mede(sonda, "`isc_dsql_alloc_statement2`" + n, [&] {
            fb.dsql_alloc_statement2(st, &banco, &comando);
            Confere(st);
        });
        Mede(sonda, "`isc_dsql_prepare`" + n, [&] {
            fb.dsql_prepare(st, &tr, &comando, 0, sql, 1, saida.Ptr());
            Confere(st);
        });
        auto info = [&](char item) {
            char buffer[64];
            fb.dsql_sql_info(st, &comando, 1, &item, sizeof buffer, buffer);
            Confere(st);
        };
        Mede(sonda, "`isc_dsql_sql_info` (statement type)" + n, [&] { info(isc_info_sql_stmt_type); });
        Mede(sonda, "`isc_dsql_describe_bind` (room for 1)" + n, [&] {
            fb.dsql_describe_bind(st, &comando, 1, entrada.Ptr());
            Confere(st);
        });
        Mede(sonda, "`isc_dsql_describe_bind` (room for all)" + n, [&] {
            entrada.Redimensiona(entrada.Quantidade());
            fb.dsql_describe_bind(st, &comando, 1, entrada.Ptr());
            Confere(st);
        });
        entrada.DefineInteiros({vez, vez + 1});
        Mede(sonda, "`isc_dsql_execute`" + n, [&] {
            fb.dsql_execute(st, &tr, &comando, 1, entrada.Ptr());
            Confere(st);
        });
        Mede(sonda, "`isc_dsql_sql_info` (records count)" + n, [&] { info(isc_info_sql_records); });
        Mede(sonda, "`isc_dsql_free_statement` (drop)" + n, [&] {
            fb.dsql_free_statement(st, &comando, DSQL_drop);
            Confere(st);
        });
    }
    // The same statement prepared through the item-list call, asking for the type or for nothing.
    for (const bool comTipo : {true, false})
        for (int vez = 1; vez <= 2; ++vez) {
            const std::string n = std::string(comTipo ? " (type only" : " (no items") + ", statement " +
                                  std::to_string(vez) + ")";
            isc_stmt_handle comando = 0;
            Mede(sonda, "`isc_dsql_alloc_statement2`" + n, [&] {
                fb.dsql_alloc_statement2(st, &banco, &comando);
                Confere(st);
            });
            Mede(sonda, "`isc_dsql_prepare_m`" + n, [&] {
                const char item = isc_info_sql_stmt_type;
                char buffer[16];
                fb.dsql_prepare_m(st, &tr, &comando, 0, sql, 1, comTipo ? 1 : 0, &item, sizeof buffer,
                                  buffer);
                Confere(st);
            });
            DoisInteirosAMao entrada({vez, vez + 1});
            Mede(sonda, "`isc_dsql_execute`" + n, [&] {
                fb.dsql_execute(st, &tr, &comando, 1, entrada.Ptr());
                Confere(st);
            });
            Mede(sonda, "`isc_dsql_free_statement` (drop)" + n, [&] {
                fb.dsql_free_statement(st, &comando, DSQL_drop);
                Confere(st);
            });
        }
    Mede(sonda, "`isc_commit_transaction`", [&] {
        fb.commit_transaction(st, &tr);
        Confere(st);
    });
    Mede(sonda, "`isc_detach_database`", [&] {
        fb.detach_database(st, &banco);
        Confere(st);
    });
}

// The tool's routines and queries, as a merge calls them.
void RotinasDaFerramenta(Sonda& sonda) {
    Conexao conexao(ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", sonda.Nome(), 1}, sonda.Acesso());
    conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    std::printf("\n| per call of | round trips | bytes sent | bytes received |\n|---|---:|---:|---:|\n");
    Mede(sonda, "opening the connection and its transaction", [&] { conexao.Transacao(); });
    int32_t codigo = 1;
    Mede(
        sonda, "`ExecutaRotina`, rows counted",
        [&] {
            ExecutaRotina(conexao, kAtualizaContrato, {{"Ultimo", codigo + 1}, {"Anterior", codigo}});
            codigo += 2;
        },
        200);
    Mede(
        sonda, "`ExecutaRotina`, rows not counted",
        [&] {
            ExecutaRotina(conexao, kAtualizaContrato, {{"Ultimo", codigo + 1}, {"Anterior", codigo}},
                          ContaLinhas::Nao);
            codigo += 2;
        },
        200);
    auto busca = CriaQ_Busca(conexao);
    Mede(sonda, "group query: open and fetch all groups", [&] {
        busca->Open();
        busca->FetchAll();
    });
    auto registros = CriaQ_Clientes(conexao);
    busca->First();
    Mede(
        sonda, "record query of one group (close, open, read every row)",
        [&] {
            registros->Close();
            registros->DefineParametro("cnpj", Documento(*busca, "CLI_CGCCPF"));
            registros->Open();
            while (!registros->Eof())
                registros->Next();
            busca->Next();
        },
        100);
    Mede(sonda, "commit", [&] { conexao.Commit(); });
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const bool embutido = argc == 2 && std::string(argv[1]) == "--embutido";
    if (argc != 1 && !embutido) {
        std::fprintf(stderr, "uso: vardelo-bench-idas [--embutido]\n");
        return 2;
    }
    try {
        CarregaBibliotecaCliente();
        constexpr int kClientes = 2000;
        Sonda sonda(kClientes, !embutido);
        if (!embutido) {
            ProtocoloAMao(sonda);
            RotinasDaFerramenta(sonda);
        }
        const char* vezes = std::getenv("VARDELO_BENCH_VEZES");
        Variantes(sonda, kClientes, vezes ? std::stoi(vezes) : 3000);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-idas: %s\n", e.what());
        return 1;
    }
}
