#include "win32/FrmUnifica.h"

#include "janela/Textos.h"
#include "win32/CaixaLogin.h"
#include "win32/Texto.h"

#include <cstdlib>

namespace {

constexpr const wchar_t* kClasse = L"TFrmUnifica";
// The three choices have the control ids 100 to 102; subtracting this gives their index, 0 to 2.
constexpr int kPrimeiroItem = 100;

// The client area at 96 DPI.
constexpr int kLargura = 525;
constexpr int kAltura = 194;

// A function of user32.dll that older systems lack: null there.
template <class Funcao> Funcao DoUser32(const char* nome) {
    return reinterpret_cast<Funcao>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), nome)));
}

// GetDpiForWindow and AdjustWindowRectExForDpi exist from Windows 10 on: looked up, with the
// system DPI of older systems in their place.
UINT DpiDa(HWND janela) {
    using Funcao = UINT(WINAPI*)(HWND);
    // Looked up once, at the first call; a null result is kept as well.
    static const auto funcao = DoUser32<Funcao>("GetDpiForWindow");
    if (funcao && janela) {
        const UINT dpi = funcao(janela);
        // Zero means the call failed, and the system DPI below is used instead.
        if (dpi)
            return dpi;
    }
    DcDaJanela tela(nullptr);
    return static_cast<UINT>(GetDeviceCaps(tela.get(), LOGPIXELSX));
}

// Grows a client rectangle to the outer frame that the styles need, for a window without a menu.
// The older function also takes over when the newer one fails.
void AjustaMoldura(RECT& area, DWORD estilo, DWORD estiloEstendido, UINT dpi) {
    using Funcao = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto funcao = DoUser32<Funcao>("AdjustWindowRectExForDpi");
    if (!funcao || !funcao(&area, estilo, FALSE, estiloEstendido, dpi))
        AdjustWindowRectEx(&area, estilo, FALSE, estiloEstendido);
}

// Tahoma with a character height of `altura` pixels.
HFONT CriaFonte(int altura, bool negrito, DWORD qualidade = DEFAULT_QUALITY) {
    // The caller owns the font; Dispoe puts each one in a DonoFonte.
    return CreateFontW(-altura, 0, 0, 0, negrito ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, qualidade, DEFAULT_PITCH | FF_SWISS,
                       L"Tahoma");
}

// The size of `texto` drawn in `fonte` on the control's DC: on one line, or, given `largura`,
// broken at spaces into lines no wider than that, as a static control breaks it.
SIZE TamanhoDoTexto(HWND controle, HFONT fonte, const std::wstring& texto, int largura = 0) {
    DcDaJanela dc(controle);
    Selecao comFonte(dc.get(), fonte);
    RECT area{0, 0, largura, 0};
    DrawTextW(dc.get(), texto.empty() ? L" " : texto.c_str(), -1, &area,
              DT_CALCRECT | DT_NOPREFIX | (largura > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    return {texto.empty() ? 0 : area.right, area.bottom};
}

std::string CaminhoDoExecutavel() {
    std::wstring nome(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, nome.data(), static_cast<DWORD>(nome.size()));
        // GetModuleFileNameW returns the buffer's size when the path did not fit, so a result
        // equal to the size means another try with twice the room: 260, then 520. On failure it
        // returns 0 and the path comes out empty.
        if (n < nome.size()) {
            nome.resize(n);
            return Utf8(nome);
        }
        nome.resize(nome.size() * 2);
    }
}

} // namespace

// An empty caminhoExecutavel stands for the running program's own path. Of ISC_PASSWORD,
// Comportamento is told whether it is set, not its value.
TFrmUnifica::TFrmUnifica(const std::string& caminhoExecutavel, const std::string& pastaSuite)
    : comportamento_(std::make_unique<vardelo::janela::Comportamento>(
          *this, caminhoExecutavel.empty() ? CaminhoDoExecutavel() : caminhoExecutavel, pastaSuite,
          _wgetenv(L"ISC_PASSWORD") != nullptr)) {
    WNDCLASSEXW classe{};
    classe.cbSize = sizeof classe;
    classe.lpfnWndProc = Procedimento;
    classe.hInstance = GetModuleHandleW(nullptr);
    classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    classe.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    classe.lpszClassName = kClasse;
    // The executable's icon, in the sizes the system asks for.
    classe.hIcon =
        static_cast<HICON>(LoadImageW(classe.hInstance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    classe.hIconSm =
        static_cast<HICON>(LoadImageW(classe.hInstance, L"MAINICON", IMAGE_ICON,
                                      GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    RegisterClassExW(&classe);
    // Must come before CreateWindowExW: CriaControles, run from WM_CREATE inside that call, uses
    // this text for Label1_.
    aviso_ = Largo(comportamento_->Aviso());
    // The result is not needed, since Procedimento sets janela_ during the call. The size given
    // here is provisional: Dispoe replaces it once the DPI is known.
    CreateWindowExW(WS_EX_TOPMOST | WS_EX_CONTROLPARENT, kClasse,
                    Largo(vardelo::janela::kTituloJanela).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                    CW_USEDEFAULT, kLargura, kAltura, nullptr, nullptr, classe.hInstance, this);
}

// The behaviour (and the connections it owns) goes before the window.
TFrmUnifica::~TFrmUnifica() {
    comportamento_.reset();
    // Null when the user has already closed the window. Messages sent while it is destroyed here
    // meet an empty comportamento_, which WM_CLOSE allows for.
    if (janela_)
        DestroyWindow(janela_);
}

LRESULT CALLBACK TFrmUnifica::Procedimento(HWND janela, UINT mensagem, WPARAM w, LPARAM l) {
    TFrmUnifica* objeto = nullptr;
    if (mensagem == WM_NCCREATE) {
        objeto = static_cast<TFrmUnifica*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        // Set before Trata is first called, which hands janela_ to the default procedure and to
        // the creation of the controls.
        objeto->janela_ = janela;
        SetWindowLongPtrW(janela, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(objeto));
    } else {
        objeto = reinterpret_cast<TFrmUnifica*>(GetWindowLongPtrW(janela, GWLP_USERDATA));
    }
    if (!objeto)
        return DefWindowProcW(janela, mensagem, w, l);
    const LRESULT resultado = objeto->Trata(mensagem, w, l);
    // The last message a window gets. Dropping both links keeps the object from using a dead
    // handle, and the null janela_ tells the destructor and ProcessaEventos that the window is
    // gone.
    if (mensagem == WM_NCDESTROY) {
        SetWindowLongPtrW(janela, GWLP_USERDATA, 0);
        objeto->janela_ = nullptr;
    }
    return resultado;
}

LRESULT TFrmUnifica::Trata(UINT mensagem, WPARAM w, LPARAM l) {
    switch (mensagem) {
    case WM_CREATE:
        // The order is needed: Dispoe scales by dpi_ and places the controls that CriaControles
        // has made.
        dpi_ = DpiDa(janela_);
        CriaControles();
        Dispoe();
        return 0;
    case WM_DPICHANGED: {
        // The monitor's DPI changed: the suggested frame, then everything at the new scale.
        dpi_ = HIWORD(w);
        const RECT* sugerida = reinterpret_cast<const RECT*>(l);
        SetWindowPos(janela_, nullptr, sugerida->left, sugerida->top, sugerida->right - sugerida->left,
                     sugerida->bottom - sugerida->top, SWP_NOZORDER | SWP_NOACTIVATE);
        Dispoe();
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        return CorDoRotulo(reinterpret_cast<HDC>(w), reinterpret_cast<HWND>(l));
    case WM_COMMAND:
        // The command's source is checked as well as its id: a click on control 101 gives 101 -
        // 100 = 1, the second item.
        if (HIWORD(w) == BN_CLICKED && LOWORD(w) >= kPrimeiroItem && LOWORD(w) < kPrimeiroItem + 3)
            AoEscolher(LOWORD(w) - kPrimeiroItem);
        // Enter and Escape (IDOK, IDCANCEL from the dialog manager) do nothing.
        return 0;
    // The window passes the focus on to an item, so that the keyboard works on the choice. The
    // index goes through ParadaTab because ItemIndex can be -1, which must not index itens_.
    case WM_SETFOCUS:
        SetFocus(itens_[static_cast<size_t>(vardelo::janela::Comportamento::ParadaTab(ItemIndex()))]);
        return 0;
    case WM_CLOSE:
        // During a run the request is kept and the window closes when the run ends.
        if (comportamento_ && !comportamento_->PedeFechamento())
            return 0;
        // Leads to WM_DESTROY, which posts the quit message that ends the main loop.
        DestroyWindow(janela_);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(janela_, mensagem, w, l);
    }
}

// Makes the controls without size or font, both of which Dispoe gives them. The order of creation
// is also the order in which the dialog keys visit them.
void TFrmUnifica::CriaControles() {
    using namespace vardelo::janela;
    const HINSTANCE instancia = GetModuleHandleW(nullptr);
    Label1_ = CreateWindowExW(0, L"STATIC", aviso_.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0,
                              0, 0, 0, janela_, nullptr, instancia, nullptr);
    RGSistemas_ =
        CreateWindowExW(0, L"BUTTON", Largo(kTituloGrupo).c_str(), WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 0, 0,
                        0, 0, janela_, nullptr, instancia, nullptr);
    for (int i = 0; i < kNumeroItens; ++i) {
        // The first item opens the group the arrow keys move in; the checked one is its tab stop.
        const DWORD estilo = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
        itens_[static_cast<size_t>(i)] = CreateWindowExW(
            0, L"BUTTON", Largo(kItens[i]).c_str(), estilo, 0, 0, 0, 0, janela_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPrimeiroItem + i)), instancia, nullptr);
    }
    // The button follows the items and has WS_GROUP, which closes the group that the arrow keys
    // move in. The choice is read at the moment of the click, not when the button is made.
    SBProcessa_ = std::make_unique<BotaoRapido>(janela_, Largo(kTextoBotao),
                                                [this] { comportamento_->Clique(ItemIndex()); });
    LStatus_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                               janela_, nullptr, instancia, nullptr);
    progress_ = std::make_unique<Medidor>(janela_);
    // BM_SETCHECK sends no BN_CLICKED, so AoEscolher is called by hand to set the tab stop.
    SendMessageW(itens_[kItemInicial], BM_SETCHECK, BST_CHECKED, 0);
    AoEscolher(kItemInicial);
}

void TFrmUnifica::Dispoe() {
    fonte_ = DonoFonte(CriaFonte(Escala(11), false));
    negrito_ = DonoFonte(CriaFonte(Escala(11), true));
    // The gauge's letters are inverted pixel by pixel: without smoothing.
    fonteMedidor_ = DonoFonte(CriaFonte(Escala(11), false, NONANTIALIASED_QUALITY));

    // The red line keeps its one line while that ends inside the client area (it does in Tahoma);
    // a wider font (a substitute for Tahoma) breaks it at spaces within the window's margins, and
    // should the lines reach the group below, everything under them moves down that much.
    const int margem = Escala(8), larguraCliente = Escala(kLargura);
    SIZE aviso = TamanhoDoTexto(Label1_, negrito_.get(), aviso_);
    if (aviso.cx > larguraCliente - margem) {
        aviso = TamanhoDoTexto(Label1_, negrito_.get(), aviso_, larguraCliente - 2 * margem);
        aviso.cx = larguraCliente - 2 * margem;
    }
    aviso.cy = std::max<LONG>(aviso.cy, Escala(13));
    const int desce = std::max(0, margem + static_cast<int>(aviso.cy) + Escala(4) - Escala(40));
    auto abaixo = [&](int topo) { return Escala(topo) + desce; };

    // The client area, then the frame around it, kept where it is.
    RECT area{0, 0, larguraCliente, Escala(kAltura) + desce};
    const auto estilo = static_cast<DWORD>(GetWindowLongPtrW(janela_, GWL_STYLE));
    const auto estendido = static_cast<DWORD>(GetWindowLongPtrW(janela_, GWL_EXSTYLE));
    AjustaMoldura(area, estilo, estendido, dpi_);
    SetWindowPos(janela_, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    auto poe = [](HWND controle, HFONT fonte, int x, int y, int largura, int altura) {
        SendMessageW(controle, WM_SETFONT, reinterpret_cast<WPARAM>(fonte), FALSE);
        SetWindowPos(controle, nullptr, x, y, largura, altura, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    poe(Label1_, negrito_.get(), margem, margem, aviso.cx, aviso.cy);

    const int gx = Escala(28), gy = abaixo(40), gl = Escala(185), ga = Escala(86);
    poe(RGSistemas_, fonte_.get(), gx, gy, gl, ga);
    // One column: the items share the height below the caption evenly.
    const int alturaTexto = TamanhoDoTexto(RGSistemas_, fonte_.get(), L"Xg").cy;
    const int livre = ga - alturaTexto - Escala(5);
    const int alturaItem = livre / 3;
    const int topo = alturaTexto + Escala(1) + (livre % 3) / 2;
    for (size_t i = 0; i < itens_.size(); ++i)
        poe(itens_[i], fonte_.get(), gx + Escala(8), gy + topo + static_cast<int>(i) * alturaItem,
            gl - Escala(10), alturaItem);

    SetWindowPos(SBProcessa_->Janela(), nullptr, Escala(220), abaixo(45), Escala(273), Escala(81),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SBProcessa_->DefineEscala(fonte_.get(), Escala(32), Escala(4));

    wchar_t status[1024] = L"";
    GetWindowTextW(LStatus_, status, 1024);
    const SIZE tamanhoStatus = TamanhoDoTexto(LStatus_, fonte_.get(), status);
    poe(LStatus_, fonte_.get(), Escala(28), abaixo(132), std::max<LONG>(tamanhoStatus.cx, Escala(66)),
        std::max<LONG>(tamanhoStatus.cy, Escala(13)));

    progress_->DefineFonte(fonteMedidor_.get());
    SetWindowPos(progress_->Janela(), nullptr, Escala(28), abaixo(151), Escala(465), Escala(20),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(janela_, nullptr, TRUE);
}

// Answers a control that is about to draw its text: red for Label1_, the normal colour for the
// others, on the window's own background. The returned brush belongs to the system and must not be
// deleted.
LRESULT TFrmUnifica::CorDoRotulo(HDC dc, HWND controle) {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, controle == Label1_ ? RGB(255, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TFrmUnifica::AoEscolher(int item) {
    // The checked item is the one tab stop of the choice.
    for (size_t i = 0; i < itens_.size(); ++i) {
        // The style is read and written back with one bit changed; the other bits, WS_GROUP among
        // them, have to survive.
        auto estilo = static_cast<DWORD>(GetWindowLongPtrW(itens_[i], GWL_STYLE));
        estilo =
            static_cast<int>(i) == item ? (estilo | WS_TABSTOP) : (estilo & ~static_cast<DWORD>(WS_TABSTOP));
        SetWindowLongPtrW(itens_[i], GWL_STYLE, static_cast<LONG_PTR>(estilo));
    }
}

// Asks the controls themselves, so there is no second copy of the choice to keep in step; -1 when
// none is checked.
int TFrmUnifica::ItemIndex() const {
    for (size_t i = 0; i < itens_.size(); ++i)
        if (SendMessageW(itens_[i], BM_GETCHECK, 0, 0) == BST_CHECKED)
            return static_cast<int>(i);
    return -1;
}

void TFrmUnifica::MostraCentralizada() {
    RECT moldura;
    GetWindowRect(janela_, &moldura);
    RECT trabalho;
    // The work area leaves out the taskbar, and its left and top can differ from 0, hence their
    // place in the sums. From 0 to 1920, a window 541 wide starts at (1920 - 541) / 2 = 689.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &trabalho, 0);
    const int largura = moldura.right - moldura.left, altura = moldura.bottom - moldura.top;
    SetWindowPos(janela_, nullptr, trabalho.left + (trabalho.right - trabalho.left - largura) / 2,
                 trabalho.top + (trabalho.bottom - trabalho.top - altura) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(janela_, SW_SHOW);
    UpdateWindow(janela_);
    SetFocus(itens_[static_cast<size_t>(vardelo::janela::Comportamento::ParadaTab(ItemIndex()))]);
}

void TFrmUnifica::DefineStatus(const std::string& texto) {
    // The label takes its text's width, then the text (set first, the part beyond the old width
    // would be painted over); it shows at the next event pump.
    const std::wstring largo = Largo(texto);
    const SIZE tamanho = TamanhoDoTexto(LStatus_, fonte_.get(), largo);
    // The height has the same minimum as in Dispoe, so an empty status does not flatten the label.
    SetWindowPos(LStatus_, nullptr, 0, 0, tamanho.cx, std::max<LONG>(tamanho.cy, Escala(13)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(LStatus_, largo.c_str());
}

// Handles what is waiting in the queue and returns without waiting for more, so long work can call
// it between steps to keep the window responding.
void TFrmUnifica::ProcessaEventos() {
    MSG mensagem;
    while (PeekMessageW(&mensagem, nullptr, 0, 0, PM_REMOVE)) {
        if (mensagem.message == WM_QUIT) {
            // Not expected during a run (a close waits for its end): handed back to the main loop.
            PostQuitMessage(static_cast<int>(mensagem.wParam));
            return;
        }
        // IsDialogMessageW gives the window its Tab and arrow keys and dispatches what it accepts,
        // so such a message must not be dispatched again. janela_ is tested for each message
        // because an earlier one may have destroyed the window.
        if (!janela_ || !IsDialogMessageW(janela_, &mensagem)) {
            TranslateMessage(&mensagem);
            DispatchMessageW(&mensagem);
        }
    }
}

void TFrmUnifica::MostraCaixa(vardelo::janela::TipoCaixa tipo, const std::string& titulo,
                              const std::string& texto) {
    using vardelo::janela::TipoCaixa;
    // A type other than Erro or Informacao shows the box without an icon.
    const UINT icone = tipo == TipoCaixa::Erro         ? MB_ICONERROR
                       : tipo == TipoCaixa::Informacao ? MB_ICONINFORMATION
                                                       : 0;
    // Returns when the box is closed. As its owner, the main window is disabled meanwhile and
    // stays behind it.
    MessageBoxW(janela_, Largo(texto).c_str(), Largo(titulo).c_str(), MB_OK | icone | MB_APPLMODAL);
}

std::optional<vardelo::janela::Login> TFrmUnifica::PedeLogin(const std::string& titulo,
                                                             const std::string& usuario) {
    // The dialog keeps a pointer to this local object, which is valid because Mostra does not
    // return before the dialog has ended. A cancelled box gives an empty result.
    CaixaLogin caixa(Largo(titulo), Largo(usuario));
    return caixa.Mostra(janela_);
}
