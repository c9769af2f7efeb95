/*
 * Writes progress to the terminal and passes the run's events on to the Relatorio that records
 * them. The bar shares the last line with the text, so DefineStatus, Concluida and Mensagem erase
 * it before they write, and barraVisivel_ tells whether there is one to erase. Nothing is drawn
 * until InicioExecucao gives the gauge a positive number of groups.
 */
#include "cli/Painel.h"

#include <algorithm>

namespace vardelo::cli {

namespace {

// Hours appear only when there are some: 125 s gives "02:05", 3725 s gives "1:02:05".
std::string Duracao(std::chrono::seconds s) {
    const long total = static_cast<long>(s.count());
    char texto[32];
    if (total >= 3600)
        std::snprintf(texto, sizeof texto, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(texto, sizeof texto, "%02ld:%02ld", total / 60, total % 60);
    return texto;
}

} // namespace

std::string ParaTerminal(const std::string& texto) {
    std::string saida;
    // A CR goes only when an LF follows it; a lone CR stays.
    for (size_t i = 0; i < texto.size(); ++i)
        if (!(texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n'))
            saida += texto[i];
    return saida;
}

Painel::Painel(Relatorio& relatorio, bool barra, std::function<bool()> interrupcao, std::FILE* saida)
    : relatorio_(relatorio), barra_(barra), interrupcao_(std::move(interrupcao)), saida_(saida) {
    medidor_.DefineMaximo(0); // no bar before a run says how many groups it has
}

Painel::~Painel() {
    ApagaBarra();
}

void Painel::ApagaBarra() {
    // Without a drawn bar no escape codes are written, which keeps redirected output plain when
    // barra_ is false.
    if (barraVisivel_) {
        std::fputs("\r\033[K", saida_);
        std::fflush(saida_);
        barraVisivel_ = false;
    }
}

void Painel::DefineStatus(const std::string& texto) {
    ApagaBarra();
    std::fprintf(saida_, "%s\n", ParaTerminal(texto).c_str());
    std::fflush(saida_);
    DesenhaBarra(true);
}

void Painel::Concluida(const Conclusao& /*conclusao*/) {
    ApagaBarra();
    if (!previa_)
        return;
    std::fprintf(saida_, "%s\n", relatorio_.FimDaPrevia().c_str());
    std::fflush(saida_);
    DesenhaBarra(true);
}

void Painel::InicioExecucao(int grupos) {
    medidor_.DefineMaximo(grupos);
    // The clock restarts here so that time spent before the run does not count in the elapsed time
    // or the estimate.
    inicio_ = std::chrono::steady_clock::now();
}

void Painel::ProcessaEventos() {
    DesenhaBarra(false);
}

void Painel::DesenhaBarra(bool forcar) {
    const int maximo = medidor_.Maximo();
    const int posicao = medidor_.Posicao();
    if (!barra_ || maximo <= 0)
        return;
    const auto agora = std::chrono::steady_clock::now();
    // Draws less than 100 ms apart are skipped, unless forced or when the last group is done, so
    // that the full bar is shown.
    if (!forcar && agora - ultimoDesenho_ < std::chrono::milliseconds(100) && posicao < maximo)
        return;
    ultimoDesenho_ = agora;
    constexpr int largura = 30;
    // 7 of 20 groups fill 7 * 30 / 20 = 10 cells, leaving 20 dashes. The position must stay within
    // 0..maximo, or one of the two lengths would turn negative before its cast to size_t.
    const int cheio = static_cast<int>(static_cast<long long>(posicao) * largura / maximo);
    std::string barra(static_cast<size_t>(cheio), '#');
    barra.append(static_cast<size_t>(largura - cheio), '-');
    const auto decorrido = std::chrono::duration_cast<std::chrono::seconds>(agora - inicio_);
    std::string estimativa = "--:--";
    // Projects the average time per finished group: 5 of 20 in 40 s leaves 40 * 15 / 5 = 120 s,
    // "02:00". At position 0 there is nothing to divide by.
    if (posicao > 0) {
        const auto resta = std::chrono::duration_cast<std::chrono::seconds>((agora - inicio_) *
                                                                            (maximo - posicao) / posicao);
        estimativa = Duracao(resta);
    }
    std::fprintf(saida_, "\r\033[K[%s] %d/%d grupos  decorrido %s  restante ~%s", barra.c_str(), posicao,
                 maximo, Duracao(decorrido).c_str(), estimativa.c_str());
    std::fflush(saida_);
    barraVisivel_ = true;
}

// Unlike DefineStatus, leaves the bar erased until a later draw.
void Painel::Mensagem(const std::string& texto) {
    ApagaBarra();
    std::fprintf(saida_, "vardelo-cli: %s\n", ParaTerminal(texto).c_str());
    std::fflush(saida_);
}

void Painel::InicioGrupo(const std::string& documento, int32_t sobrevivente, int32_t sobreviventeFinanceiro) {
    relatorio_.InicioGrupo(documento, sobrevivente, sobreviventeFinanceiro);
}

void Painel::InicioDuplicata(const Duplicata& duplicata, SemFinanceiro motivo) {
    relatorio_.InicioDuplicata(duplicata, motivo);
}

void Painel::DuplicataConcluida() {
    relatorio_.DuplicataConcluida();
}

void Painel::DuplicataDesfeita() {
    relatorio_.DuplicataDesfeita();
}

void Painel::Protegida(const Duplicata& duplicata, const std::string& referencias) {
    relatorio_.Protegida(duplicata, referencias);
}

void Painel::ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas) {
    relatorio_.ComandoExecutado(rotina, tabela, linhas);
}

bool Painel::InterrupcaoPedida() {
    // An empty function means no interruption; calling it would throw.
    return interrupcao_ && interrupcao_();
}

} // namespace vardelo::cli
