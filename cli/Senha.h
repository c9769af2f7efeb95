// The database user and password of vardelo-cli: options, environment, or typed at the terminal.
#pragma once

#include "cli/Argumentos.h"
#include "db/Parametros.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vardelo::cli {

enum class OrigemSenha { Arquivo, Ambiente, Terminal, Nenhuma };

// The credentials for both connections and where the password came from (for explaining a
// refused login without showing the password).
struct Acesso {
    Credenciais credenciais;
    OrigemSenha origem = OrigemSenha::Nenhuma;
    std::filesystem::path arquivo; // with OrigemSenha::Arquivo
};

// Asks for the password of a user; nothing when the question was interrupted.
using PerguntaSenha = std::function<std::optional<std::string>(const std::string& usuario)>;

// The user: --usuario, else ISC_USER, else SYSDBA. The password: the first line of
// --senha-arquivo, else ISC_PASSWORD, else the answer of `pergunta` when one is given (standard
// input is a terminal), else none. Nothing when the question was interrupted; raises
// std::runtime_error when the password file cannot be read.
std::optional<Acesso> LeAcesso(const Opcoes& opcoes, const PerguntaSenha& pergunta);

// The first line of a file, without its line break.
std::string PrimeiraLinha(const std::filesystem::path& arquivo);

// Asks on standard error and reads standard input with the terminal's echo off; gives up
// (nothing) at Ctrl-C. Restores the terminal either way.
std::optional<std::string> PerguntaNoTerminal(const std::string& usuario);

} // namespace vardelo::cli
