/*
 * Runs an undo from the terminal, from the login to the exit status. ExecutaDesfazer opens the
 * session, passes the options and two callbacks to Desfaz, and then prints the result it gets
 * back: messages first, a line per duplicate, the totals. The callbacks count the dangling
 * references before the undo and create the journal of the undo itself. EscreveDuplicata both
 * prints and counts, so it has to run for all the duplicates before EscreveTotais. A last count of
 * dangling references, compared with the first, can still turn a complete undo into a failure.
 */
#include "cli/Desfazer.h"

#include "cli/Painel.h"
#include "cli/Terminal.h"
#include "cli/Verificacao.h"
#include "db/BibliotecaCliente.h"
#include "desfazer/Desfazimento.h"
#include "diario/DiarioSqlite.h"

#include <iostream>

namespace vardelo::cli {

namespace fs = std::filesystem;

namespace {

// Totals of the run. The first three count duplicates, one state each; camposMantidos counts
// fields of duplicates that were reverted.
struct Contas {
    int revertidas = 0;
    int recusadas = 0;
    int naoGravadas = 0;
    int camposMantidos = 0;
};

// One duplicate's line (and its refused fields), counted.
void EscreveDuplicata(const DuplicataRevertida& d, bool simular, Contas& contas) {
    std::cout << "Documento " << d.duplicata.documento << ": duplicata " << d.duplicata.duplicata;
    if (!d.duplicata.nomeDuplicata.empty())
        std::cout << " \"" << d.duplicata.nomeDuplicata << "\"";
    std::cout << " (sobrevivente " << d.duplicata.sobrevivente << "): ";
    if (d.estado == EstadoDuplicata::kRevertida) {
        ++contas.revertidas;
        std::cout << (simular ? "seria desfeita" : "desfeita") << " - " << d.reinseridas
                  << " linha(s) reinserida(s), " << d.devolvidas << " linha(s) devolvida(s)";
        // The clause also appears with 0 fields returned when some were refused, so that the
        // refusals listed below it have a context.
        if (d.restaurados || !d.camposMantidos.empty())
            std::cout << ", " << d.restaurados << " campo(s) completado(s) devolvido(s)";
        std::cout << "\n";
        for (const std::string& campo : d.camposMantidos)
            std::cout << "  CAMPO RECUSADO: " << campo << "\n";
        contas.camposMantidos += static_cast<int>(d.camposMantidos.size());
    } else if (d.estado == EstadoDuplicata::kRecusada) {
        ++contas.recusadas;
        std::cout << "RECUSADA: " << d.motivo << "\n";
    } else {
        ++contas.naoGravadas;
        std::cout << "já está como antes da unificação (não gravada ou já desfeita); nada a desfazer\n";
    }
}

// In a simulation the same counts are worded as what would happen. The lines about kept fields and
// about the journal appear just when there is something to tell.
void EscreveTotais(const Contas& contas, const ResultadoDesfazer& r, bool simular) {
    std::cout << (simular ? "\nSimulação: " : "\n") << contas.revertidas << " duplicata(s) "
              << (simular ? "seriam desfeitas" : "desfeitas") << ", " << contas.recusadas << " recusada(s), "
              << contas.naoGravadas << " sem nada a desfazer." << (simular ? " Nada foi gravado." : "")
              << "\n";
    if (contas.camposMantidos)
        std::cout << contas.camposMantidos
                  << " campo(s) completado(s) pela unificação mudaram depois dela e ficaram como estão.\n";
    if (!r.diario.empty())
        std::cout << "Diário do desfazer: " << r.diario.string() << "\n";
}

// The dangling references after the undo, against those before; true when it added some (or
// they could not be counted).
bool SoltasNovas(Sessao& sessao, const Soltas& antes) {
    // A count that fails is treated like new dangling references: the undo is already done, and
    // the exit status must not report success for something that could not be checked.
    try {
        const Soltas depois = ContaSoltas(sessao.Zirel(), sessao.Financeiro());
        sessao.DesfazPendentes(); // only read
        if (EscreveSoltas(std::cout, antes, depois)) {
            std::cout << "ATENÇÃO: o desfazer deixou referências soltas novas.\n";
            return true;
        }
    } catch (const std::exception& e) {
        Erro("Não foi possível verificar as referências: " + TextoDeErro(e.what()));
        return true;
    }
    return false;
}

} // namespace

int ExecutaDesfazer(const Opcoes& opcoes) {
    CarregaBibliotecaCliente();
    // Runs before the session is created, as the session needs the client library loaded. No
    // access, as when the user gives up at the prompt, ends the program with its own status,
    // before any connection.
    const std::optional<Acesso> acesso = PedeAcesso(opcoes);
    if (!acesso)
        return kInterrompido;
    Sessao sessao(acesso->credenciais);
    // Set before Desfaz receives the session, so that it already holds for the work done there.
    if (opcoes.simular)
        sessao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    OpcoesDesfazer o;
    o.documento = opcoes.documento;
    o.simular = opcoes.simular;
    // Naming the suite makes the undo refuse a journal of other databases with
    // DiarioDeOutrasBases; left unset, that comparison has nothing to go by.
    if (!opcoes.aceitarOutrasBases)
        o.suite = PastaDaSuite(opcoes);
    // The dangling references before the undo, to be counted again after it as after a merge.
    std::optional<Soltas> antes;
    // The count needs open connections and data not yet touched, hence a callback after
    // connecting. It writes to a local variable by reference, which must outlive the call to
    // Desfaz.
    if (opcoes.verificar)
        o.aposConectar = [&](Sessao& c) { antes = ContaSoltas(c.Zirel(), c.Financeiro()); };
    // The undo's journal goes beside the one being undone. A bare file name such as "merge.db" has
    // an empty parent path, which here becomes the current folder.
    const fs::path pastaDiarios =
        opcoes.desfazer->parent_path().empty() ? fs::path(".") : opcoes.desfazer->parent_path();
    ResultadoDesfazer r;
    try {
        r = Desfaz(sessao, *opcoes.desfazer, o,
                   [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
                       return DiarioSqlite::CriaNaPasta(pastaDiarios, cabecalho);
                   });
    } catch (const std::exception& e) {
        Erro(TextoDeErro(e.what()));
        // This error has a remedy the user can apply, so it gets a hint besides its text; other
        // errors are shown as they are.
        if (dynamic_cast<const DiarioDeOutrasBases*>(&e))
            Explica({"  O que fazer: indique a pasta da suíte do diário (--pasta) ou, se as bases mudaram de "
                     "lugar, --aceitar-outras-bases."});
        Erro(opcoes.simular ? "Simulação: nada foi gravado." : "Nada foi desfeito.");
        return kFalha;
    }
    for (const std::string& m : r.mensagens)
        Erro(ParaTerminal(m));
    Contas contas;
    for (const DuplicataRevertida& d : r.duplicatas)
        EscreveDuplicata(d, opcoes.simular, contas);
    EscreveTotais(contas, r, opcoes.simular);
    // Without a first count there is nothing to compare, and a simulation leaves the data as it
    // was. The order of the tests matters: the first one guards the dereference of antes.
    const bool soltasNovas = antes && !opcoes.simular && SoltasNovas(sessao, *antes);
    // Duplicates with nothing to undo do not count as failure. With 10 undone and 1 refused the
    // status is kFalha; with 10 undone and 3 already as before it is kSucesso, provided no field
    // was kept and no new dangling reference appeared.
    return contas.recusadas > 0 || contas.camposMantidos > 0 || soltasNovas ? kFalha : kSucesso;
}

} // namespace vardelo::cli
