// A loopback TCP relay in front of a Firebird server: a test can cut a live attachment, and the
// benchmark counts the round trips and bytes a client spends.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace vardelo::teste {

// What crossed the relay since it started, over all connections.
struct TrafegoTcp {
    int64_t conexoes = 0;
    // Client sends that follow a server reply (or open the connection): the waits for the
    // network a client cannot avoid, whatever the latency.
    int64_t idasEVoltas = 0;
    int64_t bytesDoCliente = 0;
    int64_t bytesDoServidor = 0;
};

class ProxyTcp {
public:
    // Listens on 127.0.0.1 (port `porta`, 0 for a free one) and relays every connection to
    // 127.0.0.1:destino.
    explicit ProxyTcp(int destino, int porta = 0);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    int Porta() const { return porta_; }
    // Closes every relayed connection at once, as a network failure would.
    void Corta();
    // The traffic so far. A client call that waited for its answer is fully counted when it
    // returns; a send the client library defers is counted when it finally goes out.
    TrafegoTcp Trafego() const;

private:
    void Aceita();
    void Relaia(int cliente, int servidor);

    int destino_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int64_t> conexoes_{0}, idasEVoltas_{0}, bytesDoCliente_{0}, bytesDoServidor_{0};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread aceitador_;
};

} // namespace vardelo::teste
