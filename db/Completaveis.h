// Which fields of a survivor --completar may fill: the rule the merge fills by and the undo
// checks a journal against.
//
// Only text takes part (CHAR, VARCHAR and text blobs): the fields a person types, such as phone,
// e-mail, address and notes. A field is empty when it is null or holds only blanks (characters
// of code 32 or below). Numbers are left alone (in these tables they are codes of other records
// or amounts, where a null is a value), and so are dates and binary blobs. Never touched: the
// codes and documents (CLI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO, PES_CODIGO, PES_CGCCPF,
// PES_GUID, the row's identity for other programs), computed columns, and every column of a
// primary key, a unique key or index, or a foreign key.
#pragma once

#include "db/Conexao.h"
#include "db/Valores.h"

#include <string>
#include <vector>

namespace vardelo {

// Whether a value counts as empty: null, or text of blanks only.
bool ValorVazio(const ValorColuna& valor);

// The columns of TB_Clientes or TB_Pessoas that --completar may fill, read from the catalog.
struct CamposCompletaveis {
    std::string tabela;               // as the catalog writes it
    std::string colunaCodigo;         // CLI_CODIGO or PES_CODIGO
    std::vector<ValorColuna> colunas; // name and type of each (as the engine describes it), no value
};
CamposCompletaveis LeCamposCompletaveis(Conexao& conexao, bool financeiro);

} // namespace vardelo
