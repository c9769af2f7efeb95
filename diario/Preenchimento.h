// One empty field of a survivor filled from a duplicate (--completar), as the journal keeps it.
#pragma once

#include "db/Valores.h"

#include <cstdint>
#include <string>

namespace vardelo {

struct Preenchimento {
    bool financeiro = false;  // TB_Pessoas in the financial database (else TB_Clientes)
    std::string tabela;       // as the catalog writes it
    std::string colunaCodigo; // CLI_CODIGO or PES_CODIGO
    int32_t sobrevivente = 0; // the row filled
    int32_t origem = 0;       // the duplicate the value came from
    ValorColuna antes;        // null or blank text; its `coluna` is the field
    ValorColuna depois;       // the duplicate's value, written as it was stored
};

// A filled value as a person reads it: nulo, or the text in quotes.
std::string ValorCitado(const ValorColuna& valor);
// A fill as a person reads it: "TB_Clientes.CLI_FONE = \"3333-4444\" (de 17)".
std::string TextoPreenchimento(const Preenchimento& preenchimento);

} // namespace vardelo
