// Writes two isql scripts that make the same merge as a report's plan (bench/PlanoDoRelatorio.h)
// on the same two databases, to compare with vardelo-cli:
//   isql.sql:   every statement of the merge, one per line, with its values in the text;
//   blocos.sql: per database, server-side EXECUTE BLOCKs that walk a list of the merge's
//               statements (which one, and its two values) and run each in turn.
// Each database's statements keep the merge's order; the client database is done first, then
// the financial one, each committed at its end. Transactions: read committed, no wait.
// Usage: vardelo-bench-roteiros RELATORIO.csv BANCO_ZIREL BANCO_FINANCEIRO PASTA_SAIDA
// Prints the plan's duplicates and statements (in all, and per database).
#include "bench/PlanoDoRelatorio.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::bench;

namespace {

// A list entry: the routine's index in two characters, then its two values in 11 each.
constexpr int kLarguraValor = 11;
constexpr int kLarguraEntrada = 2 + 2 * kLarguraValor;
// A VARCHAR variable holds at most 32,765 bytes.
constexpr size_t kEntradasPorBloco = 32000 / kLarguraEntrada;

std::string Fixo(int32_t valor, int largura) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*d", largura, valor);
    return texto;
}

// Connects in the database's dialect (1 for the client database, 3 for the financial one), as
// the tool prepares its statements.
void Cabecalho(std::ofstream& saida, const std::string& banco, bool financeiro) {
    saida << "SET SQL DIALECT " << (financeiro ? 3 : 1) << ";\n";
    saida << "CONNECT '" << banco << "';\n";
    saida << "SET TRANSACTION READ COMMITTED RECORD_VERSION NO WAIT;\n";
}

void EscreveIsql(const PlanoLido& plano, const std::string& zirel, const std::string& financeiro,
                 const fs::path& arquivo) {
    std::ofstream saida(arquivo, std::ios::binary);
    saida << "SET BAIL ON;\n";
    for (const bool doFinanceiro : {false, true}) {
        Cabecalho(saida, doFinanceiro ? financeiro : zirel, doFinanceiro);
        for (const DuplicataPlano& d : plano.duplicatas)
            for (const PassoPlano& p : d.passos)
                if (p.rotina->financeiro == doFinanceiro)
                    saida << ComValores(p) << ";\n";
        saida << "COMMIT;\n";
    }
}

// The body of a block: each entry of the list names a routine of the database and its values;
// the routine's statement runs with them.
std::string CorpoBloco(const std::vector<const Rotina*>& rotinas) {
    std::string corpo = "  WHILE (i < CHAR_LENGTH(plano)) DO\n  BEGIN\n"
                        "    k = CAST(SUBSTRING(plano FROM i FOR 2) AS INTEGER);\n"
                        "    a = CAST(SUBSTRING(plano FROM i + 2 FOR 11) AS INTEGER);\n"
                        "    b = CAST(SUBSTRING(plano FROM i + 13 FOR 11) AS INTEGER);\n";
    for (size_t k = 0; k < rotinas.size(); ++k) {
        std::string texto = rotinas[k]->sql;
        for (int i = 0; i < 2; ++i)
            if (rotinas[k]->parametros[i]) {
                const std::string marca = std::string(":") + rotinas[k]->parametros[i];
                texto.replace(texto.find(marca), marca.size(), i == 0 ? ":a" : ":b");
            }
        corpo += std::string(k ? "    ELSE IF" : "    IF") + " (k = " + std::to_string(k) + ") THEN " +
                 texto + ";\n";
    }
    return corpo + "    i = i + " + std::to_string(kLarguraEntrada) + ";\n  END\n";
}

void EscreveBlocos(const PlanoLido& plano, const std::string& zirel, const std::string& financeiro,
                   const fs::path& arquivo) {
    std::ofstream saida(arquivo, std::ios::binary);
    saida << "SET BAIL ON;\n";
    for (const bool doFinanceiro : {false, true}) {
        std::vector<const Rotina*> rotinas;
        for (const Rotina* r : RotinasDoPlano(plano.sistema))
            if (r->financeiro == doFinanceiro)
                rotinas.push_back(r);
        std::vector<std::string> listas(1);
        size_t entradas = 0;
        for (const DuplicataPlano& d : plano.duplicatas)
            for (const PassoPlano& p : d.passos) {
                if (p.rotina->financeiro != doFinanceiro)
                    continue;
                if (entradas == kEntradasPorBloco) {
                    listas.emplace_back();
                    entradas = 0;
                }
                const auto k = std::find(rotinas.begin(), rotinas.end(), p.rotina) - rotinas.begin();
                listas.back() += Fixo(static_cast<int32_t>(k), 2) + Fixo(p.primeiro, kLarguraValor) +
                                 Fixo(p.segundo, kLarguraValor);
                ++entradas;
            }
        if (listas.front().empty())
            continue;
        Cabecalho(saida, doFinanceiro ? financeiro : zirel, doFinanceiro);
        saida << "SET TERM ^ ;\n";
        for (const std::string& lista : listas)
            saida << "EXECUTE BLOCK AS\n  DECLARE plano VARCHAR(32000) = '" << lista
                  << "';\n  DECLARE i INTEGER = 1;\n  DECLARE k INTEGER;\n  DECLARE a INTEGER;\n"
                     "  DECLARE b INTEGER;\nBEGIN\n"
                  << CorpoBloco(rotinas) << "END^\n";
        saida << "SET TERM ; ^\nCOMMIT;\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr,
                     "uso: vardelo-bench-roteiros RELATORIO.csv BANCO_ZIREL BANCO_FINANCEIRO PASTA_SAIDA\n");
        return 2;
    }
    try {
        const PlanoLido plano = LePlano(argv[1]);
        const fs::path pasta = argv[4];
        fs::create_directories(pasta);
        EscreveIsql(plano, argv[2], argv[3], pasta / "isql.sql");
        EscreveBlocos(plano, argv[2], argv[3], pasta / "blocos.sql");
        long zirel = 0, financeiro = 0;
        for (const DuplicataPlano& d : plano.duplicatas)
            for (const PassoPlano& p : d.passos)
                ++(p.rotina->financeiro ? financeiro : zirel);
        std::printf("duplicatas=%zu comandos=%ld zirel=%ld financeiro=%ld\n", plano.duplicatas.size(),
                    zirel + financeiro, zirel, financeiro);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-roteiros: %s\n", e.what());
        return 1;
    }
}
