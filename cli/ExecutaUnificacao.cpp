/*
 * Takes the options of a merge or preview through the checks that can refuse it, then hands them
 * to Execucao. The order is plan, output name, settings files, client library, access and backups,
 * so a bad plan or a missing file is reported before a password is asked for. Execucao keeps
 * references to the options, the choice and the access, so these locals must outlive its Executa
 * call.
 */
#include "cli/ExecutaUnificacao.h"

#include "cli/Execucao.h"
#include "cli/Seguranca.h"
#include "db/BibliotecaCliente.h"

#include <iostream>

namespace vardelo::cli {

namespace fs = std::filesystem;

namespace {

// True when every settings file the choice needs is there; otherwise says which is missing.
bool ConfiguracaoPresente(const Escolha& escolha) {
    for (const char* sistema : escolha.necessarias) {
        const fs::path ini = escolha.Arquivo(sistema);
        // With an error_code the test does not throw: a path that cannot be examined counts as
        // missing.
        std::error_code erro;
        if (!fs::is_regular_file(ini, erro)) {
            Erro("Arquivo de configuração não encontrado: " + ini.string());
            Explica({"  O que fazer: confira a pasta da suíte (--pasta); nela deve haver \"" +
                     std::string(sistema) + "/" + kArquivoBase + "\"."});
            return false;
        }
    }
    return true;
}

} // namespace

int ExecutaUnificacao(const Opcoes& dadas) {
    Opcoes opcoes = dadas;
    const fs::path pasta = PastaDaSuite(opcoes);
    std::optional<PlanoLido> plano;
    if (opcoes.plano) {
        // The whole file is checked before anything connects: a plan with faults changes nothing.
        try {
            plano = LePlano(*opcoes.plano);
        } catch (const ErroPlanoArquivo& e) {
            Erro("o plano " + opcoes.plano->string() + " tem erros; nada foi alterado:");
            for (const std::string& erro : e.erros)
                Explica({"  " + erro});
            return kFalha;
        }
        if (opcoes.sistemaDado && plano->sistema != opcoes.sistema) {
            Erro(std::string("o plano é do sistema ") + NomeSistema(plano->sistema) + ", não do sistema " +
                 NomeSistema(opcoes.sistema) + "; nada foi alterado.");
            return kFalha;
        }
        // Without a system in the options the plan's own one applies. Escolha::Resolve and
        // Execucao read it below, so they must get this copy and not dadas.
        opcoes.sistema = plano->sistema;
    }
    // Tested up front because EscrevePrevia writes the plan only after the whole preview has run.
    // A lookup that fails makes exists return false, and the run goes on.
    if (std::error_code erro; opcoes.planoSaida && fs::exists(*opcoes.planoSaida, erro)) {
        Erro("o plano " + opcoes.planoSaida->string() + " já existe (escolha outro nome).");
        return kFalha;
    }
    const Escolha escolha = Escolha::Resolve(opcoes.sistema, pasta);
    if (!ConfiguracaoPresente(escolha))
        return kFalha;
    // A missing client library is said before anything is asked of the user.
    CarregaBibliotecaCliente();
    const std::optional<Acesso> acesso = PedeAcesso(opcoes);
    if (!acesso)
        return kInterrompido;
    if (opcoes.copiaSeguranca) {
        // The backup reports on std::cerr, so text still held in std::cout goes out first and
        // keeps its place on the terminal.
        std::cout << std::flush;
        if (!FazCopiasSeguranca(escolha, *opcoes.copiaSeguranca, acesso->credenciais, std::cerr, std::cerr))
            return kFalha;
    }
    return Execucao(opcoes, escolha, *acesso, plano).Executa();
}

} // namespace vardelo::cli
