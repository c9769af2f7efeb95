// The two databases of a run, owned together: their connections, the linked start of work
// that spans both, the run's journal, and the two-phase end of that work.
#pragma once

#include "db/Conexao.h"
#include "db/DuasFases.h"
#include "diario/Diario.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vardelo {

// The program's version.
const char* VersaoPrograma();

// A name for one run, unique enough to tell its two-phase records from any other run's.
std::string NovaExecucao();

class Sessao {
public:
    explicit Sessao(const Credenciais& credenciais);
    // Ends the pending work as ConfirmaPendentes does (or rolls it back, when the connections'
    // default is to roll back), reporting nothing.
    ~Sessao();
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

    Conexao& Zirel() { return zirel_; }
    Conexao& Financeiro() { return financeiro_; }
    const Conexao& Zirel() const { return zirel_; }
    const Conexao& Financeiro() const { return financeiro_; }
    // The connection of a system folder (kPastaQuenlo or kPastaFinanceiro).
    Conexao& ConexaoDaPasta(std::string_view pastaSistema) {
        return pastaSistema == kPastaQuenlo ? zirel_ : financeiro_;
    }
    // The user and password both connections use (and a partner database read for limbo).
    const Credenciais& CredenciaisDaSessao() const { return credenciais_; }
    // The user and password of the next attaches, of both connections and of a partner's.
    void DefineCredenciais(const Credenciais& credenciais);
    // What closing does with pending work, for both connections (a preview rolls back).
    void DefineAcaoPadrao(AcaoPadrao acao);

    // Starts both transactions, so that a side found inactive later has lost its work with its
    // connection; from here on both end together or not at all, under the name `execucao`.
    void Vincula(std::string execucao = NovaExecucao());
    bool Vinculadas() const { return vinculadas_; }
    // Whether one side of linked work has lost its transaction (a dropped connection).
    bool LadoPerdido() const;
    // Either database holds pending work.
    bool Pendente() const { return zirel_.TransacaoAtiva() || financeiro_.TransacaoAtiva(); }

    // Makes the journal of the work about to start with `fabrica` (none: no journal), writes
    // `eventos` into it and makes it durable; raises, with the reason, when it cannot.
    std::filesystem::path AbreDiario(const FabricaDiario& fabrica, const CabecalhoDiario& cabecalho,
                                     const std::vector<std::string>& eventos);
    // The journal of the pending work, or null.
    Diario* DiarioAtual() const { return diario_.get(); }
    // Makes the journal durable; when it cannot be, rolls everything back and raises.
    void GravaDiario();
    // Tells the journal how the pending work ended and lets it go.
    void EncerraDiario(const std::string& estado, const std::string& detalhe = {}) noexcept;
    // Set when a journal could not record how the run's work ended: the journal and why.
    const std::string& FimNaoAnotado() const { return fimNaoAnotado_; }
    // Whether an end of the linked work (since Vincula) failed after both databases were
    // prepared: the decision was to commit, and what did not commit stays in limbo for the next
    // connection to complete.
    bool FimEmLimbo() const { return fimEmLimbo_; }

    // Commits the pending work of both databases: in two phases when both hold work, so that a
    // refusal on either side leaves both unchanged (then both are rolled back and the failure
    // raised). When one side of linked work has lost its transaction, the other side is rolled
    // back and that is raised.
    void ConfirmaPendentes(const ObservadorDuasFases& observador = {});
    // Commits the work of the databases a run used: both together, or one alone, the journal
    // made durable first and told the end.
    void ConfirmaUsadas(bool zirel, bool financeiro, const ObservadorDuasFases& observador = {});
    // Rolls back the pending work of both databases; nothing is linked after it. A side an end
    // prepared and could not commit is left in limbo instead, its connection closed (FimEmLimbo).
    void DesfazPendentes() noexcept;

private:
    // Work linked (or no longer): both connections are told.
    void Liga(bool vinculadas) noexcept;

    Credenciais credenciais_;
    Conexao zirel_;
    Conexao financeiro_;
    bool vinculadas_ = false;
    std::string execucao_;
    std::shared_ptr<Diario> diario_;
    std::string fimNaoAnotado_;
    bool fimEmLimbo_ = false;
};

} // namespace vardelo
