/*
 * Sets one savepoint per chosen connection and takes them back together. marcadas_ holds the
 * connections whose savepoint was set, and aberta_ says whether the destructor still has to undo
 * them; Desfaz and Libera both clear it.
 */
#include "sessao/Unidade.h"

#include <string>

namespace vardelo {

Unidade::Unidade(Sessao& sessao, bool zirel, bool financeiro, const char* nome)
    : sessao_(sessao), nome_(nome) {
    for (const auto& [usa, conexao] :
         {std::pair{zirel, &sessao.Zirel()}, std::pair{financeiro, &sessao.Financeiro()}})
        if (usa) {
            conexao->ExecutaImediato(std::string("SAVEPOINT ") + nome_);
            marcadas_.push_back(conexao);
        }
}

Unidade::~Unidade() {
    if (aberta_)
        Desfaz();
}

bool Unidade::Desfaz() noexcept {
    if (!aberta_)
        return true;
    aberta_ = false;
    bool inteiro = true;
    for (Conexao* conexao : marcadas_) {
        try {
            if (conexao->TransacaoAtiva())
                conexao->ExecutaImediato(std::string("ROLLBACK TO SAVEPOINT ") + nome_);
            else
                inteiro = false;
        } catch (...) {
            inteiro = false;
        }
    }
    // The loop sees only marked connections; this also catches a linked partner outside the unit
    // that has lost its transaction.
    if (sessao_.LadoPerdido())
        inteiro = false;
    if (!inteiro)
        sessao_.DesfazPendentes();
    return inteiro;
}

void Unidade::Libera(bool solta) {
    aberta_ = false;
    if (solta)
        for (Conexao* conexao : marcadas_)
            conexao->ExecutaImediato(std::string("RELEASE SAVEPOINT ") + nome_ + " ONLY");
}

} // namespace vardelo
