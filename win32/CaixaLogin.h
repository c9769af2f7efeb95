// The database login box: the user (filled in) and the password, masked; OK and "Cancelar".
// A dialog from the resource script, modal and owned by the main window.
#pragma once

#include "janela/Comportamento.h"

#include <optional>
#include <string>
#include <windows.h>

class CaixaLogin {
public:
    CaixaLogin(std::wstring titulo, std::wstring usuario)
        : titulo_(std::move(titulo)), usuario_(std::move(usuario)) {}
    // Shows the box; nothing when it was cancelled.
    std::optional<vardelo::janela::Login> Mostra(HWND dono);

private:
    static INT_PTR CALLBACK Procedimento(HWND caixa, UINT mensagem, WPARAM w, LPARAM l);
    INT_PTR Trata(HWND caixa, UINT mensagem, WPARAM w);
    void Le(HWND caixa);

    std::wstring titulo_;
    std::wstring usuario_;
    std::optional<vardelo::janela::Login> login_;
};
