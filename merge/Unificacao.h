// The merge runs for the three system choices.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"
#include "db/Consulta.h"
#include "db/DuasFases.h"
#include "merge/Completa.h"
#include "merge/Diario.h"
#include "merge/Escolhas.h"
#include "merge/Imagens.h"
#include "merge/Plano.h"
#include "merge/Progresso.h"
#include "merge/Referencias.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vardelo {

// The database objects of the program, owned for the life of the process. Declared so that
// destruction (reverse order) takes the queries first, then the financial database, then the
// client database.
struct Componentes {
    explicit Componentes(const Credenciais& credenciais);
    // Ends the pending work as ConfirmaPendentes does (or rolls it back, when the connections'
    // default is to roll back), reporting nothing.
    ~Componentes();
    Componentes(const Componentes&) = delete;
    Componentes& operator=(const Componentes&) = delete;

    Credenciais credenciais;
    Conexao DB_Zirel;
    Conexao DB_Financeiro;
    std::unique_ptr<Consulta> Q_Clientes;
    std::unique_ptr<Consulta> Q_Pessoas;
    std::unique_ptr<Consulta> Q_Busca;
    std::unique_ptr<Consulta> Q_BuscaFinanceiro;

    // Set while both transactions hold work of one run: they then end together or not at all.
    bool vinculadas = false;
    // Names that run in the two-phase end, so that a crash between the phases can be resolved.
    std::string execucao;
    // The journal of the run whose work is pending: made durable before that work is
    // committed, and told how it ended.
    std::shared_ptr<Diario> diario;
    // Set when a journal could not record how the run's work ended: the journal and why.
    std::string fimNaoAnotado;

    // The connection of a system folder (kPastaQuenlo or kPastaFinanceiro).
    Conexao& ConexaoDaPasta(std::string_view pastaSistema) {
        return pastaSistema == kPastaQuenlo ? DB_Zirel : DB_Financeiro;
    }

    // Commits the pending work of both databases: in two phases when both hold work, so that a
    // refusal on either side leaves both unchanged (then both are rolled back and the failure
    // raised). When one side of linked work has lost its transaction (a dropped connection),
    // the other side is rolled back and that is raised.
    void ConfirmaPendentes(const ObservadorDuasFases& observador = {});
    // Rolls back the pending work of both databases.
    void DesfazPendentes() noexcept;

private:
    friend class Unificador;
    // Makes the journal durable; when it cannot be, rolls everything back and raises.
    void GravaDiario();
    // Tells the journal how the pending work ended and lets it go.
    void EncerraDiario(const std::string& estado, const std::string& detalhe = {}) noexcept;
};

// Completes the tool's own limbo transactions of a newly opened database so that they agree with
// their partner database. Returns what was done, one text per transaction, for the message box.
std::vector<std::string> ResolveLimbo(Componentes& componentes, Conexao& conexao);

// Raised when a stop was asked for between two duplicates; the work done so far stays pending.
class Interrompido : public std::exception {
public:
    explicit Interrompido(int grupos) : grupos_(grupos) {}
    const char* what() const noexcept override { return "Unificação interrompida"; }
    int Grupos() const { return grupos_; }

private:
    int grupos_;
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
};

// Makes the journal of a run that is about to start (none: null); raises, with the reason,
// when it cannot.
using FabricaDiario = std::function<std::unique_ptr<Diario>(const CabecalhoDiario&)>;

// The program's version.
const char* VersaoPrograma();

// Runs the merges. Each run connects the databases it needs (returning at once when a connect
// step fails), merges every duplicate group and, having reached its end, commits the databases
// it used before it shows its final text. Each duplicate is one unit in both databases: a
// refused statement undoes that duplicate's earlier statements on both sides before the
// failure leaves the run. Failures are not caught.
class Unificador {
public:
    // `pastaExecutavel` gives the executable's folder afresh at each connect step.
    Unificador(Componentes& componentes, Progresso& progresso,
               std::function<std::filesystem::path()> pastaExecutavel);

    Resultado UnificaClientes();
    Resultado UnificaPessoas();
    Resultado UnificaIntegrado();
    Resultado Unifica(Sistema sistema);

    // Off for a preview: the run then ends without committing (the caller rolls back).
    void DefineConfirmacaoNoFim(bool confirmar) { confirmarNoFim_ = confirmar; }
    // Told of each phase of a two-phase end the run makes.
    void DefineObservadorDuasFases(ObservadorDuasFases observador) { observador_ = std::move(observador); }
    // Made while the run ends its databases' transactions, and dropped after (the terminal
    // keeps a second stop from cutting that end short).
    void DefineGuardaFim(std::function<std::shared_ptr<void>()> guarda) { guardaFim_ = std::move(guarda); }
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
        return excluidos_[financeiro ? 1 : 0];
    }
    // The duplicates the last run left whole, so far.
    const std::vector<DuplicataProtegida>& Protegidas() const { return protegidas_; }
    // The folder of the default journals (and of the exclusions file).
    std::filesystem::path PastaDiarios() const { return pastaExecutavel_() / "Vardelo"; }
    // What the technician decided for the next runs: spellings joined, a reviewed plan. The
    // exclusions file of the suite folder is read by every run.
    void DefineEscolhas(Escolhas escolhas) { escolhas_ = std::move(escolhas); }
    // The groups of the last run as it decided them, in its order: each row with its spelling
    // and role, the survivor first (the plan file of a preview).
    const std::vector<GrupoPlano>& GruposDecididos() const { return decididos_; }

private:
    // The values of the group being merged.
    struct Grupo {
        std::string documento;
        int32_t sobrevivente = 0;
        int32_t sobreviventeFinanceiro = 0;
        std::string nomeSobrevivente;
    };

    // One row of a group: the survivor first, then its duplicates.
    struct Linha {
        int32_t codigo = 0;
        int32_t financeiro = 0; // the client's person (integrated run)
        std::string nome;
        std::string documento; // as the row spells it
    };
    // What is sent for one duplicate, decided on the client before anything runs (or the start
    // or end of a group, only to be told to the front end in its place).
    struct Tarefa {
        bool inicioGrupo = false; // the front end is told of the group first
        bool fimGrupo = false;    // only the end of a group (documento: the next group's)
        bool duplicata = false;
        std::string documento;
        int32_t sobrevivente = 0;
        int32_t sobreviventeFinanceiro = 0; // when this duplicate is merged
        int32_t financeiroInicial = 0;      // when the group starts
        std::string nomeSobrevivente;
        int32_t codigo = 0;
        int32_t financeiro = 0;
        std::string nome;
        SemFinanceiro motivo = SemFinanceiro::SemPessoa;
        std::vector<const Passo*> passos;
        std::vector<std::pair<int32_t, int32_t>> valores; // bound to each step's two parameters
        bool zirel = false, fin = false;
        std::vector<LinhaImagem> imagens;          // read before its batch ran
        std::string protegida;                     // rows outside the plan that keep it whole
        std::vector<Preenchimento> preenchimentos; // the survivor's fields it filled
    };

    // The databases a run uses.
    struct Usadas {
        bool zirel = false;
        bool financeiro = false;
    };
    // The side whose duplicates a run merges: its database (which knows its settings folder),
    // its group and record queries, and their columns.
    struct Lado {
        Conexao& conexao;
        Consulta& busca;
        Consulta& registros;
        std::unique_ptr<Consulta> (*registrosDeVarios)(Conexao&, int documentos);
        std::string documento;
        std::string codigo;
        std::string nome;
    };

    // Ends what an earlier run left pending, as the run's start requires.
    void EncerraRunAnterior();
    // Connects the databases the run uses (the person run uses the client database when the
    // client system is installed); none when a connect step failed, its system in `resultado`.
    std::optional<Usadas> ConectaUsadas(Sistema sistema, Resultado& resultado);
    Lado LadoDa(Sistema sistema) const;
    // The numbers of the groups to merge, placeholders and listed exclusions left out; groups
    // that are not one spelling's rows, or that a plan decides, are kept in especiais_.
    std::vector<std::string> LeDocumentos(const Lado& lado);
    std::vector<std::string> LeGrafias(const Lado& lado);
    // The rows of every spelling of a group, highest code first.
    std::vector<Linha> LeGrupoEspecial(Sistema sistema, const Lado& lado, const GrupoPlano& grupo);
    // How the rows read for a plan's group differ from it, one text each.
    void Diferencas(Sistema sistema, const Lado& lado, const GrupoPlano& grupo,
                    const std::vector<Linha>& linhas, std::vector<std::string>& diferencas);
    // Checks every group of the plan against the databases before anything changes.
    void ConferePlano(Sistema sistema, const Lado& lado);
    // The rows to merge, the survivor first, as the plan (or the rule) decides; recorded.
    std::vector<Linha> Escolhe(Sistema sistema, const Lado& lado, size_t indice, const std::string& documento,
                               std::vector<Linha> linhas);
    static Linha LinhaAtual(Sistema sistema, const Lado& lado, const Consulta& registros);
    std::vector<Linha> LeGrupo(Sistema sistema, const Lado& lado, const std::string& documento);
    // The rows of the groups from `primeiro` on, by document, read with the record query of
    // many documents (the last document repeated where the list ends).
    static std::map<std::string, std::vector<Linha>> LeGrupos(Sistema sistema, const Lado& lado,
                                                              Consulta& registros,
                                                              const std::vector<std::string>& documentos,
                                                              size_t primeiro);
    // Sends a group's duplicates and then its end, which shows `proximo`.
    void UnificaGrupo(Sistema sistema, const std::string& documento, const std::vector<Linha>& linhas,
                      const std::string& proximo, Resultado& resultado);
    bool Conecta(Conexao& conexao, const char* pastaSistema);
    bool CriaDiario(Sistema sistema, bool usaZirel, bool usaFinanceiro, Resultado& resultado);
    void LeVinculos();
    // Decides the steps of a duplicate and what the next ones see of it.
    Tarefa Decide(Sistema sistema, Grupo& grupo, const Linha& linha);
    // Runs a duplicate (ExecutaSozinha); given the counts of its batch, which the journal
    // already holds, only tells the front end.
    void Executa(Sistema sistema, Tarefa& tarefa, const std::vector<long>* contagens);
    // Runs a duplicate statement by statement in its own unit, journalled first; done again
    // when another program changed its rows meanwhile, and left whole after kTentativas times.
    void ExecutaSozinha(Sistema sistema, Tarefa& tarefa);
    // Runs an undone batch's duplicates again, one at a time.
    void RefazSozinhas(Sistema sistema, std::vector<Tarefa>& tarefas);
    // The journal's record of a duplicate with the rows its statements will change; its id.
    int64_t AnotaInicio(Sistema sistema, const Tarefa& tarefa, std::vector<LinhaImagem> linhas);
    void AnotaComandos(const Tarefa& tarefa, int64_t noDiario, const std::vector<long>& linhas);
    // The rows the journal holds for each of the duplicate's statements.
    static std::vector<long> LinhasAnotadas(const Tarefa& tarefa, const std::vector<LinhaImagem>& imagens);
    // Which statements changed other rows than the journal holds, and how many.
    static std::string Diferenca(const Tarefa& tarefa, const std::vector<long>& anotadas,
                                 const std::vector<long>& alteradas);
    // Tells the front end and the journal of a duplicate left whole.
    void Protege(Sistema sistema, const Tarefa& tarefa);
    // Keeps the codes a merged duplicate deleted.
    void AnotaExcluidos(const Tarefa& tarefa);
    // The calls whose rows the journal records before they run.
    static std::vector<ChamadaRotina> Chamadas(const Tarefa& tarefa);
    void Chaves(Sistema sistema, const Tarefa& tarefa, std::set<std::pair<char, int32_t>>& lidas,
                std::set<std::pair<char, int32_t>>* escritas) const;
    // Whether any of the rows holds a code in `escritas`.
    static bool AfetaGrupo(Sistema sistema, const std::set<std::pair<char, int32_t>>& escritas,
                           const std::vector<Linha>& linhas);
    void Envia(Sistema sistema, Tarefa tarefa);
    void ExecutaLote(Sistema sistema);
    std::vector<long> ExecutaBloco(Sistema sistema, bool financeiro,
                                   const std::vector<const Rotina*>& rotinas,
                                   const std::vector<std::pair<int32_t, int32_t>>& valores);
    void ConfirmaUsadas(bool zirel, bool financeiro);
    // With --completar, fills the survivor's empty fields from the duplicate, in its unit.
    void Completa(Sistema sistema, Tarefa& tarefa);
    void AnotaPreenchimentos(const Tarefa& tarefa, int64_t noDiario);

    Componentes& c_;
    Progresso& progresso_;
    std::function<std::filesystem::path()> pastaExecutavel_;
    bool confirmarNoFim_ = true;
    ObservadorDuasFases observador_;
    std::function<std::shared_ptr<void>()> guardaFim_;
    FabricaDiario fabricaDiario_;
    LeitorImagens leitor_;
    std::vector<std::string> eventos_;  // limbo resolved before the journal existed
    std::vector<std::string> anotados_; // told by the front end before the run (AnotaEvento)
    bool comSistemaClientes_ = false;
    // Persons that more than one client links to, with the number of clients; kept current.
    std::unordered_map<int32_t, int> vinculosCompartilhados_;
    int lote_ = 0;
    std::vector<Tarefa> loteTarefas_;
    std::set<std::pair<char, int32_t>> escritas_; // codes the waiting batch changes
    // Codes changed by the duplicates enqueued since the groups' rows were read (the waiting
    // batch's included): the rows read may not show those changes.
    std::set<std::pair<char, int32_t>> escritasDesdeLeitura_;
    int comandosLote_[2] = {0, 0}; // its statements: client, financial database
    int duplicatasLote_ = 0;
    int lotesRefeitos_ = 0;
    bool interrompido_ = false;                    // a stop was asked for after a merged duplicate
    std::map<std::string, Comando> preparados_[2]; // the run's prepared blocks: client, financial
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
    std::vector<int32_t> excluidos_[2];
    std::vector<DuplicataProtegida> protegidas_;
    Completador completador_{c_.DB_Zirel, c_.DB_Financeiro};
};

} // namespace vardelo
