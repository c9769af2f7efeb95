// The per-call engine: each duplicate's statements on their own, in its own unit, journalled
// first (the window's path, and the terminal's --protocolo-por-comando).
#pragma once

#include "merge/Duplicatas.h"
#include "merge/Motor.h"

namespace vardelo {

// Each duplicate's statements on their own, prepared at each call.
class MotorPorChamada : public Motor {
public:
    explicit MotorPorChamada(Duplicatas& duplicatas) : duplicatas_(duplicatas) {}
    void Envia(Tarefa tarefa) override { duplicatas_.Executa(tarefa, nullptr); }
    void Esvazia() override {}

private:
    Duplicatas& duplicatas_;
};

} // namespace vardelo
