// What merging one duplicate does, for each system choice: an ordered list of statement steps.
#pragma once

#include "diario/Diario.h"
#include "merge/Rotinas.h"
#include "sessao/Escolha.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vardelo {

// A code a step binds.
enum class Valor {
    Sobrevivente,           // the survivor's code (client code, or person code in the person run)
    Duplicata,              // the duplicate's code (client code, or person code in the person run)
    SobreviventeFinanceiro, // the survivor's person (its CLI_CODIGOFINANCEIRO)
    DuplicataFinanceiro,    // the duplicate's person (its CLI_CODIGOFINANCEIRO)
};

// When a step runs for a duplicate.
enum class Condicao {
    Sempre,
    MovePessoa,         // the duplicate's person is merged into the survivor's
    SobreviventeAssume, // the survivor has no person and takes the duplicate's
    ComSistemaClientes, // person run with the client system installed
};

// The code `valor` names for duplicate `d`.
int32_t CodigoDoValor(Valor valor, const Duplicata& d);

struct Passo {
    const Rotina* rotina;
    Condicao condicao;
    Valor primeiro; // bound to Ultimo (repointing) or codigo (deletion and person link)
    Valor segundo;  // bound to Anterior; unused by the one-parameter statements
};

// The steps of one duplicate, in the order they run.
const std::vector<Passo>& Plano(Sistema sistema);

// The routines that a choice may run, in plan order (each once): for reports and checks.
std::vector<const Rotina*> RotinasDoPlano(Sistema sistema);

// Why a duplicate of the integrated run leaves its person alone.
enum class SemFinanceiro {
    Nao,                 // its person is merged into the survivor's
    SemPessoa,           // it links to no person
    MesmaPessoa,         // it links to the survivor's person
    PessoaCompartilhada, // another client still links to its person
    SobreviventeAssume,  // the survivor had no person and takes this one
};

// Why the person stays, in the words of the preview and the journal ("" for Nao).
const char* MotivoSemFinanceiro(SemFinanceiro motivo);

// The routine of the plans with this name, or null.
const Rotina* RotinaPorNome(std::string_view nome);

// Decides the financial steps of one duplicate of the integrated run. `outrosVinculos` is
// the number of clients other than the duplicate that link to its person.
SemFinanceiro DecideFinanceiro(int32_t sobreviventeFinanceiro, int32_t financeiro, int outrosVinculos);

// A placeholder document: no digits at all, or every digit the same ("00000000000",
// "111.111.111-11"). Different customers share it, so it is never merged.
bool DocumentoGenerico(std::string_view documento);

} // namespace vardelo
