/*
 * Builds a small database of paired clients for the round-trip probes and reads the traffic a step
 * costs. The constructor settles folder and credentials, creates and fills the database over a
 * direct connection and only then starts the relay, so the filling is not counted. A probe
 * connects by the name Nome gives, reads Trafego before and after a step and hands both readings
 * to Imprime, which prints their difference per run.
 */
#include "bench/Sonda.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace vardelo::bench {

Sonda::Sonda(int clientes, bool remota) {
    if (remota) {
        servidor_ = teste::ServidorTeste::DoAmbiente();
        if (!servidor_)
            throw std::runtime_error(
                "no test server in the environment (source scripts/servidor-teste.sh and "
                "call servidor_teste_iniciar)");
        pasta_ = std::make_unique<teste::PastaTemporaria>(servidor_->pasta);
        credenciais_ = servidor_->credenciais;
    } else {
        pasta_ = std::make_unique<teste::PastaTemporaria>();
        credenciais_ = teste::CredenciaisEmbutidas();
    }
    arquivo_ = (*pasta_ / "sonda.fdb").string();
    teste::BancoTeste banco(servidor_ ? servidor_->Nome(arquivo_) : arquivo_, teste::EsquemaZirel(),
                            credenciais_);
    // MOD brings c + 1 down to an even number, so clients 1 and 2 get document 1001, and 3 and 4
    // get 1002. With an odd count the last client has its document to itself.
    banco.Executa("EXECUTE BLOCK AS DECLARE c INTEGER = 1; BEGIN WHILE (c <= " + std::to_string(clientes) +
                  ") DO BEGIN "
                  "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) "
                  "VALUES (:c, 'Cliente ' || :c, 1000 + (:c + 1 - MOD(:c + 1, 2)) / 2, :c); "
                  "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (:c, :c); "
                  "INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (:c, :c); "
                  "c = c + 1; END END");
    banco.Desconecta();
    // relay_ stays null for embedded access, which is what Nome and Trafego test.
    if (servidor_)
        relay_ = std::make_unique<teste::ProxyTcp>(servidor_->porta);
}

std::string Sonda::Nome() const {
    if (!relay_)
        return arquivo_;
    return servidor_->servidor + "/" + std::to_string(relay_->Porta()) + ":" + arquivo_;
}

teste::TrafegoTcp Sonda::Trafego() const {
    return relay_ ? relay_->Trafego() : teste::TrafegoTcp{};
}

void Imprime(const std::string& nome, const teste::TrafegoTcp& antes, const teste::TrafegoTcp& depois,
             long vezes) {
    const double n = static_cast<double>(vezes);
    std::printf("| %s | %.2f | %.0f | %.0f |\n", nome.c_str(),
                static_cast<double>(depois.idasEVoltas - antes.idasEVoltas) / n,
                static_cast<double>(depois.bytesDoCliente - antes.bytesDoCliente) / n,
                static_cast<double>(depois.bytesDoServidor - antes.bytesDoServidor) / n);
    std::fflush(stdout);
}

} // namespace vardelo::bench
