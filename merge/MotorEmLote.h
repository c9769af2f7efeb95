// The batched engine: the duplicates of a batch sent together, one EXECUTE BLOCK per database,
// their before-images read for all of them first and the whole batch journalled before the
// front end hears of it.
#pragma once

#include "merge/Bloco.h"
#include "merge/Duplicatas.h"
#include "merge/Motor.h"
#include "sessao/Sessao.h"
#include "sessao/Unidade.h"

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

    void Envia(Tarefa tarefa) override;
    void Esvazia() override;
    bool AfetaLidas(const std::vector<Linha>& linhas) const override;
    void Leu() override { escritasDesdeLeitura_ = escritas_; }

private:
    using Chave = std::pair<char, int32_t>;
    // The codes a duplicate reads and, when asked, writes, each with its kind.
    void Chaves(const Tarefa& tarefa, std::set<Chave>& lidas, std::set<Chave>* escritas) const;
    // How a batch run as a unit ended: done and told; undone, a statement refused; undone,
    // another program wrote its rows meanwhile.
    enum class Desfecho { Feito, Recusado, Mudado };
    // Runs the batch as one unit, journals it and tells the front end; undone when it cannot.
    Desfecho Roda(std::vector<Tarefa>& tarefas, std::string& mudanca);
    // Runs the batch's statements, the financial database first: the counts per task, and the
    // rows each repointing statement changed added to its task's images (in step order). Empty,
    // or what another program changed meanwhile: a block stopped part-way.
    std::string ExecutaBlocos(std::vector<Tarefa>& tarefas, std::vector<std::vector<long>>& contagens);
    // Journals the whole batch, which has run; undone on both sides when it cannot be.
    void AnotaLote(std::vector<Tarefa>& tarefas, const std::vector<std::vector<long>>& contagens,
                   Unidade& lote);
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
};

} // namespace vardelo
