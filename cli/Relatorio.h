// What a run did (or, in a preview, would do), duplicate by duplicate.
#pragma once

#include "Argumentos.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vardelo::cli {

struct ComandoFeito {
    std::string rotina;
    std::string tabela;
    long linhas;
};

struct DuplicataFeita {
    int32_t codigo = 0;
    int32_t financeiro = 0;
    bool semFinanceiro = false; // the financial steps were left out
    bool completa = false;      // every statement of its sequence ran
    std::vector<ComandoFeito> comandos;
};

struct GrupoFeito {
    std::string documento;
    int32_t sobrevivente = 0;
    int32_t sobreviventeFinanceiro = 0;
    std::vector<DuplicataFeita> duplicatas;
};

// Collects the run's follow-up calls.
class Relatorio {
public:
    explicit Relatorio(Sistema sistema) : sistema_(sistema) {}

    void InicioGrupo(const std::string& documento, int32_t sobrevivente, int32_t sobreviventeFinanceiro);
    void InicioDuplicata(int32_t codigo, int32_t financeiro, bool semFinanceiro);
    void ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas);
    // The duplicate under way has run its whole sequence.
    void DuplicataConcluida();

    const std::vector<GrupoFeito>& Grupos() const { return grupos_; }
    int DuplicatasCompletas() const;

    // Per group and duplicate, the rows each statement changed; then the totals.
    void Escreve(std::ostream& saida) const;
    void EscreveTotais(std::ostream& saida) const;
    // One CSV row per duplicate; raises std::runtime_error when the file cannot be written.
    void GravaCsv(const std::filesystem::path& arquivo) const;

    // The tables the chosen system's statements change, in the order they run.
    std::vector<std::string> Tabelas() const;

private:
    Sistema sistema_;
    std::vector<GrupoFeito> grupos_;
};

} // namespace vardelo::cli
