// Checking what one duplicate's repointing statements changed with one query per database,
// instead of asking the server for each statement's row count.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"
#include "merge/Imagens.h"
#include "merge/Tarefa.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

// What one database's repointing calls show, per call: the rows still at the code it moves
// rows from, and the rows at the code it moves them to that this transaction wrote.
struct EstadoRepontamento {
    std::vector<long> restantes;
    std::vector<long> escritas;
};

// Reads that state with one singleton query per database, each shape (its routines) prepared
// once per connection and dropped when the connection closes. A row's RDB$RECORD_VERSION is
// the transaction that wrote its current version (back to the old one after a rollback to a
// savepoint), so rows another program commits at the code moved to are not counted.
class Conferente : public RecursoConexao {
public:
    Conferente(Conexao& zirel, Conexao& financeiro, LeitorImagens& leitor);
    ~Conferente();
    Conferente(const Conferente&) = delete;
    Conferente& operator=(const Conferente&) = delete;

    // The state of `chamadas`, all repointing calls on one database; nothing when the server
    // does not know a row's version (the caller then counts each statement's rows).
    std::optional<EstadoRepontamento> Le(bool financeiro, const std::vector<ChamadaRotina>& chamadas);

    void FechaPorConexao() noexcept override;

private:
    // The query of these calls with this text, prepared when first asked for; null when the
    // server does not know a row's version.
    Comando* Preparado(bool financeiro, const std::string& sql, size_t chamadas);

    Conexao& zirel_;
    Conexao& financeiro_;
    LeitorImagens& leitor_;
    std::map<std::string, Comando> preparados_[2]; // by text: client, financial database
};

// One duplicate's check: its repointing steps per database and where each database's query
// runs: after that database's last repointing step, before the first deletion that follows it
// (on either database, since a deletion on one may remove what rows on the other point at).
class Conferencia {
public:
    explicit Conferencia(const Tarefa& tarefa);

    // The rows at each repointing step's new code this transaction wrote before the statements
    // ran, per step (LeitorImagens::Le reads them with the journal's rows). False when they are
    // missing: the caller counts every statement then.
    bool DefineBase(const std::vector<long>& escritas);
    // Whether the step's rows are checked here instead of counted by the server.
    bool Conferido(size_t passo) const;
    // Checks each database whose query runs before step `passo` (the number of steps: after the
    // last one); sets the checked steps' row counts in `linhas` from what they show. Returns
    // what differs from the rows the journal read (`anotadas`), empty when nothing does.
    std::string Confere(Conferente& conferente, size_t passo, const std::vector<long>& anotadas,
                        std::vector<long>& linhas) const;

private:
    struct Banco {
        std::vector<size_t> passos; // its repointing steps, in plan order
        std::vector<ChamadaRotina> chamadas;
        size_t antesDe = 0; // the step its query runs before
        std::vector<long> base;
    };
    const Tarefa& tarefa_;
    Banco bancos_[2]; // client, financial database; no steps: not checked
};

// How a statement's rows differ from those the journal read, as a duplicate's undo tells it.
std::string DiferencaLinhas(const char* tabela, long alteradas, long lidas);

} // namespace vardelo
