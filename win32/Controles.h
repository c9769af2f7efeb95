// The two controls Windows has no equivalent of: the speed button and the gauge. Each is a window
// class of its own; the static window procedure hands each message to the object.
#pragma once

#include "janela/EstadoMedidor.h"
#include "win32/Alcas.h"

#include <functional>
#include <string>
#include <windows.h>

// A raised button with a glyph left of its caption, the two centred together. It never takes the
// focus and ignores the keyboard: only a mouse click on it calls `aoClicar`.
class BotaoRapido {
public:
    BotaoRapido(HWND pai, std::wstring texto, std::function<void()> aoClicar);
    BotaoRapido(const BotaoRapido&) = delete;
    BotaoRapido& operator=(const BotaoRapido&) = delete;

    HWND Janela() const { return janela_; }
    // The font, the glyph's size and the gap at the window's DPI.
    void DefineEscala(HFONT fonte, int ladoGlifo, int intervalo);
    void Habilita(bool habilitado);

private:
    static LRESULT CALLBACK Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l);
    LRESULT Trata(UINT mensagem, WPARAM w, LPARAM l);
    void Pinta();

    HWND janela_ = nullptr;
    std::wstring texto_;
    std::function<void()> aoClicar_;
    HFONT fonte_ = nullptr;
    DonoBitmap glifo_; // 32 x 32, 32 bits with premultiplied alpha
    int ladoGlifo_ = 32;
    int intervalo_ = 4;
    bool pressionado_ = false;
};

// The gauge: a black frame, the done part in black and the percentage written in the middle with
// its pixels inverted; composed off-screen and copied in one step, redrawn at once when its
// values ask for it (vardelo::janela::EstadoMedidor).
class Medidor {
public:
    explicit Medidor(HWND pai);
    Medidor(const Medidor&) = delete;
    Medidor& operator=(const Medidor&) = delete;

    HWND Janela() const { return janela_; }
    void DefineFonte(HFONT fonte) { fonte_ = fonte; }
    void DefineMaximo(int maximo);
    void DefinePosicao(int posicao);
    // One step on, within the maximum.
    void Avanca();
    int Maximo() const { return estado_.Maximo(); }
    int Posicao() const { return estado_.Posicao(); }

private:
    static LRESULT CALLBACK Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l);
    void Pinta();
    void Redesenha();

    HWND janela_ = nullptr;
    HFONT fonte_ = nullptr;
    vardelo::janela::EstadoMedidor estado_;
};
