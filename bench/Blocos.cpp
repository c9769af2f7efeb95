// What a server-side EXECUTE BLOCK engine for the merge can count on, through the test server
// of scripts/servidor-teste.sh and a counting relay: how long a statement text may be, how many parameters a
// block takes, how the cost grows with the duplicates per block, how the rows changed come back, and what a
// refused statement inside a duplicate's unit leaves behind. Usage (with the test server started):
// vardelo-bench-blocos Each duplicate's unit runs the merge's 12 statements (on the client database's tables:
// the shape and sizes of the financial statements, not their tables). Prints Markdown tables.
#include "bench/Sonda.h"
#include "db/BibliotecaCliente.h"
#include "db/Status.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace vardelo;
using namespace vardelo::bench;

namespace {

using Relogio = std::chrono::steady_clock;

double Desde(Relogio::time_point t0) {
    return std::chrono::duration<double>(Relogio::now() - t0).count();
}

// A statement on raw handles, prepared with a NUL-terminated text (length 0) so that texts
// longer than the 64 KB the length argument can say still reach the server.
struct Bloco {
    Conexao& conexao;
    isc_stmt_handle h = 0;
    Descritor entrada{1}, saida{1};

    explicit Bloco(Conexao& c) : conexao(c) {}
    ~Bloco() {
        ISC_STATUS_ARRAY st{};
        if (h)
            Fb().dsql_free_statement(st, &h, DSQL_drop);
    }
    void Prepara(const std::string& sql) {
        ISC_STATUS_ARRAY st{};
        Fb().dsql_alloc_statement2(st, conexao.Banco(), &h);
        Verifica(st);
        saida.Redimensiona(20);
        Fb().dsql_prepare(st, conexao.Transacao(), &h, 0, sql.c_str(), conexao.Dialeto(), saida.Ptr());
        Verifica(st);
        saida.AlocaDados();
    }
    // Executes with integer inputs and fetches every row; returns the rows.
    long Executa(const std::vector<int32_t>& valores) {
        ISC_STATUS_ARRAY st{};
        entrada.DefineInteiros(valores);
        Fb().dsql_execute(st, conexao.Transacao(), &h, conexao.Dialeto(),
                          valores.empty() ? nullptr : entrada.Ptr());
        Verifica(st);
        long linhas = 0;
        if (saida.Quantidade() == 0)
            return 0;
        while (Fb().dsql_fetch(st, &h, conexao.Dialeto(), saida.Ptr()) == 0)
            ++linhas;
        Verifica(st);
        Fb().dsql_free_statement(st, &h, DSQL_close);
        return linhas;
    }
};

// The 12 statements of one duplicate, on parameters :s<i> and :d<i>, each followed by its row
// count into the unit's text; a refusal is caught and reports the step and the engine code.
// Aninhada: the statements sit in an inner block without a handler, so that a refusal undoes
// all of them; else the handler is in the statements' own block, which undoes only the
// refused statement.
std::string Unidade(int i, bool aninhada) {
    const std::string s = ":s" + std::to_string(i), d = ":d" + std::to_string(i);
    std::string u = "  BEGIN\n    u = '';\n";
    if (aninhada)
        u += "    BEGIN\n";
    const char* tabelas[] = {"TB_Contrato", "TB_Materiais"};
    for (int k = 0; k < 11; ++k)
        u += "    etapa = " + std::to_string(k + 1) + "; Update " + tabelas[k % 2] +
             " set cli_codigo = " + s + " where cli_codigo = " + d + "; u = u || ROW_COUNT || ',';\n";
    u += "    etapa = 12; Delete from TB_Clientes where cli_codigo = " + d + "; u = u || ROW_COUNT;\n";
    if (aninhada)
        u += "    END\n";
    u += "    contagens = contagens || u || ';';\n"
         "    WHEN ANY DO contagens = contagens || 'E' || etapa || ':' || GDSCODE || ';';\n  END\n";
    return u;
}

// A block of k units with 2k integer parameters, returning the counts in one row.
std::string BlocoDeUnidades(int k, bool aninhada = true) {
    std::string sql = "EXECUTE BLOCK (";
    for (int i = 0; i < k; ++i)
        sql += (i ? ", " : "") + std::string("s") + std::to_string(i) + " INTEGER = ?, d" +
               std::to_string(i) + " INTEGER = ?";
    sql += ")\nRETURNS (contagens VARCHAR(32000))\nAS\n  DECLARE etapa INTEGER;\n  DECLARE u VARCHAR(200);\n"
           "BEGIN\n  contagens = '';\n";
    for (int i = 0; i < k; ++i)
        sql += Unidade(i, aninhada);
    return sql + "  SUSPEND;\nEND";
}

void TextoLongo(Conexao& conexao) {
    std::printf("\n| statement text (a comment pads it) | bytes | prepare |\n|---|---:|---|\n");
    for (size_t tamanho : {60'000ul, 70'000ul, 1'000'000ul, 10'000'000ul, 10'500'000ul}) {
        std::string sql = "SELECT 1 FROM RDB$DATABASE /*";
        sql += std::string(tamanho - sql.size() - 2, 'x') + "*/";
        std::string resultado = "ok";
        try {
            Bloco b(conexao);
            b.Prepara(sql);
        } catch (const std::exception& e) {
            resultado = e.what();
            for (char& c : resultado)
                if (c == '\r' || c == '\n')
                    c = ' ';
        }
        std::printf("| SELECT with a comment | %zu | %s |\n", sql.size(), resultado.c_str());
    }
}

void Parametros(Sonda& sonda, Conexao& conexao) {
    std::printf("\n| EXECUTE BLOCK with n INTEGER parameters | prepare | execute | round trips (prepare + "
                "execute) |\n|---|---|---|---:|\n");
    for (int n : {1000, 4000, 8000, 16000, 32000}) {
        std::string sql = "EXECUTE BLOCK (";
        for (int i = 0; i < n; ++i)
            sql += (i ? ", p" : "p") + std::to_string(i) + " INTEGER = ?";
        sql += ") AS BEGIN END";
        std::string preparo = "ok", execucao = "-";
        const auto antes = sonda.Trafego();
        try {
            Bloco b(conexao);
            b.Prepara(sql);
            execucao = "ok";
            b.Executa(std::vector<int32_t>(static_cast<size_t>(n), 7));
        } catch (const std::exception& e) {
            (execucao == "-" ? preparo : execucao) = e.what();
        }
        for (std::string* t : {&preparo, &execucao})
            for (char& c : *t)
                if (c == '\r' || c == '\n')
                    c = ' ';
        std::printf("| %d | %s | %s | %lld |\n", n, preparo.c_str(), execucao.c_str(),
                    static_cast<long long>(sonda.Trafego().idasEVoltas - antes.idasEVoltas));
    }
}

// Blocks of k duplicates over the clients' pairs (survivor 2i, duplicate 2i - 1).
void Unidades(Sonda& sonda, Conexao& conexao, int clientes) {
    std::printf(
        "\n| duplicates per block | text (KB) | prepare (ms) | execute + fetch (ms) | per statement (µs) | "
        "round trips | counts text (bytes) |\n|---:|---:|---:|---:|---:|---:|---:|\n");
    int proximo = 1;
    for (int k : {1, 5, 10, 11, 12}) {
        const std::string sql = BlocoDeUnidades(k);
        std::vector<int32_t> valores;
        for (int i = 0; i < k; ++i) {
            if (proximo + 1 > clientes)
                proximo = 1;
            valores.push_back(proximo + 1);
            valores.push_back(proximo);
            proximo += 2;
        }
        try {
            Bloco b(conexao);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto antes = sonda.Trafego();
            auto t0 = Relogio::now();
            b.Prepara(sql);
            const double preparo = Desde(t0);
            t0 = Relogio::now();
            b.Executa(valores);
            const double execucao = Desde(t0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const auto depois = sonda.Trafego();
            const XSQLVAR& v = b.saida.Var(0);
            short bytes = 0;
            std::memcpy(&bytes, v.sqldata, sizeof bytes);
            std::printf("| %d | %.0f | %.1f | %.1f | %.1f | %lld | %d |\n", k,
                        static_cast<double>(sql.size()) / 1024, preparo * 1e3, execucao * 1e3,
                        execucao * 1e6 / (12.0 * k),
                        static_cast<long long>(depois.idasEVoltas - antes.idasEVoltas), bytes);
        } catch (const std::exception& e) {
            std::printf("| %d | %.0f | %s | | | | |\n", k, static_cast<double>(sql.size()) / 1024, e.what());
        }
        conexao.Rollback();
    }
}

// A block prepared once that walks a packed list of codes and returns one row per duplicate.
void Laco(Sonda& sonda, Conexao& conexao, int clientes) {
    const std::string sql =
        "EXECUTE BLOCK (plano VARCHAR(32000) = ?)\n"
        "RETURNS (duplicata INTEGER, n1 INTEGER, n2 INTEGER, n3 INTEGER, erro INTEGER, etapa INTEGER)\nAS\n"
        "  DECLARE i INTEGER = 1;\n  DECLARE s INTEGER;\nBEGIN\n"
        "  WHILE (i < CHAR_LENGTH(plano)) DO\n  BEGIN\n"
        "    s = CAST(SUBSTRING(plano FROM i FOR 11) AS INTEGER);\n"
        "    duplicata = CAST(SUBSTRING(plano FROM i + 11 FOR 11) AS INTEGER);\n"
        "    erro = 0; n1 = NULL; n2 = NULL; n3 = NULL;\n"
        "    BEGIN\n"
        "      etapa = 1; Update TB_Contrato set cli_codigo = :s where cli_codigo = :duplicata; n1 = "
        "ROW_COUNT;\n"
        "      etapa = 2; Update TB_Materiais set cli_codigo = :s where cli_codigo = :duplicata; n2 = "
        "ROW_COUNT;\n"
        "      etapa = 3; Delete from TB_Clientes where cli_codigo = :duplicata; n3 = ROW_COUNT;\n"
        "      WHEN ANY DO erro = GDSCODE;\n"
        "    END\n"
        "    SUSPEND;\n"
        "    i = i + 22;\n  END\nEND";
    std::printf(
        "\n| packed list, rows returned | round trips (execute + fetch) | bytes received | time (ms) |\n"
        "|---:|---:|---:|---:|\n");
    Bloco b(conexao);
    b.Prepara(sql);
    for (int k : {1, 100, 500, 1450}) {
        std::string plano;
        for (int i = 0; i < k; ++i) {
            char texto[32];
            const int d = 1 + (2 * i) % (clientes - 1);
            std::snprintf(texto, sizeof texto, "%011d%011d", d + 1, d);
            plano += texto;
        }
        // The list goes as one text parameter.
        b.entrada.Redimensiona(1);
        b.entrada.Ptr()->sqld = 1;
        XSQLVAR& v = b.entrada.Var(0);
        v.sqltype = SQL_TEXT;
        v.sqllen = static_cast<short>(plano.size());
        b.entrada.AlocaDados();
        std::memcpy(v.sqldata, plano.data(), plano.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto antes = sonda.Trafego();
        const auto t0 = Relogio::now();
        ISC_STATUS_ARRAY st{};
        Fb().dsql_execute(st, conexao.Transacao(), &b.h, conexao.Dialeto(), b.entrada.Ptr());
        Verifica(st);
        long linhas = 0;
        while (Fb().dsql_fetch(st, &b.h, conexao.Dialeto(), b.saida.Ptr()) == 0)
            ++linhas;
        Verifica(st);
        Fb().dsql_free_statement(st, &b.h, DSQL_close);
        const double tempo = Desde(t0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto depois = sonda.Trafego();
        std::printf("| %ld | %lld | %lld | %.1f |\n", linhas,
                    static_cast<long long>(depois.idasEVoltas - antes.idasEVoltas),
                    static_cast<long long>(depois.bytesDoServidor - antes.bytesDoServidor), tempo * 1e3);
        conexao.Rollback();
    }
}

// A duplicate whose deletion a foreign key refuses, with the handler in the statements' block
// and with the statements nested in a block of their own.
void Recusa(Conexao& conexao) {
    ISC_STATUS_ARRAY st{};
    for (const char* ddl :
         {"CREATE TABLE TB_Outra (OUT_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER "
          "REFERENCES TB_Clientes (CLI_CODIGO))",
          "INSERT INTO TB_Outra VALUES (1, 3)"}) {
        Fb().dsql_execute_immediate(st, conexao.Banco(), conexao.Transacao(), 0, ddl, conexao.Dialeto(),
                                    nullptr);
        Verifica(st);
        conexao.Commit();
    }
    std::printf("\nThree units, the second one's deletion refused by a foreign key (contracts 1, 3, 5 "
                "belong to the duplicates 1, 3, 5):\n\n| handler | counts returned | contracts afterwards |\n"
                "|---|---|---|\n");
    for (const bool aninhada : {false, true}) {
        Bloco b(conexao);
        b.Prepara(BlocoDeUnidades(3, aninhada));
        b.Executa({2, 1, 4, 3, 6, 5});
        const XSQLVAR& v = b.saida.Var(0);
        short bytes = 0;
        std::memcpy(&bytes, v.sqldata, sizeof bytes);
        const std::string contagens(v.sqldata + 2, static_cast<size_t>(bytes));
        Bloco q(conexao);
        q.Prepara("SELECT CAST(LIST(CTR_CODIGO || '->' || CLI_CODIGO, ' ') AS VARCHAR(100)) FROM TB_Contrato "
                  "WHERE CTR_CODIGO IN (1, 3, 5)");
        Fb().dsql_execute(st, conexao.Transacao(), &q.h, conexao.Dialeto(), nullptr);
        Verifica(st);
        Fb().dsql_fetch(st, &q.h, conexao.Dialeto(), q.saida.Ptr());
        Verifica(st);
        const XSQLVAR& l = q.saida.Var(0);
        std::memcpy(&bytes, l.sqldata, sizeof bytes);
        std::printf("| %s | `%s` | %.*s |\n",
                    aninhada ? "around an inner block of the 12 statements" : "in the statements' own block",
                    contagens.c_str(), bytes, l.sqldata + 2);
        conexao.Rollback();
    }
}

} // namespace

int main(int argc, char**) {
    std::setlocale(LC_ALL, "");
    if (argc != 1) {
        std::fprintf(stderr, "uso: vardelo-bench-blocos\n");
        return 2;
    }
    try {
        CarregaBibliotecaCliente();
        constexpr int kClientes = 20000;
        Sonda sonda(kClientes, true);
        Conexao conexao(ConfiguracaoConexao{"DB_Teste", "Teste", sonda.Nome(), 3}, sonda.Acesso());
        conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
        TextoLongo(conexao);
        Parametros(sonda, conexao);
        Unidades(sonda, conexao, kClientes);
        Laco(sonda, conexao, kClientes);
        Recusa(conexao);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-blocos: %s\n", e.what());
        return 1;
    }
}
