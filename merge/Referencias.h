// References outside the merge plan, for one run: found in the catalog, then either repointed
// with the plan's own statements or left alone, with the duplicates they point at.
#pragma once

#include "db/Conexao.h"
#include "merge/Descoberta.h"
#include "merge/Plano.h"
#include "merge/Rotinas.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

// What the front end asks of the references outside the plan.
struct OpcoesReferencias {
    std::vector<std::string> repontar; // TABELA.COLUNA, repointed like the plan's own columns
    bool repontarDescobertas = false;  // every discovered column is repointed
};

// The settings file of the suite folder that names columns to repoint.
std::filesystem::path ArquivoReferencias(const std::filesystem::path& suite);

// The columns the settings file names: one TABELA.COLUNA a line; blank lines and text after
// '#' are ignored. A missing file names none; a line that is no TABELA.COLUNA raises ErroCliente.
std::vector<std::string> LeArquivoReferencias(const std::filesystem::path& arquivo);

// A discovered column and what a run does with it.
struct ReferenciaDaExecucao {
    ColunaReferencia coluna;
    bool repontada = false;
    std::map<int32_t, long> porCodigo; // rows per code, read before the run (left-alone columns only)
};

// A duplicate left whole because rows outside the plan point at it.
struct DuplicataProtegida {
    std::string documento;
    int32_t codigo = 0;
    int32_t financeiro = 0;
    std::string referencias; // "TB_X.CLI_CODIGO (3 linhas), ..."
};

// One run's references outside the plan.
class Referencias {
public:
    Referencias() = default;
    Referencias(const Referencias&) = delete;
    Referencias& operator=(const Referencias&) = delete;

    void DefineOpcoes(OpcoesReferencias opcoes) { opcoes_ = std::move(opcoes); }
    const OpcoesReferencias& Opcoes() const { return opcoes_; }

    // Once per run, after its connect steps and before any change: reads the catalog of each
    // database it uses, resolves the columns to repoint (the options' and the settings file's),
    // makes their statements and reads, for the columns left alone, the codes they point at.
    // A column named for repointing that does not exist or is not an integer raises
    // ErroCliente, having changed nothing.
    void Prepara(Sistema sistema, Conexao* zirel, Conexao* financeiro, const std::filesystem::path& suite);

    // The repointing steps of the run, which go before the plan's own.
    const std::vector<Passo>& Passos() const { return passos_; }
    // The columns discovered in both databases, with what the run does with each.
    const std::vector<ReferenciaDaExecucao>& Descobertas() const { return descobertas_; }

    // The left-alone columns that point at `codigo` of a database, as "TB_X.COL (n linha(s))",
    // joined by ", "; empty when none does.
    std::string Protege(bool financeiro, int32_t codigo) const;

private:
    void Resolve(Conexao& conexao, bool financeiro, const std::vector<std::string>& nomes,
                 std::vector<std::string>& naoAchadas);
    void CriaPasso(Sistema sistema, const ColunaReferencia& coluna, unsigned short dialeto);

    struct RotinaPropria {
        std::string nome, tabela, sql, coluna;
        Rotina rotina{};
    };

    OpcoesReferencias opcoes_;
    std::vector<ReferenciaDaExecucao> descobertas_;
    std::vector<std::unique_ptr<RotinaPropria>> rotinas_;
    std::vector<Passo> passos_;
};

// The message of the window's box after a merge that left duplicates alone; empty when none
// was. `diario` is where the run's journal is.
std::string TextoProtegidas(const std::vector<DuplicataProtegida>& protegidas,
                            const std::filesystem::path& diario);

} // namespace vardelo
