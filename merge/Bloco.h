// The batched engine's block: one EXECUTE BLOCK per database that walks a list of statements
// (which routine, its two values), runs each and reports what it changed.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"
#include "merge/Imagens.h"
#include "merge/Plano.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// The statements one block's list holds at most.
int ComandosPorBloco();

// What a block did, per statement of its list.
struct ResultadoBloco {
    std::vector<long> contagens;
    // The rows each repointing statement changed, as the journal keeps them (step 0; the caller
    // knows the steps).
    std::vector<std::vector<LinhaImagem>> linhas;
    // Empty, or what another program changed while the block ran (a table and how): the block
    // stopped part-way, and what it did is to be undone.
    std::string mudanca;
};

// The run's prepared blocks, one per database; they go with the run (the next may use other
// connections).
class Blocos {
public:
    // Runs `rotinas` with their `valores` in one block on the database, in its transaction. The
    // block's routines are those of the run's `plano` on that database; `leitor` says what the
    // journal keeps of their tables' rows.
    ResultadoBloco Executa(Conexao& conexao, bool financeiro, const std::vector<Passo>& plano,
                           LeitorImagens& leitor, const std::vector<const Rotina*>& rotinas,
                           const std::vector<std::pair<int32_t, int32_t>>& valores);
    void Esquece() {
        preparados_[0].clear();
        preparados_[1].clear();
    }

private:
    struct Preparado {
        Comando comando;
        std::vector<bool> empacotadas; // per routine: its rows come back as text
        std::vector<int> primeiras;    // per routine: its first output column
    };
    std::map<std::string, Preparado> preparados_[2]; // client, financial database; by the plain text
    // The block of the database's routines `doBanco`, prepared at its first use in the run.
    Preparado& Prepara(Conexao& conexao, bool financeiro, LeitorImagens& leitor,
                       const std::vector<const Rotina*>& doBanco);
};

} // namespace vardelo
