// Runs the integrated merge of a suite folder and ends the process abruptly at a chosen moment
// of the two-phase end, as a crash or a kill would: "uma-preparada" (the financial database
// prepared, the client database not), "preparadas" (both prepared, none committed) or
// "primeira" (the financial database committed, the client database not).
#include "db/BibliotecaCliente.h"
#include "merge/Unificacao.h"
#include "tools/LinhaDeComando.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

struct SemTela : vardelo::Progresso {
    void DefineStatus(const std::string&) override {}
    void InicioExecucao(int) override {}
    void GrupoConcluido() override {}
    void ProcessaEventos() override {}
    void Mensagem(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
};

} // namespace

const vardelo::ferramentas::Uso kUso{
    .texto = "uso: vardelo-parada-duas-fases PASTA uma-preparada|preparadas|primeira\n"
             "Unifica a instalação integrada de PASTA e termina o processo de repente: com só a\n"
             "base financeira preparada (uma-preparada), com as duas bases preparadas (preparadas)\n"
             "ou com só a financeira confirmada (primeira).\n",
    .operandos = 2};

int main(int argc, char** argv) {
    const auto argumentos = vardelo::ferramentas::LeArgumentos(argc, argv, kUso);
    const std::string pasta = argumentos.operandos[0];
    const std::string escolha = argumentos.operandos[1];
    const std::map<std::string, vardelo::FaseDuasFases> fases{
        {"uma-preparada", vardelo::FaseDuasFases::PrimeiraPreparada},
        {"preparadas", vardelo::FaseDuasFases::Preparadas},
        {"primeira", vardelo::FaseDuasFases::PrimeiraConfirmada}};
    const auto escolhida = fases.find(escolha);
    if (escolhida == fases.end()) {
        std::fprintf(stderr, "%s", kUso.texto);
        return 2;
    }
    const vardelo::FaseDuasFases parada = escolhida->second;
    vardelo::CarregaBibliotecaCliente();
    vardelo::Credenciais credenciais;
    credenciais.senha = "embutido";
    vardelo::Sessao sessao(credenciais);
    SemTela tela;
    vardelo::Unificador unificador(sessao, tela, [pasta] { return std::filesystem::path(pasta); });
    unificador.DefineObservadorDuasFases([parada](vardelo::FaseDuasFases fase) {
        if (fase == parada)
            std::_Exit(3); // no destructor runs: the engine is left as a crash leaves it
    });
    unificador.UnificaIntegrado();
    return 0;
}
