// The merge runs for the three system choices.
#pragma once

#include "db/Conexao.h"
#include "db/Consulta.h"
#include "db/DuasFases.h"
#include "diario/Diario.h"
#include "merge/Decisao.h"
#include "merge/Duplicatas.h"
#include "merge/Escolhas.h"
#include "merge/Imagens.h"
#include "merge/Motor.h"
#include "merge/Plano.h"
#include "merge/Progresso.h"
#include "merge/Referencias.h"
#include "merge/Tarefa.h"
#include "sessao/Conecta.h"
#include "sessao/Escolha.h"
#include "sessao/Sessao.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vardelo {

// Raised when a stop was asked for between two duplicates; the work done so far stays pending.
class Interrompido : public std::exception {
public:
    Interrompido(int grupos, int total) : grupos_(grupos), total_(total) {}
    const char* what() const noexcept override { return "Unificação interrompida"; }
    // The groups merged whole, of the run's `Total()`.
    int Grupos() const { return grupos_; }
    int Total() const { return total_; }

private:
    int grupos_;
    int total_;
};

// How a run ended when it returned (a failure is raised instead).
struct Resultado {
    // SemDiario: the journal could not be made, so the run changed nothing (it said why).
    enum class Fim { Concluido, SemConexao, SemDiario } fim = Fim::SemConexao;
    std::string sistemaSemConexao; // the system whose connect step answered false
    int grupos = 0;                // groups merged (placeholder documents are not listed)
    std::filesystem::path diario;  // the run's journal, when it keeps a file
    // Duplicates left whole because rows outside the plan point at them.
    std::vector<DuplicataProtegida> protegidas;
    // The closing words of a run that reached its end (Concluido).
    Conclusao conclusao;
};

// Runs the merges. Each run connects the databases it needs (returning at once when a connect
// step fails), merges every duplicate group and, having reached its end, commits the databases
// it used before it shows its final text. Each duplicate is one unit in both databases: a
// refused statement undoes that duplicate's earlier statements on both sides before the
// failure leaves the run. Failures are not caught.
class Unificador {
public:
    // `pastaExecutavel` gives the executable's folder afresh at each connect step.
    Unificador(Sessao& sessao, Progresso& progresso, std::function<std::filesystem::path()> pastaExecutavel);
    ~Unificador();

    Resultado UnificaClientes();
    Resultado UnificaPessoas();
    Resultado UnificaIntegrado();
    // The choice resolved in the executable's folder.
    Resultado Unifica(Sistema sistema);
    Resultado Unifica(const Escolha& escolha);

    // Off for a preview: the run then ends without committing (the caller rolls back).
    void DefineConfirmacaoNoFim(bool confirmar) { confirmarNoFim_ = confirmar; }
    // Told of each phase of a two-phase end the run makes.
    void DefineObservadorDuasFases(ObservadorDuasFases observador) { observador_ = std::move(observador); }
    // Made while the run ends its databases' transactions, and dropped after (the terminal
    // keeps a second stop from cutting that end short).
    void DefineGuardaFim(std::function<std::shared_ptr<void>()> guarda) { guardaFim_ = std::move(guarda); }
    // Called once every duplicate of a run has been sent, before the run commits (the terminal
    // then starts the transactions its reference check reads in after the commit).
    void DefineAntesDoFim(std::function<void()> antesDoFim) { antesDoFim_ = std::move(antesDoFim); }
    // How a run's journal is made. By default a run that commits writes an SQLite journal in
    // the folder "Vardelo" of the suite folder, and a preview writes none.
    void DefineFabricaDiario(FabricaDiario fabrica) { fabricaDiario_ = std::move(fabrica); }
    // Duplicates sent to the server together, one EXECUTE BLOCK per database and batch; 0
    // (the default) runs each statement on its own, prepared at each call.
    void DefineLote(int duplicatas) { lote_ = duplicatas; }
    // Batches of the last run that were refused as a whole and run again statement by
    // statement (each of their statements then costs what the per-call path's does).
    int LotesRefeitos() const { return lotesRefeitos_; }
    // Something done for the next run before it starts (a limbo transaction the front end
    // completed to read the databases first), for that run's journal to say.
    void AnotaEvento(std::string texto) { anotados_.push_back(std::move(texto)); }
    // What the runs do with references outside the plan (by default they leave them, and the
    // duplicates they point at, alone).
    void DefineReferencias(OpcoesReferencias opcoes) { referencias_.DefineOpcoes(std::move(opcoes)); }
    // The last run's references outside the plan.
    const Referencias& ReferenciasDaExecucao() const { return referencias_; }
    // The codes the last run deleted: clients, then persons (for the reference check).
    const std::vector<int32_t>& CodigosExcluidos(bool financeiro) const {
        return duplicatas_.Excluidos(financeiro);
    }
    // The duplicates the last run merged whole so far, and the groups they belong to (a stopped
    // or failed run's included).
    int DuplicatasUnificadas() const { return duplicatas_.Unificadas(); }
    int GruposTocados() const { return duplicatas_.GruposTocados(); }
    // The duplicates the last run left whole, so far.
    const std::vector<DuplicataProtegida>& Protegidas() const { return duplicatas_.Protegidas(); }
    // The folder of the default journals (and of the exclusions file).
    std::filesystem::path PastaDiarios() const { return pastaExecutavel_() / "Vardelo"; }
    // What the technician decided for the next runs: spellings joined, a reviewed plan. The
    // exclusions file of the suite folder is read by every run.
    void DefineEscolhas(Escolhas escolhas) { escolhas_ = std::move(escolhas); }
    // The groups of the last run as it decided them, in its order: each row with its spelling
    // and role, the survivor first (the plan file of a preview).
    const std::vector<GrupoPlano>& GruposDecididos() const { return decididos_; }

private:
    // Ends what an earlier run left pending, as the run's start requires.
    void EncerraRunAnterior();
    Lado LadoDa(Sistema sistema);
    // The journal of the run about to start; false when it cannot be made (it said why).
    bool CriaDiario(const Escolha& escolha, const Conectadas& conectadas, Resultado& resultado);
    // The numbers of the groups to merge, placeholders and listed exclusions left out; groups
    // that are not one spelling's rows, or that a plan decides, are kept in especiais_.
    std::vector<std::string> LeDocumentos(const Lado& lado);
    std::vector<std::string> LeGrafias(const Lado& lado);
    // The rows of every spelling of a group, highest code first.
    std::vector<Linha> LeGrupoEspecial(const Lado& lado, const GrupoPlano& grupo);
    // How the rows read for a plan's group differ from it, one text each.
    void Diferencas(const Lado& lado, const GrupoPlano& grupo, const std::vector<Linha>& linhas,
                    std::vector<std::string>& diferencas);
    // Checks every group of the plan against the databases before anything changes.
    void ConferePlano(const Lado& lado);
    // The rows to merge, the survivor first, as the plan (or the rule) decides; recorded.
    std::vector<Linha> Escolhe(const Lado& lado, size_t indice, const std::string& documento,
                               std::vector<Linha> linhas);
    static Linha LinhaAtual(const Lado& lado, const Consulta& registros);
    std::vector<Linha> LeGrupo(const Lado& lado, const std::string& documento);
    // The rows of the groups from `primeiro` on, by document, read with the record query of
    // many documents (the last document repeated where the list ends).
    static std::map<std::string, std::vector<Linha>> LeGrupos(const Lado& lado, Consulta& registros,
                                                              const std::vector<std::string>& documentos,
                                                              size_t primeiro);
    // Every group of the run, through `motor`; the groups merged.
    int UnificaGrupos(const Lado& lado, Motor& motor, const std::vector<std::string>& documentos);
    // Sends a group's duplicates and then its end, which shows `proximo`.
    void UnificaGrupo(Motor& motor, const std::string& documento, const std::vector<Linha>& linhas,
                      const std::string& proximo, int& grupos, int total);

    Sessao& sessao_;
    Progresso& progresso_;
    std::function<std::filesystem::path()> pastaExecutavel_;
    // The merge's queries, on the session's connections for the life of the runner.
    std::unique_ptr<Consulta> Q_Clientes;
    std::unique_ptr<Consulta> Q_Pessoas;
    std::unique_ptr<Consulta> Q_Busca;
    std::unique_ptr<Consulta> Q_BuscaFinanceiro;
    bool confirmarNoFim_ = true;
    ObservadorDuasFases observador_;
    std::function<std::shared_ptr<void>()> guardaFim_;
    std::function<void()> antesDoFim_;
    FabricaDiario fabricaDiario_;
    LeitorImagens leitor_;
    Duplicatas duplicatas_;
    Decisor decisor_;
    std::vector<std::string> eventos_;  // limbo resolved before the journal existed
    std::vector<std::string> anotados_; // told by the front end before the run (AnotaEvento)
    int lote_ = 0;
    int lotesRefeitos_ = 0;
    Escolhas escolhas_;
    NaoUnificar naoUnificar_;
    struct Especial {
        GrupoPlano grupo;
        bool doPlano = false; // else only spellings joined
    };
    std::map<size_t, Especial> especiais_; // by the group's place in the run
    std::vector<GrupoPlano> decididos_;
    Referencias referencias_;
    std::vector<Passo> plano_; // the run's steps: its repointed references', then the plan's
};

} // namespace vardelo
