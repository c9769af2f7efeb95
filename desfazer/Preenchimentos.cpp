/*
 * Checks and reverses the field values that a merge wrote into surviving rows. The check runs over
 * all the chosen duplicates before the undo writes anything, and its first fault stops the whole
 * undo. The restore runs later, once per duplicate, inside the unit that also puts that
 * duplicate's rows back. It builds its SQL from the table and column names held in the journal, so
 * it relies on the check having matched them to the catalog.
 */
#include "desfazer/Preenchimentos.h"

#include "db/Completaveis.h"
#include "db/Erros.h"
#include "db/Roda.h"
#include "db/TabelaCatalogo.h"
#include "db/Texto.h"
#include "desfazer/ConferenciaValores.h"
#include "diario/DiarioSqlite.h"

#include <algorithm>
#include <map>

namespace vardelo {

namespace {

// Null equals null whatever the bytes hold, while null and a non-null value of zero bytes differ.
// Type and scale are not compared.
bool MesmoValor(const ValorColuna& a, const ValorColuna& b) {
    return a.nulo == b.nulo && (a.nulo || a.bytes == b.bytes);
}

} // namespace

void ConferePreenchimentos(Conexao& zirel, Conexao& financeiro,
                           const std::vector<const DuplicataDiario*>& unidades) {
    // Keyed by the financial flag, so each database's catalog is read at most once, and only when
    // a fill refers to it.
    std::map<bool, CamposCompletaveis> campos;
    for (const DuplicataDiario* d : unidades)
        for (const Preenchimento& p : d->preenchimentos) {
            Conexao& conexao = p.financeiro ? financeiro : zirel;
            std::string problema;
            // Tested first because the catalog can only be read through an open connection.
            if (!conexao.Aberta()) {
                problema = "a base de " + p.tabela + " não faz parte do diário";
            } else {
                auto it = campos.find(p.financeiro);
                if (it == campos.end())
                    it = campos.emplace(p.financeiro, LeCamposCompletaveis(conexao, p.financeiro)).first;
                const CamposCompletaveis& c = it->second;
                const auto coluna =
                    std::find_if(c.colunas.begin(), c.colunas.end(),
                                 [&](const ValorColuna& v) { return v.coluna == p.antes.coluna; });
                auto cabe = [&](const ValorColuna& v) {
                    return DoTipoDaColuna(*coluna, v) && CabeNaColuna(v);
                };
                // This test must stay ahead of the type checks: `cabe` dereferences `coluna`,
                // which is valid only once the end iterator has been ruled out.
                if (!IguaisSemCaixa(p.tabela, c.tabela) || p.colunaCodigo != c.colunaCodigo ||
                    p.depois.coluna != p.antes.coluna || coluna == c.colunas.end())
                    problema =
                        "a coluna " + p.antes.coluna + " de " + p.tabela + " não é um campo que se completa";
                else if (!ValorVazio(p.antes))
                    problema = "o valor antigo de " + p.antes.coluna + " não é vazio";
                else if (!cabe(p.antes) || !cabe(p.depois))
                    problema = "o tipo de " + p.antes.coluna + " não é o do catálogo";
            }
            if (!problema.empty())
                throw ErroDiario("O diário não confere com as bases: nos campos completados do documento " +
                                 d->documento + ", " + problema + ". Nada foi desfeito");
        }
}

int RestauraPreenchimentos(Conexao& zirel, Conexao& financeiro, const DuplicataDiario& duplicata,
                           std::vector<std::string>& mantidos) {
    int restaurados = 0;
    for (auto it = duplicata.preenchimentos.rbegin(); it != duplicata.preenchimentos.rend(); ++it) {
        const Preenchimento& p = *it;
        Conexao& conexao = p.financeiro ? financeiro : zirel;
        const unsigned short dialeto = conexao.Dialeto();
        const std::string tabela = Identificador(p.tabela, dialeto);
        const std::string coluna = Identificador(p.antes.coluna, dialeto);
        const std::string onde = " WHERE " + Identificador(p.colunaCodigo, dialeto) + " = ?";
        const std::string campo = p.tabela + "." + p.antes.coluna + " de " + std::to_string(p.sobrevivente);
        // The lock holds the row until the transaction ends, so no other transaction can change
        // the value between this comparison and the update below.
        const Rodada atual = Roda(conexao, "SELECT " + coluna + " FROM " + tabela + onde + " WITH LOCK",
                                  {ValorInteiro(p.sobrevivente)});
        if (atual.linhas.empty()) {
            mantidos.push_back("o campo " + campo + " não voltou a " + ValorCitado(p.antes) +
                               ": a linha não existe mais");
            continue;
        }
        // A later edit wins: if the merge filled an empty field with "A" and it now holds "B", "B"
        // stays, the reason goes to `mantidos`, and the duplicate's other fields are still
        // restored.
        if (!MesmoValor(atual.linhas.front().front(), p.depois)) {
            mantidos.push_back("o campo " + campo + " ficou como está: mudou depois da unificação (agora " +
                               ValorCitado(atual.linhas.front().front()) + ", a unificação escreveu " +
                               ValorCitado(p.depois) + ")");
            continue;
        }
        // Any count but one raises, and the caller then rolls back this duplicate's earlier
        // restores too.
        if (Roda(conexao, "UPDATE " + tabela + " SET " + coluna + " = ?" + onde,
                 {p.antes, ValorInteiro(p.sobrevivente)})
                .alteradas != 1)
            throw ErroCliente("o campo " + campo + " mudou durante o desfazer");
        ++restaurados;
    }
    return restaurados;
}

} // namespace vardelo
