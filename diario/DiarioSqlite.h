// The journal as an SQLite database: one new file per run, readable with any SQLite tool.
#pragma once

#include "diario/Diario.h"

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vardelo {

// An SQLite connection and statement, each closed (finalized) by its owner.
struct FechaSqlite {
    void operator()(sqlite3* banco) const noexcept;
    void operator()(sqlite3_stmt* comando) const noexcept;
};
using BancoSqlite = std::unique_ptr<sqlite3, FechaSqlite>;
using ComandoSqlite = std::unique_ptr<sqlite3_stmt, FechaSqlite>;

// A failure to create, write or read a journal; its message says which file and why.
class ErroDiario : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DiarioSqlite : public Diario {
public:
    // Creates `arquivo`, which must not exist yet (it is never overwritten), and writes the
    // run's start durably. Raises ErroDiario.
    static std::unique_ptr<DiarioSqlite> Cria(const std::filesystem::path& arquivo,
                                              const CabecalhoDiario& cabecalho);
    // A new file in `pasta` (created when missing) named by the start's date and time and the
    // choice, e.g. "2026-12-16_14-30-05_integrado.sqlite"; a suffix keeps it new.
    static std::unique_ptr<DiarioSqlite> CriaNaPasta(const std::filesystem::path& pasta,
                                                     const CabecalhoDiario& cabecalho);
    ~DiarioSqlite() override;

    std::filesystem::path Caminho() const override { return caminho_; }
    int64_t InicioDuplicata(const DuplicataDiario& duplicata) override;
    void Comando(int64_t duplicata, int passo, const std::string& rotina, const std::string& tabela,
                 long linhas) override;
    void FimDuplicata(int64_t duplicata, const std::string& estado, const std::string& detalhe) override;
    void Evento(const std::string& texto) override;
    void Grava() override;
    void Fim(const std::string& estado, const std::string& detalhe) override;
    void Preenchido(int64_t duplicata, const Preenchimento& preenchimento) override;

    // Bytes of page cache the journal may fill before what it holds is committed early.
    void DefineCacheMaximo(int bytes) { cacheMaximo_ = bytes; }

private:
    DiarioSqlite(std::filesystem::path caminho, BancoSqlite banco);
    sqlite3_stmt* Prepara(const char* sql);
    void Executa(const char* sql);
    void Passo(sqlite3_stmt* comando);
    [[noreturn]] void Falha(const std::string& oque);
    void LimitaCache();

    std::filesystem::path caminho_;
    BancoSqlite banco_;                   // closed after every statement below
    std::vector<ComandoSqlite> comandos_; // the prepared statements; the fields below point into it
    sqlite3_stmt* insDuplicata_ = nullptr;
    sqlite3_stmt* insLinha_ = nullptr;
    sqlite3_stmt* insValor_ = nullptr;
    sqlite3_stmt* insComando_ = nullptr;
    sqlite3_stmt* atuDuplicata_ = nullptr;
    bool falhou_ = false; // a write failed: nothing may be committed on its word
    int cacheMaximo_ = 2 * 1024 * 1024;
    bool semSincronia_ = false; // committed early without a sync since the last Grava
};

// An undo of a merge journal, as the merge journal records it.
struct DesfazimentoDiario {
    std::string momento;             // when the undo started
    std::string documento;           // only this document's duplicates; empty: all
    std::string diario;              // the undo's own journal
    std::string estado;              // kDesfazimentoIniciado, kConfirmada, kLimbo or kDesfeita (FimDiario)
    std::vector<int64_t> revertidas; // the merge journal's duplicates it put back
};
inline constexpr const char* kDesfazimentoIniciado = "iniciado";

struct ConteudoDiario {
    CabecalhoDiario cabecalho;
    std::vector<DesfazimentoDiario> desfazimentos;         // in the order they started
    std::vector<DuplicataDiario> duplicatas;               // in the order the run merged them
    std::vector<std::pair<std::string, std::string>> fins; // (estado, detalhe)
};

// Records in the merge journal `arquivo`, durably, an undo (one row per undo journal: first when
// it starts, then with the duplicates it put back before they are committed, then how it
// ended); raises ErroDiario.
void AnotaDesfazimento(const std::filesystem::path& arquivo, const DesfazimentoDiario& desfazimento);

// Reads a journal written by DiarioSqlite; raises ErroDiario.
ConteudoDiario LeDiario(const std::filesystem::path& arquivo);

// The local time now, as the journal writes it.
std::string AgoraLocal();
// This machine's name.
std::string NomeMaquina();

} // namespace vardelo
