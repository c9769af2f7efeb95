// A loopback relay that counts what a Firebird client exchanges with its server.
// Usage: vardelo-bench-relay --destino PORTA [--porta P]
// Prints "porta=P" once it listens, relays until SIGTERM or SIGINT, then prints
// "conexoes=.. idas_e_voltas=.. bytes_do_cliente=.. bytes_do_servidor=..". A round trip is a
// client send that follows a server reply: the number of network waits, whatever the latency.
#include "tools/ProxyTcp.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    int destino = 0, porta = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string nome = argv[i];
        if (nome == "--destino")
            destino = std::stoi(argv[i + 1]);
        else if (nome == "--porta")
            porta = std::stoi(argv[i + 1]);
    }
    if (destino <= 0 || argc % 2 == 0) {
        std::fprintf(stderr, "uso: vardelo-bench-relay --destino PORTA [--porta P]\n");
        return 2;
    }
    // Blocked before the relay's threads start, so that they inherit the mask and only
    // sigwait below sees the signals.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    try {
        vardelo::teste::ProxyTcp proxy(destino, porta);
        std::printf("porta=%d\n", proxy.Porta());
        std::fflush(stdout);
        int sinal = 0;
        sigwait(&sinais, &sinal);
        const vardelo::teste::TrafegoTcp t = proxy.Trafego();
        std::printf("conexoes=%lld idas_e_voltas=%lld bytes_do_cliente=%lld bytes_do_servidor=%lld\n",
                    static_cast<long long>(t.conexoes), static_cast<long long>(t.idasEVoltas),
                    static_cast<long long>(t.bytesDoCliente), static_cast<long long>(t.bytesDoServidor));
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-relay: %s\n", e.what());
        return 1;
    }
}
