// What every run of vardelo-cli shares: its exit statuses, its error lines, the prompt for access
// and the suite folder.
#pragma once

#include "cli/Argumentos.h"
#include "cli/Senha.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::cli {

constexpr int kSucesso = 0;
constexpr int kFalha = 1;
constexpr int kUso = 2;
constexpr int kInterrompido = 130;

// The failure's message as the error box shows it.
std::string TextoDeErro(const std::string& mensagem);

// A runtime error on stderr: the program's name before its first line, its further lines indented.
void Erro(const std::string& texto);

// Lines on stderr that go on explaining an error already shown.
void Explica(const std::vector<std::string>& linhas);

// "1 grupo", "2 grupos": the count with the word that fits it.
std::string Contagem(int n, const char* singular, const char* plural);

// The user and password of this run; nothing, said on stderr, when the user stopped the prompt.
std::optional<Acesso> PedeAcesso(const Opcoes& opcoes);

// The suite folder: --pasta, else the one the executable's place implies.
std::filesystem::path PastaDaSuite(const Opcoes& opcoes);

} // namespace vardelo::cli
