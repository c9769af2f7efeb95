#include "win32/Controles.h"

#include "win32/Recursos.h"

#include <cstdint>

namespace {

constexpr const wchar_t* kClasseBotao = L"VardeloBotaoRapido";
constexpr const wchar_t* kClasseMedidor = L"VardeloMedidor";

// Registers a control class once; its procedure finds the object in the window's user data.
void RegistraClasse(const wchar_t* nome, WNDPROC procedimento, LPCWSTR cursor) {
    WNDCLASSEXW classe{};
    // The second control of a kind finds the class already registered, and registering it again
    // would fail.
    if (GetClassInfoExW(GetModuleHandleW(nullptr), nome, &classe))
        return;
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = procedimento;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.hCursor = LoadCursorW(nullptr, cursor);
    classe.lpszClassName = nome;
    RegisterClassExW(&classe);
}

// CreateWindowExW's last argument is available in WM_NCCREATE, so the pointer is stored there. A
// message that comes before it gets null, which the callers must check.
template <class Objeto> Objeto* ObjetoDe(HWND janela, UINT mensagem, LPARAM l) {
    if (mensagem == WM_NCCREATE) {
        auto* objeto = static_cast<Objeto*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        SetWindowLongPtrW(janela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(objeto));
        return objeto;
    }
    return reinterpret_cast<Objeto*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
}

// The glyph with its alpha premultiplied, as AlphaBlend takes it.
HBITMAP CarregaGlifo() {
    // LR_CREATEDIBSECTION keeps the bitmap's bits in memory that can be reached directly, as the
    // loop below requires.
    auto bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_GLIFO),
                                                  IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    DIBSECTION secao{};
    // GetObjectW fills a whole DIBSECTION just for a DIB section. With another depth there is no
    // alpha byte in each pixel, so the bitmap is left as loaded.
    if (bitmap && GetObjectW(bitmap, sizeof secao, &secao) == sizeof secao && secao.dsBm.bmBitsPixel == 32) {
        auto* pixel = static_cast<std::uint8_t*>(secao.dsBm.bmBits);
        const long n = static_cast<long>(secao.dsBm.bmWidth) * secao.dsBm.bmHeight;
        // Rows of 32-bit pixels have no padding, so the image is walked as one run. The three
        // colour bytes are scaled and the alpha byte stays: a colour of 200 with alpha 128 becomes
        // 200 * 128 / 255 = 100.
        for (long i = 0; i < n; ++i, pixel += 4)
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<std::uint8_t>(pixel[c] * pixel[3] / 255);
    }
    return bitmap;
}

} // namespace

BotaoRapido::BotaoRapido(HWND pai, std::wstring texto, std::function<void()> aoClicar)
    : texto_(std::move(texto)), aoClicar_(std::move(aoClicar)), glifo_(CarregaGlifo()) {
    // The class must exist before the window is created. The window starts with no size; its owner
    // places it through Janela().
    RegistraClasse(kClasseBotao, Procedimento, IDC_HAND);
    janela_ = CreateWindowExW(0, kClasseBotao, texto_.c_str(), WS_CHILD | WS_VISIBLE | WS_GROUP, 0, 0, 0, 0,
                              pai, nullptr, GetModuleHandleW(nullptr), this);
}

void BotaoRapido::DefineEscala(HFONT fonte, int ladoGlifo, int intervalo) {
    fonte_ = fonte;
    ladoGlifo_ = ladoGlifo;
    intervalo_ = intervalo;
    InvalidateRect(janela_, nullptr, TRUE);
}

// UpdateWindow paints within the call, so the grey or normal caption shows even when the caller
// goes straight into long work without handling messages.
void BotaoRapido::Habilita(bool habilitado) {
    EnableWindow(janela_, habilitado);
    InvalidateRect(janela_, nullptr, TRUE);
    UpdateWindow(janela_);
}

LRESULT CALLBACK BotaoRapido::Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
    BotaoRapido* botao = ObjetoDe<BotaoRapido>(janela, mensagem, l);
    // janela_ is still null while CreateWindowExW runs, and Trata passes janela_ to the default
    // procedure, so the creation messages must not reach it.
    if (!botao || !botao->janela_)
        return DefWindowProcW(janela, mensagem, w, l);
    return botao->Trata(mensagem, w, l);
}

LRESULT BotaoRapido::Trata(UINT mensagem, WPARAM w, LPARAM l) {
    switch (mensagem) {
    case WM_PAINT:
        Pinta();
        return 0;
    case WM_ERASEBKGND:
        // Says the background is done: Pinta covers the whole client area, and erasing first would
        // flicker.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        pressionado_ = true;
        // With the mouse captured, the release arrives here even when it happens outside the
        // button.
        SetCapture(janela_);
        InvalidateRect(janela_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (!pressionado_)
            return 0;
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that case then
        // finds no press to cancel.
        pressionado_ = false;
        ReleaseCapture();
        InvalidateRect(janela_, nullptr, FALSE);
        // The raised button is painted before aoClicar_ is called, which may take long to return.
        UpdateWindow(janela_);
        RECT area;
        GetClientRect(janela_, &area);
        // Under capture the coordinates can be negative, so the halves are read as signed: 65531
        // becomes -5, which PtInRect rejects. Releasing outside the button thus cancels the click.
        const POINT ponto{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))};
        if (PtInRect(&area, ponto) && IsWindowEnabled(janela_) && aoClicar_)
            aoClicar_();
        return 0;
    }
    // Another window took the capture during a press: the button goes up again without a click.
    case WM_CAPTURECHANGED:
        if (pressionado_) {
            pressionado_ = false;
            InvalidateRect(janela_, nullptr, FALSE);
        }
        return 0;
    default:
        return DefWindowProcW(janela_, mensagem, w, l);
    }
}

void BotaoRapido::Pinta() {
    Pintura pintura(janela_);
    RECT area;
    GetClientRect(janela_, &area);
    const int largura = area.right, altura = area.bottom;
    // The order of these declarations matters: they are destroyed in reverse, so the bitmap is
    // deselected before it is deleted, and DeleteObject cannot delete a bitmap that is still
    // selected.
    DonoDc memoria(CreateCompatibleDC(pintura.get()));
    DonoBitmap imagem(CreateCompatibleBitmap(pintura.get(), largura, altura));
    Selecao comImagem(memoria.get(), imagem.get());
    const HDC dc = memoria.get();

    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    RECT moldura = area;
    DrawFrameControl(dc, &moldura, DFC_BUTTON, DFCS_BUTTONPUSH | (pressionado_ ? DFCS_PUSHED : 0));
    const int deslocamento = pressionado_ ? 1 : 0;

    Selecao comFonte(dc, fonte_ ? static_cast<HGDIOBJ>(fonte_) : GetStockObject(DEFAULT_GUI_FONT));
    RECT texto{0, 0, 0, 0};
    // Measures the caption without drawing it; the size is needed to centre it with the glyph.
    DrawTextW(dc, texto_.c_str(), -1, &texto, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int larguraTexto = texto.right, alturaTexto = texto.bottom;
    // Glyph, gap and caption are centred as one block: in a width of 273, a glyph of 32, a gap of
    // 4 and a caption of 85 make 121, so the block starts at (273 - 121) / 2 = 76, or at 77 when
    // pressed.
    const int grupo = ladoGlifo_ + intervalo_ + larguraTexto;
    const int esquerda = (largura - grupo) / 2 + deslocamento;

    if (glifo_) {
        DonoDc origem(CreateCompatibleDC(dc));
        Selecao comGlifo(origem.get(), glifo_.get());
        BITMAP info{};
        GetObjectW(glifo_.get(), sizeof info, &info);
        // AC_SRC_ALPHA uses the glyph's own alpha and expects premultiplied colours, hence the
        // work in CarregaGlifo; the constant alpha of 255 adds no further transparency.
        const BLENDFUNCTION mistura{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        SetStretchBltMode(dc, HALFTONE);
        AlphaBlend(dc, esquerda, (altura - ladoGlifo_) / 2 + deslocamento, ladoGlifo_, ladoGlifo_,
                   origem.get(), 0, 0, info.bmWidth, info.bmHeight, mistura);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(janela_) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT destino{esquerda + ladoGlifo_ + intervalo_, (altura - alturaTexto) / 2 + deslocamento,
                 esquerda + grupo + 1, (altura - alturaTexto) / 2 + deslocamento + alturaTexto};
    DrawTextW(dc, texto_.c_str(), -1, &destino, DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);

    BitBlt(pintura.get(), 0, 0, largura, altura, dc, 0, 0, SRCCOPY);
}

Medidor::Medidor(HWND pai) {
    RegistraClasse(kClasseMedidor, Procedimento, IDC_ARROW);
    janela_ = CreateWindowExW(0, kClasseMedidor, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pai, nullptr,
                              GetModuleHandleW(nullptr), this);
    // The answer, whether to redraw, is dropped: the window has no size yet.
    estado_.DefineMaximo(0);
}

void Medidor::DefineMaximo(int maximo) {
    if (estado_.DefineMaximo(maximo))
        Redesenha();
}

void Medidor::DefinePosicao(int posicao) {
    if (estado_.DefinePosicao(posicao))
        Redesenha();
}

void Medidor::Avanca() {
    if (estado_.Avanca())
        Redesenha();
}

// Painted within the call instead of at the next message, so the gauge advances during a long run
// that does not pump events between steps.
void Medidor::Redesenha() {
    InvalidateRect(janela_, nullptr, FALSE);
    UpdateWindow(janela_);
}

LRESULT CALLBACK Medidor::Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
    Medidor* medidor = ObjetoDe<Medidor>(janela, mensagem, l);
    if (medidor && medidor->janela_) {
        if (mensagem == WM_PAINT) {
            medidor->Pinta();
            return 0;
        }
        if (mensagem == WM_ERASEBKGND)
            return 1;
    }
    return DefWindowProcW(janela, mensagem, w, l);
}

void Medidor::Pinta() {
    Pintura pintura(janela_);
    RECT area;
    GetClientRect(janela_, &area);
    const int largura = area.right, altura = area.bottom;
    // Tested after BeginPaint on purpose: the update region is validated even with nothing to
    // draw, or WM_PAINT would keep coming.
    if (largura <= 0 || altura <= 0)
        return;
    DonoDc memoria(CreateCompatibleDC(pintura.get()));
    DonoBitmap imagem(CreateCompatibleBitmap(pintura.get(), largura, altura));
    Selecao comImagem(memoria.get(), imagem.get());
    const HDC dc = memoria.get();
    Selecao comFonte(dc, fonte_ ? static_cast<HGDIOBJ>(fonte_) : GetStockObject(DEFAULT_GUI_FONT));

    const int p = estado_.Percentual();
    const std::wstring texto = std::to_wstring(p) + L"%";
    SIZE tamanho{};
    // The text is measured in the font it is drawn with; Desenha gets its width and line height
    // and returns the positions used below.
    GetTextExtentPoint32W(dc, texto.c_str(), static_cast<int>(texto.size()), &tamanho);
    TEXTMETRICW medidas{};
    GetTextMetricsW(dc, &medidas);
    const vardelo::janela::DesenhoMedidor d =
        vardelo::janela::Desenha(p, largura, altura, tamanho.cx, medidas.tmHeight);

    // The whole area is filled with black first; the white interior painted over it leaves the
    // frame.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RECT interno{d.internoEsquerda, d.internoTopo, d.internoEsquerda + d.internoLargura,
                       d.internoTopo + d.internoAltura};
    if (interno.right > interno.left && interno.bottom > interno.top) {
        FillRect(dc, &interno, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (d.direitaFeita > interno.left) {
            const RECT feito{interno.left, interno.top, d.direitaFeita, interno.bottom};
            FillRect(dc, &feito, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        // The letters in white on black in a mask, then XORed in: inverted where they fall.
        DonoDc mascara(CreateCompatibleDC(dc));
        // Made compatible with dc, which has a colour bitmap selected. A new memory context such
        // as mascara holds a monochrome one, and would give a bitmap of one bit per pixel.
        DonoBitmap imagemMascara(CreateCompatibleBitmap(dc, largura, altura));
        Selecao comMascara(mascara.get(), imagemMascara.get());
        Selecao comFonteMascara(mascara.get(),
                                fonte_ ? static_cast<HGDIOBJ>(fonte_) : GetStockObject(DEFAULT_GUI_FONT));
        FillRect(mascara.get(), &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetBkMode(mascara.get(), TRANSPARENT);
        SetTextColor(mascara.get(), RGB(255, 255, 255));
        TextOutW(mascara.get(), d.textoEsquerda, d.textoTopo, texto.c_str(), static_cast<int>(texto.size()));
        // XOR with the mask's black changes nothing, and with its white it inverts: white 255 ^
        // 255 = 0 gives black letters on the part to do, and black 0 ^ 255 = 255 gives white ones
        // on the done part. Mask and picture share the same coordinates, so the interior is copied
        // from the same place.
        BitBlt(dc, interno.left, interno.top, d.internoLargura, d.internoAltura, mascara.get(), interno.left,
               interno.top, SRCINVERT);
    }
    BitBlt(pintura.get(), 0, 0, largura, altura, dc, 0, 0, SRCCOPY);
}
