// The parameter buffers of an attachment (DPB) and of a transaction (TPB).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vardelo {

// The database user and password, one pair for both connections. Never shown or written.
struct Credenciais {
    std::string usuario = "SYSDBA";
    std::string senha;

    // ISC_USER (default "SYSDBA") and ISC_PASSWORD, as Firebird's own tools read them.
    static Credenciais DoAmbiente();
};

// Version 1, then the user name and the password, each with a one-byte length, in the
// code page of the databases. Nothing else: no character set, no dialect, no role.
std::vector<char> MontaDpb(const Credenciais& credenciais);

// The same for an attachment to the engine in this process, with its page cache: the engine
// alone (a server never gets it) and `paginasCache` page buffers unless the database's header
// sets its own.
std::vector<char> MontaDpbLocal(const Credenciais& credenciais, uint32_t paginasCache);

// Version 3, read committed, record version, no wait.
std::vector<char> MontaTpb();

} // namespace vardelo
