// Running one duplicate, and telling the journal and the front end of it: the part both
// engines share.
#pragma once

#include "merge/Completa.h"
#include "merge/Conferencia.h"
#include "merge/Imagens.h"
#include "merge/Progresso.h"
#include "merge/Referencias.h"
#include "merge/Tarefa.h"
#include "sessao/Sessao.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vardelo {

class Duplicatas {
public:
    Duplicatas(Sessao& sessao, Progresso& progresso, LeitorImagens& leitor);

    // A new run of `lado`: nothing deleted, left whole or asked to stop yet; with `completar`,
    // each survivor's empty fields are filled from its duplicates (--completar).
    void Inicia(const Lado& lado, bool completar = false);
    // Tells the front end of a task; runs a duplicate (ExecutaSozinha), or, given the counts of
    // its batch, which the journal already holds, only tells the front end.
    void Executa(Tarefa& tarefa, const std::vector<long>* contagens);
    // Times a duplicate whose rows another program changed while it ran is done again before it
    // is left whole.
    static constexpr int kTentativas = 3;
    // Tells the front end of a duplicate that another program's writes kept from being merged
    // `vezes` times, and stops the run there: the duplicate is left whole, as it was.
    [[noreturn]] void DeixaInteira(const Tarefa& tarefa, const std::string& motivo, int vezes);

    // A stop was asked for after a merged duplicate.
    bool Interrompido() const { return interrompido_; }

    // The journal's record of a duplicate with the rows its statements will change; its id.
    int64_t AnotaInicio(const Tarefa& tarefa, std::vector<LinhaImagem> linhas);
    void AnotaComandos(const Tarefa& tarefa, int64_t noDiario, const std::vector<long>& linhas);
    // The rows the journal holds for each of the duplicate's statements.
    static std::vector<long> LinhasAnotadas(const Tarefa& tarefa, const std::vector<LinhaImagem>& imagens);
    // The calls whose rows the journal records before they run.
    static std::vector<ChamadaRotina> Chamadas(const Tarefa& tarefa);
    // With --completar, fills the survivor's empty fields from the duplicate, in the unit its
    // statements run in and before them (they delete the rows it reads); kept in the task.
    void Completa(Tarefa& tarefa);
    // The journal's record of the fields the duplicate filled.
    void AnotaPreenchimentos(const Tarefa& tarefa, int64_t noDiario);

    // The codes the run deleted: clients, then persons (for the reference check).
    const std::vector<int32_t>& Excluidos(bool financeiro) const { return excluidos_[financeiro ? 1 : 0]; }
    // The duplicates the run left whole, so far.
    const std::vector<DuplicataProtegida>& Protegidas() const { return protegidas_; }
    // The duplicates merged whole so far, and the groups they belong to.
    int Unificadas() const { return unificadas_; }
    int GruposTocados() const { return gruposTocados_; }

private:
    // Runs a duplicate statement by statement in its own unit, journalled first; done again
    // when another program changed its rows meanwhile, and left whole after kTentativas times.
    void ExecutaSozinha(Tarefa& tarefa);
    // Runs the duplicate's statements, keeping each one's rows in `linhas`. With the rows the
    // journal read (`anotadas`) and the rows this transaction wrote before (`escritas`), the
    // repointing ones are checked once per database instead of counted (Conferencia); returns
    // what differs from the journal's rows, empty when nothing does.
    std::string ExecutaPassos(const Tarefa& tarefa, const std::vector<long>* anotadas,
                              const std::vector<long>& escritas, ContaLinhas conta,
                              std::vector<long>& linhas);
    // Which statements changed other rows than the journal holds, and how many.
    static std::string Diferenca(const Tarefa& tarefa, const std::vector<long>& anotadas,
                                 const std::vector<long>& alteradas);
    void ContaComandos(const Tarefa& tarefa, const std::vector<long>& linhas);
    // Tells the front end and the journal of a duplicate left whole.
    void Protege(const Tarefa& tarefa);
    // Keeps the codes a merged duplicate deleted.
    void AnotaExcluidos(const Tarefa& tarefa);

    Sessao& sessao_;
    Progresso& progresso_;
    LeitorImagens& leitor_;
    Conferente conferente_;
    const Lado* lado_ = nullptr;
    bool completar_ = false;
    Completador completador_;
    bool interrompido_ = false;
    int unificadas_ = 0;
    int gruposTocados_ = 0;
    bool grupoTocado_ = false; // the group under way has a duplicate merged whole
    std::vector<int32_t> excluidos_[2];
    std::vector<DuplicataProtegida> protegidas_;
};

} // namespace vardelo
