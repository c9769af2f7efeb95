#include "app/Sinais.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <atomic>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

std::atomic<SinaisDeFecho*> instancia{nullptr};

#ifdef _WIN32

// Runs on a thread the system starts for the event.
BOOL WINAPI AoControle(DWORD tipo) {
    if (tipo != CTRL_C_EVENT && tipo != CTRL_BREAK_EVENT && tipo != CTRL_CLOSE_EVENT)
        return FALSE;
    if (SinaisDeFecho* alvo = instancia.load())
        QMetaObject::invokeMethod(alvo, &SinaisDeFecho::FechamentoPedido, Qt::QueuedConnection);
    if (tipo == CTRL_CLOSE_EVENT)
        Sleep(INFINITE); // the process ends when the close is done, or when the system ends it
    return TRUE;
}

void Instala() {
    // The handler registered last is asked first: register ours again on top.
    SetConsoleCtrlHandler(AoControle, FALSE);
    SetConsoleCtrlHandler(AoControle, TRUE);
}

#else

const int kSinais[] = {SIGINT, SIGTERM, SIGHUP};
// Signals the program was started with ignored (nohup, a background job) stay ignored.
bool ignorado[std::size(kSinais)]{};
// The self-pipe: the handler writes the signal's number at [1], the event loop reads [0].
int pontas[2] = {-1, -1};

void AoSinal(int sinal) {
    const int salvo = errno;
    const char byte = static_cast<char>(sinal);
    // A full socket already holds requests enough; nothing else is safe to do here.
    [[maybe_unused]] const ssize_t escritos = ::write(pontas[1], &byte, 1);
    errno = salvo;
}

void Instala() {
    struct sigaction acao {};
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSinais); ++i) {
        acao.sa_handler = ignorado[i] ? SIG_IGN : AoSinal;
        sigaction(kSinais[i], &acao, nullptr);
    }
}

bool CriaPontas() {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pontas) != 0)
        return false;
    for (int ponta : pontas) {
        ::fcntl(ponta, F_SETFL, ::fcntl(ponta, F_GETFL) | O_NONBLOCK);
        ::fcntl(ponta, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

#endif

} // namespace

SinaisDeFecho& SinaisDeFecho::Instancia() {
    if (SinaisDeFecho* existente = instancia.load())
        return *existente;
    auto* nova = new SinaisDeFecho(QCoreApplication::instance());
    instancia = nova;
    Instala();
    return *nova;
}

void SinaisDeFecho::Reinstala() {
    if (instancia.load())
        Instala();
}

SinaisDeFecho::SinaisDeFecho(QObject* pai) : QObject(pai) {
#ifndef _WIN32
    // The socket outlives this object: a handler may still write to it while the program ends.
    if (pontas[0] < 0 && !CriaPontas())
        qFatal("SinaisDeFecho: socketpair failed");
    for (size_t i = 0; i < std::size(kSinais); ++i) {
        struct sigaction atual {};
        sigaction(kSinais[i], nullptr, &atual);
        ignorado[i] = atual.sa_handler == SIG_IGN;
    }
    aviso_ = new QSocketNotifier(static_cast<qintptr>(pontas[0]), QSocketNotifier::Read, this);
    connect(aviso_, &QSocketNotifier::activated, this, &SinaisDeFecho::LeSinais);
#endif
    connect(this, &QObject::destroyed, [] { instancia = nullptr; });
}

void SinaisDeFecho::LeSinais() {
#ifndef _WIN32
    char bytes[16];
    ssize_t lidos = 0;
    while ((lidos = ::read(pontas[0], bytes, sizeof bytes)) > 0)
        for (ssize_t i = 0; i < lidos; ++i)
            emit FechamentoPedido();
#endif
}
