// Owning objects for Win32 handles: move-only, the handle released with the object.
#pragma once

#include <windows.h>

#include <utility>

template <class Alca, auto Libera> class Dono {
public:
    Dono() = default;
    explicit Dono(Alca alca) : alca_(alca) {}
    ~Dono() { Solta(); }
    Dono(const Dono&) = delete;
    Dono& operator=(const Dono&) = delete;
    Dono(Dono&& outro) noexcept : alca_(std::exchange(outro.alca_, nullptr)) {}
    Dono& operator=(Dono&& outro) noexcept {
        if (this != &outro) {
            Solta();
            alca_ = std::exchange(outro.alca_, nullptr);
        }
        return *this;
    }
    Alca get() const { return alca_; }
    explicit operator bool() const { return alca_ != nullptr; }

private:
    void Solta() {
        if (alca_)
            Libera(alca_);
        alca_ = nullptr;
    }
    Alca alca_ = nullptr;
};

inline void LiberaObjeto(HGDIOBJ objeto) {
    DeleteObject(objeto);
}
inline void LiberaDc(HDC dc) {
    DeleteDC(dc);
}

using DonoFonte = Dono<HFONT, LiberaObjeto>;
using DonoBitmap = Dono<HBITMAP, LiberaObjeto>;
using DonoPincel = Dono<HBRUSH, LiberaObjeto>;
using DonoDc = Dono<HDC, LiberaDc>;

// A device context of a window, from GetDC, given back with ReleaseDC.
class DcDaJanela {
public:
    explicit DcDaJanela(HWND janela) : janela_(janela), dc_(GetDC(janela)) {}
    ~DcDaJanela() { ReleaseDC(janela_, dc_); }
    DcDaJanela(const DcDaJanela&) = delete;
    DcDaJanela& operator=(const DcDaJanela&) = delete;
    HDC get() const { return dc_; }

private:
    HWND janela_;
    HDC dc_;
};

// An object selected into a device context for a scope; the previous one is put back.
class Selecao {
public:
    Selecao(HDC dc, HGDIOBJ objeto) : dc_(dc), anterior_(SelectObject(dc, objeto)) {}
    ~Selecao() { SelectObject(dc_, anterior_); }
    Selecao(const Selecao&) = delete;
    Selecao& operator=(const Selecao&) = delete;

private:
    HDC dc_;
    HGDIOBJ anterior_;
};

// BeginPaint and EndPaint.
class Pintura {
public:
    explicit Pintura(HWND janela) : janela_(janela), dc_(BeginPaint(janela, &ps_)) {}
    ~Pintura() { EndPaint(janela_, &ps_); }
    Pintura(const Pintura&) = delete;
    Pintura& operator=(const Pintura&) = delete;
    HDC get() const { return dc_; }

private:
    HWND janela_;
    PAINTSTRUCT ps_{};
    HDC dc_;
};
