// The batched engine: the duplicates of a batch sent together, one EXECUTE BLOCK per database,
// the rows they delete read for all of them first and the whole batch journalled before the
// front end hears of it. The journal takes a batch on a thread of its own while the next batch
// runs; the batch's savepoint stays until the journal holds it, so a batch the journal cannot
// hold is still undone on both sides. The financial database's block runs on its own thread,
// beside the client database's and then beside the reading of the next groups.
#pragma once

#include "merge/Bloco.h"
#include "merge/Duplicatas.h"
#include "merge/Motor.h"
#include "merge/SegundoPlano.h"
#include "sessao/Sessao.h"
#include "sessao/Unidade.h"

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace vardelo {

class MotorEmLote : public Motor {
public:
    // `duplicatasPorLote` duplicates per batch; `plano` the run's steps (a block's routines);
    // `lotesRefeitos` counts the batches refused as a whole and run again statement by statement
    // (each of their statements then costs what the per-call path's does).
    MotorEmLote(Sessao& sessao, Duplicatas& duplicatas, LeitorImagens& leitor, const Lado& lado,
                const std::vector<Passo>& plano, int duplicatasPorLote, int& lotesRefeitos);
    // A batch still being journalled is finished first (kept and told, or undone).
    ~MotorEmLote() override;
    MotorEmLote(const MotorEmLote&) = delete;
    MotorEmLote& operator=(const MotorEmLote&) = delete;

    void Envia(Tarefa tarefa) override;
    void Esvazia() override;
    bool AfetaLidas(const std::vector<Linha>& linhas) const override;
    void Leu() override { escritasDesdeLeitura_ = escritas_; }

private:
    using Chave = std::pair<char, int32_t>;
    void EnviaSemEsperar(Tarefa tarefa);
    // The codes a duplicate reads and, when asked, writes, each with its kind.
    void Chaves(const Tarefa& tarefa, std::set<Chave>& lidas, std::set<Chave>* escritas) const;
    // How a batch run as a unit ended: done and told; undone, a statement refused; undone,
    // another program wrote its rows meanwhile.
    enum class Desfecho { Feito, Recusado, Mudado };
    // Runs the waiting batch, once the one before it is finished; the financial database's block
    // may still run when it returns, and the batch's journal be under way.
    void RodaLote();
    // Finishes the batch whose blocks run, if any: hands it to the journal, or runs its
    // duplicates again when it could not run as a unit.
    void Finaliza();
    // Runs the batch as one unit and hands it to the journal (which tells the front end once
    // it holds it); undone when it cannot run.
    Desfecho Roda(std::vector<Tarefa>& tarefas, std::string& mudanca);
    // Waits for the journal of the batch handed to it last. When it holds the batch, the
    // batch's savepoint is released and the front end told; when not, the batch is undone
    // (after `depois`, the unit of a batch run since, which lies inside it) and the journal's
    // failure raised.
    void ConcluiAnterior(Unidade* depois = nullptr);
    // On the way out of a failure, which stays the one raised: the batch whose blocks run is
    // undone once they end, and ConcluiAnterior.
    void ConcluiNaFalha() noexcept;
    // A batch whose blocks run: its unit, and each database's share.
    struct EmCurso;
    // Sets the batch's savepoint and starts its statements, one block per database, both at
    // once: the financial database's on a thread of its own, still running on return, the
    // client database's here. With a journal that reads before-images, the rows each deletes
    // are read first. A batch that touches neither database is told at once: null.
    std::unique_ptr<EmCurso> Inicia(std::vector<Tarefa>& tarefas);
    // Waits for both blocks: the counts per task, and the rows each repointing statement
    // changed added to its task's images (in step order). Empty, or what another program
    // changed meanwhile: a block stopped part-way.
    std::string ColheBlocos(EmCurso& e, std::vector<std::vector<long>>& contagens);
    // The rest of a batch's run as a unit, once its blocks are started: their results checked,
    // the batch handed to the journal, or undone.
    Desfecho Termina(EmCurso& e, std::string& mudanca);
    // Journals the whole batch, which has run (on the journal's thread); what it journalled is
    // marked undone when it cannot finish.
    void AnotaLote(std::vector<Tarefa>& tarefas, const std::vector<std::vector<long>>& contagens);
    // Runs an undone batch's duplicates again, one at a time.
    void RefazSozinhas(std::vector<Tarefa>& tarefas);
    // Runs the duplicates of a batch whose rows another program wrote again, each in a block of
    // its own, until it runs undisturbed; one whose rows keep changing is left whole.
    void RefazUmaAUma(std::vector<Tarefa>& tarefas, std::string mudanca);

    Sessao& sessao_;
    Duplicatas& duplicatas_;
    LeitorImagens& leitor_;
    const Lado& lado_;
    const std::vector<Passo>& plano_;
    int lote_;
    Blocos blocos_;
    std::vector<Tarefa> tarefas_;
    std::set<Chave> escritas_; // codes the waiting batch changes
    // Codes changed by the duplicates enqueued since the groups' rows were read (the waiting
    // batch's included): the rows read may not show those changes.
    std::set<Chave> escritasDesdeLeitura_;
    int comandos_[2] = {0, 0}; // its statements: client, financial database
    int duplicatasNoLote_ = 0;
    int& lotesRefeitos_;
    // The batch the journal is taking: its tasks, counts and unit.
    struct Pendente {
        std::vector<Tarefa> tarefas;
        std::vector<std::vector<long>> contagens;
        std::unique_ptr<Unidade> lote;
    };
    std::unique_ptr<Pendente> pendente_;
    std::unique_ptr<EmCurso> emCurso_; // the batch whose blocks run while the next groups are read
    int savepoint_ = 0; // the name of the next batch's savepoint: each batch's differs from the one before
    SegundoPlano escritor_; // last: destroyed first, so no journal job outlives its batch
};

} // namespace vardelo
