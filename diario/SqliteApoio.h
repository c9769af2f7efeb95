// Small helpers the journal's SQLite files share: reading a column, binding a text, a path's name,
// opening a file.
#pragma once

#include "db/Valores.h"
#include "diario/DiarioSqlite.h"

#include <filesystem>
#include <string>

struct sqlite3_stmt;

namespace vardelo::sqlite {

// A column of the current row as text, or as its exact bytes; "" when it is null.
std::string Texto(sqlite3_stmt* comando, int coluna);
std::string Bytes(sqlite3_stmt* comando, int coluna);
// A value's column as the journal keeps it: its name in `coluna`, then its type, scale, subtype
// and length in the next four columns; null, no bytes.
ValorColuna ColunaDoValor(sqlite3_stmt* comando, int coluna);
// Binds a text parameter (copied by SQLite).
void LigaTexto(sqlite3_stmt* comando, int parametro, const std::string& texto);
// Binds a text or the bytes of a blob without a copy: the string must outlive the statement's
// next step (the journal's steps reset and clear their bindings at once).
void LigaTextoSemCopia(sqlite3_stmt* comando, int parametro, const std::string& texto);
void LigaTextoSemCopia(sqlite3_stmt* comando, int parametro, const std::string&& texto) = delete;
void LigaBytesSemCopia(sqlite3_stmt* comando, int parametro, const std::string& bytes);
void LigaBytesSemCopia(sqlite3_stmt* comando, int parametro, const std::string&& bytes) = delete;
// A path in UTF-8, as the journal's messages write it.
std::string Utf8(const std::filesystem::path& caminho);
// Opens an existing journal with the sqlite3_open_v2 flags `modo`; raises ErroDiario with `oque`
// ("abrir o diário") and why.
BancoSqlite AbreSqlite(const std::filesystem::path& arquivo, int modo, const std::string& oque);

} // namespace vardelo::sqlite
