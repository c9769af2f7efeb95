// vardelo.exe: the Firebird client library, the main window and the message loop.
#include "db/BibliotecaCliente.h"
#include "janela/Textos.h"
#include "win32/FrmUnifica.h"
#include "win32/Texto.h"

#include <commctrl.h>
#include <exception>
#include <windows.h>

#ifndef VARDELO_PASTA_SUITE
#error "VARDELO_PASTA_SUITE must name the suite folder"
#endif

namespace {

// A failure before the main window exists: this box alone, then the program ends.
void MostraErroInicial(const std::string& mensagem) {
    wchar_t caminho[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, caminho, MAX_PATH);
    // Keeps what follows the last backslash: C:\a\b.exe gives b.exe. With no backslash, the whole
    // string is used.
    const wchar_t* nome = wcsrchr(caminho, L'\\');
    const std::wstring texto = L"Exception EIBClientError in module " +
                               std::wstring(nome ? nome + 1 : caminho) + L".\n" +
                               Largo(vardelo::janela::TextoCaixaErro(mensagem));
    MessageBoxW(nullptr, texto.c_str(), L"Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const INITCOMMONCONTROLSEX controles{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controles);
    try {
        // Loaded before the window is built, so a failure shows only the error box and the process
        // exits with 1.
        vardelo::CarregaBibliotecaCliente(vardelo::NomeBibliotecaPadrao());
    } catch (const std::exception& erro) {
        MostraErroInicial(erro.what());
        return 1;
    }
    TFrmUnifica janela({}, VARDELO_PASTA_SUITE);
    if (!janela.Janela())
        return 1;
    janela.MostraCentralizada();
    MSG mensagem;
    // GetMessageW returns 0 for WM_QUIT and -1 on error; testing for > 0 ends the loop on both.
    while (GetMessageW(&mensagem, nullptr, 0, 0) > 0) {
        // IsDialogMessageW gives the window dialog keys such as Tab. A message it has handled must
        // not be dispatched again; with a null handle, messages go straight to dispatch.
        if (!janela.Janela() || !IsDialogMessageW(janela.Janela(), &mensagem)) {
            TranslateMessage(&mensagem);
            DispatchMessageW(&mensagem);
        }
    }
    // For WM_QUIT, wParam carries the exit code given to PostQuitMessage.
    return static_cast<int>(mensagem.wParam);
}
