/*
 * Turns the technician's pick, or a pair of database names, into the ordered folder lists that
 * drive the connect steps. The rest of the program then asks the resulting choice which databases
 * it uses.
 */
#include "sessao/Escolha.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace vardelo {

const char* NomeSistema(Sistema sistema) {
    switch (sistema) {
    case Sistema::Quenlo:
        return "quenlo";
    case Sistema::Financeiro:
        return "financeiro";
    case Sistema::Integrado:
        break;
    }
    return "integrado";
}

std::filesystem::path ArquivoBase(const std::filesystem::path& suite, const char* pastaSistema) {
    return suite / pastaSistema / kArquivoBase;
}

namespace {

// The system folders whose settings file a run of `sistema` needs.
std::vector<const char*> PastasDoSistema(Sistema sistema) {
    switch (sistema) {
    case Sistema::Quenlo:
        return {kPastaQuenlo};
    case Sistema::Financeiro:
        return {kPastaFinanceiro};
    case Sistema::Integrado:
        break;
    }
    return {kPastaQuenlo, kPastaFinanceiro};
}

} // namespace

// The copy into `usadas` comes before the client folder is added, so that folder is connected but
// never counted as necessary. The person run therefore connects its own database first and the
// client one second.
Escolha Escolha::Resolve(Sistema sistema, const std::filesystem::path& suite) {
    Escolha e;
    e.sistema = sistema;
    e.suite = suite;
    e.necessarias = PastasDoSistema(sistema);
    e.usadas = e.necessarias;
    // With an error code the file test does not throw: a path that cannot be examined counts as
    // not installed.
    std::error_code erro;
    if (sistema == Sistema::Financeiro &&
        std::filesystem::is_regular_file(ArquivoBase(suite, kPastaQuenlo), erro))
        e.usadas.push_back(kPastaQuenlo);
    return e;
}

Escolha Escolha::DosBancos(const std::string& bancoClientes, const std::string& bancoFinanceiro) {
    Escolha e;
    // A client name alone gives Quenlo, a financial name alone Financeiro, both Integrado. Two
    // empty names also give Financeiro, with no folder to connect.
    e.sistema = bancoClientes.empty()     ? Sistema::Financeiro
                : bancoFinanceiro.empty() ? Sistema::Quenlo
                                          : Sistema::Integrado;
    for (const auto& [pasta, banco] :
         {std::pair{kPastaQuenlo, &bancoClientes}, std::pair{kPastaFinanceiro, &bancoFinanceiro}})
        if (!banco->empty()) {
            e.usadas.push_back(pasta);
            e.bancos[pasta] = *banco;
        }
    e.necessarias = e.usadas;
    return e;
}

bool Escolha::UsaClientes() const {
    // Compares the text, since equal folder names need not share one pointer.
    return std::any_of(usadas.begin(), usadas.end(),
                       [](const char* p) { return std::string_view(p) == kPastaQuenlo; });
}

bool Escolha::UsaFinanceiro() const {
    return std::any_of(usadas.begin(), usadas.end(),
                       [](const char* p) { return std::string_view(p) == kPastaFinanceiro; });
}

} // namespace vardelo
