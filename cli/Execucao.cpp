#include "cli/Execucao.h"

#include "cli/AvisosPrevia.h"
#include "cli/Diagnostico.h"
#include "cli/Exportacao.h"
#include "cli/Plataforma.h"
#include "diario/DiarioSqlite.h"
#include "sessao/Conecta.h"

#include <cstdlib>
#include <iostream>

namespace vardelo::cli {

namespace {

// Duplicates per batch of the block engine (a batch also ends when a database's list of
// statements is full: 1,333). Beyond 100 the round trips hardly fall, while a refused batch
// redoes more work statement by statement (docs/desempenho.md). VARDELO_LOTE changes it (tests
// set it small, so that a batch ends inside a group).
int DuplicatasPorLote() {
    if (const char* valor = std::getenv("VARDELO_LOTE")) {
        char* fim = nullptr;
        const long n = std::strtol(valor, &fim, 10);
        if (fim != valor && *fim == '\0' && n > 0 && n < 100000)
            return static_cast<int>(n);
    }
    return 100;
}

// Opens, through the connect step, the databases the run will use, to read the dangling
// references before it. An earlier run's limbo transactions are completed first, as the run's
// own connect step would: their rows cannot be read until then. False when a connect step
// failed (it has said why).
bool ConectaParaVerificar(Sessao& c, const Escolha& escolha, Mensagens& mensagens,
                          std::string& sistemaSemConexao, Unificador& unificador) {
    Conectadas conectadas = Conecta(c, escolha, &mensagens);
    for (std::string& texto : conectadas.limbo)
        unificador.AnotaEvento(std::move(texto));
    sistemaSemConexao = conectadas.sistemaSemConexao;
    return conectadas.conectadas;
}

} // namespace

Execucao::Execucao(const Opcoes& opcoes, const Escolha& escolha, const Acesso& acesso,
                   const std::optional<PlanoLido>& plano)
    : opcoes_(opcoes), escolha_(escolha), pasta_(escolha.suite), acesso_(acesso), sessao_(acesso.credenciais),
      relatorio_(opcoes.sistema), painel_(relatorio_, ErroEhTerminal(), InterrupcaoRecebida),
      unificador_(sessao_, painel_, [this] { return pasta_; }) {
    if (opcoes_.simular) {
        // Before anything connects: every close, the connect step's included, rolls back.
        sessao_.DefineAcaoPadrao(AcaoPadrao::Rollback);
    }
    painel_.DefinePrevia(opcoes_.simular);
    unificador_.DefineConfirmacaoNoFim(!opcoes_.simular);
    unificador_.DefineLote(opcoes_.protocoloPorComando ? 0 : DuplicatasPorLote());
    unificador_.DefineGuardaFim([] { return std::make_shared<FimProtegido>(); });
    // The check after a merge reads in transactions started just before its commit: they see
    // what it committed, and while they live the engine does not collect the record versions
    // the merge replaced. A transaction started after the commit would collect, at every
    // row the check passes, what the next reader of those rows collects otherwise.
    unificador_.DefineAntesDoFim([this] {
        if (!verificado_ || opcoes_.simular)
            return;
        try {
            for (Conexao* conexao : {&sessao_.Zirel(), &sessao_.Financeiro()})
                if (conexao->Aberta())
                    conexao->IniciaSeguinte();
        } catch (const std::exception&) {
            // The check then reads in a transaction of its own after the commit.
        }
    });
    Escolhas escolhas;
    escolhas.unificarGrafias = opcoes_.unificarGrafias;
    escolhas.completar = opcoes_.completar;
    if (plano)
        escolhas.plano = plano->grupos;
    unificador_.DefineEscolhas(std::move(escolhas));
    unificador_.DefineReferencias({opcoes_.repontar, opcoes_.repontarDescobertas});
    // A merge keeps its journal in the suite folder; --relatorio exports it as the run goes
    // (a preview has no journal, only the export).
    unificador_.DefineFabricaDiario([this](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
        std::unique_ptr<Diario> diario;
        if (!opcoes_.simular)
            diario = DiarioSqlite::CriaNaPasta(unificador_.PastaDiarios(), cabecalho);
        if (opcoes_.relatorio)
            return std::make_unique<RelatorioCsv>(*opcoes_.relatorio, opcoes_.sistema, cabecalho,
                                                  std::move(diario));
        return diario;
    });
}

int Execucao::Executa() {
    Roda();
    EncerraTransacoes();
    if (fim_ == Fim::SemDiario) {
        // The run has said why; nothing was changed.
        sessao_.DesfazPendentes();
        return kFalha;
    }
    VerificaDepois();
    DizOQueFoiGravado();
    if (!sessao_.FimNaoAnotado().empty()) {
        // An undo would read this run as unfinished: said once, and the run is not a success.
        Erro("o diário não registrou o fim da execução: " + ParaTerminal(sessao_.FimNaoAnotado()));
        status_ = kFalha;
    }
    return Relata();
}

// The dangling references first (on connections opened by the connect step), then the run.
void Execucao::Roda() {
    try {
        // The full check counts before the run; the default one only looks, after it, at the
        // codes it deleted.
        if (opcoes_.verificacaoCompleta &&
            !ConectaParaVerificar(sessao_, escolha_, painel_, sistemaSemConexao_, unificador_))
            return;
        if (opcoes_.verificacaoCompleta) {
            antes_ = ContaSoltas(sessao_.Zirel(), sessao_.Financeiro());
            sessao_.DesfazPendentes(); // only read
        }
        verificado_ = opcoes_.verificar;
        const Resultado resultado = unificador_.Unifica(escolha_);
        fim_ = resultado.fim == Resultado::Fim::Concluido   ? Fim::Concluido
               : resultado.fim == Resultado::Fim::SemDiario ? Fim::SemDiario
                                                            : Fim::SemConexao;
        painel_.ApagaBarra();
        if (!resultado.diario.empty())
            Explica({"Diário da unificação: " + resultado.diario.string()});
        sistemaSemConexao_ = resultado.sistemaSemConexao;
        grupos_ = resultado.grupos;
        conclusao_ = resultado.conclusao.texto;
    } catch (const Interrompido& e) {
        fim_ = Fim::Interrompido;
        grupos_ = e.Grupos();
        total_ = e.Total();
    } catch (const PlanoDiferente& e) {
        fim_ = Fim::Falhou;
        falha_ = {"o plano " + opcoes_.plano->string() +
                  " não confere com as bases de dados; refaça-o com "
                  "--simular --plano-saida:"};
        for (const std::string& d : e.Diferencas())
            falha_.push_back("  " + d);
    } catch (const Abortar&) {
        fim_ = Fim::Falhou;
    } catch (const std::exception& e) {
        fim_ = Fim::Falhou;
        falha_ = ExplicaFalha(e, relatorio_, opcoes_.sistema, opcoes_.simular);
    }
    painel_.ApagaBarra();
}

// A preview keeps nothing and is written out; a stopped or failed merge keeps its whole
// duplicates in both databases together, as the program's end would (a second stop waits).
void Execucao::EncerraTransacoes() {
    gravou_ = fim_ == Fim::Concluido && !opcoes_.simular;
    if (opcoes_.simular) {
        // What the merge would leave, read before anything is undone.
        if (verificado_ && fim_ != Fim::SemConexao)
            LeSoltasDepois();
        sessao_.DesfazPendentes();
        EscrevePrevia();
        return;
    }
    const bool pendente = sessao_.Pendente();
    if ((fim_ == Fim::Interrompido || fim_ == Fim::Falhou) && pendente) {
        FimProtegido protegido;
        try {
            sessao_.ConfirmaPendentes();
            gravou_ = true;
        } catch (const std::exception& e) {
            semGravar_ = TextoDeErro(e.what());
            status_ = kFalha;
        }
    }
}

void Execucao::EscrevePrevia() {
    if (fim_ != Fim::SemConexao) {
        try {
            LeNomes(sessao_, opcoes_.sistema, relatorio_);
        } catch (const std::exception& e) {
            Erro("não foi possível ler os nomes: " + TextoDeErro(e.what()));
        }
    }
    relatorio_.Escreve(std::cout);
    if (opcoes_.completar && fim_ != Fim::SemConexao)
        std::cout << "Campos vazios que --completar preencheria nos sobreviventes: "
                  << relatorio_.CamposCompletados() << "\n";
    if (fim_ == Fim::SemConexao)
        return;
    if (opcoes_.planoSaida && fim_ == Fim::Concluido) {
        try {
            EscrevePlano(*opcoes_.planoSaida, opcoes_.sistema, unificador_.GruposDecididos(),
                         relatorio_.Completados());
            std::cout << "\nPlano gravado em " << opcoes_.planoSaida->string() << " ("
                      << Contagem(static_cast<int>(unificador_.GruposDecididos().size()), "grupo", "grupos")
                      << "): mude a coluna papel e unifique com --plano.\n";
        } catch (const std::exception& e) {
            Erro(TextoDeErro(e.what()));
            status_ = kFalha;
        }
    }
    EscreveReferenciasFora(std::cout, unificador_.ReferenciasDaExecucao(), relatorio_);
    try {
        Avisos(sessao_, opcoes_, pasta_, std::cout);
    } catch (const std::exception& e) {
        Erro("não foi possível ler os avisos: " + TextoDeErro(e.what()));
    }
    sessao_.DesfazPendentes();
}

} // namespace vardelo::cli
