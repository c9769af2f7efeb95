// The connect step a merge run takes before it touches a database.
#pragma once

#include "Conexao.h"
#include "Mensagens.h"

#include <filesystem>

namespace vardelo {

// Closes the connection (committing its pending work), reads CAMINHOLOCAL of section BANCO
// from the settings file and opens the connection with it. False when the settings file does
// not exist (nothing shown) or the opening failed (the message box names the system). A
// failure of the close is not caught.
bool ConectaBase(Conexao& conexao, const std::filesystem::path& arquivoIni, Mensagens& mensagens);

} // namespace vardelo
