// Turning the client library's status vector into the tool's database failure.
#pragma once

#include <ibase.h>

#include <string>

namespace vardelo {

// The database error text: the interpreted texts in order, each after CR LF unless the text
// so far is empty or ends in a line feed, a final full stop removed.
std::string TextoStatus(const ISC_STATUS* status);

// Raises ErroBanco when the status vector reports an error.
void Verifica(const ISC_STATUS* status);

inline bool Falhou(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

} // namespace vardelo
