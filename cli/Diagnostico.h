// What vardelo-cli says about a failure: what happened, in the engine's words and in
// Portuguese, and what to do about it.
#pragma once

#include "cli/Argumentos.h"
#include "cli/Relatorio.h"
#include "cli/Senha.h"
#include "db/Conexao.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::cli {

// The server a database name points the client library at, as "HOST:PORT" (port 3050 when
// the name gives none); nothing for a name it opens on this machine.
std::optional<std::string> EnderecoServidor(const std::string& nomeBanco);

// Lines to print under the connect step's message: the database tried, the engine's text,
// the cause and what to do. Nothing when the connection holds no failed opening (it was not
// tried). The password itself is never part of them.
std::vector<std::string> ExplicaConexao(const Conexao& conexao, const std::filesystem::path& ini,
                                        const Acesso& acesso);

// Lines for a run stopped by a failure: the first says where (document and codes), then the
// engine's text and, for a record in use or a refusing foreign key, the cause and what to do.
std::vector<std::string> ExplicaFalha(const std::exception& falha, const Relatorio& relatorio,
                                      Sistema sistema, bool simulacao);

} // namespace vardelo::cli
