// The four queries of the merge, the statement texts they run, and how the merge reads a row.
#pragma once

#include "db/Consulta.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vardelo {

// A document number holds at most 18 characters: the queries' document fields have this size.
inline constexpr int kTamanhoDocumento = 18;

// The current row's document number: null reads "". Longer than the query's field fails.
std::string Documento(const Consulta& consulta, const std::string& coluna);
// The current row's code: null reads 0.
int32_t Codigo(const Consulta& consulta, const std::string& coluna);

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
