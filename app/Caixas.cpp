/*
 * Places windows on the screen and builds the login box. The constructor wires OK and Cancel to
 * accept and reject, so the caller learns the outcome from exec and reads the fields from the box
 * afterwards. The password leaves through a call that also empties its field.
 */
#include "app/Caixas.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

void CentraNaTela(QWidget& janela) {
    if (QScreen* tela = janela.screen()) {
        // The frame includes the title bar and borders, and move() on a window positions that
        // frame, so its top-left corner is what gets passed.
        QRect moldura = janela.frameGeometry();
        moldura.moveCenter(tela->availableGeometry().center());
        janela.move(moldura.topLeft());
    }
}

CaixaLogin::CaixaLogin(QWidget* janela, const QString& titulo, const QString& usuario) : Caixa(janela) {
    setObjectName("CaixaLogin");
    setWindowTitle(titulo);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    EUsuario = new QLineEdit(usuario, this);
    EUsuario->setObjectName("EUsuario");
    ESenha = new QLineEdit(this);
    ESenha->setObjectName("ESenha");
    ESenha->setEchoMode(QLineEdit::Password);

    auto* campos = new QFormLayout;
    campos->addRow(QString::fromUtf8("&Usuário:"), EUsuario);
    campos->addRow(QString::fromUtf8("&Senha:"), ESenha);

    auto* botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* aviso = new QLabel(QString::fromUtf8("Informe o usuário e a senha do banco de dados."), this);
    aviso->setTextFormat(Qt::PlainText);

    auto* coluna = new QVBoxLayout(this);
    coluna->addWidget(aviso);
    coluna->addLayout(campos);
    coluna->addWidget(botoes);
    // The layout holds the box at its size hint, so the user cannot resize it.
    coluna->setSizeConstraint(QLayout::SetFixedSize);

    // The user is usually right as filled in: the password is what is asked for.
    ESenha->setFocus();
}

QString CaixaLogin::Usuario() const {
    return EUsuario->text().trimmed();
}

QString CaixaLogin::TomaSenha() {
    // Copied before the clear, so a second call returns an empty string.
    QString senha = ESenha->text();
    ESenha->clear();
    return senha;
}
