// The integrated merge of vardelo-cli (the same Unificador), without what the bench keeps apart:
// its journal stores nothing and reads no before-images, and nothing is checked or reported.
// So the run's round trips and time are the statements', the units' and the group reads'.
// The journal still takes the row counts, as the tool's journal does; with --sem-diario there is
// no journal and no front end that keeps counts, so the statements are not asked for them.
// Usage: vardelo-bench-unifica PASTA_DA_SUITE [--protocolo-por-comando] [--sem-diario]
// The credentials come from ISC_USER and ISC_PASSWORD; VARDELO_LOTE sets the batch as for
// vardelo-cli (default 100 duplicates).
#include "db/BibliotecaCliente.h"
#include "merge/Unificacao.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using namespace vardelo;

namespace {

// A journal that keeps nothing and wants no before-images.
class DiarioVazio : public Diario {
public:
    std::filesystem::path Caminho() const override { return {}; }
    bool QuerImagens() const override { return false; }
    int64_t InicioDuplicata(const DuplicataDiario&) override { return ++duplicatas_; }
    void Comando(int64_t, int, const std::string&, const std::string&, long linhas) override {
        linhas_ += linhas;
    }
    void FimDuplicata(int64_t, const std::string&, const std::string&) override {}
    void Evento(const std::string&) override {}
    void Grava() override {}
    void Fim(const std::string&, const std::string&) override {}

    static long Linhas() { return linhas_; }

private:
    int64_t duplicatas_ = 0;
    static inline long linhas_ = 0;
};

// A front end that shows nothing.
class SemTela : public Progresso {
public:
    void DefineStatus(const std::string& texto) override { status_ = texto; }
    void InicioExecucao(int /*grupos*/) override {}
    void GrupoConcluido() override {}
    void ProcessaEventos() override {}
    void Mensagem(const std::string& texto) override { std::fprintf(stderr, "%s\n", texto.c_str()); }
    const std::string& Status() const { return status_; }

private:
    std::string status_;
};

int Lote() {
    const char* valor = std::getenv("VARDELO_LOTE");
    return valor ? std::atoi(valor) : 100;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    bool porComando = false, semDiario = false;
    for (int i = 2; i < argc; ++i) {
        const std::string opcao = argv[i];
        if (opcao == "--protocolo-por-comando")
            porComando = true;
        else if (opcao == "--sem-diario")
            semDiario = true;
        else
            argc = 0;
    }
    if (argc < 2) {
        std::fprintf(stderr,
                     "uso: vardelo-bench-unifica PASTA_DA_SUITE [--protocolo-por-comando] [--sem-diario]\n");
        return 2;
    }
    try {
        CarregaBibliotecaCliente();
        const std::filesystem::path pasta = std::filesystem::absolute(argv[1]);
        Sessao sessao(Credenciais::DoAmbiente());
        SemTela tela;
        Unificador unificador(sessao, tela, [&] { return pasta; });
        unificador.DefineLote(porComando ? 0 : Lote());
        unificador.DefineFabricaDiario([&](const CabecalhoDiario&) -> std::unique_ptr<Diario> {
            if (semDiario)
                return nullptr;
            return std::make_unique<DiarioVazio>();
        });
        const Resultado r = unificador.UnificaIntegrado();
        if (r.fim != Resultado::Fim::Concluido) {
            std::fprintf(stderr, "vardelo-bench-unifica: the run did not finish\n");
            return 1;
        }
        std::printf("%s\ngrupos=%d linhas=%ld lotes_refeitos=%d\n", tela.Status().c_str(), r.grupos,
                    DiarioVazio::Linhas(), unificador.LotesRefeitos());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-unifica: %s\n", e.what());
        return 1;
    }
}
