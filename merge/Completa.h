// --completar: the survivor's empty fields filled from its duplicates, and put back by an undo.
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
#include "merge/Diario.h"
#include "merge/Preenchimento.h"

#include <cstdint>
#include <map>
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

// A fill as a person reads it: "TB_Clientes.CLI_FONE = \"3333-4444\" (de 17)".
std::string TextoPreenchimento(const Preenchimento& p);

// Undo. Before anything changes: every fill the journal holds must be of a field the merge may
// fill, from an empty value, with the catalog's type; raises ErroDiario ("Nada foi desfeito").
void ConferePreenchimentos(Conexao& zirel, Conexao& financeiro,
                           const std::vector<const DuplicataDiario*>& unidades);

// Puts back, last first, the fields a duplicate's merge filled, each only when it still holds
// what the merge wrote; the others are left as they are and told in `mantidos`. Returns the
// number put back. Raises a database failure (the caller rolls the duplicate back).
int RestauraPreenchimentos(Conexao& zirel, Conexao& financeiro, const DuplicataDiario& duplicata,
                           std::vector<std::string>& mantidos);

} // namespace vardelo
