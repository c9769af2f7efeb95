// What the round-trip probes share: a small client database, made by embedded access or on the
// test server of scripts/servidor-teste.sh, reached through an in-process counting relay.
#pragma once

#include "tools/BancoTeste.h"
#include "tools/ProxyTcp.h"

#include <memory>
#include <optional>
#include <string>

namespace vardelo::bench {

class Sonda {
public:
    // Creates a database with the client database's schema and `clientes` clients in pairs that
    // share a document, each with one contract and one material: on the test server when
    // `remota` (VARDELO_TESTE_* in the environment), else in a temporary folder by embedded
    // access. Raises when a remote probe finds no server.
    Sonda(int clientes, bool remota);

    // The database's name: through the relay when remote, else the bare path.
    std::string Nome() const;
    const Credenciais& Acesso() const { return credenciais_; }
    // The relay's traffic so far (nothing for embedded access).
    teste::TrafegoTcp Trafego() const;

private:
    std::optional<teste::ServidorTeste> servidor_;
    std::unique_ptr<teste::PastaTemporaria> pasta_;
    std::string arquivo_;
    Credenciais credenciais_;
    std::unique_ptr<teste::ProxyTcp> relay_;
};

// Runs one update many times in each way of calling the client library and prints round trips,
// CPU and wall time per statement (bench/Variantes.cpp).
void Variantes(Sonda& sonda, int clientes, int vezes);

// Prints one Markdown table row: the step, then per time: round trips, bytes sent, bytes received.
void Imprime(const std::string& nome, const teste::TrafegoTcp& antes, const teste::TrafegoTcp& depois,
             long vezes = 1);

} // namespace vardelo::bench
