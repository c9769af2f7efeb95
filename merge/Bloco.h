// The batched engine's block: one EXECUTE BLOCK per database that walks a list of statements
// (which routine, its two values), runs each and returns the row count of each.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"
#include "merge/Plano.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// The statements one block's list holds at most.
int ComandosPorBloco();

// The run's prepared blocks, one per database; they go with the run (the next may use other
// connections).
class Blocos {
public:
    // Runs `rotinas` with their `valores` in one block on the database, in its transaction: the
    // row count of each. The block's routines are those of the run's `plano` on that database.
    std::vector<long> Executa(Conexao& conexao, bool financeiro, const std::vector<Passo>& plano,
                              const std::vector<const Rotina*>& rotinas,
                              const std::vector<std::pair<int32_t, int32_t>>& valores);
    void Esquece() {
        preparados_[0].clear();
        preparados_[1].clear();
    }

private:
    std::map<std::string, Comando> preparados_[2]; // client, financial database
};

} // namespace vardelo
