/*
 * Decides which user and password both database connections will use, and asks for the password at
 * the terminal when no other source gives one. LeAcesso tries the sources in a fixed order and
 * records which one answered. The question itself is passed in as a function, so the choice does
 * not depend on a terminal. PerguntaNoTerminal relies on the interruption flag, so the handler
 * that raises it must already be installed.
 */
#include "cli/Senha.h"

#include "cli/Plataforma.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#ifdef _WIN32
#include <iostream>
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace vardelo::cli {

std::string PrimeiraLinha(const std::filesystem::path& arquivo) {
    std::error_code erro;
    // Some platforms let a folder be opened as a file and fail only on reading, so it is refused
    // here with a clearer message.
    if (std::filesystem::is_directory(arquivo, erro))
        throw std::runtime_error("não foi possível ler a senha: " + arquivo.string() + " é uma pasta");
    std::ifstream entrada(arquivo, std::ios::binary);
    std::string linha;
    // An empty file is not an error: getline fails there without setting bad(), and the password
    // is empty.
    if (!entrada || (!std::getline(entrada, linha) && entrada.bad()))
        throw std::runtime_error("não foi possível ler a senha do arquivo " + arquivo.string());
    // Binary mode keeps the carriage return of a file saved with Windows line ends, which would
    // otherwise become part of the password.
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    return linha;
}

// An empty ISC_USER is ignored and leaves the default user, but an ISC_PASSWORD that is set and
// empty counts as an answer and prevents the question.
std::optional<Acesso> LeAcesso(const Opcoes& opcoes, const PerguntaSenha& pergunta) {
    Acesso acesso;
    if (opcoes.usuario)
        acesso.credenciais.usuario = *opcoes.usuario;
    else if (const char* u = std::getenv("ISC_USER"); u && *u)
        acesso.credenciais.usuario = u;
    if (opcoes.senhaArquivo) {
        acesso.credenciais.senha = PrimeiraLinha(*opcoes.senhaArquivo);
        acesso.origem = OrigemSenha::Arquivo;
        acesso.arquivo = *opcoes.senhaArquivo;
    } else if (const char* s = std::getenv("ISC_PASSWORD")) {
        acesso.credenciais.senha = s;
        acesso.origem = OrigemSenha::Ambiente;
    } else if (pergunta) {
        const auto senha = pergunta(acesso.credenciais.usuario);
        if (!senha)
            return std::nullopt;
        acesso.credenciais.senha = *senha;
        acesso.origem = OrigemSenha::Terminal;
    }
    return acesso;
}

std::optional<std::string> PerguntaNoTerminal(const std::string& usuario) {
    // The echo goes off before the question shows, so nothing typed after it is echoed.
    auto pergunta = [&] {
        std::fprintf(stderr, "Senha do usuário %s no banco: ", usuario.c_str());
        std::fflush(stderr);
    };
    std::string senha;
    bool interrompida = false;
#ifdef _WIN32
    const HANDLE entrada = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modo = 0;
    const bool console = GetConsoleMode(entrada, &modo) != 0;
    if (console)
        SetConsoleMode(entrada, modo & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    pergunta();
    std::getline(std::cin, senha);
    if (!senha.empty() && senha.back() == '\r')
        senha.pop_back();
    // The end of the read alone does not tell Ctrl-C from Enter, so the flag decides.
    interrompida = InterrupcaoRecebida();
    if (console)
        SetConsoleMode(entrada, modo);
#else
    termios antigo{};
    const bool terminal = tcgetattr(STDIN_FILENO, &antigo) == 0;
    if (terminal) {
        termios novo = antigo;
        // ECHONL goes off as well, since it would echo the line break even without ECHO.
        novo.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &novo);
    }
    pergunta();
    // Ctrl-C only raises the flag (the signals are taken by a thread of ours), so the read
    // waits in short steps and looks at it; the terminal's line editing stays on.
    for (;;) {
        if (InterrupcaoRecebida()) {
            interrompida = true;
            break;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // Wakes at least every 100 ms to look at the flag. With line editing on, input becomes
        // readable only once the line is finished, so corrections made with backspace are already
        // applied.
        const int prontos = poll(&p, 1, 100);
        if (prontos < 0 && errno == EINTR)
            continue;
        if (prontos < 0)
            break;
        if (prontos == 0)
            continue;
        char c = 0;
        // End of input or a read error finishes the answer just as Enter does, with what was read
        // so far.
        if (read(STDIN_FILENO, &c, 1) != 1 || c == '\n' || c == '\r')
            break;
        senha += c;
    }
    // TCSAFLUSH also discards what was typed and not read, so part of a password does not reach
    // the shell after Ctrl-C.
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &antigo);
#endif
    // Enter was not echoed, so the cursor is still on the question's line.
    std::fputs("\n", stderr);
    std::fflush(stderr);
    if (interrompida)
        return std::nullopt;
    return senha;
}

} // namespace vardelo::cli
