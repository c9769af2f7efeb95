// Throwaway databases for the tests, made through the real Firebird engine.
#pragma once

#include "ConectaBase.h"
#include "Conexao.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::teste {

// A folder under the system's temporary folder, removed with everything in it at scope exit.
class PastaTemporaria {
public:
    explicit PastaTemporaria(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    const std::filesystem::path& Caminho() const { return caminho_; }
    std::filesystem::path operator/(const std::string& nome) const { return caminho_ / nome; }

private:
    std::filesystem::path caminho_;
};

// The loopback server of the test command, when it runs: VARDELO_TESTE_SERVIDOR,
// VARDELO_TESTE_PORTA, VARDELO_TESTE_USUARIO, VARDELO_TESTE_SENHA, VARDELO_TESTE_PASTA_SERVIDOR.
// It is the run's own server, on a port of its own.
struct ServidorTeste {
    std::string servidor;
    int porta = 0;
    Credenciais credenciais;
    std::filesystem::path pasta;
    static std::optional<ServidorTeste> DoAmbiente();
    // The name of a database file on this server: "host/port:path".
    std::string Nome(const std::filesystem::path& arquivo) const;
};

// Credentials for embedded access: the engine does not check the password.
Credenciais CredenciaisEmbutidas();

// How a test database is made: a schema file of tests/sql, the dialect, column lines to
// replace (the new definition) or remove (nullopt), and SQL files run afterwards.
struct OpcoesBanco {
    std::string esquema;
    unsigned short dialeto = 3;
    std::map<std::string, std::optional<std::string>> colunas;
    std::vector<std::filesystem::path> scripts;
};

OpcoesBanco EsquemaZirel();      // client database, dialect 1
OpcoesBanco EsquemaFinanceiro(); // financial database, dialect 3

// A database created for one test. Its own connection commits after every call, so what it
// reads is what other transactions have committed.
class BancoTeste {
public:
    // Creates the database `nome` (a bare path for embedded access, or server:path).
    BancoTeste(std::string nome, const OpcoesBanco& opcoes, Credenciais credenciais = CredenciaisEmbutidas());
    // Opens a database that exists already.
    struct Existente {};
    BancoTeste(Existente, std::string nome, Credenciais credenciais = CredenciaisEmbutidas());
    ~BancoTeste();

    const std::string& Nome() const { return nome_; }
    const Credenciais& Acesso() const { return credenciais_; }

    // Runs each statement of an SQL text (statements end with ";" at a line's end).
    void ExecutaScript(const std::string& texto);
    void Executa(const std::string& sql);
    // Every row of a query, each column as text ("<null>" for null).
    std::vector<std::vector<std::string>> Linhas(const std::string& sql);
    // The first column of the first row, as an integer.
    long long Inteiro(const std::string& sql);
    // Closes the test's own attachment (another process may then open an embedded file).
    void Desconecta();

private:
    Conexao& Ligada(); // the test's own connection, opened on first use

    std::string nome_;
    Credenciais credenciais_;
    std::unique_ptr<Conexao> conexao_;
};

// Runs one SQL file of tests/sql or demo/ after reading it (UTF-8).
std::string LeArquivo(const std::filesystem::path& caminho);
std::filesystem::path ArquivoSql(const std::string& nome);

// Records what the code asked the message box to show; passed where a MostraMensagem is taken.
struct MensagensGravadas {
    std::vector<std::string> textos;
    operator MostraMensagem() {
        return [this](const std::string& texto) { textos.push_back(texto); };
    }
};

// Runs one statement through a connection of the tool, in its transaction (nothing committed).
long ExecutaNaConexao(Conexao& conexao, const std::string& sql);

// Writes a BaseZirel.ini pointing at a database name.
void EscreveIni(const std::filesystem::path& arquivo, const std::string& caminhoLocal);

} // namespace vardelo::teste
