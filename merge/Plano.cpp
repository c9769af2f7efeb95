/*
 * Turns each system choice into the ordered steps that merge one duplicate, and settles the
 * questions around them: which code a step binds, why a person stays, which documents are
 * placeholders. A step holds no code, only a Valor that CodigoDoValor resolves against a given
 * duplicate, so one list serves every duplicate. The lists are built at the first call to Plano
 * and handed out by reference. RotinasDoPlano and RotinaPorNome derive from them, so a routine
 * added to a plan reaches both.
 */
#include "merge/Plano.h"

#include "db/Conexao.h"

#include <algorithm>
#include <cctype>

namespace vardelo {

namespace {

using enum Valor;
using enum Condicao;

// The eight repointing routines of the financial database, in the order a merge runs them.
std::vector<Passo> PassosFinanceiros(Condicao condicao, Valor sobrevivente, Valor duplicata) {
    std::vector<Passo> passos;
    for (const Rotina* r : RotinasFinanceiras())
        passos.push_back({r, condicao, sobrevivente, duplicata});
    return passos;
}

std::vector<Passo> Junta(std::initializer_list<std::vector<Passo>> partes) {
    std::vector<Passo> todos;
    for (const auto& p : partes)
        todos.insert(todos.end(), p.begin(), p.end());
    return todos;
}

} // namespace

const std::vector<Passo>& Plano(Sistema sistema) {
    // Deletion comes last: the rows that hold the duplicate's code must carry the survivor's
    // before the duplicate's own row goes.
    static const std::vector<Passo> clientes{
        {&kAtualizaContrato, Sempre, Sobrevivente, Valor::Duplicata},
        {&kAtualizaMateriais, Sempre, Sobrevivente, Valor::Duplicata},
        {&kExcluiCliente, Sempre, Valor::Duplicata, Valor::Duplicata},
    };
    static const std::vector<Passo> pessoas = Junta({
        PassosFinanceiros(Sempre, Sobrevivente, Valor::Duplicata),
        {{&kAtualizaPessoaClientes, ComSistemaClientes, Sobrevivente, Valor::Duplicata},
         {&kExcluiPessoa, Sempre, Valor::Duplicata, Valor::Duplicata}},
    });
    // The survivor takes over the person before the duplicate's client row is deleted, and that
    // client row goes before the person it links to. MovePessoa guards both the repointing and the
    // person's deletion, so a person whose records stay is not deleted.
    static const std::vector<Passo> integrado = Junta({
        {{&kAtualizaContrato, Sempre, Sobrevivente, Valor::Duplicata},
         {&kAtualizaMateriais, Sempre, Sobrevivente, Valor::Duplicata}},
        PassosFinanceiros(MovePessoa, SobreviventeFinanceiro, DuplicataFinanceiro),
        {{&kAssumePessoa, SobreviventeAssume, DuplicataFinanceiro, Sobrevivente},
         {&kExcluiCliente, Sempre, Valor::Duplicata, Valor::Duplicata},
         {&kExcluiPessoa, MovePessoa, DuplicataFinanceiro, DuplicataFinanceiro}},
    });
    switch (sistema) {
    case Sistema::Quenlo:
        return clientes;
    case Sistema::Financeiro:
        return pessoas;
    case Sistema::Integrado:
        break;
    }
    return integrado;
}

std::vector<const Rotina*> RotinasDoPlano(Sistema sistema) {
    std::vector<const Rotina*> rotinas;
    for (const Passo& p : Plano(sistema))
        if (std::find(rotinas.begin(), rotinas.end(), p.rotina) == rotinas.end())
            rotinas.push_back(p.rotina);
    return rotinas;
}

int32_t CodigoDoValor(Valor valor, const vardelo::Duplicata& d) {
    switch (valor) {
    case Valor::Sobrevivente:
        return d.sobrevivente;
    case Valor::Duplicata:
        return d.duplicata;
    case Valor::SobreviventeFinanceiro:
        return d.sobreviventeFinanceiro;
    case Valor::DuplicataFinanceiro:
        return d.duplicataFinanceiro;
    }
    return 0;
}

const char* MotivoSemFinanceiro(SemFinanceiro motivo) {
    switch (motivo) {
    case SemFinanceiro::Nao:
        return "";
    case SemFinanceiro::SemPessoa:
        return "sem pessoa";
    case SemFinanceiro::MesmaPessoa:
        return "mesma pessoa do sobrevivente";
    case SemFinanceiro::PessoaCompartilhada:
        return "pessoa ligada a outro cliente";
    case SemFinanceiro::SobreviventeAssume:
        return "o sobrevivente, sem pessoa, passa a usar esta";
    }
    return "";
}

const Rotina* RotinaPorNome(std::string_view nome) {
    // The integrated plan lacks kAtualizaPessoaClientes, which only the person plan supplies, so
    // one plan is not enough. Routines made by Referencias::CriaPasso belong to no plan and are
    // not searched here.
    for (Sistema s : {Sistema::Integrado, Sistema::Financeiro, Sistema::Quenlo})
        for (const Rotina* r : RotinasDoPlano(s))
            if (nome == r->nome)
                return r;
    return nullptr;
}

SemFinanceiro DecideFinanceiro(int32_t sobreviventeFinanceiro, int32_t financeiro, int outrosVinculos) {
    // The order of the tests decides overlapping cases. Survivor 0, duplicate 0 gives SemPessoa,
    // not SobreviventeAssume; survivor 0, duplicate 7 with two other links gives
    // SobreviventeAssume, since taking over a link neither moves nor deletes the person.
    if (financeiro == 0)
        return SemFinanceiro::SemPessoa;
    if (sobreviventeFinanceiro == 0)
        return SemFinanceiro::SobreviventeAssume;
    if (sobreviventeFinanceiro == financeiro)
        return SemFinanceiro::MesmaPessoa;
    // Moving and deleting a person another client still links to would hand that client's
    // records to a different customer and leave the client pointing at nothing.
    if (outrosVinculos > 0)
        return SemFinanceiro::PessoaCompartilhada;
    return SemFinanceiro::Nao;
}

bool DocumentoGenerico(std::string_view documento) {
    // Zero means no digit seen yet and cannot be confused with the character '0'. For "11.2" the
    // second 1 matches, the dot is skipped and the 2 returns false.
    char primeiro = 0;
    for (const char c : documento) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            continue;
        if (primeiro == 0)
            primeiro = c;
        else if (c != primeiro)
            return false;
    }
    return true;
}

} // namespace vardelo
