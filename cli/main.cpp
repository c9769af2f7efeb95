// vardelo-cli: the merge runs of the window, driven from a terminal, with an exact preview.
#include "Argumentos.h"
#include "ArquivoIni.h"
#include "BibliotecaCliente.h"
#include "Catalogo.h"
#include "Documentos.h"
#include "Erros.h"
#include "Painel.h"
#include "Plataforma.h"
#include "Relatorio.h"
#include "Unificacao.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#if !defined(VARDELO_VERSAO) || !defined(VARDELO_PASTA_SUITE)
#error "VARDELO_VERSAO and VARDELO_PASTA_SUITE must be defined"
#endif

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::cli;

namespace {

constexpr int kSucesso = 0;
constexpr int kFalha = 1;
constexpr int kUso = 2;
constexpr int kInterrompido = 130;

// The failure's message as the error box shows it: a "." appended when the last character's
// code is above that of ".".
std::string TextoDeErro(const std::string& mensagem) {
    std::string texto = ParaTerminal(mensagem);
    if (!texto.empty() && static_cast<unsigned char>(texto.back()) > '.')
        texto += '.';
    return texto;
}

void Erro(const std::string& texto) {
    std::fprintf(stderr, "%s\n", texto.c_str());
    std::fflush(stderr);
}

std::vector<const char*> PastasDoSistema(Sistema sistema) {
    switch (sistema) {
    case Sistema::Quenlo:
        return {"Zirel Quenlo"};
    case Sistema::Financeiro:
        return {"Zirel Financeiro"};
    case Sistema::Integrado:
        return {"Zirel Quenlo", "Zirel Financeiro"};
    }
    return {};
}

// Catalog and document warnings of a preview, read on the connections the run opened.
void Avisos(Componentes& c, Sistema sistema, std::ostream& saida) {
    std::vector<std::string> avisos;
    std::vector<Ocorrencia> documentos;
    if (sistema != Sistema::Financeiro && c.DB_Zirel.Aberta()) {
        for (std::string& a : VerificaCatalogo(c.DB_Zirel, "TB_Clientes", ColunasListadasZirel()))
            avisos.push_back(std::move(a));
        documentos = LeDocumentos(c.DB_Zirel, "TB_Clientes", "CLI_CODIGO", "CLI_CGCCPF");
    }
    if (sistema != Sistema::Quenlo && c.DB_Financeiro.Aberta()) {
        for (std::string& a : VerificaCatalogo(c.DB_Financeiro, "TB_Pessoas", ColunasListadasFinanceiro()))
            avisos.push_back(std::move(a));
        if (sistema == Sistema::Financeiro)
            documentos = LeDocumentos(c.DB_Financeiro, "TB_Pessoas", "PES_CODIGO", "PES_CGCCPF");
    }
    if (!avisos.empty()) {
        saida << "\nAvisos (o que a unificação não vê):\n";
        for (const std::string& a : avisos)
            saida << "  " << a << "\n";
    }
    const auto grafias = GrafiasDiferentes(documentos);
    const auto invalidos = DigitosErrados(documentos);
    if (grafias.empty() && invalidos.empty())
        return;
    const char* rotulo = sistema == Sistema::Financeiro ? "pessoa" : "cliente";
    auto codigos = [&](const std::vector<int32_t>& lista) {
        std::string texto = lista.size() == 1 ? std::string(rotulo) + " " : std::string(rotulo) + "s ";
        for (size_t i = 0; i < lista.size(); ++i)
            texto += (i ? ", " : "") + std::to_string(lista[i]);
        return texto;
    };
    saida << "\nNão unificados (corrija à mão antes de unificar):\n";
    for (const Grafias& g : grafias) {
        saida << "  " << g.normalizado << " escrito de formas diferentes:";
        for (size_t i = 0; i < g.grafias.size(); ++i)
            saida << (i ? ";" : "") << " \"" << g.grafias[i].first << "\" (" << codigos(g.grafias[i].second)
                  << ")";
        saida << "\n";
    }
    for (const DocumentoInvalido& d : invalidos)
        saida << "  " << d.documento << ": " << d.tipo << " com dígitos verificadores errados ("
              << codigos(d.codigos) << ")\n";
}

int Executa(const Opcoes& opcoes) {
    const fs::path pasta =
        opcoes.pasta ? *opcoes.pasta : PastaSuitePadrao(PastaDoExecutavel(), fs::path(VARDELO_PASTA_SUITE));
    for (const char* sistema : PastasDoSistema(opcoes.sistema)) {
        const fs::path ini = pasta / sistema / "BaseZirel.ini";
        std::error_code erro;
        if (!fs::is_regular_file(ini, erro)) {
            Erro("Arquivo de configuração não encontrado: " + ini.string());
            return kFalha;
        }
    }

    CarregaBibliotecaCliente();
    Componentes componentes(Credenciais::DoAmbiente());
    if (opcoes.simular) {
        // Before anything connects: every close, the connect step's included, rolls back.
        componentes.DB_Zirel.DefineAcaoPadrao(AcaoPadrao::Rollback);
        componentes.DB_Financeiro.DefineAcaoPadrao(AcaoPadrao::Rollback);
    }
    Relatorio relatorio(opcoes.sistema);
    Painel painel(relatorio, ErroEhTerminal(), InterrupcaoRecebida);
    Unificador unificador(componentes, painel, [pasta] { return pasta; });
    unificador.DefineConfirmacaoNoFim(!opcoes.simular);

    enum class Fim { Concluido, SemConexao, Interrompido, Falhou } fim = Fim::SemConexao;
    std::string falha;
    int gruposInterrompidos = 0;
    const std::string textoFinal = "Processo finalizado com sucesso!";
    try {
        switch (opcoes.sistema) {
        case Sistema::Quenlo:
            unificador.UnificaClientes();
            break;
        case Sistema::Financeiro:
            unificador.UnificaPessoas();
            break;
        case Sistema::Integrado:
            unificador.UnificaIntegrado();
            break;
        }
        fim = painel.UltimoStatus().rfind(textoFinal, 0) == 0 ? Fim::Concluido : Fim::SemConexao;
    } catch (const Interrompido& e) {
        fim = Fim::Interrompido;
        gruposInterrompidos = e.Grupos();
    } catch (const Abortar&) {
        fim = Fim::Falhou;
    } catch (const std::exception& e) {
        fim = Fim::Falhou;
        falha = TextoDeErro(e.what());
    }
    painel.ApagaBarra();

    int status = kSucesso;
    // Ends both transactions now, the financial first; a failure is shown and fails the exit.
    auto encerra = [&](void (Conexao::*termino)()) {
        try {
            (componentes.DB_Financeiro.*termino)();
            (componentes.DB_Zirel.*termino)();
        } catch (const std::exception& e) {
            Erro(TextoDeErro(e.what()));
            status = kFalha;
        }
    };
    if (opcoes.simular) {
        // Nothing of a preview is kept, whatever happened.
        encerra(&Conexao::Rollback);
        relatorio.Escreve(std::cout);
        if (fim != Fim::SemConexao) {
            try {
                Avisos(componentes, opcoes.sistema, std::cout);
            } catch (const std::exception& e) {
                Erro("Não foi possível ler os avisos: " + TextoDeErro(e.what()));
            }
            encerra(&Conexao::Rollback);
        }
        std::cout.flush();
    } else if (fim == Fim::Interrompido) {
        // As at program end: the work done so far is made permanent, the financial first.
        encerra(&Conexao::Commit);
    }

    if (opcoes.relatorio) {
        try {
            relatorio.GravaCsv(*opcoes.relatorio);
        } catch (const std::exception& e) {
            Erro(e.what());
            status = kFalha;
        }
    }

    switch (fim) {
    case Fim::Concluido:
        if (opcoes.simular)
            std::cout << "\nSimulação concluída: " << painel.Maximo()
                      << " grupo(s) seriam unificados. Nada foi gravado.\n";
        else
            std::cout << painel.UltimoStatus() << "\n";
        std::cout.flush();
        return status;
    case Fim::SemConexao: {
        // The connect step has shown its message; name the database it tried.
        for (const char* sistema : PastasDoSistema(opcoes.sistema)) {
            const fs::path ini = pasta / sistema / "BaseZirel.ini";
            try {
                Erro("  " + std::string(sistema) + ": CAMINHOLOCAL=" +
                     LeValorIni(ini, "BANCO", "CAMINHOLOCAL") + " (" + ini.string() + ")");
            } catch (...) {
            }
        }
        return kFalha;
    }
    case Fim::Interrompido:
        if (opcoes.simular)
            Erro("Simulação interrompida após " + std::to_string(gruposInterrompidos) +
                 " grupo(s). Nada foi gravado.");
        else
            Erro("Interrompido: " + std::to_string(gruposInterrompidos) +
                 " grupo(s) unificado(s) por completo (" + std::to_string(relatorio.DuplicatasCompletas()) +
                 " duplicata(s)) de " + std::to_string(painel.Maximo()) +
                 ". Uma nova execução unifica o restante.");
        return status == kSucesso ? kInterrompido : status;
    case Fim::Falhou:
        if (opcoes.simular && !falha.empty())
            Erro("A unificação pararia aqui com a mensagem:");
        if (!falha.empty())
            Erro(falha);
        if (opcoes.simular)
            Erro("Simulação: nada foi gravado.");
        return kFalha;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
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
        return Executa(opcoes);
    } catch (const Abortar&) {
        return kFalha;
    } catch (const std::exception& e) {
        Erro(TextoDeErro(e.what()));
        return kFalha;
    }
}
