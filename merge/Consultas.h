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

} // namespace vardelo
