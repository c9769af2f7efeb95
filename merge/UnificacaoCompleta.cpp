// The merge runs' part of --completar: which rows a duplicate fills, and their journal.
#include "merge/Unificacao.h"

namespace vardelo {

void Unificador::Completa(Sistema sistema, Tarefa& t) {
    t.preenchimentos.clear();
    if (!escolhas_.completar || !t.duplicata || !t.protegida.empty() || t.passos.empty())
        return;
    auto junta = [&](bool financeiro, int32_t sobrevivente, int32_t duplicata) {
        std::vector<Preenchimento> feitos = completador_.Completa(financeiro, sobrevivente, duplicata);
        t.preenchimentos.insert(t.preenchimentos.end(), feitos.begin(), feitos.end());
    };
    if (sistema == Sistema::Financeiro) {
        junta(true, t.sobrevivente, t.codigo);
        return;
    }
    junta(false, t.sobrevivente, t.codigo);
    // The survivor's person takes the duplicate's fields only when the duplicate's person is
    // merged into it.
    if (sistema == Sistema::Integrado && t.motivo == SemFinanceiro::Nao)
        junta(true, t.sobreviventeFinanceiro, t.financeiro);
}

void Unificador::AnotaPreenchimentos(const Tarefa& t, int64_t noDiario) {
    if (c_.diario)
        for (const Preenchimento& p : t.preenchimentos)
            c_.diario->Preenchido(noDiario, p);
}

} // namespace vardelo
