// The end of a merge or preview from the terminal: the check after it, what the databases hold,
// the closing lines and the exit status.
#include "cli/Execucao.h"

#include "cli/Diagnostico.h"
#include "cli/Plataforma.h"
#include "cli/Seguranca.h"

#include <iostream>

namespace vardelo::cli {

void Execucao::LeSoltasDepois(bool excluidos) {
    try {
        if (opcoes_.verificacaoCompleta) {
            depois_ = ContaSoltas(sessao_.Zirel(), sessao_.Financeiro());
            return;
        }
        std::vector<ColunaReferencia> fora;
        for (const ReferenciaDaExecucao& r : unificador_.ReferenciasDaExecucao().Descobertas())
            fora.push_back(r.coluna);
        const std::vector<int32_t> nenhum;
        depois_ = ContaNosExcluidos(sessao_.Zirel(), sessao_.Financeiro(),
                                    excluidos ? unificador_.CodigosExcluidos(false) : nenhum,
                                    excluidos ? unificador_.CodigosExcluidos(true) : nenhum, fora);
    } catch (const std::exception& e) {
        verificado_ = false;
        Erro("Não foi possível verificar as referências: " + TextoDeErro(e.what()));
    }
}

// The dangling references after the run, against those before; the merge must add none.
void Execucao::VerificaDepois() {
    if (!verificado_ || fim_ == Fim::SemConexao)
        return;
    if (!opcoes_.simular) {
        // Nothing committed (nor left in limbo for the next connection to commit): nothing of
        // the run was deleted.
        const bool excluidos = gravou_ || sessao_.FimEmLimbo();
        for (Conexao* conexao : {&sessao_.Zirel(), &sessao_.Financeiro()})
            conexao->UsaSeguinte();
        LeSoltasDepois(excluidos);
        sessao_.DesfazPendentes(); // only read
    }
    if (!opcoes_.simular && depois_.porTabela.empty())
        return;
    const bool novas = opcoes_.verificacaoCompleta ? EscreveSoltas(std::cout, antes_, depois_)
                                                   : EscreveNosExcluidos(std::cout, depois_);
    if (novas) {
        std::cout << (opcoes_.simular ? "ATENÇÃO: a unificação deixaria referências soltas novas.\n"
                                      : "ATENÇÃO: a unificação deixou referências soltas novas.\n");
        status_ = kFalha;
    }
}

// What the databases now hold of this run.
void Execucao::DizOQueFoiGravado() {
    if (!opcoes_.simular && fim_ != Fim::SemConexao) {
        relatorio_.EscreveProtegidas(std::cout);
        if (gravou_ && unificador_.DuplicatasUnificadas() > 0)
            std::cout << "Gravado nas bases: "
                      << Contagem(unificador_.DuplicatasUnificadas(), "duplicata", "duplicatas")
                      << " unificada(s) por inteiro, em "
                      << Contagem(unificador_.GruposTocados(), "grupo", "grupos") << "."
                      << (opcoes_.completar ? " Campos vazios completados nos sobreviventes: " +
                                                  std::to_string(relatorio_.CamposCompletados()) + "."
                                            : "")
                      << "\n";
        else if (sessao_.FimEmLimbo())
            std::cout << "Gravação em limbo: as duas bases aceitaram a unificação, e a próxima conexão a "
                         "elas conclui a parte que não foi confirmada"
                      << (semGravar_.empty() ? "." : " (" + semGravar_ + ").") << "\n";
        else
            std::cout << "Nada foi gravado" << (semGravar_.empty() ? "." : ": " + semGravar_) << "\n";
    }
    std::cout.flush();
}

// The last lines and the exit status.
int Execucao::Relata() {
    switch (fim_) {
    case Fim::Concluido:
        if (opcoes_.simular) {
            std::cout << "\n" << relatorio_.FimDaPrevia() << "\n";
            EscreveConselhos(std::cout, opcoes_.sistema, pasta_);
        } else if (status_ == kSucesso) {
            // A run that ends in failure (new dangling references, a journal without its
            // end) has said why; it never claims success.
            std::cout << conclusao_ << "\n";
        }
        std::cout.flush();
        return status_;
    case Fim::SemConexao:
        // Under the connect step's message, why the connection it tried failed.
        Explica(ExplicaConexao(sessao_.Zirel(), escolha_.Arquivo(kPastaQuenlo), acesso_));
        Explica(ExplicaConexao(sessao_.Financeiro(), escolha_.Arquivo(kPastaFinanceiro), acesso_));
        return kFalha;
    case Fim::Interrompido:
        if (opcoes_.simular)
            Erro("Simulação interrompida após " + std::to_string(grupos_) + " grupo(s). Nada foi gravado.");
        else
            Erro("Interrompido: " + std::to_string(grupos_) + " grupo(s) unificado(s) por completo (" +
                 std::to_string(unificador_.DuplicatasUnificadas()) + " duplicata(s)) de " +
                 std::to_string(total_) + ". Uma nova execução unifica o restante.");
        return status_ == kSucesso ? kInterrompido : status_;
    case Fim::SemDiario:
        return kFalha;
    case Fim::Falhou:
        if (!falha_.empty()) {
            Erro(falha_.front());
            Explica({falha_.begin() + 1, falha_.end()});
        }
        if (opcoes_.simular)
            Erro("Simulação: nada foi gravado.");
        return kFalha;
    }
    return status_;
}

} // namespace vardelo::cli
