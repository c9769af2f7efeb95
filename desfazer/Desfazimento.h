// Undoing a journalled merge: the deleted rows inserted again and the changed rows pointed back,
// duplicate by duplicate, with the same whole-unit and two-phase end as the merge.
#pragma once

#include "diario/Diario.h"
#include "diario/DiarioSqlite.h"
#include "sessao/Sessao.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

// The journal names other databases than the suite's settings files do.
class DiarioDeOutrasBases : public ErroDiario {
public:
    using ErroDiario::ErroDiario;
};

struct OpcoesDesfazer {
    std::optional<std::string> documento; // only this document's duplicates
    bool simular = false;                 // do everything, then roll it back
    // The suite folder whose settings files name the databases the journal must name; none:
    // any databases (an explicit choice of the user).
    std::optional<std::filesystem::path> suite;
    // Called once the databases are open, before anything is changed (the front end counts
    // dangling references there, to count them again after).
    std::function<void(Sessao&)> aposConectar;
    // Told the moments of the two-phase end (tests stop the undo there).
    ObservadorDuasFases observador;
};

struct DuplicataRevertida {
    DuplicataDiario duplicata; // its codes and names, as the journal holds them
    std::string estado;        // EstadoDuplicata::kRevertida, kRecusada or kNaoGravada
    std::string motivo;        // why it was refused
    int reinseridas = 0;       // deleted rows inserted again
    int devolvidas = 0;        // changed rows pointed back
    int restaurados = 0;       // fields filled by --completar given back their old value
    // Fields filled by --completar and changed since: left as they are, each with why.
    std::vector<std::string> camposMantidos;
};

struct ResultadoDesfazer {
    std::vector<DuplicataRevertida> duplicatas; // in the order they were undone (last merged first)
    std::filesystem::path diario;               // the undo's own journal
    std::vector<std::string> mensagens;         // limbo transactions resolved at connect
};

// Undoes the duplicates of the journal `arquivo`. Refuses (ErroDiario, nothing changed) a journal
// of other databases than the suite's, and one already undone: the merge journal records each
// undo, and a second one would write old images over what changed since. Connects to the databases the
// journal names, completes this tool's limbo transactions there, then undoes each duplicate merged in it,
// last first, as one unit in both databases; a duplicate whose rows changed since the merge is refused with
// the reason and left as it is. Commits everything at the end in two phases (a preview rolls back). `fabrica`
// makes the undo's own journal (none in a preview). Raises ErroDiario or a database failure; then nothing is
// committed.
ResultadoDesfazer Desfaz(Sessao& sessao, const std::filesystem::path& arquivo, const OpcoesDesfazer& opcoes,
                         const FabricaDiario& fabrica);

} // namespace vardelo
