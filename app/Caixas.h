// The boxes the main window opens: modal, transient for the window and kept above it (the
// window itself stays on top), yet centred on the screen rather than on the window.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QShowEvent>
#include <QString>
#include <QWidget>
#include <utility>

// Moves a window so that its frame is centred on the available area of its screen.
void CentraNaTela(QWidget& janela);

// A dialog class made a box of `janela`, the main window.
template <class Dialogo> class Caixa : public Dialogo {
public:
    template <class... Argumentos>
    explicit Caixa(QWidget* janela, Argumentos&&... argumentos)
        : Dialogo(std::forward<Argumentos>(argumentos)...) {
        // With the main window as parent the window system makes the box its transient: shown
        // over it, never behind it. A box without a parent is stacked on its own, and a window
        // that stays on top may then cover it.
        this->setParent(janela, this->windowFlags() | Qt::Dialog);
        // Before the flag: a message box resets its flags when the modality changes.
        this->setWindowModality(Qt::ApplicationModal);
        this->setWindowFlag(Qt::WindowStaysOnTopHint);
    }

protected:
    void showEvent(QShowEvent* evento) override {
        // The base sizes the box here; placed after that, and before the window system maps
        // it (a parented dialog would be centred on the main window).
        Dialogo::showEvent(evento);
        CentraNaTela(*this);
    }
};

// The database login: the user (filled in) and the password, masked. OK and "Cancelar".
class CaixaLogin : public Caixa<QDialog> {
    Q_OBJECT

public:
    CaixaLogin(QWidget* janela, const QString& titulo, const QString& usuario);

    QString Usuario() const;
    // The password typed; the field is emptied as it is read.
    QString TomaSenha();

    QLineEdit* EUsuario = nullptr;
    QLineEdit* ESenha = nullptr;
};
