/*
 * Starts a program with fork and execve, gathers both of its output streams in one poll loop, then
 * waits for it and turns its status into a single code. The argument and environment arrays are
 * built before the fork, so the child only arranges descriptors and executes. Output is read to
 * its end before the wait, because a child blocked on a full pipe would never exit. Reading a
 * command line relies on /proc, so it needs a process that still exists, such as the one whose id
 * the callback receives during a run.
 */
#include "tests/cli/Processo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vardelo::teste {

Resultado ExecutaProcesso(const std::string& programa, const std::vector<std::string>& argumentos,
                          const std::map<std::string, std::optional<std::string>>& ambiente,
                          const std::function<void(const std::string&, int)>& aoLerErros, int entrada) {
    int saida[2], erros[2];
    if (pipe(saida) != 0 || pipe(erros) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> variaveis;
    // Inherited variables named in the map are left out here, and those with a value are added
    // again below. One mapped to nullopt is not added, which is how it gets removed.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!ambiente.count(v.substr(0, v.find('='))))
            variaveis.push_back(v);
    }
    for (const auto& [nome, valor] : ambiente)
        if (valor)
            variaveis.push_back(nome + "=" + *valor);
    // A program that dies of a signal writes every thread's backtrace here (vardelo-cli does,
    // given VARDELO_RASTRO), and the result's errors end with it.
    char modelo[] = "/tmp/vardelo-rastro-XXXXXX";
    // mkstemp creates the file and writes its final name into the array; only the name is needed,
    // so the descriptor is closed. If it fails, the run goes on without a backtrace file.
    const int rastroFd = mkstemp(modelo);
    const std::string rastro = rastroFd >= 0 ? modelo : "";
    if (rastroFd >= 0)
        close(rastroFd);
    if (!rastro.empty())
        variaveis.push_back("VARDELO_RASTRO=" + rastro);
    std::vector<char*> argv{const_cast<char*>(programa.c_str())};
    for (const std::string& a : argumentos)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // These pointers aim into the strings of the variable list, so nothing may be added to that
    // list from here on: a reallocation would leave them dangling.
    std::vector<char*> envp;
    for (std::string& v : variaveis)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int fonte = entrada >= 0 ? entrada : open("/dev/null", O_RDONLY);
        dup2(fonte, STDIN_FILENO);
        dup2(saida[1], STDOUT_FILENO);
        dup2(erros[1], STDERR_FILENO);
        close(saida[0]);
        close(saida[1]);
        close(erros[0]);
        close(erros[1]);
        execve(programa.c_str(), argv.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and buffered output copied
        // from the test process; 127 is the shell's code for a command not found.
        _exit(127);
    }
    // The parent must close its write ends, or the pipes would never report their end and the loop
    // below would not stop.
    close(saida[1]);
    close(erros[1]);
    Resultado r;
    pollfd fds[2] = {{saida[0], POLLIN, 0}, {erros[0], POLLIN, 0}};
    int abertos = 2;
    char buffer[4096];
    while (abertos > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is read as well, since the final read returning 0 is what closes the
            // stream. poll ignores the entries set to -1.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --abertos;
                continue;
            }
            (i == 0 ? r.saida : r.erros).append(buffer, static_cast<size_t>(n));
            if (i == 1 && aoLerErros)
                aoLerErros(r.erros, pid);
        }
    }
    int status = 0;
    // The child is not reaped until here, so the process id given to the callback cannot have
    // passed to another process.
    waitpid(pid, &status, 0);
    // An end by SIGTERM, signal 15, gives 143.
    r.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (!rastro.empty()) {
        const int sinal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        // Only crash signals add the backtrace; a child ended by SIGTERM or SIGKILL keeps its
        // error text as it was.
        if (sinal == SIGSEGV || sinal == SIGBUS || sinal == SIGABRT || sinal == SIGFPE || sinal == SIGILL) {
            std::ifstream arquivo(rastro);
            const std::string texto((std::istreambuf_iterator<char>(arquivo)),
                                    std::istreambuf_iterator<char>());
            r.erros += "\n[" + programa + " died of signal " + std::to_string(WTERMSIG(status)) +
                       "; backtrace of every thread:]\n" + (texto.empty() ? "(none written)\n" : texto);
        }
        unlink(rastro.c_str());
    }
    return r;
}

// The kernel ends each argument with a zero byte, so the result has a blank at its end too. When
// the process is gone the file does not open and the text is empty.
std::string LinhaDeComando(int pid) {
    std::ifstream arquivo("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
    for (char& c : texto)
        if (c == '\0')
            c = ' ';
    return texto;
}

} // namespace vardelo::teste
