// Completing this tool's own limbo transactions (left by a crash between the two phases of an
// end) so that they agree with their partner database.
#pragma once

#include "sessao/Sessao.h"

#include <string>
#include <vector>

namespace vardelo {

// Completes the limbo transactions of a newly opened database of the session: one prepared
// second is committed; one prepared first is committed when its partner holds the same run's
// record, else rolled back. The partner is the session's other connection when it is open on
// that database, else a connection of its own. Returns what was done, one text per transaction,
// for the message box; raises ErroCliente, saying so, when the partner cannot be read.
std::vector<std::string> ResolveLimbo(Sessao& sessao, Conexao& conexao);

} // namespace vardelo
