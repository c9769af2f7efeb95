// One commit across two databases: both commit or neither does, even across a crash.
#pragma once

#include "db/Conexao.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

// What a prepared transaction tells the database about itself, kept while it is in limbo.
// `ordem` is 1 for the transaction prepared first, 2 for the one prepared after it.
struct DescricaoDuasFases {
    std::string execucao; // names the run; the same in both databases
    int ordem = 1;
    std::string banco;
    std::string parceiro;

    std::string Texto() const;
    // Nothing when the text was not written by this tool.
    static std::optional<DescricaoDuasFases> Le(const std::string& texto);
};

// The moments of a two-phase end, for observers (tests stop the process there).
enum class FaseDuasFases { PrimeiraPreparada, Preparadas, PrimeiraConfirmada };
using ObservadorDuasFases = std::function<void(FaseDuasFases)>;

// Ends the active transactions of `primeira` and `segunda` as one. With both active: prepares
// `primeira`, then `segunda`, then commits `primeira`, then `segunda`. When a prepare fails, both
// are rolled back and the failure is raised (commit triggers fire at the prepare, so a refusal
// leaves both databases unchanged). With only one active it is committed alone.
void ConfirmaJuntas(Conexao& primeira, Conexao& segunda, const std::string& execucao,
                    const ObservadorDuasFases& observador = {});

// Rolls back whatever is active on both; reports nothing.
void DesfazJuntas(Conexao& primeira, Conexao& segunda) noexcept;

// A transaction of this tool that a crash left prepared but not ended.
struct TransacaoEmLimbo {
    uint32_t id = 0;
    DescricaoDuasFases descricao;
};

// The tool's own limbo transactions in the database (read in a short transaction of its own).
std::vector<TransacaoEmLimbo> LimboDaFerramenta(Conexao& conexao);

// True when the partner database holds a record of the same run in limbo or committed.
bool ParceiroPreparou(Conexao& parceiro, const std::string& execucao);

// Commits or rolls back one limbo transaction of the connection's database.
void EncerraLimbo(Conexao& conexao, uint32_t id, bool confirmar);

} // namespace vardelo
