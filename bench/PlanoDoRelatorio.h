// The statements a merge runs, as vardelo-cli's report of it says (--relatorio, preview or run):
// the duplicates in the order the merge takes them, each with the steps that ran for it (a count
// in the step's column) and the values each step bound. The bench's scripts and the per-call
// path over a plan are made from it, so they make the same merge as the tool.
#pragma once

#include "merge/Plano.h"
#include "merge/Rotinas.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vardelo::bench {

// One statement: its routine and the values bound to its placeholders, in order.
struct PassoPlano {
    const Rotina* rotina;
    int32_t primeiro = 0;
    int32_t segundo = 0;
};

// A duplicate of the report with the statements that ran for it.
struct DuplicataPlano : Duplicata {
    std::vector<PassoPlano> passos;
};

struct PlanoLido {
    Sistema sistema = Sistema::Integrado;
    std::vector<DuplicataPlano> duplicatas;
    long Comandos() const;
};

// Reads the CSV report; raises std::runtime_error on a file that is not one, or on a duplicate
// that was not merged.
PlanoLido LePlano(const std::filesystem::path& arquivo);

// The routine's text with each placeholder replaced by its value (for a script).
std::string ComValores(const PassoPlano& passo);

} // namespace vardelo::bench
