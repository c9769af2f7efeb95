#include "sessao/Sessao.h"

#include "db/Erros.h"

#include <chrono>
#include <random>

namespace vardelo {

const char* VersaoPrograma() {
    return VARDELO_VERSAO;
}

std::string NovaExecucao() {
    const auto agora = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora).count();
    std::random_device aleatorio;
    return std::to_string(ms) + "-" + std::to_string(aleatorio());
}

Sessao::Sessao(const Credenciais& credenciais)
    : credenciais_(credenciais), zirel_(ConfiguracaoZirel(), credenciais),
      financeiro_(ConfiguracaoFinanceiro(), credenciais) {}

Sessao::~Sessao() {
    if (zirel_.Acao() == AcaoPadrao::Rollback || financeiro_.Acao() == AcaoPadrao::Rollback) {
        DesfazPendentes();
        return;
    }
    try {
        ConfirmaPendentes();
    } catch (...) {
        // Both are rolled back by now, or left in limbo for the next connection to complete.
    }
}

void Sessao::DefineCredenciais(const Credenciais& credenciais) {
    credenciais_ = credenciais;
    zirel_.DefineCredenciais(credenciais);
    financeiro_.DefineCredenciais(credenciais);
}

void Sessao::DefineAcaoPadrao(AcaoPadrao acao) {
    zirel_.DefineAcaoPadrao(acao);
    financeiro_.DefineAcaoPadrao(acao);
}

void Sessao::Vincula(std::string execucao) {
    zirel_.Transacao();
    financeiro_.Transacao();
    Liga(true);
    fimEmLimbo_ = false;
    execucao_ = std::move(execucao);
}

void Sessao::Liga(bool vinculadas) noexcept {
    vinculadas_ = vinculadas;
    // A side of linked work that lost its transaction stays without one until the work ends.
    zirel_.ExigeTransacaoAtiva(vinculadas);
    financeiro_.ExigeTransacaoAtiva(vinculadas);
}

bool Sessao::LadoPerdido() const {
    return vinculadas_ && zirel_.TransacaoAtiva() != financeiro_.TransacaoAtiva();
}

std::filesystem::path Sessao::AbreDiario(const FabricaDiario& fabrica, const CabecalhoDiario& cabecalho,
                                         const std::vector<std::string>& eventos) {
    if (!fabrica)
        return {};
    std::shared_ptr<Diario> diario = fabrica(cabecalho);
    if (!diario)
        return {}; // the front end keeps none for this work
    for (const std::string& texto : eventos)
        diario->Evento(texto);
    diario->Grava();
    diario_ = std::move(diario);
    return diario_->Caminho();
}

void Sessao::ConfirmaPendentes(const ObservadorDuasFases& observador) {
    if (LadoPerdido()) {
        // One side's work is gone with its connection: the other must not be kept alone.
        Conexao& perdida = zirel_.TransacaoAtiva() ? financeiro_ : zirel_;
        DesfazPendentes();
        throw ErroCliente("A conexão com a base de dados do " + perdida.Sistema() +
                          " foi perdida: o trabalho pendente nas duas bases foi desfeito");
    }
    Liga(false);
    GravaDiario();
    try {
        ConfirmaJuntas(financeiro_, zirel_, execucao_.empty() ? NovaExecucao() : execucao_, observador);
    } catch (const std::exception& e) {
        // Kept once known: a later end that finds the side in limbo gone says nothing more.
        fimEmLimbo_ = fimEmLimbo_ || zirel_.TransacaoPreparada() || financeiro_.TransacaoPreparada();
        EncerraDiario(fimEmLimbo_ ? FimDiario::kLimbo : FimDiario::kDesfeita, e.what());
        throw;
    }
    execucao_.clear();
    EncerraDiario(FimDiario::kConfirmada);
}

void Sessao::ConfirmaUsadas(bool zirel, bool financeiro, const ObservadorDuasFases& observador) {
    if (zirel && financeiro) {
        ConfirmaPendentes(observador);
        return;
    }
    GravaDiario();
    if (financeiro)
        financeiro_.ConfirmaSeAtiva();
    if (zirel)
        zirel_.ConfirmaSeAtiva();
    EncerraDiario(FimDiario::kConfirmada);
}

void Sessao::DesfazPendentes() noexcept {
    // A side still prepared here was prepared with its partner (a failed prepare rolls both
    // back) and its commit failed: the decision was to commit, and the partner may be committed
    // already. It is never rolled back, but left in limbo for the next connection to complete.
    bool limbo = false;
    for (Conexao* c : {&financeiro_, &zirel_})
        if (c->TransacaoPreparada()) {
            limbo = true;
            c->FechaForcado();
        }
    DesfazJuntas(financeiro_, zirel_);
    Liga(false);
    fimEmLimbo_ = fimEmLimbo_ || limbo;
    EncerraDiario(limbo ? FimDiario::kLimbo : FimDiario::kDesfeita);
}

void Sessao::GravaDiario() {
    if (!diario_)
        return;
    try {
        diario_->Grava();
    } catch (...) {
        // Nothing is committed that the journal does not hold.
        DesfazPendentes();
        throw;
    }
}

void Sessao::EncerraDiario(const std::string& estado, const std::string& detalhe) noexcept {
    if (!diario_)
        return;
    try {
        diario_->Fim(estado, detalhe);
    } catch (const std::exception& e) {
        // The databases' end has happened; a journal that cannot say so is read as unfinished,
        // and the front end says it.
        fimNaoAnotado_ = diario_->Caminho().string() + " (" + estado + "): " + e.what();
    } catch (...) {
        fimNaoAnotado_ = diario_->Caminho().string() + " (" + estado + ")";
    }
    diario_.reset();
}

} // namespace vardelo
