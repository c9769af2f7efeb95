// Throwaway databases for the tests, made through the real Firebird engine.
#pragma once

#include "db/ConectaBase.h"
#include "db/Conexao.h"
#include "tools/Bancos.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::teste {

// The database-making tools, under the names the tests use.
using ferramentas::ArquivoDemo;
using ferramentas::ArquivoSql;
using ferramentas::CredenciaisEmbutidas;
using ferramentas::EscreveIni;
using ferramentas::EsquemaFinanceiro;
using ferramentas::EsquemaZirel;
using ferramentas::ExecutaNaConexao;
using ferramentas::LeArquivo;
using ferramentas::OpcoesBanco;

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

// Records what the code asked the message box to show; passed where a MostraMensagem is taken.
struct MensagensGravadas {
    std::vector<std::string> textos;
    operator MostraMensagem() {
        return [this](const std::string& texto) { textos.push_back(texto); };
    }
};

} // namespace vardelo::teste
