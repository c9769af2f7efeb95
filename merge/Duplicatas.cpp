#include "merge/Duplicatas.h"

#include "db/Erros.h"
#include "merge/Rotinas.h"
#include "sessao/Unidade.h"

#include <optional>
#include <utility>

namespace vardelo {

namespace {

constexpr const char* kSavepoint = "VARDELO_DUPLICATA";

ErroCliente Inteira(const Tarefa& t, const std::string& motivo, int vezes) {
    return ErroCliente("A duplicata " + std::to_string(t.duplicata) + " do documento " + t.documento +
                       " ficou inteira, sem unificar: " + motivo + ", " + std::to_string(vezes) + " vez(es)");
}

} // namespace

Duplicatas::Duplicatas(Sessao& sessao, Progresso& progresso, LeitorImagens& leitor)
    : sessao_(sessao), progresso_(progresso), leitor_(leitor),
      conferente_(sessao.Zirel(), sessao.Financeiro(), leitor),
      completador_(sessao.Zirel(), sessao.Financeiro()) {}

void Duplicatas::Inicia(const Lado& lado, bool completar) {
    lado_ = &lado;
    completar_ = completar;
    completador_.Reinicia();
    interrompido_ = false;
    unificadas_ = gruposTocados_ = 0;
    grupoTocado_ = false;
    excluidos_[0].clear();
    excluidos_[1].clear();
    protegidas_.clear();
}

void Duplicatas::Executa(Tarefa& t, const std::vector<long>* contagens) {
    if (t.fimGrupo) {
        progresso_.GrupoConcluido();
        progresso_.DefineStatus("Unificando clientes com CNPJ: " + t.documento);
        progresso_.ProcessaEventos();
        return;
    }
    if (t.inicioGrupo) {
        grupoTocado_ = false;
        progresso_.InicioGrupo(t.documento, t.sobrevivente, t.financeiroInicial);
    }
    if (!t.ehDuplicata)
        return;
    if (!t.protegida.empty()) {
        Protege(t);
        return;
    }
    progresso_.InicioDuplicata(t, lado_->integrado ? t.motivo : SemFinanceiro::Nao);
    if (contagens) {
        // The batch has run and the journal holds it: its counts are told as the statements'
        // own would be.
        ContaComandos(t, *contagens);
        AnotaExcluidos(t);
    } else {
        ExecutaSozinha(t);
    }
    for (const Preenchimento& p : t.preenchimentos)
        progresso_.Preenchido(p);
    ++unificadas_;
    if (!std::exchange(grupoTocado_, true))
        ++gruposTocados_;
    progresso_.DuplicataConcluida();
    interrompido_ = progresso_.InterrupcaoPedida() || interrompido_;
}

void Duplicatas::ContaComandos(const Tarefa& t, const std::vector<long>& linhas) {
    for (size_t i = 0; i < linhas.size(); ++i)
        progresso_.ComandoExecutado(t.passos[i]->rotina->nome, t.passos[i]->rotina->tabela, linhas[i]);
}

int64_t Duplicatas::AnotaInicio(const Tarefa& t, std::vector<LinhaImagem> linhas) {
    DuplicataDiario d;
    static_cast<Duplicata&>(d) = t;
    d.passosFinanceiros = lado_->integrado && t.motivo != SemFinanceiro::Nao
                              ? std::string("omitidos: ") + MotivoSemFinanceiro(t.motivo)
                              : "";
    d.linhas = std::move(linhas);
    return sessao_.DiarioAtual()->InicioDuplicata(d);
}

void Duplicatas::AnotaComandos(const Tarefa& t, int64_t noDiario, const std::vector<long>& linhas) {
    for (size_t i = 0; i < linhas.size(); ++i)
        sessao_.DiarioAtual()->Comando(noDiario, static_cast<int>(i + 1), t.passos[i]->rotina->nome,
                                       t.passos[i]->rotina->tabela, linhas[i]);
}

std::vector<long> Duplicatas::LinhasAnotadas(const Tarefa& t, const std::vector<LinhaImagem>& imagens) {
    std::vector<long> linhas(t.passos.size(), 0);
    for (const LinhaImagem& l : imagens)
        if (l.passo >= 1 && static_cast<size_t>(l.passo) <= linhas.size())
            ++linhas[static_cast<size_t>(l.passo - 1)];
    return linhas;
}

std::string Duplicatas::Diferenca(const Tarefa& t, const std::vector<long>& anotadas,
                                  const std::vector<long>& alteradas) {
    std::string texto;
    for (size_t i = 0; i < t.passos.size() && i < alteradas.size(); ++i)
        if (anotadas[i] != alteradas[i])
            texto += std::string(texto.empty() ? "" : "; ") +
                     DiferencaLinhas(t.passos[i]->rotina->tabela, alteradas[i], anotadas[i]);
    return texto;
}

std::string Duplicatas::ExecutaPassos(const Tarefa& t, const std::vector<long>* anotadas,
                                      const std::vector<long>& escritas, ContaLinhas conta,
                                      std::vector<long>& linhas) {
    Conferencia conferencia(t);
    const bool confere = anotadas && conferencia.DefineBase(escritas);
    for (size_t i = 0;; ++i) {
        // A row another program committed for the duplicate after the read is changed, or left
        // pointing at it, without the journal knowing it: the duplicate is undone and done
        // again, never deleted under that row.
        if (confere)
            if (std::string diferenca = conferencia.Confere(conferente_, i, *anotadas, linhas);
                !diferenca.empty())
                return diferenca;
        if (i == t.passos.size())
            break;
        const Rotina& r = *t.passos[i]->rotina;
        Conexao& conexao = r.financeiro ? sessao_.Financeiro() : sessao_.Zirel();
        if (confere && conferencia.Conferido(i)) {
            // The journal's rows until the check has its own; a refused statement before it
            // leaves them told for the duplicate undone.
            ExecutaRotina(conexao, r, t.valores[i].first, t.valores[i].second, ContaLinhas::Nao);
            linhas.push_back((*anotadas)[i]);
        } else {
            linhas.push_back(ExecutaRotina(conexao, r, t.valores[i].first, t.valores[i].second, conta));
        }
    }
    if (anotadas && linhas != *anotadas)
        return Diferenca(t, *anotadas, linhas);
    return {};
}

void Duplicatas::ExecutaSozinha(Tarefa& t) {
    // The row counts cost a round trip per statement: asked for only when the journal or the
    // front end keeps them, and not of the statements the journal's rows and a check stand for.
    const ContaLinhas conta =
        sessao_.DiarioAtual() || progresso_.QuerContagens() ? ContaLinhas::Sim : ContaLinhas::Nao;
    for (int tentativa = 1;; ++tentativa) {
        // The journal holds the duplicate, and every row its statements will delete or change,
        // before the first of them runs.
        Diario* const diario = sessao_.DiarioAtual();
        int64_t noDiario = 0;
        std::optional<std::vector<long>> anotadas; // rows per statement, as the journal holds them
        // Per statement, the rows at its new code this transaction wrote before (Conferencia),
        // read with the journal's rows, before the survivor's fields are filled: those are in the
        // client and person tables, which the runs that fill them do not repoint (a row counted
        // there would only have the duplicate done again, and left whole).
        std::vector<std::vector<long>> escritas;
        if (diario) {
            std::vector<LinhaImagem> imagens;
            if (diario->QuerImagens()) {
                imagens = std::move(leitor_.Le({Chamadas(t)}, &escritas).front());
                anotadas = LinhasAnotadas(t, imagens);
            }
            noDiario = AnotaInicio(t, std::move(imagens));
        }
        Unidade unidade(sessao_, t.zirel, t.fin, kSavepoint);
        std::vector<long> linhas;
        std::string diferenca;
        try {
            Completa(t);
            AnotaPreenchimentos(t, noDiario);
            diferenca =
                ExecutaPassos(t, anotadas ? &*anotadas : nullptr,
                              escritas.empty() ? std::vector<long>{} : escritas.front(), conta, linhas);
            if (diario) {
                AnotaComandos(t, noDiario, linhas);
                if (diferenca.empty())
                    diario->FimDuplicata(noDiario, EstadoDuplicata::kUnificada);
            }
        } catch (...) {
            if (diario) {
                try {
                    std::string recusa;
                    try {
                        throw;
                    } catch (const std::exception& e) {
                        recusa = e.what();
                    } catch (...) {
                    }
                    diario->FimDuplicata(noDiario, EstadoDuplicata::kDesfeita, recusa);
                } catch (...) {
                    // The journal's own failure keeps the pending work from being committed.
                }
            }
            ContaComandos(t, linhas);
            unidade.Desfaz();
            progresso_.DuplicataDesfeita();
            throw;
        }
        if (diferenca.empty()) {
            unidade.Libera();
            ContaComandos(t, linhas);
            AnotaExcluidos(t);
            return;
        }
        const std::string motivo =
            "outro programa mudou as linhas da duplicata durante a unificação (" + diferenca + ")";
        unidade.Desfaz(); // which may have rolled back everything, and let the journal go
        try {
            if (Diario* atual = sessao_.DiarioAtual())
                atual->FimDuplicata(noDiario, EstadoDuplicata::kDesfeita, motivo);
        } catch (...) {
            progresso_.DuplicataDesfeita();
            throw;
        }
        const bool ativas = (!t.zirel || sessao_.Zirel().TransacaoAtiva()) &&
                            (!t.fin || sessao_.Financeiro().TransacaoAtiva());
        if (tentativa < kTentativas && ativas && sessao_.DiarioAtual())
            continue;
        progresso_.DuplicataDesfeita();
        throw Inteira(t, motivo, tentativa);
    }
}

void Duplicatas::DeixaInteira(const Tarefa& t, const std::string& motivo, int vezes) {
    if (t.inicioGrupo) {
        grupoTocado_ = false;
        progresso_.InicioGrupo(t.documento, t.sobrevivente, t.financeiroInicial);
    }
    progresso_.InicioDuplicata(t, lado_->integrado ? t.motivo : SemFinanceiro::Nao);
    progresso_.DuplicataDesfeita();
    throw Inteira(t, motivo, vezes);
}

std::vector<ChamadaRotina> Duplicatas::Chamadas(const Tarefa& t) {
    std::vector<ChamadaRotina> chamadas;
    for (size_t i = 0; i < t.passos.size(); ++i)
        chamadas.push_back(
            {t.passos[i]->rotina, static_cast<int>(i + 1), t.valores[i].first, t.valores[i].second});
    return chamadas;
}

void Duplicatas::Completa(Tarefa& t) {
    t.preenchimentos.clear();
    if (!completar_ || !t.ehDuplicata || !t.protegida.empty() || t.passos.empty())
        return;
    auto junta = [&](bool financeiro, int32_t sobrevivente, int32_t duplicata) {
        std::vector<Preenchimento> feitos = completador_.Completa(financeiro, sobrevivente, duplicata);
        t.preenchimentos.insert(t.preenchimentos.end(), feitos.begin(), feitos.end());
    };
    if (lado_->pessoas) {
        junta(true, t.sobrevivente, t.duplicata);
        return;
    }
    junta(false, t.sobrevivente, t.duplicata);
    // The survivor's person takes the duplicate's fields only when the duplicate's person is
    // merged into it.
    if (lado_->integrado && t.motivo == SemFinanceiro::Nao)
        junta(true, t.sobreviventeFinanceiro, t.duplicataFinanceiro);
}

void Duplicatas::AnotaPreenchimentos(const Tarefa& t, int64_t noDiario) {
    if (Diario* diario = sessao_.DiarioAtual())
        for (const Preenchimento& p : t.preenchimentos)
            diario->Preenchido(noDiario, p);
}

void Duplicatas::Protege(const Tarefa& t) {
    protegidas_.push_back({t.documento, t.duplicata, t.duplicataFinanceiro, t.protegida});
    progresso_.Protegida(t, t.protegida);
    if (Diario* diario = sessao_.DiarioAtual()) {
        DuplicataDiario d;
        static_cast<Duplicata&>(d) = t;
        const int64_t id = diario->InicioDuplicata(d);
        diario->FimDuplicata(id, EstadoDuplicata::kProtegida, "referenciada por " + t.protegida);
    }
}

void Duplicatas::AnotaExcluidos(const Tarefa& t) {
    for (size_t i = 0; i < t.passos.size(); ++i)
        if (t.passos[i]->rotina->exclusao)
            excluidos_[t.passos[i]->rotina->financeiro ? 1 : 0].push_back(t.valores[i].first);
}

} // namespace vardelo
