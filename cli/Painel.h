// The progress display of the terminal: status lines and a bar on standard error.
#pragma once

#include "cli/Relatorio.h"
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
    void DefineMaximo(int maximo) override;
    int Maximo() const override { return maximo_; }
    void DefinePosicao(int posicao) override;
    int Posicao() const override { return posicao_; }
    void ProcessaEventos() override;
    void Mensagem(const std::string& texto) override;

    void InicioGrupo(const std::string& documento, int32_t sobrevivente,
                     int32_t sobreviventeFinanceiro) override;
    void InicioDuplicata(int32_t codigo, int32_t financeiro, SemFinanceiro motivo) override;
    void DuplicataDesfeita() override;
    void Protegida(int32_t codigo, int32_t financeiro, const std::string& referencias) override;
    void ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas) override;
    void Preenchido(const Preenchimento& preenchimento) override { relatorio_.Preenchido(preenchimento); }
    bool QuerContagens() const override { return true; }
    bool InterrupcaoPedida() override;

    // In a preview the run's closing status is replaced by the preview's own words.
    void DefinePrevia(bool previa) { previa_ = previa; }

    const std::string& UltimoStatus() const { return status_; }
    // Removes the bar, leaving the cursor at the start of an empty line.
    void ApagaBarra();

private:
    void DesenhaBarra(bool forcar);

    Relatorio& relatorio_;
    bool barra_;
    std::function<bool()> interrupcao_;
    std::FILE* saida_;
    int maximo_ = 0;
    int posicao_ = 0;
    std::string status_;
    bool barraVisivel_ = false;
    bool previa_ = false;
    std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point ultimoDesenho_{};
};

// The text as the terminal shows it: CR LF line breaks become LF.
std::string ParaTerminal(const std::string& texto);

} // namespace vardelo::cli
