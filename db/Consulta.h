// A read-only query bound to a connection, read row by row through typed column getters.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

enum class TipoCampo { Inteiro, Texto, Memo, Decimal, Data };

// A field the query binds to the result column of the same name at every open.
struct Campo {
    std::string coluna;
    TipoCampo tipo;
    int tamanho = 0; // text: size in characters (0: any); decimal: decimal places
};

// Executes its statement in its connection's transaction. The statement is prepared once per
// connection (again after the connection closed) and the fields bound at every open. Rows are
// read from the server as the cursor moves, or all at once with FetchAll(). Final: its
// destructor calls the virtual FechaPorConexao(), which would never reach a derived override.
class Consulta final : public RecursoConexao {
public:
    // `linhasSql`: the statement's lines, sent joined by CR LF.
    Consulta(std::string nome, Conexao& conexao, const std::vector<std::string>& linhasSql,
             std::vector<Campo> campos);
    ~Consulta();
    Consulta(const Consulta&) = delete;
    Consulta& operator=(const Consulta&) = delete;

    const std::string& Nome() const { return nome_; }

    void Close();
    void Open();
    void FetchAll();
    int RecordCount() const { return static_cast<int>(linhas_.size()); }
    void First();
    void Next();
    bool Eof() const { return eof_; }
    bool TemLinhas() const { return !linhas_.empty(); }
    bool Ativa() const { return aberta_; }

    // Gives a named parameter a text value for the next open.
    void DefineParametro(const std::string& nome, const std::string& valor);

    // The current row's text column, from the databases' code page: null gives nullopt; a
    // value longer than the size of the field bound to it fails; a CHAR value loses its
    // trailing characters of code 32 or below.
    std::optional<std::string> Texto(const std::string& coluna) const;
    // The current row's SMALLINT or INTEGER column: null gives nullopt; another kind fails.
    std::optional<int32_t> Inteiro(const std::string& coluna) const;

    void FechaPorConexao() noexcept override;

private:
    struct Coluna {
        std::string nome;
        short tipo;
        short escala;
        short subtipo; // of a blob: 1 is text
        short tamanho;
    };
    void Prepara();
    void LigaCampos() const;
    bool BuscaLinha();
    size_t Indice(const std::string& coluna) const;
    const std::optional<std::string>& Valor(const std::string& coluna) const;

    std::string nome_;
    Conexao& conexao_;
    std::string sqlMarcado_;
    std::vector<std::string> nomesParametros_;
    std::vector<std::optional<std::string>> valoresParametros_;
    std::vector<Campo> campos_;

    Comando comando_;
    bool preparada_ = false;
    std::vector<Coluna> colunas_;
    bool aberta_ = false;
    bool cursorFim_ = true;
    std::vector<std::vector<std::optional<std::string>>> linhas_;
    size_t atual_ = 0;
    bool eof_ = true;
};

// Turns named placeholders (":nome") into positional markers, outside quoted text.
struct SqlMarcado {
    std::string texto;
    std::vector<std::string> nomes;
};
SqlMarcado MarcaParametros(const std::string& sql);

} // namespace vardelo
