// The progress display of the terminal: status lines and a bar on standard error.
#pragma once

#include "cli/Relatorio.h"
#include "janela/EstadoMedidor.h"
#include "merge/Progresso.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace vardelo::cli {

class Painel : public Progresso {
public:
    // `barra`: draw a bar under the status lines (standard error is a terminal).
    // `interrupcao`: polled after each complete duplicate.
    Painel(Relatorio& relatorio, bool barra, std::function<bool()> interrupcao, std::FILE* saida = stderr);
    ~Painel() override;

    void DefineStatus(const std::string& texto) override;
    void ProcessaEventos() override;
    void InicioExecucao(int grupos) override;
    void GrupoConcluido() override { medidor_.Avanca(); }
    // A merge's outcome is said once, last, when the run has been checked; a preview's closing
    // words replace it.
    void Concluida(const Conclusao& conclusao) override;
    void Mensagem(const std::string& texto) override;

    void InicioGrupo(const std::string& documento, int32_t sobrevivente,
                     int32_t sobreviventeFinanceiro) override;
    void InicioDuplicata(const Duplicata& duplicata, SemFinanceiro motivo) override;
    void DuplicataConcluida() override;
    void DuplicataDesfeita() override;
    void Protegida(const Duplicata& duplicata, const std::string& referencias) override;
    void ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas) override;
    void Preenchido(const Preenchimento& preenchimento) override { relatorio_.Preenchido(preenchimento); }
    bool QuerContagens() const override { return true; }
    bool InterrupcaoPedida() override;

    // In a preview the run's closing status is replaced by the preview's own words.
    void DefinePrevia(bool previa) { previa_ = previa; }

    // Removes the bar, leaving the cursor at the start of an empty line.
    void ApagaBarra();

private:
    void DesenhaBarra(bool forcar);

    Relatorio& relatorio_;
    bool barra_;
    std::function<bool()> interrupcao_;
    std::FILE* saida_;
    // The bar's groups, with the gauge's rules.
    janela::EstadoMedidor medidor_;
    bool barraVisivel_ = false;
    bool previa_ = false;
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ultimoDesenho_{};
};

// The text as the terminal shows it: CR LF line breaks become LF.
std::string ParaTerminal(const std::string& texto);

} // namespace vardelo::cli
