// What a merge run tells its front end. The run owns its counts and reports events; a front end
// only draws them (the gauge keeps its own rules) and never reads its display back.
#pragma once

#include "diario/Preenchimento.h"
#include "merge/Plano.h"
#include "sessao/Mensagens.h"

#include <cstdint>
#include <string>

namespace vardelo {

// How a run that reached its end ended: the groups it merged, and the words the status line
// shows for it.
struct Conclusao {
    int grupos = 0;
    std::string texto;
};

class Progresso : public Mensagens {
public:
    // The status line; painted at the next event pump.
    virtual void DefineStatus(const std::string& texto) = 0;
    // Handles every waiting window event and returns without waiting for new ones.
    virtual void ProcessaEventos() = 0;

    // The run starts on `grupos` groups: the gauge's maximum.
    virtual void InicioExecucao(int grupos) = 0;
    // A group is done: the gauge moves one step (it stays within its maximum).
    virtual void GrupoConcluido() = 0;
    // The run reached its end, its work committed (a preview's: about to be rolled back). A
    // window shows the text in its status line.
    virtual void Concluida(const Conclusao& conclusao) { DefineStatus(conclusao.texto); }

    // The follow-up of the work, for reports; a window ignores it.
    virtual void InicioGrupo(const std::string& /*documento*/, int32_t /*sobrevivente*/,
                             int32_t /*sobreviventeFinanceiro*/) {}
    // A duplicate about to be merged, and why its person stays where it is (integrated run).
    virtual void InicioDuplicata(const Duplicata& /*duplicata*/, SemFinanceiro /*motivo*/) {}
    // The duplicate under way was merged whole.
    virtual void DuplicataConcluida() {}
    // The duplicate under way was refused: its statements were undone in both databases.
    virtual void DuplicataDesfeita() {}
    // The duplicate is left whole, not merged: rows outside the plan (`referencias`, "TABELA.COLUNA
    // (n linhas), ...") point at it.
    virtual void Protegida(const Duplicata& /*duplicata*/, const std::string& /*referencias*/) {}
    // A statement routine ran and changed `linhas` rows of `tabela` (-1: not counted, see
    // QuerContagens).
    virtual void ComandoExecutado(const std::string& /*rotina*/, const std::string& /*tabela*/,
                                  long /*linhas*/) {}
    // Whether the counts told to ComandoExecutado are used. When neither the front end nor the
    // run's journal keeps them, the statements are not asked for them (a round trip each).
    virtual bool QuerContagens() const { return false; }
    // A field of the survivor the duplicate under way filled (--completar), told once the
    // duplicate is merged whole, before DuplicataConcluida.
    virtual void Preenchido(const Preenchimento& /*preenchimento*/) {}
    // Asked after each complete duplicate and between groups: true stops the run there.
    virtual bool InterrupcaoPedida() { return false; }
};

} // namespace vardelo
