// What the run loop, the decisions and the engines pass each other: the side a run merges, a
// group's rows, and what is sent for one duplicate.
#pragma once

#include "db/Conexao.h"
#include "db/Consulta.h"
#include "diario/Diario.h"
#include "diario/Preenchimento.h"
#include "merge/Plano.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// The side whose duplicates a run merges, worked out once from the choice: its database, its
// group and record queries and their columns, and what the choice means for each duplicate.
struct Lado {
    Sistema sistema;
    bool pessoas;   // the person run: codes are person codes
    bool integrado; // the integrated run: each client takes its linked person along
    Conexao& conexao;
    Consulta& busca;
    Consulta& registros;
    std::unique_ptr<Consulta> (*registrosDeVarios)(Conexao&, int documentos);
    std::string documento;
    std::string codigo;
    std::string nome;

    // The kind of code the side's rows hold: 'C' a client code, 'P' a person code.
    char Dominio() const { return pessoas ? 'P' : 'C'; }
    // A duplicate's person: its own code in the person run, its link otherwise.
    int32_t Pessoa(int32_t propria, int32_t financeiro) const { return pessoas ? propria : financeiro; }
};

// One row of a group: the survivor first, then its duplicates.
struct Linha {
    int32_t codigo = 0;
    int32_t financeiro = 0; // the client's person (integrated run)
    std::string nome;
    std::string documento; // as the row spells it
};

// The values of the group being merged.
struct Grupo {
    std::string documento;
    int32_t sobrevivente = 0;
    int32_t sobreviventeFinanceiro = 0;
    std::string nomeSobrevivente;
};

// What is sent for one duplicate, decided on the client before anything runs (or the start or
// end of a group, only to be told to the front end in its place): the duplicate (its survivor's
// person as it is when this duplicate is merged), and its steps.
struct Tarefa : Duplicata {
    bool inicioGrupo = false; // the front end is told of the group first (documento: the group's)
    bool fimGrupo = false;    // only the end of a group (documento: the next group's)
    bool ehDuplicata = false;
    int32_t financeiroInicial = 0; // the survivor's person when the group starts
    SemFinanceiro motivo = SemFinanceiro::SemPessoa;
    std::vector<const Passo*> passos;
    std::vector<std::pair<int32_t, int32_t>> valores; // bound to each step's two parameters
    bool zirel = false, fin = false;
    std::vector<LinhaImagem> imagens;          // read before its batch ran
    std::string protegida;                     // rows outside the plan that keep it whole
    std::vector<Preenchimento> preenchimentos; // the survivor's fields it filled (--completar)
};

} // namespace vardelo
