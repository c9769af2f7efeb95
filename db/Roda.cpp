/*
 * Takes one statement from preparation to result: describes its parameters, binds the values to
 * that description, executes, and then collects either rows or a change count.
 */
#include "db/Roda.h"

#include "db/Comando.h"

namespace vardelo {

Rodada Roda(Conexao& conexao, const std::string& sql, const std::vector<ValorColuna>& parametros,
            const std::vector<std::string>& colunas) {
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    LigaValores(comando.Entrada(), parametros, conexao.Banco(), conexao.Transacao());
    comando.Executa(conexao.Transacao());
    Rodada r;
    Descritor& saida = comando.Saida();
    // Without output columns there is nothing to fetch. A statement that does return rows leaves
    // `alteradas` at 0, even if it also changed some.
    if (saida.Quantidade() == 0) {
        r.alteradas = comando.LinhasAlteradas();
        return r;
    }
    while (comando.Busca()) {
        std::vector<ValorColuna> linha;
        for (int i = 0; i < saida.Quantidade(); ++i) {
            const auto k = static_cast<size_t>(i);
            linha.push_back(LeValor(saida.Var(i), k < colunas.size() ? colunas[k] : "", conexao.Banco(),
                                    conexao.Transacao()));
        }
        r.linhas.push_back(std::move(linha));
    }
    return r;
}

} // namespace vardelo
