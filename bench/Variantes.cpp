// The same update run many times in each way of calling the client library: round trips
// (through the probe's relay), CPU and wall time per statement. Part of vardelo-bench-idas.
#include "bench/Cpu.h"
#include "bench/Sonda.h"
#include "db/BibliotecaCliente.h"
#include "db/Status.h"
#include "merge/Rotinas.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vardelo::bench {

namespace {

// Two 32-bit integers, not null, in an XSQLDA of our own.
class DoisInteiros {
public:
    // Builds an input descriptor by hand, so `execute` can run without asking the server to
    // describe the parameters. Types and lengths are set before `AlocaDados`, and `Com` then
    // copies values into the `sqldata` buffers. `n` must not exceed 2, because `Com` has two
    // values to hand out.
    explicit DoisInteiros(short n) : d_(n) {
        d_.Ptr()->sqld = n;
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = d_.Var(i);
            // The even type code marks the column as not nullable; the nullable form sets the low
            // bit and would need a null indicator, which is not set up here.
            v.sqltype = SQL_LONG;
            v.sqlscale = 0;
            v.sqlsubtype = 0;
            v.sqllen = sizeof(int32_t);
        }
        d_.AlocaDados();
    }
    // Overwrites the buffers in place and returns the descriptor that `d_` still owns, so the
    // values hold until the next call and the pointer lasts as long as this object.
    XSQLDA* Com(int32_t a, int32_t b) {
        const int32_t v[2] = {a, b};
        for (int i = 0; i < d_.Quantidade(); ++i)
            std::memcpy(d_.Var(i).sqldata, &v[i], sizeof(int32_t));
        return d_.Ptr();
    }

private:
    Descritor d_;
};

} // namespace

// The same update (one row, its value written back) run `vezes` times in several ways.
void Variantes(Sonda& sonda, int clientes, int vezes) {
    Conexao conexao(ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", sonda.Nome(), 1}, sonda.Acesso());
    conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    conexao.Transacao();
    const FuncoesCliente& fb = Fb();
    ISC_STATUS_ARRAY st{};
    const char* comParametros = "Update TB_Contrato set cli_codigo = ? where cli_codigo = ?";
    int n = 0;
    // Walks the codes 1 to `clientes` in scattered order: with 1000 clients the first calls give
    // 1, 920 and 839. As 7919 is prime, `clientes` calls in a row visit each code once unless
    // `clientes` is a multiple of it. `clientes` must be above zero. The counter `n` is shared, so
    // each way goes on where the last one stopped.
    auto codigo = [&] { return 1 + (n++ * 7919) % clientes; };
    struct Variante {
        const char* nome;
        std::function<void()> chamada;
    };
    DoisInteiros proprio(2);
    // Each entry pairs the label printed in the table with one complete run of the update. Code
    // `c` goes into both the new value and the condition, so the rows keep their contents and
    // every run finds the same data. The last entry has no function: the measuring loop supplies
    // it, since it needs the handle prepared further down.
    const std::vector<Variante> variantes{
        {"before: prepare, type, describe (twice), execute, rows counted, drop",
         [&] {
             const int32_t c = codigo();
             // The client library expects a zeroed handle when it allocates a statement.
             isc_stmt_handle h = 0;
             fb.dsql_alloc_statement2(st, conexao.Banco(), &h);
             Descritor saida(1), entrada(1);
             // Length 0 means the text is NUL-terminated, and the 1 after the text is the SQL
             // dialect. An update returns no columns, so one slot in `saida` is enough.
             fb.dsql_prepare(st, conexao.Transacao(), &h, 0, comParametros, 1, saida.Ptr());
             Verifica(st);
             const char tipo = isc_info_sql_stmt_type, linhas = isc_info_sql_records;
             char buffer[64];
             // The answer in `buffer` is not read; the call is made for its cost.
             fb.dsql_sql_info(st, &h, 1, &tipo, sizeof buffer, buffer);
             fb.dsql_describe_bind(st, &h, 1, entrada.Ptr());
             // `entrada` starts with room for one parameter and the statement has two. The first
             // describe reports the count, this makes room for it, and the second describe fills
             // in both entries.
             entrada.Redimensiona(entrada.Quantidade());
             fb.dsql_describe_bind(st, &h, 1, entrada.Ptr());
             Verifica(st);
             fb.dsql_execute(st, conexao.Transacao(), &h, 1, proprio.Com(c, c));
             Verifica(st);
             // The row counts exist once the statement has run and are asked through its handle,
             // so this sits between execute and drop.
             fb.dsql_sql_info(st, &h, 1, &linhas, sizeof buffer, buffer);
             fb.dsql_free_statement(st, &h, DSQL_drop);
         }},
        {"`ExecutaRotina`, rows counted: prepare, execute, rows counted, drop",
         [&] {
             const int32_t c = codigo();
             ExecutaRotina(conexao, kAtualizaContrato, {{"Ultimo", c}, {"Anterior", c}});
         }},
        {"`ExecutaRotina`, rows not counted: prepare, execute, drop",
         [&] {
             const int32_t c = codigo();
             // Differs from the entry above in `ContaLinhas::Nao` alone, so the gap between their
             // two table rows is the cost of counting rows.
             ExecutaRotina(conexao, kAtualizaContrato, {{"Ultimo", c}, {"Anterior", c}}, ContaLinhas::Nao);
         }},
        {"prepare asking only the statement type (`isc_dsql_prepare_m`), execute, drop",
         [&] {
             const int32_t c = codigo();
             isc_stmt_handle h = 0;
             fb.dsql_alloc_statement2(st, conexao.Banco(), &h);
             const char item = isc_info_sql_stmt_type;
             char buffer[16];
             // Asks for the information items in the same call as the prepare, where the first way
             // needs a separate `dsql_sql_info`. The two 1s are the dialect and the number of item
             // bytes.
             fb.dsql_prepare_m(st, conexao.Transacao(), &h, 0, comParametros, 1, 1, &item, sizeof buffer,
                               buffer);
             Verifica(st);
             fb.dsql_execute(st, conexao.Transacao(), &h, 1, proprio.Com(c, c));
             Verifica(st);
             fb.dsql_free_statement(st, &h, DSQL_drop);
         }},
        {"`isc_dsql_prepare_m` asking the type and the parameters' types, execute, drop",
         [&] {
             const int32_t c = codigo();
             isc_stmt_handle h = 0;
             fb.dsql_alloc_statement2(st, conexao.Banco(), &h);
             // The items from `isc_info_sql_sqlda_seq` to `isc_info_sql_describe_end` are answered
             // once per parameter, hence the larger buffer. The reply is not parsed, because
             // `proprio` already carries the types.
             const char itens[] = {isc_info_sql_stmt_type, isc_info_sql_bind,   isc_info_sql_describe_vars,
                                   isc_info_sql_sqlda_seq, isc_info_sql_type,   isc_info_sql_sub_type,
                                   isc_info_sql_scale,     isc_info_sql_length, isc_info_sql_describe_end};
             char buffer[256];
             fb.dsql_prepare_m(st, conexao.Transacao(), &h, 0, comParametros, 1, sizeof itens, itens,
                               sizeof buffer, buffer);
             Verifica(st);
             fb.dsql_execute(st, conexao.Transacao(), &h, 1, proprio.Com(c, c));
             Verifica(st);
             fb.dsql_free_statement(st, &h, DSQL_drop);
         }},
        {"prepare the text with its values (as isql), execute, drop",
         [&] {
             const std::string c = std::to_string(codigo());
             // Code 42 gives "... set cli_codigo = 42 where cli_codigo = 42", so the text changes
             // with the code and has no placeholders. That is why execute gets a null descriptor
             // below.
             const std::string sql = "Update TB_Contrato set cli_codigo = " + c + " where cli_codigo = " + c;
             isc_stmt_handle h = 0;
             fb.dsql_alloc_statement2(st, conexao.Banco(), &h);
             Descritor saida(1);
             fb.dsql_prepare(st, conexao.Transacao(), &h, 0, sql.c_str(), 1, saida.Ptr());
             Verifica(st);
             fb.dsql_execute(st, conexao.Transacao(), &h, 1, nullptr);
             Verifica(st);
             fb.dsql_free_statement(st, &h, DSQL_drop);
         }},
        {"`isc_dsql_exec_immed2` with parameters (no handle)",
         [&] {
             const int32_t c = codigo();
             // Prepares and executes in one call, leaving no statement handle to drop.
             isc_dsql_exec_immed2(st, conexao.Banco(), conexao.Transacao(), 0, comParametros, 1,
                                  proprio.Com(c, c), nullptr);
             Verifica(st);
         }},
        {"prepared once, executed again (no fresh prepare)", nullptr},
    };
    std::printf("\n| way of running one update (%d times) | round trips | CPU (µs) | wall (µs) |\n"
                "|---|---:|---:|---:|\n",
                vezes);
    // Prepared once, outside the timed loops, for the last entry of the list. It must stay
    // allocated through both rounds.
    isc_stmt_handle preparado = 0;
    fb.dsql_alloc_statement2(st, conexao.Banco(), &preparado);
    Descritor saida(1);
    fb.dsql_prepare(st, conexao.Transacao(), &preparado, 0, comParametros, 1, saida.Ptr());
    Verifica(st);
    // Twice through the list, each way in a fresh transaction: the undo data of a long
    // transaction would otherwise make every later way slower.
    for (int rodada = 0; rodada < 2; ++rodada)
        for (const Variante& v : variantes) {
            // VARDELO_BENCH_VARIANTE keeps only the ways whose name holds it (for callgrind).
            if (const char* filtro = std::getenv("VARDELO_BENCH_VARIANTE");
                filtro && std::string(v.nome).find(filtro) == std::string::npos)
                continue;
            // `preparado` outlives this commit: a prepared statement is not tied to the
            // transaction it was prepared in, and each execute is handed the current one.
            conexao.Commit();
            std::function<void()> chamada = v.chamada;
            // Fills in the entry that has no function. The copy in `chamada` is replaced, so the
            // list itself stays unchanged and the second round comes through here again.
            if (!chamada)
                chamada = [&] {
                    const int32_t c = codigo();
                    fb.dsql_execute(st, conexao.Transacao(), &preparado, 1, proprio.Com(c, c));
                    Verifica(st);
                };
            // These calls run before the first readings, so they count in none of the three
            // figures.
            for (int i = 0; i < 50; ++i) // warm the caches
                chamada();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // Traffic is read first and the clock last, and after the loop the order is reversed.
            // The wall time therefore encloses the calls alone, without the cost of the other two
            // readings.
            const teste::TrafegoTcp antes = sonda.Trafego();
            const double cpu0 = SegundosCpu();
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < vezes; ++i)
                chamada();
            const double parede =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = SegundosCpu() - cpu0;
            const teste::TrafegoTcp depois = sonda.Trafego();
            // Totals are divided by `vezes`, which must be above zero: over 1000 runs, 3000 round
            // trips print as 3.00 and 0.05 s of CPU as 50 µs.
            std::printf("| %s | %.2f | %.0f | %.0f |\n", v.nome,
                        static_cast<double>(depois.idasEVoltas - antes.idasEVoltas) / vezes,
                        cpu * 1e6 / vezes, parede * 1e6 / vezes);
            std::fflush(stdout);
        }
    fb.dsql_free_statement(st, &preparado, DSQL_drop);
}

} // namespace vardelo::bench
