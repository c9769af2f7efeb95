// Making the suite's databases for demos, measurements and tests: a new database from a schema
// file, SQL scripts run into it, and the settings file that points at it.
#pragma once

#include "db/Conexao.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::ferramentas {

// Credentials for embedded access: the engine does not check the password.
Credenciais CredenciaisEmbutidas();

// How a database is made: a schema file of tests/sql, the dialect, column lines to replace
// (the new definition) or remove (nullopt), and SQL files run afterwards.
struct OpcoesBanco {
    std::string esquema;
    unsigned short dialeto = 3;
    std::map<std::string, std::optional<std::string>> colunas;
    std::vector<std::filesystem::path> scripts;
};

OpcoesBanco EsquemaZirel();      // client database, dialect 1
OpcoesBanco EsquemaFinanceiro(); // financial database, dialect 3

// Creates the database `nome` (a bare path for embedded access, or server:path) and runs its
// schema and scripts into it, each statement committed; the attachment is closed at the end.
void CriaBanco(const std::string& nome, const OpcoesBanco& opcoes, const Credenciais& credenciais);

// Runs each statement of an SQL text (statements end with ";" at a line's end; lines starting
// with "--" are skipped), committing each one.
void ExecutaScript(Conexao& conexao, const std::string& texto);
// Runs one statement and commits it; a refused statement is rolled back and raised.
void ExecutaEConfirma(Conexao& conexao, const std::string& sql);
// Runs one statement in the connection's transaction (nothing committed); the rows changed.
long ExecutaNaConexao(Conexao& conexao, const std::string& sql);

// Every row of a table, each column as text with its byte count (blobs by their contents, not
// their ids; "<nulo>" for null), sorted: two tables hold the same rows exactly when their lists
// are equal. Read in the connection's transaction.
std::vector<std::string> LinhasDaTabela(Conexao& conexao, const std::string& tabela);

// A file's bytes (the SQL files are UTF-8).
std::string LeArquivo(const std::filesystem::path& caminho);
// A file of the source tree's tests/sql or demo/ folder.
std::filesystem::path ArquivoSql(const std::string& nome);
std::filesystem::path ArquivoDemo(const std::string& nome);

// Writes a BaseZirel.ini pointing at a database name.
void EscreveIni(const std::filesystem::path& arquivo, const std::string& caminhoLocal);

} // namespace vardelo::ferramentas
