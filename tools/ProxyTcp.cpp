#include "tools/ProxyTcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vardelo::teste {

namespace {

sockaddr_in Loopback(int porta) {
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return endereco;
}

} // namespace

ProxyTcp::ProxyTcp(int destino, int porta) : destino_(destino) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int sim = 1;
    ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in endereco = Loopback(porta);
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(escuta_, 8) != 0)
        throw std::runtime_error("proxy: cannot listen");
    socklen_t tamanho = sizeof endereco;
    ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    porta_ = ntohs(endereco.sin_port);
    aceitador_ = std::thread([this] { Aceita(); });
}

ProxyTcp::~ProxyTcp() {
    parar_ = true;
    Corta();
    ::shutdown(escuta_, SHUT_RDWR);
    ::close(escuta_);
    aceitador_.join();
    for (std::thread& t : threads_)
        t.join();
}

void ProxyTcp::Aceita() {
    while (!parar_) {
        pollfd p{escuta_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const int cliente = ::accept(escuta_, nullptr, nullptr);
        if (cliente < 0)
            continue;
        const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in destino = Loopback(destino_);
        if (::connect(servidor, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) {
            ::close(cliente);
            ::close(servidor);
            continue;
        }
        // Firebird's packets are small request/answer pairs: no coalescing delay in between.
        const int sim = 1;
        ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        ::setsockopt(servidor, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        ++conexoes_;
        std::lock_guard trava(mutex_);
        sockets_.push_back(cliente);
        sockets_.push_back(servidor);
        threads_.emplace_back([this, cliente, servidor] { Relaia(cliente, servidor); });
    }
}

void ProxyTcp::Relaia(int cliente, int servidor) {
    char buffer[16384];
    pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    bool servidorFalouPorUltimo = true; // the first client send opens a round trip too
    while (!parar_) {
        if (::poll(p, 2, 100) < 0)
            break;
        bool fim = false;
        for (int i = 0; i < 2 && !fim; ++i) {
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p[i].fd, buffer, sizeof buffer, 0);
            fim = n <= 0 || ::send(p[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n;
            if (n <= 0)
                continue;
            if (i == 0) {
                bytesDoCliente_ += n;
                if (servidorFalouPorUltimo)
                    ++idasEVoltas_;
                servidorFalouPorUltimo = false;
            } else {
                bytesDoServidor_ += n;
                servidorFalouPorUltimo = true;
            }
        }
        if (fim)
            break;
    }
    ::shutdown(cliente, SHUT_RDWR);
    ::shutdown(servidor, SHUT_RDWR);
}

void ProxyTcp::Corta() {
    std::lock_guard trava(mutex_);
    for (int s : sockets_)
        ::shutdown(s, SHUT_RDWR);
}

TrafegoTcp ProxyTcp::Trafego() const {
    return {conexoes_.load(), idasEVoltas_.load(), bytesDoCliente_.load(), bytesDoServidor_.load()};
}

} // namespace vardelo::teste
