#include "db/Status.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Texto.h"

#include <vector>

namespace vardelo {

namespace {

// The most clusters read from one status vector: a guard against a vector whose end marker was
// overwritten, far more than the client library ever reports for one failure.
constexpr int kMaxAgrupamentos = 40;

// The engine codes of the error part of a status vector, in order, and its first
// operating-system error.
std::vector<long> Codigos(const ISC_STATUS* s, std::optional<ErroDoSistema>& sistema) {
    std::vector<long> codigos;
    for (int i = 0; i < kMaxAgrupamentos && s[0] != isc_arg_end && s[0] != isc_arg_warning; ++i) {
        switch (s[0]) {
        case isc_arg_gds:
            codigos.push_back(static_cast<long>(s[1]));
            s += 2;
            break;
        case isc_arg_unix:
        case isc_arg_win32:
            if (!sistema)
                sistema = ErroDoSistema{static_cast<long>(s[0]), static_cast<long>(s[1]), {}};
            s += 2;
            break;
        case isc_arg_interpreted:
            if (!sistema)
                sistema = ErroDoSistema{isc_arg_interpreted, 0, DeAnsi(reinterpret_cast<const char*>(s[1]))};
            s += 2;
            break;
        case isc_arg_cstring:
            s += 3;
            break;
        default:
            s += 2;
            break;
        }
    }
    return codigos;
}

} // namespace

std::string TextoStatus(const ISC_STATUS* status) {
    std::string mensagem;
    const ISC_STATUS* p = status;
    char buffer[1024];
    while (Fb().interpret(buffer, sizeof buffer, &p) > 0) {
        if (!mensagem.empty() && mensagem.back() != '\n')
            mensagem += "\r\n";
        mensagem += DeAnsi(buffer);
    }
    if (!mensagem.empty() && mensagem.back() == '.')
        mensagem.pop_back();
    return mensagem;
}

void Verifica(const ISC_STATUS* status) {
    if (!Falhou(status))
        return;
    const long codigoSql = Fb().sqlcode(status);
    std::optional<ErroDoSistema> sistema;
    std::vector<long> codigos = Codigos(status, sistema);
    LancaErroBanco(TextoStatus(status), codigoSql, std::move(codigos), sistema);
}

} // namespace vardelo
