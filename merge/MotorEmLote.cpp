#include "merge/MotorEmLote.h"

#include "db/Erros.h"
#include "merge/Rotinas.h"
#include "sessao/Unidade.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>

namespace vardelo {

namespace {

// A batch's savepoint lives on inside the next batch's while the journal takes it: two names,
// taken in turn.
constexpr const char* kSavepointLote[2] = {"VARDELO_LOTE", "VARDELO_LOTE_2"};

// The codes a statement matches and writes, each with its kind: 'C' a client code, 'P' a person
// code (the clients' link to their person is one too; every code column of the financial
// database holds persons).
char Dominio(const Rotina& r) {
    return !r.financeiro && std::string_view(r.coluna) != "cli_codigofinanceiro" ? 'C' : 'P';
}

} // namespace

MotorEmLote::MotorEmLote(Sessao& sessao, Duplicatas& duplicatas, LeitorImagens& leitor, const Lado& lado,
                         const std::vector<Passo>& plano, int duplicatasPorLote, int& lotesRefeitos)
    : sessao_(sessao), duplicatas_(duplicatas), leitor_(leitor), lado_(lado), plano_(plano),
      lote_(duplicatasPorLote), lotesRefeitos_(lotesRefeitos) {}

MotorEmLote::~MotorEmLote() {
    ConcluiNaFalha();
}

void MotorEmLote::Chaves(const Tarefa& t, std::set<Chave>& lidas, std::set<Chave>* escritas) const {
    auto poe = [](std::set<Chave>& s, char d, int32_t v) {
        if (v != 0 || d == 'C')
            s.emplace(d, v);
    };
    const char propria = lado_.Dominio();
    poe(lidas, propria, t.duplicata);
    if (escritas)
        poe(*escritas, propria, t.duplicata);
    if (lado_.integrado) {
        poe(lidas, 'P', t.duplicataFinanceiro);
        if (escritas)
            poe(*escritas, 'P', t.duplicataFinanceiro);
    }
    for (size_t i = 0; i < t.passos.size(); ++i) {
        const Rotina& r = *t.passos[i]->rotina;
        const auto [primeiro, segundo] = t.valores[i];
        const int32_t casa = r.exclusao ? primeiro : segundo;
        poe(lidas, Dominio(r), casa);
        if (!escritas)
            continue;
        poe(*escritas, Dominio(r), casa);
        if (!r.exclusao)
            poe(*escritas, &r == &kAssumePessoa ? 'P' : Dominio(r), primeiro);
    }
}

bool MotorEmLote::AfetaLidas(const std::vector<Linha>& linhas) const {
    for (const Linha& l : linhas) {
        if (escritasDesdeLeitura_.count({lado_.Dominio(), l.codigo}))
            return true;
        if (l.financeiro != 0 && escritasDesdeLeitura_.count({'P', l.financeiro}))
            return true;
    }
    return false;
}

void MotorEmLote::Envia(Tarefa t) {
    try {
        EnviaSemEsperar(std::move(t));
    } catch (...) {
        ConcluiNaFalha();
        throw;
    }
}

void MotorEmLote::EnviaSemEsperar(Tarefa t) {
    if (t.ehDuplicata) {
        std::set<Chave> lidas;
        Chaves(t, lidas, nullptr);
        bool afetada = false;
        for (const auto& chave : lidas)
            afetada = afetada || escritas_.count(chave) > 0;
        int comandos[2] = {0, 0};
        for (const Passo* p : t.passos)
            ++comandos[p->rotina->financeiro ? 1 : 0];
        // A duplicate whose rows an earlier one changes reads them (its journal's images)
        // only after that one ran; a block's list holds a bounded number of statements.
        if (afetada || comandos_[0] + comandos[0] > ComandosPorBloco() ||
            comandos_[1] + comandos[1] > ComandosPorBloco())
            RodaLote();
        std::set<Chave> escritas;
        Chaves(t, lidas, &escritas);
        escritas_.insert(escritas.begin(), escritas.end());
        escritasDesdeLeitura_.insert(escritas.begin(), escritas.end());
        comandos_[0] += comandos[0];
        comandos_[1] += comandos[1];
        ++duplicatasNoLote_;
    }
    tarefas_.push_back(std::move(t));
    if (duplicatasNoLote_ >= lote_)
        RodaLote();
}

namespace {

// One database's share of a batch: its statements, the rows its deletions delete (read first,
// per duplicate) and what its block did.
struct Parte {
    bool financeiro = false;
    std::vector<const Rotina*> rotinas;
    std::vector<std::pair<int32_t, int32_t>> valores;
    std::vector<std::vector<LinhaImagem>> excluidas;
    ResultadoBloco resultado;
    std::exception_ptr erro;
};

// The calls that delete rows, per duplicate of the batch: the rows the journal reads whole
// before the blocks run. No duplicate of the batch changes rows another one reads (Envia closes
// a batch before such a duplicate); the rows it repoints the blocks report as they change them.
std::vector<std::vector<ChamadaRotina>> Exclusoes(std::vector<Tarefa>& tarefas, std::vector<Tarefa*>& donas) {
    std::vector<std::vector<ChamadaRotina>> exclusoes;
    for (Tarefa& t : tarefas)
        if (t.ehDuplicata) {
            std::vector<ChamadaRotina> chamadas = Duplicatas::Chamadas(t);
            std::erase_if(chamadas, [](const ChamadaRotina& c) { return !c.rotina->exclusao; });
            exclusoes.push_back(std::move(chamadas));
            donas.push_back(&t);
        }
    return exclusoes;
}

// Hands each task its counts and the rows the database's share changed, in step order.
void Distribui(Parte& p, std::vector<Tarefa>& tarefas, const std::vector<Tarefa*>& donas,
               std::vector<std::vector<long>>& contagens) {
    for (size_t d = 0; d < p.excluidas.size(); ++d)
        for (LinhaImagem& l : p.excluidas[d])
            donas[d]->imagens.push_back(std::move(l));
    size_t k = 0;
    for (size_t j = 0; j < tarefas.size(); ++j)
        for (size_t i = 0; i < tarefas[j].passos.size(); ++i)
            if (tarefas[j].passos[i]->rotina->financeiro == p.financeiro) {
                contagens[j][i] = p.resultado.contagens[k];
                for (LinhaImagem& l : p.resultado.linhas[k]) {
                    l.passo = static_cast<int>(i + 1);
                    tarefas[j].imagens.push_back(std::move(l));
                }
                ++k;
            }
}

} // namespace

// A batch whose blocks run: the financial database's on its own thread while the run goes on
// reading the next groups (Termina joins it).
struct MotorEmLote::EmCurso {
    std::vector<Tarefa> tarefas;
    bool zirel = false, fin = false; // the databases its duplicates touch
    bool imagens = false;            // the journal reads the rows it deletes
    std::unique_ptr<Unidade> lote;
    std::exception_ptr falha; // of what ran before the blocks
    std::vector<Tarefa*> donas;
    std::vector<std::vector<ChamadaRotina>> exclusoes;
    Parte partes[2]; // financial, client database
    std::thread financeiro;

    EmCurso() = default;
    EmCurso(const EmCurso&) = delete;
    EmCurso& operator=(const EmCurso&) = delete;
    ~EmCurso() { Junta(); }
    void Junta() noexcept {
        if (financeiro.joinable())
            financeiro.join();
    }
};

std::unique_ptr<MotorEmLote::EmCurso> MotorEmLote::Inicia(std::vector<Tarefa>& tarefas) {
    auto e = std::make_unique<EmCurso>();
    for (const Tarefa& t : tarefas) {
        e->zirel = e->zirel || t.zirel;
        e->fin = e->fin || t.fin;
    }
    if (!e->zirel && !e->fin) {
        ConcluiAnterior(); // what is told goes in run order, and the journal is this thread's again
        for (Tarefa& t : tarefas)
            duplicatas_.Executa(t, nullptr);
        return nullptr;
    }
    Diario* const diario = sessao_.DiarioAtual();
    e->imagens = diario && diario->QuerImagens();
    e->tarefas = std::move(tarefas);
    e->lote = std::make_unique<Unidade>(sessao_, e->zirel, e->fin, kSavepointLote[savepoint_]);
    savepoint_ ^= 1;
    try {
        for (Tarefa& t : e->tarefas)
            duplicatas_.Completa(t); // before the blocks delete the duplicates it reads
    } catch (...) {
        e->falha = std::current_exception();
        return e;
    }
    if (e->imagens)
        e->exclusoes = Exclusoes(e->tarefas, e->donas);
    Parte* partes = e->partes;
    partes[0].financeiro = true;
    for (Parte& p : e->partes)
        for (const Tarefa& t : e->tarefas)
            for (size_t i = 0; i < t.passos.size(); ++i)
                if (t.passos[i]->rotina->financeiro == p.financeiro) {
                    p.rotinas.push_back(t.passos[i]->rotina);
                    p.valores.push_back(t.valores[i]);
                }
    // One block per database, both at once, each on its own attachment and thread, which also
    // reads the rows its block deletes first: they share only the catalog reader. A batch
    // either refuses is undone on both.
    auto roda = [this, exclusoes = &e->exclusoes](Parte& p) {
        if (p.rotinas.empty())
            return;
        try {
            if (!exclusoes->empty())
                p.excluidas = leitor_.LeDoBanco(p.financeiro, *exclusoes);
            Conexao& conexao = p.financeiro ? sessao_.Financeiro() : sessao_.Zirel();
            p.resultado = blocos_.Executa(conexao, p.financeiro, plano_, leitor_, p.rotinas, p.valores);
        } catch (...) {
            p.erro = std::current_exception();
        }
    };
    if (!partes[0].rotinas.empty() && !partes[1].rotinas.empty()) {
        e->financeiro = std::thread(roda, std::ref(partes[0]));
        roda(partes[1]);
    } else {
        roda(partes[0]);
        roda(partes[1]);
    }
    return e;
}

std::string MotorEmLote::ColheBlocos(EmCurso& e, std::vector<std::vector<long>>& contagens) {
    e.Junta();
    if (e.falha)
        std::rethrow_exception(e.falha);
    std::vector<Tarefa>& tarefas = e.tarefas;
    contagens.assign(tarefas.size(), {});
    for (size_t j = 0; j < tarefas.size(); ++j)
        contagens[j].resize(tarefas[j].passos.size());
    // The financial database's failure first, as when it ran first.
    for (const Parte& p : e.partes)
        if (p.erro)
            std::rethrow_exception(p.erro);
    for (const Parte& p : e.partes)
        if (!p.resultado.mudanca.empty())
            return p.resultado.mudanca;
    for (Parte& p : e.partes)
        if (!p.rotinas.empty())
            Distribui(p, tarefas, e.donas, contagens);
    for (Tarefa& t : tarefas)
        std::stable_sort(t.imagens.begin(), t.imagens.end(),
                         [](const LinhaImagem& a, const LinhaImagem& b) { return a.passo < b.passo; });
    return {};
}

void MotorEmLote::AnotaLote(std::vector<Tarefa>& tarefas, const std::vector<std::vector<long>>& contagens) {
    Diario* diario = sessao_.DiarioAtual();
    std::vector<int64_t> anotadas;
    try {
        for (size_t j = 0; j < tarefas.size(); ++j) {
            Tarefa& t = tarefas[j];
            if (!t.ehDuplicata || !t.protegida.empty())
                continue;
            anotadas.push_back(duplicatas_.AnotaInicio(t, std::move(t.imagens)));
            duplicatas_.AnotaPreenchimentos(t, anotadas.back());
            duplicatas_.AnotaComandos(t, anotadas.back(), contagens[j]);
            diario->FimDuplicata(anotadas.back(), EstadoDuplicata::kUnificada);
        }
    } catch (const std::exception& e) {
        // The batch is undone on both sides once this is known.
        for (const int64_t id : anotadas) {
            try {
                diario->FimDuplicata(id, EstadoDuplicata::kDesfeita, e.what());
            } catch (...) {
                // The journal's own failure keeps the pending work from being committed.
            }
        }
        throw;
    }
}

void MotorEmLote::ConcluiAnterior(Unidade* depois) {
    if (!pendente_)
        return;
    const std::exception_ptr falha = escritor_.Espera();
    const std::unique_ptr<Pendente> p = std::move(pendente_);
    if (falha) {
        // Inner savepoint first: the later batch's lies inside this one's.
        if (depois)
            depois->Desfaz();
        p->lote->Desfaz();
        std::rethrow_exception(falha);
    }
    p->lote->Libera(true); // only this one: the later batch's stays
    for (size_t j = 0; j < p->tarefas.size(); ++j)
        duplicatas_.Executa(p->tarefas[j], &p->contagens[j]);
}

void MotorEmLote::ConcluiNaFalha() noexcept {
    // A batch whose blocks still run is undone once they end, the inner savepoint first.
    std::unique_ptr<EmCurso> e = std::move(emCurso_);
    if (e)
        e->Junta();
    try {
        ConcluiAnterior(e ? e->lote.get() : nullptr);
    } catch (...) {
        // Undone; the failure being raised is the one to tell.
    }
    if (e)
        e->lote->Desfaz();
}

void MotorEmLote::Esvazia() {
    try {
        RodaLote();
        Finaliza();
        ConcluiAnterior();
    } catch (...) {
        ConcluiNaFalha();
        throw;
    }
}

void MotorEmLote::RodaLote() {
    Finaliza();
    std::vector<Tarefa> tarefas = std::move(tarefas_);
    tarefas_.clear();
    escritas_.clear();
    comandos_[0] = comandos_[1] = 0;
    duplicatasNoLote_ = 0;
    if (tarefas.empty())
        return;
    // While the financial database's block runs, the run goes on reading the next groups when it
    // reads them on the client database, whose block is done: the batch is finished before the
    // next one starts, or on the way out.
    emCurso_ = Inicia(tarefas);
    if (emCurso_ && (!emCurso_->financeiro.joinable() || &lado_.conexao != &sessao_.Zirel()))
        Finaliza();
}

void MotorEmLote::Finaliza() {
    if (!emCurso_)
        return;
    std::unique_ptr<EmCurso> e = std::move(emCurso_);
    std::string mudanca;
    switch (Termina(*e, mudanca)) {
    case Desfecho::Feito:
        return;
    case Desfecho::Recusado:
        RefazSozinhas(e->tarefas);
        return;
    case Desfecho::Mudado:
        RefazUmaAUma(e->tarefas, mudanca);
        return;
    }
}

MotorEmLote::Desfecho MotorEmLote::Roda(std::vector<Tarefa>& tarefas, std::string& mudanca) {
    const std::unique_ptr<EmCurso> e = Inicia(tarefas);
    if (!e)
        return Desfecho::Feito;
    const Desfecho d = Termina(*e, mudanca);
    tarefas = std::move(e->tarefas);
    return d;
}

MotorEmLote::Desfecho MotorEmLote::Termina(EmCurso& e, std::string& mudanca) {
    std::vector<Tarefa>& tarefas = e.tarefas;
    Diario* const diario = sessao_.DiarioAtual();
    auto perdida = [&] {
        return (e.zirel && !sessao_.Zirel().TransacaoAtiva()) ||
               (e.fin && !sessao_.Financeiro().TransacaoAtiva());
    };
    std::vector<std::vector<long>> contagens;
    std::unique_ptr<Unidade>& lote = e.lote;
    try {
        mudanca = ColheBlocos(e, contagens);
    } catch (...) {
        ConcluiAnterior(lote.get());
        lote->Desfaz();
        if (perdida())
            throw; // the whole pending work is gone: nothing to run again
        return Desfecho::Recusado;
    }
    // Each deletion deleted the row the journal read before it ran, and no other program wrote
    // the rows of the batch while its blocks ran (else a block stopped).
    for (size_t j = 0; j < tarefas.size() && mudanca.empty(); ++j)
        if (e.imagens && tarefas[j].ehDuplicata && tarefas[j].protegida.empty() &&
            Duplicatas::LinhasAnotadas(tarefas[j], tarefas[j].imagens) != contagens[j])
            mudanca = "outra quantidade de linhas excluídas que a lida antes";
    ConcluiAnterior(lote.get());
    if (!mudanca.empty()) {
        lote->Desfaz();
        if (perdida())
            throw ErroCliente("A unificação foi desfeita: outro programa mudou as linhas de um lote de "
                              "duplicatas durante a unificação (" +
                              mudanca + ")");
        return Desfecho::Mudado;
    }
    if (!diario) {
        lote->Libera();
        for (size_t j = 0; j < tarefas.size(); ++j)
            duplicatas_.Executa(tarefas[j], &contagens[j]);
        return Desfecho::Feito;
    }
    // The journal takes the whole batch on its own thread while the next batch runs; the front
    // end hears of it, and its savepoint goes, only once the journal holds it.
    // A batch whose job could not start is undone with its unit.
    auto pendente =
        std::make_unique<Pendente>(Pendente{std::move(tarefas), std::move(contagens), std::move(lote)});
    Pendente* p = pendente.get();
    escritor_.Envia([this, p] { AnotaLote(p->tarefas, p->contagens); });
    pendente_ = std::move(pendente);
    return Desfecho::Feito;
}

void MotorEmLote::RefazUmaAUma(std::vector<Tarefa>& tarefas, std::string mudanca) {
    ++lotesRefeitos_;
    for (Tarefa& t : tarefas) {
        if (!t.ehDuplicata || !t.protegida.empty()) {
            ConcluiAnterior(); // told in run order
            duplicatas_.Executa(t, nullptr);
            continue;
        }
        // The first try was the batch's.
        for (int tentativa = 1;; ++tentativa) {
            if (tentativa == Duplicatas::kTentativas) {
                ConcluiAnterior();
                duplicatas_.DeixaInteira(
                    t, "outro programa mudou as linhas da duplicata durante a unificação (" + mudanca + ")",
                    tentativa);
            }
            std::vector<Tarefa> uma{t};
            uma.front().imagens.clear();
            const Desfecho d = Roda(uma, mudanca);
            if (d == Desfecho::Recusado)
                RefazSozinhas(uma);
            if (d != Desfecho::Mudado)
                break;
        }
    }
}

void MotorEmLote::RefazSozinhas(std::vector<Tarefa>& tarefas) {
    ++lotesRefeitos_;
    // The batch is undone on both sides: its duplicates run again one statement at a time,
    // which stops at the refused one with that statement's own message.
    ConcluiAnterior();
    for (Tarefa& t : tarefas) {
        t.imagens.clear();
        duplicatas_.Executa(t, nullptr);
    }
}

} // namespace vardelo
