// A loopback TCP relay in front of the test server, so a test can cut a live attachment.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vardelo::teste {

class ProxyTcp {
public:
    // Listens on 127.0.0.1 (a free port) and relays every connection to 127.0.0.1:destino.
    explicit ProxyTcp(int destino);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    int Porta() const { return porta_; }
    // Closes every relayed connection at once, as a network failure would.
    void Corta();

private:
    void Aceita();
    void Relaia(int a, int b);

    int destino_;
    int escuta_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::mutex mutex_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
    std::thread aceitador_;
};

} // namespace vardelo::teste
