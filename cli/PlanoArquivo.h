// The plan file: the groups of a preview, one line per row with its role, for the technician to
// review in a spreadsheet and hand back to the merge.
#pragma once

#include "merge/Escolhas.h"
#include "merge/Plano.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vardelo::cli {

// The plan file's head line.
inline constexpr const char* kCabecalhoPlano =
    "sistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar";

// A plan file that cannot be used: one text per fault, each naming its line.
struct ErroPlanoArquivo {
    std::vector<std::string> erros;
};

struct PlanoLido {
    Sistema sistema = Sistema::Integrado;
    std::vector<GrupoPlano> grupos; // in the file's order
};

// The plan's text: UTF-8 with a byte-order mark, fields separated by ";", CRLF line ends.
// `completar` gives, by code, the fields --completar fills from that row (only shown: a plan
// read back ignores them, and --completar decides them again).
std::string TextoPlano(Sistema sistema, const std::vector<GrupoPlano>& grupos,
                       const std::map<int32_t, std::string>& completar = {});
// Writes it to a new file; raises ErroCliente when the file exists or cannot be written.
void EscrevePlano(const std::filesystem::path& arquivo, Sistema sistema,
                  const std::vector<GrupoPlano>& grupos,
                  const std::map<int32_t, std::string>& completar = {});

// Reads a plan; raises ErroPlanoArquivo with every fault found (a line that cannot be read, an
// unknown role or system, a code that is not a number or is listed twice, a row whose number is
// not its group's, a group with two survivors, or with duplicates and no survivor).
PlanoLido LePlanoTexto(std::string_view texto);
PlanoLido LePlano(const std::filesystem::path& arquivo);

} // namespace vardelo::cli
