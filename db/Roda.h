// One statement with typed parameters, run once in the connection's transaction.
#pragma once

#include "db/Conexao.h"
#include "db/Valores.h"

#include <string>
#include <vector>

namespace vardelo {

// The rows a statement returned, or the rows it changed.
struct Rodada {
    std::vector<std::vector<ValorColuna>> linhas;
    long alteradas = 0;
};

// Prepares and runs `sql` with `parametros`; each value read is named by `colunas` (in order; ""
// past its end). Raises the database's failure.
Rodada Roda(Conexao& conexao, const std::string& sql, const std::vector<ValorColuna>& parametros,
            const std::vector<std::string>& colunas = {});

} // namespace vardelo
