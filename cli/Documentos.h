// Document numbers (CNPJ/CPF) that the merge will not group but a person would.
#pragma once

#include "db/Conexao.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vardelo::cli {

struct Ocorrencia {
    std::string documento;
    int32_t codigo;
};

// The number without dots, slashes, dashes and blanks.
std::string Normaliza(std::string_view documento);

// Check digits of a bare 14-digit CNPJ or 11-digit CPF.
bool CnpjValido(std::string_view digitos);
bool CpfValido(std::string_view digitos);

// Numbers equal once normalised but spelled differently: one entry per normalised number.
struct Grafias {
    std::string normalizado;
    // Each spelling with the codes that carry it, in order of first appearance.
    std::vector<std::pair<std::string, std::vector<int32_t>>> grafias;
};
std::vector<Grafias> GrafiasDiferentes(const std::vector<Ocorrencia>& ocorrencias);

// Numbers of 14 (CNPJ) or 11 (CPF) digits, once normalised, whose check digits are wrong;
// one entry per spelling, with every code that carries it.
struct DocumentoInvalido {
    std::string documento;
    const char* tipo; // "CNPJ" or "CPF"
    std::vector<int32_t> codigos;
};
std::vector<DocumentoInvalido> DigitosErrados(const std::vector<Ocorrencia>& ocorrencias);

// The code and text of every row of a table whose text column is not empty, in code order,
// read with a plain query on the connection's current transaction.
std::vector<std::pair<int32_t, std::string>> LeTextos(Conexao& conexao, const std::string& tabela,
                                                      const std::string& colunaCodigo,
                                                      const std::string& colunaTexto);

// Every non-empty document number of a table, as above.
std::vector<Ocorrencia> LeDocumentos(Conexao& conexao, const std::string& tabela,
                                     const std::string& colunaCodigo, const std::string& colunaDocumento);

} // namespace vardelo::cli
