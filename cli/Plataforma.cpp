#include "cli/Plataforma.h"
#include "db/Conexao.h"
#include "db/Processo.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <thread>
#endif

namespace vardelo::cli {

namespace {

std::atomic<bool> interrupcao{false};
std::atomic<int> protegidos{0};

bool EhTerminal(std::FILE* arquivo) {
#ifdef _WIN32
    return _isatty(_fileno(arquivo)) != 0;
#else
    return isatty(fileno(arquivo)) != 0;
#endif
}

#ifdef _WIN32
BOOL WINAPI AoControle(DWORD tipo) {
    if (tipo != CTRL_C_EVENT && tipo != CTRL_BREAK_EVENT)
        return FALSE;
    if (interrupcao && protegidos.load() == 0)
        return FALSE; // the second one: the default handler ends the process
    interrupcao = true;
    return TRUE;
}
#endif

} // namespace

std::filesystem::path PastaDoExecutavel() {
#ifdef _WIN32
    std::vector<wchar_t> nome(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        if (n == 0)
            return std::filesystem::current_path();
        if (n < nome.size())
            return std::filesystem::path(std::wstring(nome.data(), n)).parent_path();
        nome.resize(nome.size() * 2);
    }
#else
    std::error_code erro;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", erro);
    if (erro)
        return std::filesystem::current_path();
    return exe.parent_path();
#endif
}

std::filesystem::path PastaSuitePadrao(const std::filesystem::path& programa,
                                       const std::filesystem::path& suite) {
    for (const char* sistema : {kPastaQuenlo, kPastaFinanceiro}) {
        std::error_code erro;
        if (std::filesystem::is_directory(programa / sistema, erro))
            return programa;
    }
    return suite;
}

#if !defined(_WIN32)
namespace {

char rastro[4096];
char processo[32];

void AoSinalFatal(int sinal) {
    // Only calls that are safe in a signal handler.
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 1);
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
#endif
    const pid_t filho = fork();
    if (filho == 0) {
        const int arquivo = open(rastro, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (arquivo >= 0) {
            dup2(arquivo, STDOUT_FILENO);
            dup2(arquivo, STDERR_FILENO);
        }
        execlp("gdb", "gdb", "-batch", "-nx", "-p", processo, "-ex", "set print frame-arguments none", "-ex",
               "thread apply all bt", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (filho > 0)
        waitpid(filho, nullptr, 0);
    signal(sinal, SIG_DFL);
    raise(sinal);
}

} // namespace
#endif

void ProtegeProcesso() {
#if !defined(_WIN32)
    ProibeDespejoDeMemoria();
    const char* arquivo = std::getenv("VARDELO_RASTRO");
    if (!arquivo || !*arquivo || std::strlen(arquivo) >= sizeof rastro)
        return;
    std::strcpy(rastro, arquivo);
    std::snprintf(processo, sizeof processo, "%ld", static_cast<long>(getpid()));
    struct sigaction acao {};
    acao.sa_handler = AoSinalFatal;
    sigemptyset(&acao.sa_mask);
    for (const int sinal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        sigaction(sinal, &acao, nullptr);
#endif
}

void PreparaConsole() {
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
#endif
}

bool ErroEhTerminal() {
    return EhTerminal(stderr);
}

bool EntradaEhTerminal() {
    return EhTerminal(stdin);
}

void InstalaInterrupcao() {
#ifdef _WIN32
    SetConsoleCtrlHandler(AoControle, TRUE);
#else
    // The Firebird library installs SIGINT/SIGTERM handlers that shut every attachment down,
    // which would cut a run (and the final commits) short. So the signals stay blocked in every
    // thread, the library's included (threads inherit the mask), and one thread of ours takes
    // them with sigwait. Called before the library is loaded.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::thread([sinais] {
        for (;;) {
            int sinal = 0;
            if (sigwait(&sinais, &sinal) != 0)
                continue;
            // A second one ends the process at once (the engine drops what is pending), except
            // while both databases are being ended together.
            if (interrupcao && protegidos.load() == 0)
                _exit(128 + sinal);
            interrupcao = true;
        }
    }).detach();
#endif
}

bool InterrupcaoRecebida() {
    return interrupcao.load();
}

FimProtegido::FimProtegido() {
    ++protegidos;
}

FimProtegido::~FimProtegido() {
    --protegidos;
}

} // namespace vardelo::cli
