#include "db/Parametros.h"

#include "db/Erros.h"
#include "db/Texto.h"

#include <ibase.h>

#include <cstdlib>

namespace vardelo {

namespace {

// The limit applies after conversion, because the length byte counts code page bytes: "é" is two
// bytes in UTF-8 but one here.
void Anexa(std::vector<char>& dpb, char item, const std::string& valorUtf8, const char* oque) {
    const std::string valor = ParaAnsi(valorUtf8);
    if (valor.size() > 255)
        throw ErroCliente(std::string("The database ") + oque + " is longer than 255 characters");
    dpb.push_back(item);
    dpb.push_back(static_cast<char>(valor.size()));
    dpb.insert(dpb.end(), valor.begin(), valor.end());
}

} // namespace

Credenciais Credenciais::DoAmbiente() {
    Credenciais c;
    // An unset or empty ISC_USER leaves the default name in place.
    if (const char* u = std::getenv("ISC_USER"); u && *u)
        c.usuario = u;
    if (const char* s = std::getenv("ISC_PASSWORD"))
        c.senha = s;
    return c;
}

std::vector<char> MontaDpb(const Credenciais& credenciais) {
    std::vector<char> dpb{isc_dpb_version1};
    Anexa(dpb, isc_dpb_user_name, credenciais.usuario, "user name");
    Anexa(dpb, isc_dpb_password, credenciais.senha, "password");
    return dpb;
}

std::vector<char> MontaDpbLocal(const Credenciais& credenciais, uint32_t paginasCache) {
    std::vector<char> dpb = MontaDpb(credenciais);
    // Settings of this attachment, as firebird.conf lines: the embedded engine alone (a server
    // never gets it: its cache is its own, shared by its users) and its page cache, which a
    // page buffer count in the database's header still overrides (isc_dpb_num_buffers is not
    // honoured by this engine on a first attachment).
    Anexa(dpb, isc_dpb_config, "Providers=Engine12\nDefaultDbCachePages=" + std::to_string(paginasCache),
          "configuration");
    return dpb;
}

std::vector<char> MontaTpb() {
    return {isc_tpb_version3, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait};
}

} // namespace vardelo
