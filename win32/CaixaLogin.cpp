/*
 * Runs the modal login box and turns what was typed into an optional Login. Mostra blocks in the
 * dialog while Procedimento finds the object again through the dialog's user data and passes the
 * messages to Trata. OK makes Trata call Le, which fills login_ before the dialog ends; cancelling
 * leaves login_ empty. Mostra then hands login_ to its caller.
 */
#include "win32/CaixaLogin.h"

#include "janela/Textos.h"
#include "win32/Recursos.h"
#include "win32/Texto.h"

#include <vector>

namespace {

std::wstring TextoDoControle(HWND caixa, int id) {
    const HWND controle = GetDlgItem(caixa, id);
    // One more than the length, for the terminating null; an empty control still gets a buffer of
    // one character.
    std::vector<wchar_t> texto(static_cast<size_t>(GetWindowTextLengthW(controle)) + 1);
    GetWindowTextW(controle, texto.data(), static_cast<int>(texto.size()));
    std::wstring resultado(texto.data());
    SecureZeroMemory(texto.data(), texto.size() * sizeof(wchar_t));
    return resultado;
}

std::wstring SemBrancosNasPontas(const std::wstring& texto) {
    const size_t inicio = texto.find_first_not_of(L" \t");
    if (inicio == std::wstring::npos)
        return {};
    // For "  ana " the first kept position is 2 and the last is 4, so 4 - 2 + 1 = 3 characters are
    // taken.
    return texto.substr(inicio, texto.find_last_not_of(L" \t") - inicio + 1);
}

} // namespace

std::optional<vardelo::janela::Login> CaixaLogin::Mostra(HWND dono) {
    // Needed when the box is shown again: moving from login_ below leaves it holding a moved-from
    // value, which a cancelled box would otherwise return.
    login_.reset();
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_LOGIN), dono, Procedimento,
                    reinterpret_cast<LPARAM>(this));
    return std::move(login_);
}

INT_PTR CALLBACK CaixaLogin::Procedimento(HWND caixa, UINT mensagem, WPARAM w, LPARAM l) {
    // The object's address arrives with this message; earlier ones find a null pointer and are
    // left to the dialog manager.
    if (mensagem == WM_INITDIALOG)
        SetWindowLongPtrW(caixa, DWLP_USER, l);
    auto* objeto = reinterpret_cast<CaixaLogin*>(GetWindowLongPtrW(caixa, DWLP_USER));
    return objeto ? objeto->Trata(caixa, mensagem, w) : FALSE;
}

INT_PTR CaixaLogin::Trata(HWND caixa, UINT mensagem, WPARAM w) {
    using namespace vardelo::janela;
    switch (mensagem) {
    case WM_INITDIALOG:
        SetWindowTextW(caixa, titulo_.c_str());
        SetDlgItemTextW(caixa, IDC_AVISO_LOGIN, Largo(kAvisoLogin).c_str());
        SetDlgItemTextW(caixa, IDC_ROTULO_USUARIO, Largo(kRotuloUsuario).c_str());
        SetDlgItemTextW(caixa, IDC_ROTULO_SENHA, Largo(kRotuloSenha).c_str());
        SetDlgItemTextW(caixa, IDCANCEL, Largo(kBotaoCancelar).c_str());
        SetDlgItemTextW(caixa, IDC_USUARIO, usuario_.c_str());
        // The user is usually right as filled in: the password is what is asked for.
        SetFocus(GetDlgItem(caixa, IDC_SENHA));
        // FALSE keeps the focus just set; TRUE would let the dialog manager choose the control.
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(w) == IDOK) {
            // The controls are read before EndDialog, while they still hold their text.
            Le(caixa);
            EndDialog(caixa, IDOK);
            return TRUE;
        }
        if (LOWORD(w) == IDCANCEL) {
            SetDlgItemTextW(caixa, IDC_SENHA, L"");
            EndDialog(caixa, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void CaixaLogin::Le(HWND caixa) {
    std::wstring senha = TextoDoControle(caixa, IDC_SENHA);
    login_ =
        vardelo::janela::Login{Utf8(SemBrancosNasPontas(TextoDoControle(caixa, IDC_USUARIO))), Utf8(senha)};
    // The user name is trimmed above, but the password is taken as typed, since blanks may belong
    // to it.
    SecureZeroMemory(senha.data(), senha.size() * sizeof(wchar_t));
    SetDlgItemTextW(caixa, IDC_SENHA, L"");
}
