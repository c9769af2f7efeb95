// What a run did (or, in a preview, would do), duplicate by duplicate.
#pragma once

#include "cli/Argumentos.h"
#include "diario/Preenchimento.h"
#include "merge/Plano.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace vardelo::cli {

struct ComandoFeito {
    std::string rotina;
    std::string tabela;
    long linhas;
};

// A duplicate as the run told of it, and what became of it.
struct DuplicataFeita : Duplicata {
    SemFinanceiro motivo = SemFinanceiro::Nao; // why its person was left alone (integrated run)
    bool completa = false;                     // every statement of its sequence ran
    bool desfeita = false;                     // refused, and undone in both databases
    std::string protegida;                     // left whole: the rows outside the plan that point at it
    std::vector<ComandoFeito> comandos;
    std::vector<Preenchimento> preenchimentos; // the survivor's fields it filled (--completar)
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
    void InicioDuplicata(const Duplicata& duplicata, SemFinanceiro motivo);
    void DuplicataDesfeita();
    // A duplicate left whole because `referencias` point at it.
    void Protegida(const Duplicata& duplicata, const std::string& referencias);
    // The duplicates left whole, in run order.
    std::vector<const DuplicataFeita*> Protegidas() const;
    // Lines on the duplicates left whole (none when there are none).
    void EscreveProtegidas(std::ostream& saida) const;
    void ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas);
    void Preenchido(const Preenchimento& preenchimento);
    // Per duplicate code (the plan's code of its row), the fields it filled: "CLI_FONE=3333 | ...".
    std::map<int32_t, std::string> Completados() const;
    // The fields filled by the duplicates merged whole.
    int CamposCompletados() const;
    // The duplicate under way has run its whole sequence.
    void DuplicataConcluida();

    const std::vector<GrupoFeito>& Grupos() const { return grupos_; }
    int DuplicatasCompletas() const;

    // Names shown next to the codes: of clients (CLI_NOME) and of persons (PES_NOME).
    void DefineNomes(std::map<int32_t, std::string> clientes, std::map<int32_t, std::string> pessoas);

    // Per group and duplicate, the rows each statement changed; then the totals.
    void Escreve(std::ostream& saida) const;
    // A preview's closing words: how many duplicates in how many groups would be merged.
    std::string FimDaPrevia() const;
    void EscreveTotais(std::ostream& saida) const;

    // What the chosen system's statements change, in the order they run: one column each.
    std::vector<std::string> Tabelas() const;
    // The column of the report a routine's rows are counted in.
    static std::string Rotulo(const Rotina& rotina);

private:
    // The code, followed by its name in quotes when known.
    std::string ComNome(int32_t codigo, bool pessoa) const;

    Sistema sistema_;
    std::vector<GrupoFeito> grupos_;
    std::map<int32_t, std::string> nomesClientes_, nomesPessoas_;
};

} // namespace vardelo::cli
