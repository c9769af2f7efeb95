// vardelo-cli: the merge runs of the window, driven from a terminal, with an exact preview.
#include "cli/Argumentos.h"
#include "cli/Catalogo.h"
#include "cli/Diagnostico.h"
#include "cli/Documentos.h"
#include "cli/Exportacao.h"
#include "cli/Painel.h"
#include "cli/PlanoArquivo.h"
#include "cli/Plataforma.h"
#include "cli/Relatorio.h"
#include "cli/Seguranca.h"
#include "cli/Senha.h"
#include "cli/Verificacao.h"
#include "db/BibliotecaCliente.h"
#include "db/ConectaBase.h"
#include "db/Erros.h"
#include "desfazer/Desfazimento.h"
#include "diario/DiarioSqlite.h"
#include "merge/Unificacao.h"
#include "sessao/Conecta.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>

#if !defined(VARDELO_VERSAO) || !defined(VARDELO_PASTA_SUITE)
#error "VARDELO_VERSAO and VARDELO_PASTA_SUITE must be defined"
#endif

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::cli;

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

constexpr int kSucesso = 0;
constexpr int kFalha = 1;
constexpr int kUso = 2;
constexpr int kInterrompido = 130;

// The failure's message as the error box shows it.
std::string TextoDeErro(const std::string& mensagem) {
    return ParaTerminal(ComPontoFinal(mensagem));
}

// A runtime error: the program's name before its first line, its further lines indented.
void Erro(const std::string& texto) {
    std::string linhas;
    for (char c : texto)
        linhas += c == '\n' ? std::string("\n  ") : std::string(1, c);
    std::fprintf(stderr, "vardelo-cli: %s\n", linhas.c_str());
    std::fflush(stderr);
}

// Lines that go on explaining an error already shown.
void Explica(const std::vector<std::string>& linhas) {
    for (const std::string& linha : linhas)
        std::fprintf(stderr, "%s\n", linha.c_str());
    std::fflush(stderr);
}

// Catalog and document warnings of a preview, read on the connections the run opened.
void Avisos(Sessao& c, const Opcoes& opcoes, const fs::path& pasta, std::ostream& saida) {
    const Sistema sistema = opcoes.sistema;
    std::vector<std::string> avisos;
    std::vector<Ocorrencia> documentos;
    if (sistema != Sistema::Financeiro && c.Zirel().Aberta()) {
        for (std::string& a : VerificaCatalogo(c.Zirel(), "TB_Clientes", ColunasListadasZirel()))
            avisos.push_back(std::move(a));
        documentos = LeDocumentos(c.Zirel(), "TB_Clientes", "CLI_CODIGO", "CLI_CGCCPF");
    }
    if (sistema != Sistema::Quenlo && c.Financeiro().Aberta()) {
        for (std::string& a : VerificaCatalogo(c.Financeiro(), "TB_Pessoas", ColunasListadasFinanceiro()))
            avisos.push_back(std::move(a));
        if (sistema == Sistema::Financeiro)
            documentos = LeDocumentos(c.Financeiro(), "TB_Pessoas", "PES_CODIGO", "PES_CGCCPF");
    }
    if (!avisos.empty()) {
        saida << "\nAvisos (o que a unificação não vê):\n";
        for (const std::string& a : avisos)
            saida << "  " << a << "\n";
    }
    const char* rotulo = sistema == Sistema::Financeiro ? "pessoa" : "cliente";
    auto codigos = [&](const std::vector<int32_t>& lista) {
        std::string texto = lista.size() == 1 ? std::string(rotulo) + " " : std::string(rotulo) + "s ";
        for (size_t i = 0; i < lista.size(); ++i)
            texto += (i ? ", " : "") + std::to_string(lista[i]);
        return texto;
    };
    // Placeholder numbers shared by different customers: left out of the groups.
    std::map<std::string, std::vector<int32_t>> genericos;
    for (const Ocorrencia& o : documentos)
        if (DocumentoGenerico(o.documento))
            genericos[o.documento].push_back(o.codigo);
    std::erase_if(genericos, [](const auto& g) { return g.second.size() < 2; });
    if (!genericos.empty()) {
        saida << "\nDocumentos genéricos (nunca unificados: clientes diferentes usam o mesmo número):\n";
        for (const auto& [documento, lista] : genericos)
            saida << "  \"" << documento << "\" (" << codigos(lista) << ")\n";
    }
    std::vector<DocumentoInvalido> invalidos = DigitosErrados(documentos);
    std::erase_if(invalidos, [](const DocumentoInvalido& d) {
        return d.codigos.size() < 2 || DocumentoGenerico(d.documento);
    });
    if (!invalidos.empty()) {
        saida << "\nSerão unificados, confira (o mesmo número com dígitos verificadores errados):\n";
        for (const DocumentoInvalido& d : invalidos)
            saida << "  " << d.documento << ": " << d.tipo << " com dígitos verificadores errados ("
                  << codigos(d.codigos) << ")\n";
    }
    // Numbers the exclusions file leaves alone, with the rows that would otherwise be grouped.
    const NaoUnificar naoUnificar = NaoUnificar::Le(pasta / "Vardelo" / kArquivoNaoUnificar);
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<int32_t>>> excluidos;
    for (const Ocorrencia& o : documentos)
        if (naoUnificar.Contem(o.documento)) {
            const std::string digitos = SoDigitos(o.documento);
            auto& [grafiasExcluidas, lista] =
                excluidos[opcoes.unificarGrafias && !digitos.empty() ? digitos : o.documento];
            if (std::find(grafiasExcluidas.begin(), grafiasExcluidas.end(), o.documento) ==
                grafiasExcluidas.end())
                grafiasExcluidas.push_back(o.documento);
            lista.push_back(o.codigo);
        }
    std::erase_if(excluidos, [](const auto& e) { return e.second.second.size() < 2; });
    if (!excluidos.empty()) {
        saida << "\nDeixados de fora (Vardelo/" << kArquivoNaoUnificar << "):\n";
        for (const auto& [chave, e] : excluidos) {
            saida << " ";
            for (const std::string& grafia : e.first)
                saida << " \"" << grafia << "\"";
            saida << " (" << codigos(e.second) << ")\n";
        }
    }
    auto grafias = GrafiasDiferentes(documentos);
    std::erase_if(grafias, [&](const Grafias& g) {
        return naoUnificar.Contem(g.normalizado) || DocumentoGenerico(g.normalizado);
    });
    if (grafias.empty())
        return;
    saida << (opcoes.unificarGrafias
                  ? "\nGrafias unidas (--unificar-grafias: um só número, cada linha com a sua grafia):\n"
                  : "\nNão unificados (corrija à mão, ou use --unificar-grafias):\n");
    for (const Grafias& g : grafias) {
        saida << "  " << g.normalizado << " escrito de formas diferentes:";
        for (size_t i = 0; i < g.grafias.size(); ++i)
            saida << (i ? ";" : "") << " \"" << g.grafias[i].first << "\" (" << codigos(g.grafias[i].second)
                  << ")";
        saida << "\n";
    }
}

// The columns outside the plan the run found: per column the rows that point at duplicates the
// merge deletes (or, left alone, would delete), and what it does with them.
void EscreveReferenciasFora(std::ostream& saida, const Referencias& referencias, const Relatorio& relatorio) {
    const auto& descobertas = referencias.Descobertas();
    if (descobertas.empty())
        return;
    saida << "\nReferências fora do plano (colunas que apontam para clientes ou pessoas):\n";
    for (const ReferenciaDaExecucao& r : descobertas) {
        const ColunaReferencia& c = r.coluna;
        long linhas = 0;
        int duplicatas = 0;
        for (const GrupoFeito& g : relatorio.Grupos())
            for (const DuplicataFeita& d : g.duplicatas) {
                if (r.repontada) {
                    for (const ComandoFeito& k : d.comandos)
                        if (k.rotina == "Reponta " + c.Nome() && k.linhas > 0) {
                            linhas += k.linhas;
                            ++duplicatas;
                        }
                } else if (d.protegida.find(c.Nome() + " (") != std::string::npos) {
                    const auto it = r.porCodigo.find(c.financeiro ? d.duplicataFinanceiro : d.duplicata);
                    linhas += it == r.porCodigo.end() ? 0 : it->second;
                    ++duplicatas;
                }
            }
        saida << "  " << c.Nome() << " (base " << (c.financeiro ? "financeira" : "de clientes");
        if (c.restricao.empty())
            saida << ", sem chave estrangeira";
        else
            saida << ", chave estrangeira " << c.restricao << " ON DELETE " << c.regraExclusao;
        saida << "): " << linhas << (linhas == 1 ? " linha aponta" : " linhas apontam") << " para "
              << duplicatas << (duplicatas == 1 ? " duplicata" : " duplicatas") << "; "
              << (r.repontada
                      ? "repontada(s) para o sobrevivente"
                      : "a duplicata apontada não é unificada (--repontar " + c.Nome() + " a unificaria)")
              << "\n";
    }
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

std::string Contagem(int n, const char* singular, const char* plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// Names for the preview's lines, read after its rollback, when every row is there again.
void LeNomes(Sessao& c, Sistema sistema, Relatorio& relatorio) {
    auto nomes = [](Conexao& conexao, const char* tabela, const char* codigo, const char* nome) {
        const auto lidos = LeTextos(conexao, tabela, codigo, nome);
        return std::map<int32_t, std::string>(lidos.begin(), lidos.end());
    };
    std::map<int32_t, std::string> clientes, pessoas;
    if (sistema != Sistema::Financeiro && c.Zirel().Aberta())
        clientes = nomes(c.Zirel(), "TB_Clientes", "CLI_CODIGO", "CLI_NOME");
    if (sistema != Sistema::Quenlo && c.Financeiro().Aberta())
        pessoas = nomes(c.Financeiro(), "TB_Pessoas", "PES_CODIGO", "PES_NOME");
    relatorio.DefineNomes(std::move(clientes), std::move(pessoas));
}

// The user and password of this run; nothing when the user stopped the password prompt.
std::optional<Acesso> PedeAcesso(const Opcoes& opcoes) {
    std::optional<Acesso> acesso =
        LeAcesso(opcoes, EntradaEhTerminal() ? PerguntaSenha(PerguntaNoTerminal) : PerguntaSenha());
    if (!acesso)
        Erro("interrompido antes de conectar.");
    return acesso;
}

// True when every settings file the choice needs is there; otherwise says which is missing.
bool ConfiguracaoPresente(const Escolha& escolha) {
    for (const char* sistema : escolha.necessarias) {
        const fs::path ini = escolha.Arquivo(sistema);
        std::error_code erro;
        if (!fs::is_regular_file(ini, erro)) {
            Erro("Arquivo de configuração não encontrado: " + ini.string());
            Explica({"  O que fazer: confira a pasta da suíte (--pasta); nela deve haver \"" +
                     std::string(sistema) + "/" + kArquivoBase + "\"."});
            return false;
        }
    }
    return true;
}

// One merge or preview from the terminal: run, end the transactions, check, report.
class Execucao {
public:
    Execucao(const Opcoes& opcoes, const Escolha& escolha, const Acesso& acesso,
             const std::optional<PlanoLido>& plano)
        : opcoes_(opcoes), escolha_(escolha), pasta_(escolha.suite), acesso_(acesso),
          sessao_(acesso.credenciais), relatorio_(opcoes.sistema),
          painel_(relatorio_, ErroEhTerminal(), InterrupcaoRecebida),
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

    int Executa() {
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

private:
    enum class Fim { Concluido, SemConexao, SemDiario, Interrompido, Falhou };

    // The dangling references first (on connections opened by the connect step), then the run.
    void Roda() {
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
    void EncerraTransacoes() {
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

    void EscrevePrevia() {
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
                          << Contagem(static_cast<int>(unificador_.GruposDecididos().size()), "grupo",
                                      "grupos")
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

    // `excluidos`: the codes the run deleted are gone from the databases (a merge whose work was
    // rolled back deleted none, and its duplicates' references are not dangling).
    void LeSoltasDepois(bool excluidos = true) {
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
    void VerificaDepois() {
        if (!verificado_ || fim_ == Fim::SemConexao)
            return;
        if (!opcoes_.simular) {
            // Nothing committed (nor left in limbo for the next connection to commit): nothing of
            // the run was deleted.
            const bool excluidos =
                gravou_ || sessao_.Zirel().TransacaoPreparada() || sessao_.Financeiro().TransacaoPreparada();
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
    void DizOQueFoiGravado() {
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
            else
                std::cout << "Nada foi gravado" << (semGravar_.empty() ? "." : ": " + semGravar_) << "\n";
        }
        std::cout.flush();
    }

    // The last lines and the exit status.
    int Relata() {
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
                Erro("Simulação interrompida após " + std::to_string(grupos_) +
                     " grupo(s). Nada foi gravado.");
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

    const Opcoes& opcoes_;
    const Escolha& escolha_;
    const fs::path pasta_;
    const Acesso& acesso_;
    Sessao sessao_;
    Relatorio relatorio_;
    Painel painel_;
    Unificador unificador_;

    Fim fim_ = Fim::SemConexao;
    std::vector<std::string> falha_; // where the run stopped and why
    std::string sistemaSemConexao_;
    int grupos_ = 0;
    int total_ = 0;         // the groups of a stopped run
    std::string conclusao_; // the closing words of a run that reached its end
    Soltas antes_;
    Soltas depois_;
    bool verificado_ = false;
    bool gravou_ = false;
    std::string semGravar_;
    int status_ = kSucesso;
};

int Executa(const Opcoes& dadas) {
    Opcoes opcoes = dadas;
    const fs::path pasta =
        opcoes.pasta ? *opcoes.pasta : PastaSuitePadrao(PastaDoExecutavel(), fs::path(VARDELO_PASTA_SUITE));
    std::optional<PlanoLido> plano;
    if (opcoes.plano) {
        // The whole file is checked before anything connects: a plan with faults changes nothing.
        try {
            plano = LePlano(*opcoes.plano);
        } catch (const ErroPlanoArquivo& e) {
            Erro("o plano " + opcoes.plano->string() + " tem erros; nada foi alterado:");
            for (const std::string& erro : e.erros)
                Explica({"  " + erro});
            return kFalha;
        }
        if (opcoes.sistemaDado && plano->sistema != opcoes.sistema) {
            Erro(std::string("o plano é do sistema ") + NomeSistema(plano->sistema) + ", não do sistema " +
                 NomeSistema(opcoes.sistema) + "; nada foi alterado.");
            return kFalha;
        }
        opcoes.sistema = plano->sistema;
    }
    if (std::error_code erro; opcoes.planoSaida && fs::exists(*opcoes.planoSaida, erro)) {
        Erro("o plano " + opcoes.planoSaida->string() + " já existe (escolha outro nome).");
        return kFalha;
    }
    const Escolha escolha = Escolha::Resolve(opcoes.sistema, pasta);
    if (!ConfiguracaoPresente(escolha))
        return kFalha;
    // A missing client library is said before anything is asked of the user.
    CarregaBibliotecaCliente();
    const std::optional<Acesso> acesso = PedeAcesso(opcoes);
    if (!acesso)
        return kInterrompido;
    if (opcoes.copiaSeguranca) {
        std::cout << std::flush;
        if (!FazCopiasSeguranca(escolha, *opcoes.copiaSeguranca, acesso->credenciais, std::cerr, std::cerr))
            return kFalha;
    }
    return Execucao(opcoes, escolha, *acesso, plano).Executa();
}

// --desfazer: undoes a journalled merge, duplicate by duplicate, and lists what it refused.
int ExecutaDesfazer(const Opcoes& opcoes) {
    CarregaBibliotecaCliente();
    const std::optional<Acesso> acesso = PedeAcesso(opcoes);
    if (!acesso)
        return kInterrompido;
    Sessao sessao(acesso->credenciais);
    if (opcoes.simular)
        sessao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    OpcoesDesfazer o;
    o.documento = opcoes.documento;
    o.simular = opcoes.simular;
    if (!opcoes.aceitarOutrasBases)
        o.suite = opcoes.pasta ? *opcoes.pasta
                               : PastaSuitePadrao(PastaDoExecutavel(), fs::path(VARDELO_PASTA_SUITE));
    // The dangling references before the undo, to be counted again after it as after a merge.
    std::optional<Soltas> antes;
    if (opcoes.verificar)
        o.aposConectar = [&](Sessao& c) { antes = ContaSoltas(c.Zirel(), c.Financeiro()); };
    const fs::path pastaDiarios =
        opcoes.desfazer->parent_path().empty() ? fs::path(".") : opcoes.desfazer->parent_path();
    ResultadoDesfazer r;
    try {
        r = Desfaz(sessao, *opcoes.desfazer, o,
                   [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
                       return DiarioSqlite::CriaNaPasta(pastaDiarios, cabecalho);
                   });
    } catch (const std::exception& e) {
        Erro(TextoDeErro(e.what()));
        if (dynamic_cast<const DiarioDeOutrasBases*>(&e))
            Explica({"  O que fazer: indique a pasta da suíte do diário (--pasta) ou, se as bases mudaram de "
                     "lugar, --aceitar-outras-bases."});
        Erro(opcoes.simular ? "Simulação: nada foi gravado." : "Nada foi desfeito.");
        return kFalha;
    }
    for (const std::string& m : r.mensagens)
        Erro(ParaTerminal(m));
    int revertidas = 0, recusadas = 0, naoGravadas = 0, camposMantidos = 0;
    for (const DuplicataRevertida& d : r.duplicatas) {
        std::cout << "Documento " << d.duplicata.documento << ": duplicata " << d.duplicata.duplicata;
        if (!d.duplicata.nomeDuplicata.empty())
            std::cout << " \"" << d.duplicata.nomeDuplicata << "\"";
        std::cout << " (sobrevivente " << d.duplicata.sobrevivente << "): ";
        if (d.estado == EstadoDuplicata::kRevertida) {
            ++revertidas;
            std::cout << (opcoes.simular ? "seria desfeita" : "desfeita") << " - " << d.reinseridas
                      << " linha(s) reinserida(s), " << d.devolvidas << " linha(s) devolvida(s)";
            if (d.restaurados || !d.camposMantidos.empty())
                std::cout << ", " << d.restaurados << " campo(s) completado(s) devolvido(s)";
            std::cout << "\n";
            for (const std::string& campo : d.camposMantidos)
                std::cout << "  CAMPO RECUSADO: " << campo << "\n";
            camposMantidos += static_cast<int>(d.camposMantidos.size());
        } else if (d.estado == EstadoDuplicata::kRecusada) {
            ++recusadas;
            std::cout << "RECUSADA: " << d.motivo << "\n";
        } else {
            ++naoGravadas;
            std::cout << "já está como antes da unificação (não gravada ou já desfeita); nada a desfazer\n";
        }
    }
    std::cout << (opcoes.simular ? "\nSimulação: " : "\n") << revertidas << " duplicata(s) "
              << (opcoes.simular ? "seriam desfeitas" : "desfeitas") << ", " << recusadas << " recusada(s), "
              << naoGravadas << " sem nada a desfazer." << (opcoes.simular ? " Nada foi gravado." : "")
              << "\n";
    if (camposMantidos)
        std::cout << camposMantidos
                  << " campo(s) completado(s) pela unificação mudaram depois dela e ficaram como estão.\n";
    if (!r.diario.empty())
        std::cout << "Diário do desfazer: " << r.diario.string() << "\n";
    bool soltasNovas = false;
    if (antes && !opcoes.simular) {
        try {
            const Soltas depois = ContaSoltas(sessao.Zirel(), sessao.Financeiro());
            sessao.DesfazPendentes(); // only read
            if (EscreveSoltas(std::cout, *antes, depois)) {
                std::cout << "ATENÇÃO: o desfazer deixou referências soltas novas.\n";
                soltasNovas = true;
            }
        } catch (const std::exception& e) {
            Erro("Não foi possível verificar as referências: " + TextoDeErro(e.what()));
            soltasNovas = true;
        }
    }
    return recusadas > 0 || camposMantidos > 0 || soltasNovas ? kFalha : kSucesso;
}

} // namespace

int main(int argc, char** argv) {
    ProtegeProcesso();
    // The client library reads file names in the locale's encoding.
    std::setlocale(LC_ALL, "");
    PreparaConsole();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vardelo-cli " VARDELO_VERSAO);
        return kSucesso;
    }
    InstalaInterrupcao();
    Opcoes opcoes;
    try {
        opcoes = LeArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const ErroUso& e) {
        std::fprintf(stderr, "vardelo-cli: %s (veja vardelo-cli --help)\n", e.texto.c_str());
        return kUso;
    }
    if (opcoes.ajuda) {
        std::fputs(TextoAjuda(), stdout);
        return kSucesso;
    }
    try {
        if (opcoes.desfazer)
            return ExecutaDesfazer(opcoes);
        return Executa(opcoes);
    } catch (const Abortar&) {
        return kFalha;
    } catch (const std::exception& e) {
        Erro(TextoDeErro(e.what()));
        return kFalha;
    }
}
