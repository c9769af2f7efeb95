// The backup before a merge (--copia-seguranca) and the advice the preview ends with.
#pragma once

#include "db/Parametros.h"
#include "merge/Plano.h"
#include "sessao/Escolha.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace vardelo::cli {

// Backs up every database the choice will use, named in the suite's settings files, into
// `pasta` (on the database's own machine), one new file per database. Says what was made on
// `saida`; returns false, having said why on `erros`, when any backup failed.
bool FazCopiasSeguranca(const Escolha& escolha, const std::string& pasta, const Credenciais& credenciais,
                        std::ostream& saida, std::ostream& erros);

// The closing lines of a preview: the backup, merge and undo commands for this installation.
void EscreveConselhos(std::ostream& saida, Sistema sistema, const std::filesystem::path& suite);

} // namespace vardelo::cli
