// The connect step a merge run takes before it touches a database.
#pragma once

#include "db/Conexao.h"

#include <filesystem>
#include <functional>
#include <string>

namespace vardelo {

// Shows the user one text and returns when it was seen (the front end's message box).
using MostraMensagem = std::function<void(const std::string& texto)>;

// Closes the connection (committing its pending work), reads CAMINHOLOCAL of section BANCO
// from the settings file and opens the connection with it. False when the settings file does
// not exist (nothing shown) or the opening failed (`mostra` gets the text naming the system).
// A failure of the close is not caught.
bool ConectaBase(Conexao& conexao, const std::filesystem::path& arquivoIni, const MostraMensagem& mostra);

} // namespace vardelo
