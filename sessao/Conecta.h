// Connecting what a choice uses: the merge run, the terminal's check before it and the undo
// all connect this way.
#pragma once

#include "sessao/Escolha.h"
#include "sessao/Mensagens.h"
#include "sessao/Sessao.h"

#include <string>
#include <vector>

namespace vardelo {

struct Conectadas {
    bool conectadas = false;        // every database of the choice is open
    std::string sistemaSemConexao;  // else the system whose connect step answered false
    bool zirel = false;             // the client database is open for the choice
    bool financeiro = false;        // the financial database is open for the choice
    std::vector<std::string> limbo; // what limbo recovery did, one text each
};

// Connects the databases of `escolha` in its order: by the connect step and the settings file
// (its failure told to `mensagens`), or, for a database the choice names, by opening it (a
// failure raised). After each opening this tool's limbo transactions there are completed; each
// text of that is told to `mensagens` (when given) and returned. With both databases open, their
// page caches are shared out by size when the engine runs in this process (RepartePaginasLocais).
Conectadas Conecta(Sessao& sessao, const Escolha& escolha, Mensagens* mensagens);

} // namespace vardelo
