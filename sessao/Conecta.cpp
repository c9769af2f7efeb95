/*
 * Opens the databases of a choice one after the other, completing limbo transactions in each
 * before going on to the next. A failed connect step ends the loop early with `conectadas` false,
 * while databases opened before it stay open and flagged in the result.
 */
#include "sessao/Conecta.h"

#include "db/ConectaBase.h"
#include "sessao/Limbo.h"
#include "sessao/PaginasLocais.h"

namespace vardelo {

Conectadas Conecta(Sessao& sessao, const Escolha& escolha, Mensagens* mensagens) {
    Conectadas r;
    for (const char* pastaSistema : escolha.usadas) {
        Conexao& conexao = sessao.ConexaoDaPasta(pastaSistema);
        if (const auto banco = escolha.bancos.find(pastaSistema); banco != escolha.bancos.end()) {
            conexao.DefineNomeBanco(banco->second);
            conexao.Abre();
        } else if (!ConectaBase(conexao, escolha.Arquivo(pastaSistema),
                                [mensagens](const std::string& texto) {
                                    if (mensagens)
                                        mensagens->Mensagem(texto);
                                })) {
            r.sistemaSemConexao = conexao.Sistema();
            return r;
        }
        (&conexao == &sessao.Zirel() ? r.zirel : r.financeiro) = true;
        for (std::string& texto : ResolveLimbo(sessao, conexao)) {
            if (mensagens)
                mensagens->Mensagem(texto);
            r.limbo.push_back(std::move(texto));
        }
    }
    // Left until the loop is over because sharing the cache can reopen a connection, and it needs
    // the page counts of both databases.
    if (r.zirel && r.financeiro)
        RepartePaginasLocais(sessao.Zirel(), sessao.Financeiro());
    r.conectadas = true;
    return r;
}

} // namespace vardelo
