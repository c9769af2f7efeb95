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

// A little-endian integer of an information buffer (database, statement or request info).
inline long LeInteiroInfo(const char* p, int bytes) {
    long valor = 0;
    for (int i = bytes - 1; i >= 0; --i)
        valor = (valor << 8) | static_cast<unsigned char>(p[i]);
    return valor;
}

inline bool Falhou(const ISC_STATUS* status) {
    return status[0] == 1 && status[1] != 0;
}

} // namespace vardelo
