/*
 * Counts references that point at clients or persons that do not exist, and reports whether a
 * merge left any behind. The full check scans every repointed column of the plan and the
 * discovered ones in the open databases, and is meant to be taken before and after so the two
 * results can be compared. The quick check looks only for the codes that were deleted and needs no
 * earlier count. Both writing functions return true when there is something to worry about.
 */
#include "cli/Verificacao.h"

#include "merge/Consultas.h"
#include "merge/Imagens.h"

#include <unordered_set>

namespace vardelo::cli {

namespace {

// Expects a query that returns one row with an integer column N; no row or a null counts as 0.
long long Conta(Conexao& conexao, const std::string& sql) {
    Consulta q("Q_Soltas", conexao, {sql}, {{"N", TipoCampo::Inteiro}});
    q.Open();
    q.First();
    const long long n = q.Eof() ? 0 : q.Inteiro("N").value_or(0);
    q.Close();
    return n;
}

} // namespace

long long Soltas::Total() const {
    // A negative `clientesSemPessoa` means the links were not counted, so it must not lower the
    // total.
    long long total = clientesSemPessoa > 0 ? clientesSemPessoa : 0;
    for (const auto& [tabela, n] : porTabela)
        total += n;
    return total;
}

Soltas ContaSoltas(Conexao& zirel, Conexao& financeiro) {
    Soltas soltas;
    for (const Rotina* r : RotinasDoPlano(Sistema::Integrado)) {
        // Deletions have no reference column to check. The two person-link routines are left out
        // because the client and the person are in different databases, which one query cannot
        // join; the end of this function counts them.
        if (r->exclusao || r == &kAssumePessoa || r == &kAtualizaPessoaClientes)
            continue;
        Conexao& conexao = r->financeiro ? financeiro : zirel;
        if (!conexao.Aberta())
            continue;
        // Table and column names come from the fixed plan, never from outside.
        const std::string referida =
            r->financeiro ? "TB_Pessoas p WHERE p.PES_CODIGO" : "TB_Clientes c WHERE c.CLI_CODIGO";
        soltas.porTabela.emplace_back(
            std::string(r->tabela) + "." + r->coluna,
            Conta(conexao, std::string("SELECT CAST(COUNT(*) AS INTEGER) AS N FROM ") + r->tabela +
                               " t WHERE t." + r->coluna + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " +
                               referida + " = t." + r->coluna + ")"));
    }
    // The same count for columns outside the plan that are found to refer to clients (false) or
    // persons (true).
    for (const bool fin : {false, true}) {
        Conexao& conexao = fin ? financeiro : zirel;
        if (!conexao.Aberta())
            continue;
        const std::string referida = std::string(TabelaReferida(fin)) + " r WHERE r." + ChaveReferida(fin);
        for (const ColunaReferencia& c : DescobreReferencias(conexao, fin)) {
            // Names from the catalog, quoted as it writes them.
            const std::string coluna = "t." + Identificador(c.coluna, conexao.Dialeto());
            soltas.porTabela.emplace_back(
                c.Nome(), Conta(conexao, "SELECT CAST(COUNT(*) AS INTEGER) AS N FROM " +
                                             Identificador(c.tabela, conexao.Dialeto()) + " t WHERE " +
                                             coluna + " IS NOT NULL AND NOT EXISTS (SELECT 1 FROM " +
                                             referida + " = " + coluna + ")"));
        }
    }
    if (zirel.Aberta() && financeiro.Aberta()) {
        // The existing person codes are held in memory, and each client's link is looked up among
        // them. This needs both databases open; otherwise the count keeps its initial value.
        std::unordered_set<int32_t> pessoas;
        Consulta p("Q_PessoasExistentes", financeiro, {"SELECT PES_CODIGO FROM TB_Pessoas"},
                   {{"PES_CODIGO", TipoCampo::Inteiro}});
        p.Open();
        for (p.First(); !p.Eof(); p.Next())
            pessoas.insert(Codigo(p, "PES_CODIGO"));
        p.Close();
        // The condition leaves out clients with link 0 and, by SQL's rules, those with a null link
        // as well.
        Consulta c("Q_VinculosClientes", zirel,
                   {"SELECT CLI_CODIGOFINANCEIRO FROM TB_Clientes WHERE CLI_CODIGOFINANCEIRO <> 0"},
                   {{"CLI_CODIGOFINANCEIRO", TipoCampo::Inteiro}});
        c.Open();
        soltas.clientesSemPessoa = 0;
        for (c.First(); !c.Eof(); c.Next())
            soltas.clientesSemPessoa += pessoas.count(Codigo(c, "CLI_CODIGOFINANCEIRO")) ? 0 : 1;
        c.Close();
    }
    return soltas;
}

// Columns are paired by position, so both counts must come from the same list of columns in the
// same order. Loose references that were already there raise no alarm, only growth does. It is
// judged per column: if one goes 10 -> 0 and another 0 -> 1, the total falls from 10 to 1 and the
// result is still true.
bool EscreveSoltas(std::ostream& saida, const Soltas& antes, const Soltas& depois) {
    saida << "Referências soltas (antes -> depois): " << antes.Total() << " -> " << depois.Total()
          << " (verificação completa)\n";
    bool acrescentou = false;
    for (size_t i = 0; i < depois.porTabela.size() && i < antes.porTabela.size(); ++i) {
        const auto& [tabela, n] = depois.porTabela[i];
        const long long a = antes.porTabela[i].second;
        if (a != 0 || n != 0)
            saida << "  " << tabela << ": " << a << " -> " << n << "\n";
        acrescentou = acrescentou || n > a;
    }
    if (depois.clientesSemPessoa >= 0 && (antes.clientesSemPessoa > 0 || depois.clientesSemPessoa > 0))
        saida << "  TB_Clientes.CLI_CODIGOFINANCEIRO sem pessoa: " << antes.clientesSemPessoa << " -> "
              << depois.clientesSemPessoa << "\n";
    return acrescentou || depois.clientesSemPessoa > antes.clientesSemPessoa;
}

// `clientes` and `pessoas` are the deleted codes, and `fora` holds the columns outside the plan. A
// column is checked against the list of the kind of code it stores, and a column whose database is
// closed is skipped. The client-to-person link is counted here like any other column, so
// `clientesSemPessoa` is not set.
Soltas ContaNosExcluidos(Conexao& zirel, Conexao& financeiro, const std::vector<int32_t>& clientes,
                         const std::vector<int32_t>& pessoas, const std::vector<ColunaReferencia>& fora) {
    Soltas soltas;
    auto conta = [&](bool fin, const std::string& tabela, const std::string& coluna,
                     const std::vector<int32_t>& codigos) {
        Conexao& conexao = fin ? financeiro : zirel;
        if (conexao.Aberta())
            soltas.porTabela.emplace_back(tabela + "." + coluna,
                                          ContaApontando(conexao, tabela, coluna, codigos));
    };
    for (const bool fin : {false, true})
        for (const auto& [tabela, coluna] : ColunasDoPlano(fin)) {
            // The clients' link to their person holds person codes.
            const bool vinculo = !fin && coluna == "CLI_CODIGOFINANCEIRO";
            // With no person deleted, no link can point at a deleted one.
            if (vinculo && pessoas.empty())
                continue;
            conta(fin, tabela, coluna, fin || vinculo ? pessoas : clientes);
        }
    for (const ColunaReferencia& c : fora)
        conta(c.financeiro, c.tabela, c.coluna, c.financeiro ? pessoas : clientes);
    return soltas;
}

// Since those codes were just deleted, a single remaining reference is enough for a true result.
bool EscreveNosExcluidos(std::ostream& saida, const Soltas& soltas) {
    saida << "Referências soltas aos códigos excluídos: " << soltas.Total() << " (verificação rápida)\n";
    for (const auto& [coluna, n] : soltas.porTabela)
        if (n != 0)
            saida << "  " << coluna << ": " << n << "\n";
    return soltas.Total() > 0;
}

} // namespace vardelo::cli
