// How a run's tasks reach the databases: one interface, two engines (each statement on its own,
// or batches of duplicates in one block per database).
#pragma once

#include "merge/Tarefa.h"

#include <vector>

namespace vardelo {

class Motor {
public:
    virtual ~Motor() = default;
    // Takes the next task, in run order; it may wait in a batch.
    virtual void Envia(Tarefa tarefa) = 0;
    // Runs whatever waits: every task sent so far has then run and been told.
    virtual void Esvazia() = 0;
    // The rows of a group read before the tasks sent since ran may not show their changes:
    // true when one of them changes a code of `linhas`. `Leu` marks such a reading.
    virtual bool AfetaLidas(const std::vector<Linha>& /*linhas*/) const { return false; }
    virtual void Leu() {}
};

} // namespace vardelo
