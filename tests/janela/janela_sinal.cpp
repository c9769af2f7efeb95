// The program's window in a process of its own, for the window tests: its first attach to the
// client library happens inside the run, as in the program. When the run sets its first status
// text (both databases attached) the process sends itself the signal given. Boxes, status
// texts and how the event loop ended go to the standard output.
// Usage: janela_sinal SUITE_FOLDER SIGNAL_NUMBER
#include "app/U_Vardelo.h"
#include "db/BibliotecaCliente.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>

namespace {

class JanelaSinal : public TFrmUnifica {
public:
    JanelaSinal(const QString& suite, int sinal) : TFrmUnifica(suite + "vardelo", suite), sinal_(sinal) {}

    void DefineStatus(const std::string& texto) override {
        TFrmUnifica::DefineStatus(texto);
        std::printf("status: %s\n", texto.c_str());
        std::fflush(stdout);
        if (sinal_ != 0) {
            ::kill(::getpid(), std::exchange(sinal_, 0));
        }
    }

private:
    int sinal_;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication aplicacao(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: janela_sinal PASTA_DA_SUITE SINAL\n");
        return 2;
    }
    vardelo::CarregaBibliotecaCliente();
    TFrmUnifica::InterceptaCaixas = [](TFrmUnifica::TipoCaixa, const QString& titulo, const QString& texto) {
        std::printf("caixa: %s: %s\n", qUtf8Printable(titulo), qUtf8Printable(texto));
    };
    auto janela = std::make_unique<JanelaSinal>(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
    janela->MostraCentralizada();
    QTimer::singleShot(0, janela->SBProcessa, &QPushButton::click);
    const int resultado = QApplication::exec();
    std::printf("fim do laco: %d\n", resultado);
    janela.reset();
    return resultado;
}
