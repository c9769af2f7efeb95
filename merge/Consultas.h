// The four queries of the merge and the statement texts they run.
#pragma once

#include "Consulta.h"

#include <memory>

namespace vardelo {

// Document numbers that occur more than once in TB_Clientes / TB_Pessoas.
std::unique_ptr<Consulta> CriaQ_Busca(Conexao& DB_Zirel);
std::unique_ptr<Consulta> CriaQ_BuscaFinanceiro(Conexao& DB_Financeiro);
// The rows of one document number (parameter cnpj), highest code first.
std::unique_ptr<Consulta> CriaQ_Clientes(Conexao& DB_Zirel);
std::unique_ptr<Consulta> CriaQ_Pessoas(Conexao& DB_Financeiro);
// The same rows for `documentos` document numbers at once (parameters cnpj0, cnpj1, ...),
// ordered by document, then highest code first: what the record query reads for each of them,
// in one statement.
std::unique_ptr<Consulta> CriaQ_ClientesDeVarios(Conexao& DB_Zirel, int documentos);
std::unique_ptr<Consulta> CriaQ_PessoasDeVarios(Conexao& DB_Financeiro, int documentos);

} // namespace vardelo
