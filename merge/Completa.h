// --completar in a merge run: the survivor's empty fields filled from its duplicates (which
// fields: db/Completaveis.h).
#pragma once

#include "db/Completaveis.h"
#include "db/Conexao.h"
#include "diario/Preenchimento.h"

#include <cstdint>
#include <map>
#include <vector>

namespace vardelo {

// Fills, in the connection's transaction, the survivor's empty fields from one duplicate's row.
// The catalog is read once per run (Reinicia forgets it).
class Completador {
public:
    Completador(Conexao& zirel, Conexao& financeiro) : zirel_(zirel), financeiro_(financeiro) {}

    void Reinicia() noexcept { campos_.clear(); }
    // The fields of `sobrevivente` filled from `duplicata` (TB_Pessoas when `financeiro`), in
    // column order. Raises ErroCliente when either row is missing or the update is refused.
    std::vector<Preenchimento> Completa(bool financeiro, int32_t sobrevivente, int32_t duplicata);

private:
    Conexao& zirel_;
    Conexao& financeiro_;
    std::map<bool, CamposCompletaveis> campos_;
};

} // namespace vardelo
