// What a merge run needs of its front end: the progress display and the message box.
#pragma once

#include "merge/Mensagens.h"
#include "merge/Plano.h"
#include "merge/Preenchimento.h"

#include <cstdint>
#include <string>

namespace vardelo {

class Progresso : public Mensagens {
public:
    // The status line; painted at the next event pump.
    virtual void DefineStatus(const std::string& texto) = 0;
    // The gauge: minimum 0, a maximum and a position with 0 <= position <= maximum.
    virtual void DefineMaximo(int maximo) = 0;
    virtual int Maximo() const = 0;
    virtual void DefinePosicao(int posicao) = 0;
    virtual int Posicao() const = 0;
    // Handles every waiting window event and returns without waiting for new ones.
    virtual void ProcessaEventos() = 0;

    // Optional follow-up of the work, for reports; the window ignores it.
    virtual void InicioGrupo(const std::string& /*documento*/, int32_t /*sobrevivente*/,
                             int32_t /*sobreviventeFinanceiro*/) {}
    // A duplicate about to be merged, and why its person stays where it is (integrated run).
    virtual void InicioDuplicata(int32_t /*codigo*/, int32_t /*financeiro*/, SemFinanceiro /*motivo*/) {}
    // The duplicate under way was refused: its statements were undone in both databases.
    virtual void DuplicataDesfeita() {}
    // The duplicate is left whole, not merged: rows outside the plan (`referencias`, "TABELA.COLUNA
    // (n linhas), ...") point at it.
    virtual void Protegida(int32_t /*codigo*/, int32_t /*financeiro*/, const std::string& /*referencias*/) {}
    // A statement routine ran and changed `linhas` rows of `tabela` (-1: not counted, see
    // QuerContagens).
    virtual void ComandoExecutado(const std::string& /*rotina*/, const std::string& /*tabela*/,
                                  long /*linhas*/) {}
    // Whether the counts told to ComandoExecutado are used. When neither the front end nor the
    // run's journal keeps them, the statements are not asked for them (a round trip each).
    virtual bool QuerContagens() const { return false; }
    // A field of the survivor the duplicate under way filled (--completar), once it is merged.
    virtual void Preenchido(const Preenchimento& /*preenchimento*/) {}
    // Asked after each complete duplicate: true stops the run there.
    virtual bool InterrupcaoPedida() { return false; }
};

} // namespace vardelo
