// Program entry: the application object, the main window and the event loop.
#include "app/Aplicacao.h"
#include "app/U_Vardelo.h"
#include "db/BibliotecaCliente.h"
#include "db/Processo.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#ifndef VARDELO_PASTA_SUITE
#error "VARDELO_PASTA_SUITE must name the suite folder"
#endif
#ifndef VARDELO_VERSAO
#error "VARDELO_VERSAO must name the version"
#endif

namespace {

// A failure while the main window is created: nothing is shown but this box, and the
// program ends.
void MostraErroInicial(const QString& classe, const QString& mensagem) {
    const QString texto = QStringLiteral("Exception %1 in module %2.\n%3")
                              .arg(classe, QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                                   TextoCaixaErro(mensagem));
    QMessageBox caixa(QMessageBox::Critical, QStringLiteral("Application Error"), texto, QMessageBox::Ok);
    caixa.setTextFormat(Qt::PlainText);
    caixa.exec();
}

// The window is laid out for Tahoma. Where the system has none, Wine's metric-compatible
// Tahoma (Debian's fonts-wine) stands in before the nearest sans face does.
void CarregaTahoma() {
#ifndef _WIN32
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char* arquivo : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        if (QFileInfo::exists(QString::fromUtf8(arquivo)))
            QFontDatabase::addApplicationFont(QString::fromUtf8(arquivo));
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before anything graphical starts: it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("vardelo " VARDELO_VERSAO);
        return 0;
    }
    // The password typed in the login box stays in this process's memory.
    vardelo::ProibeDespejoDeMemoria();
    // QApplication also sets the C locale from the environment, so the client library gets
    // file names in the system's encoding.
    QApplication aplicacao(argc, argv);
    const QString executavel = QCoreApplication::applicationFilePath();
    // The program sets no title of its own: the boxes take theirs from the executable's name
    // (TituloAplicacao) and the task bar shows the window's caption.
    CarregaTahoma();
    QIcon icone;
    icone.addFile(QStringLiteral(":/vardelo-48.png"));
    icone.addFile(QStringLiteral(":/vardelo.png"));
    QApplication::setWindowIcon(icone);

    std::unique_ptr<TFrmUnifica> janela;
    try {
        vardelo::CarregaBibliotecaCliente(vardelo::NomeBibliotecaPadrao());
        janela = std::make_unique<TFrmUnifica>(executavel, QString::fromUtf8(VARDELO_PASTA_SUITE));
    } catch (const std::exception& erro) {
        MostraErroInicial(QStringLiteral("EIBClientError"), QString::fromStdString(erro.what()));
        return 1;
    }
    janela->MostraCentralizada();
    const int resultado = QApplication::exec();
    // Destroying the window ends the connections: the financial database commits first.
    janela.reset();
    return resultado;
}
