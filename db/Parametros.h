// The parameter buffers of an attachment (DPB) and of a transaction (TPB).
#pragma once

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

// Version 3, read committed, record version, no wait.
std::vector<char> MontaTpb();

} // namespace vardelo
