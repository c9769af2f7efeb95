/*
 * Copies into the survivor's row the values it lacks and a duplicate's row has, one duplicate per
 * call. The fillable columns come from a cache kept per database; one query reads and locks both
 * rows, a column by column comparison picks the gaps, and a single update writes them. The list
 * returned pairs each replaced value with its new one.
 */
#include "merge/Completa.h"

#include "db/Erros.h"
#include "db/Roda.h"
#include "db/TabelaCatalogo.h"

namespace vardelo {

std::vector<Preenchimento> Completador::Completa(bool financeiro, int32_t sobrevivente, int32_t duplicata) {
    Conexao& conexao = financeiro ? financeiro_ : zirel_;
    auto it = campos_.find(financeiro);
    if (it == campos_.end())
        it = campos_.emplace(financeiro, LeCamposCompletaveis(conexao, financeiro)).first;
    const CamposCompletaveis& campos = it->second;
    // Equal codes have to leave here: the query would find one row for both, `dup` would stay null
    // and the call would throw below.
    if (campos.colunas.empty() || sobrevivente == duplicata)
        return {};
    const unsigned short dialeto = conexao.Dialeto();
    const std::string codigo = Identificador(campos.colunaCodigo, dialeto);
    const std::string tabela = Identificador(campos.tabela, dialeto);
    // `nomes` and `lista` grow in step with the code column first, so position i is the same
    // column in both rows and the fillable fields start at 1.
    std::vector<std::string> nomes{campos.colunaCodigo};
    std::string lista = codigo;
    for (const ValorColuna& c : campos.colunas) {
        nomes.push_back(c.coluna);
        lista += ", " + Identificador(c.coluna, dialeto);
    }
    // The survivor is locked as it is read: what the journal keeps as the old value is what the
    // update replaces.
    const Rodada lidas = Roda(conexao,
                              "SELECT " + lista + " FROM " + tabela + " WHERE " + codigo + " = ? OR " +
                                  codigo + " = ? WITH LOCK",
                              {ValorInteiro(sobrevivente), ValorInteiro(duplicata)}, nomes);
    const std::vector<ValorColuna>* sob = nullptr;
    const std::vector<ValorColuna>* dup = nullptr;
    // The query sets no row order, so the code in front tells the rows apart. The pointers lead
    // into `lidas`, which has to outlive their use.
    for (const auto& linha : lidas.linhas)
        (Inteiro(linha.front()) == sobrevivente ? sob : dup) = &linha;
    if (!sob || !dup)
        throw ErroCliente(std::string("Para completar o sobrevivente ") + std::to_string(sobrevivente) +
                          " com " + std::to_string(duplicata) + ", não foi encontrada a linha de " +
                          std::to_string(!sob ? sobrevivente : duplicata) + " em " + campos.tabela);
    std::vector<Preenchimento> feitos;
    std::string atribuicoes;
    std::vector<ValorColuna> valores;
    for (size_t i = 1; i < sob->size(); ++i) {
        const ValorColuna& antes = (*sob)[i];
        const ValorColuna& depois = (*dup)[i];
        // With survivor (12, empty, A) and duplicate (57, B, C), only B is taken; A stays although
        // the duplicate differs.
        if (!ValorVazio(antes) || ValorVazio(depois))
            continue;
        feitos.push_back(
            {financeiro, campos.tabela, campos.colunaCodigo, sobrevivente, duplicata, antes, depois});
        atribuicoes += (atribuicoes.empty() ? "" : ", ") + Identificador(antes.coluna, dialeto) + " = ?";
        valores.push_back(depois);
    }
    if (feitos.empty())
        return feitos;
    // Goes last, since the WHERE marker follows those of the SET list.
    valores.push_back(ValorInteiro(sobrevivente));
    const long alteradas =
        Roda(conexao, "UPDATE " + tabela + " SET " + atribuicoes + " WHERE " + codigo + " = ?", valores)
            .alteradas;
    if (alteradas != 1)
        throw ErroCliente("Completar o sobrevivente " + std::to_string(sobrevivente) + " em " +
                          campos.tabela + " alterou " + std::to_string(alteradas) + " linha(s), não 1");
    return feitos;
}

} // namespace vardelo
