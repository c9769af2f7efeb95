/*
 * Settles each limbo transaction of one database by the state of its partner, so that both
 * databases end the same way. The decision is made first and carried out by EncerraLimbo, and a
 * text is kept for each transaction completed.
 */
#include "sessao/Limbo.h"

#include "db/DuasFases.h"
#include "db/Erros.h"

#include <memory>

namespace vardelo {

std::vector<std::string> ResolveLimbo(Sessao& sessao, Conexao& conexao) {
    std::vector<std::string> textos;
    for (const TransacaoEmLimbo& t : LimboDaFerramenta(conexao)) {
        // The transaction prepared second was prepared only after the first: both were, so
        // the run had decided to commit. The first one commits only if its partner was
        // prepared as well.
        bool confirmar = true;
        if (t.descricao.ordem == 1) {
            Conexao* parceiro = nullptr;
            std::unique_ptr<Conexao> temporaria;
            // An open session connection is reused only when its database name equals the recorded
            // partner name exactly. Otherwise a temporary connection is opened, which lasts until
            // this transaction is settled.
            for (Conexao* outra : {&sessao.Zirel(), &sessao.Financeiro()})
                if (outra != &conexao && outra->Aberta() && outra->NomeBanco() == t.descricao.parceiro)
                    parceiro = outra;
            try {
                if (!parceiro) {
                    temporaria = std::make_unique<Conexao>(
                        ConfiguracaoConexao{"DB_Parceiro", "", t.descricao.parceiro, 3},
                        sessao.CredenciaisDaSessao());
                    temporaria->Abre();
                    parceiro = temporaria.get();
                }
                confirmar = ParceiroPreparou(*parceiro, t.descricao.execucao);
            } catch (const std::exception& e) {
                // Raising here skips EncerraLimbo, so the transaction stays in limbo for a later
                // attempt instead of being settled on a guess. Transactions settled earlier in the
                // loop stay settled.
                throw ErroCliente(
                    "A transação " + std::to_string(t.id) + " da base de dados do " + conexao.Sistema() +
                    " ficou pendente (em limbo) após uma unificação interrompida, e a base " +
                    t.descricao.parceiro + ", que decide o seu destino, não pôde ser lida: " + e.what());
            }
        }
        EncerraLimbo(conexao, t.id, confirmar);
        textos.push_back("Uma unificação anterior parou entre as confirmações das duas bases. A transação " +
                         std::to_string(t.id) + ", pendente (em limbo) na base de dados do " +
                         conexao.Sistema() + ", foi " + (confirmar ? "confirmada" : "desfeita") +
                         " para concordar com a base " + t.descricao.parceiro + ".");
    }
    return textos;
}

} // namespace vardelo
