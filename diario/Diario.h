// The journal of a merge run: what each duplicate was before its statements ran, and how the
// run ended. A merge writes one before its first change; an undo reads it.
#pragma once

#include "db/Valores.h"
#include "diario/Preenchimento.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vardelo {

struct CabecalhoDiario {
    std::string inicio;  // local time, YYYY-MM-DD HH:MM:SS
    std::string maquina; // host name
    std::string versao;  // the program's version
    std::string escolha; // quenlo, financeiro, integrado, or desfazer
    std::string bancoClientes;
    std::string bancoFinanceiro;
    std::string diarioDesfeito; // an undo: the journal it undoes
};

// One row a duplicate's statements delete or change, as it was before.
struct LinhaImagem {
    int passo = 0; // the statement's position in the duplicate's plan
    std::string rotina;
    bool financeiro = false; // in the financial database (else the client database)
    std::string tabela;
    bool excluida = false;
    // Changed rows: the column the statement sets and the value it sets (the survivor's code).
    std::string colunaAlterada;
    int32_t valorNovo = 0;
    // Deleted rows: every stored column. Changed rows: the primary key's columns followed by
    // the changed column; for a table without a primary key, every column.
    std::vector<ValorColuna> valores;
    bool semChave = false;
};

// One duplicate of a group as the run, the journal, its report, the undo and the bench know it:
// the group's document, the duplicate's code and the survivor's, their persons (in the person
// run their own codes; in the client run none) and their names.
struct Duplicata {
    std::string documento;
    int32_t sobrevivente = 0;
    int32_t duplicata = 0;
    int32_t sobreviventeFinanceiro = 0;
    int32_t duplicataFinanceiro = 0;
    std::string nomeSobrevivente;
    std::string nomeDuplicata;
};

// A duplicate as the journal holds it.
struct DuplicataDiario : Duplicata {
    int64_t id = 0;
    std::string passosFinanceiros; // why its person was left alone, when it was
    std::string estado;            // see EstadoDuplicata
    std::string detalhe;           // an undo's reason for refusing
    std::vector<LinhaImagem> linhas;
    std::vector<Preenchimento> preenchimentos; // the survivor's fields it filled (--completar), in order
};

namespace EstadoDuplicata {
inline constexpr const char* kEmAndamento = "em andamento";
inline constexpr const char* kUnificada = "unificada";
inline constexpr const char* kDesfeita = "desfeita";      // refused, undone in both databases
inline constexpr const char* kProtegida = "protegida";    // left whole: rows outside the plan point at it
inline constexpr const char* kRevertida = "revertida";    // an undo put it back
inline constexpr const char* kRecusada = "recusada";      // an undo refused it (detalhe says why)
inline constexpr const char* kNaoGravada = "não gravada"; // an undo found it never committed
} // namespace EstadoDuplicata

// How the pending work of a run ended.
namespace FimDiario {
inline constexpr const char* kConfirmada = "confirmada";
inline constexpr const char* kDesfeita = "desfeita";
inline constexpr const char* kLimbo = "pendente (em limbo)";
} // namespace FimDiario

// What a run tells its journal. Every call may raise; Grava() makes everything told so far
// durable and is called before each commit of the databases.
class Diario {
public:
    virtual ~Diario() = default;
    // Where it is; empty when it keeps no file.
    virtual std::filesystem::path Caminho() const = 0;
    // False when the before-images are not wanted (a report of a preview).
    virtual bool QuerImagens() const { return true; }
    // Before the duplicate's statements run; returns its id in the journal.
    virtual int64_t InicioDuplicata(const DuplicataDiario& duplicata) = 0;
    virtual void Comando(int64_t duplicata, int passo, const std::string& rotina, const std::string& tabela,
                         long linhas) = 0;
    virtual void FimDuplicata(int64_t duplicata, const std::string& estado,
                              const std::string& detalhe = {}) = 0;
    // Something the run did besides merging (a limbo transaction resolved).
    virtual void Evento(const std::string& texto) = 0;
    virtual void Grava() = 0;
    // A field of the survivor the duplicate's merge filled, told before its statements end.
    virtual void Preenchido(int64_t /*duplicata*/, const Preenchimento& /*preenchimento*/) {}
    // How the run's pending work ended; made durable at once.
    virtual void Fim(const std::string& estado, const std::string& detalhe = {}) = 0;
};

// Makes the journal of a run that is about to start (none: null); raises, with the reason,
// when it cannot.
using FabricaDiario = std::function<std::unique_ptr<Diario>(const CabecalhoDiario&)>;

} // namespace vardelo
