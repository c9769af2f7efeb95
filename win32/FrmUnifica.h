// The main window, native Win32: the red warning line, the system choice, the start button, the
// status line and the gauge. It draws and forwards its events to the behaviour it shares with the
// Qt window (vardelo::janela::Comportamento). Laid out at 96 DPI and scaled to the monitor's.
#pragma once

#include "janela/Comportamento.h"
#include "win32/Alcas.h"
#include "win32/Controles.h"

#include <array>
#include <memory>
#include <string>
#include <windows.h>

class TFrmUnifica : public vardelo::janela::Vista {
public:
    // `caminhoExecutavel`: the running executable's full path; `pastaSuite`: the folder the
    // merge must run from, with its final separator (both UTF-8).
    TFrmUnifica(const std::string& caminhoExecutavel, const std::string& pastaSuite);
    ~TFrmUnifica() override;
    TFrmUnifica(const TFrmUnifica&) = delete;
    TFrmUnifica& operator=(const TFrmUnifica&) = delete;

    HWND Janela() const { return janela_; }
    // Shows the window centred on the screen, the checked item focused.
    void MostraCentralizada();
    // The system choice: 0, 1, 2; -1 when no item is checked.
    int ItemIndex() const;

    // vardelo::Progresso
    void DefineStatus(const std::string& texto) override;
    void InicioExecucao(int grupos) override { progress_->DefineMaximo(grupos); }
    void GrupoConcluido() override { progress_->Avanca(); }
    void ProcessaEventos() override;
    void Mensagem(const std::string& texto) override { comportamento_->Mensagem(texto); }
    // vardelo::janela::Vista
    void MostraCaixa(vardelo::janela::TipoCaixa tipo, const std::string& titulo,
                     const std::string& texto) override;
    std::optional<vardelo::janela::Login> PedeLogin(const std::string& titulo,
                                                    const std::string& usuario) override;
    void HabilitaInicio(bool habilitado) override { SBProcessa_->Habilita(habilitado); }
    void FechaJanela() override { DestroyWindow(janela_); }

private:
    static LRESULT CALLBACK Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l);
    LRESULT Trata(UINT mensagem, WPARAM w, LPARAM l);
    void CriaControles();
    // Fonts, positions and sizes for the DPI in dpi_.
    void Dispoe();
    int Escala(int valor) const { return MulDiv(valor, static_cast<int>(dpi_), 96); }
    void AoEscolher(int item);
    LRESULT CorDoRotulo(HDC dc, HWND controle);

    HWND janela_ = nullptr;
    UINT dpi_ = 96;
    std::wstring aviso_;
    DonoFonte fonte_, negrito_, fonteMedidor_;
    HWND Label1_ = nullptr;
    HWND RGSistemas_ = nullptr;
    std::array<HWND, 3> itens_{};
    std::unique_ptr<BotaoRapido> SBProcessa_;
    HWND LStatus_ = nullptr;
    std::unique_ptr<Medidor> progress_;
    std::unique_ptr<vardelo::janela::Comportamento> comportamento_;
};
