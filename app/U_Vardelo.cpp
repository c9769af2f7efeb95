/*
 * Runs the merge from the main window and reports its progress there. A click goes through Clique,
 * which blocks a second run and catches failures, to SBProcessaClick, which checks the folder and
 * calls unificador_ for the chosen system. The window passes itself to unificador_ as the progress
 * receiver, so status, gauge and messages come back through its overrides while the run pumps
 * events. Because events are handled during a run, a close request is only noted until the click
 * returns. The login is asked for from a hook on the connections, and a termination signal diverts
 * later boxes to the standard error.
 */
#include "app/U_Vardelo.h"

#include "app/Aplicacao.h"
#include "app/Caixas.h"
#include "app/Sinais.h"
#include "db/Erros.h"
#include "db/Parametros.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

// A speed button: never takes the focus and ignores the keyboard, so only a mouse click
// on it starts a merge.
class BotaoRapido : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // An ignored key event is offered to the parent widget instead of pressing the button.
    void keyPressEvent(QKeyEvent* evento) override { evento->ignore(); }
    void keyReleaseEvent(QKeyEvent* evento) override { evento->ignore(); }
};

// An item of the system choice: the arrow keys move the choice, as on a native radio group.
class ItemRadio : public QRadioButton {
public:
    ItemRadio(const QString& texto, QWidget* pai, std::function<void(int)> aoMover)
        : QRadioButton(texto, pai), aoMover_(std::move(aoMover)) {}

protected:
    // The arrows are consumed here and the base never sees them, so its own arrow navigation
    // cannot move the choice as well. Other keys, such as Space, keep the standard behaviour.
    void keyPressEvent(QKeyEvent* evento) override {
        switch (evento->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            aoMover_(-1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Right:
            aoMover_(1);
            break;
        default:
            QRadioButton::keyPressEvent(evento);
        }
    }

private:
    std::function<void(int)> aoMover_;
};

// The message of the innermost failure when it has one, else the failure's own.
std::string MensagemMaisInterna(const std::exception& erro) {
    // Recursion goes down the chain of nested exceptions and the deepest message that is not empty
    // wins: with "A" holding "B" holding an empty message, the result is "B". A nested object that
    // is not a std::exception is dropped and the outer message is used.
    try {
        std::rethrow_if_nested(erro);
    } catch (const std::exception& interno) {
        std::string mensagem = MensagemMaisInterna(interno);
        if (!mensagem.empty()) {
            return mensagem;
        }
    } catch (...) {
    }
    return erro.what();
}

std::filesystem::path ParaCaminho(const QString& texto) {
#ifdef _WIN32
    // Wide characters keep names that the system code page cannot represent; elsewhere the name is
    // encoded the way Qt encodes file names.
    return std::filesystem::path(texto.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(texto).toStdString());
#endif
}

} // namespace

// Removes one character at most, and takes either slash on every system. A bare "/" becomes an
// empty string.
QString PastaSemSeparador(const QString& pasta) {
    if (pasta.endsWith(u'/') || pasta.endsWith(u'\\')) {
        return pasta.chopped(1);
    }
    return pasta;
}

// componentes_ must stay declared before unificador_, because members are built in declaration
// order and unificador_ receives it here. The folder function is a lambda, so the path is worked
// out when it is called.
TFrmUnifica::TFrmUnifica(QString caminhoExecutavel, QString pastaSuite, QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::WindowStaysOnTopHint), caminhoExecutavel_(std::move(caminhoExecutavel)),
      pastaSuite_(std::move(pastaSuite)), componentes_(vardelo::Credenciais::DoAmbiente()),
      unificador_(componentes_, *this,
                  [this] { return ParaCaminho(PastaDoExecutavel(caminhoExecutavel_)); }) {
    setObjectName("FrmUnifica");
    // A variable that is set but empty also counts as a given password, and then the login box
    // does not appear.
    senhaInformada_ = qEnvironmentVariableIsSet("ISC_PASSWORD");
    // Both connections get the same pair of hooks: the first may ask for the login, the second
    // puts the program's signal handlers back on top.
    for (vardelo::Conexao* conexao : {&componentes_.DB_Zirel, &componentes_.DB_Financeiro})
        conexao->DefineGanchosAnexacao([this](vardelo::Conexao& c) { AntesDeAnexar(c); },
                                       [] { SinaisDeFecho::Reinstala(); });
    // Instancia() creates its object as a child of the application, so the QApplication must exist
    // before this window.
    connect(&SinaisDeFecho::Instancia(), &SinaisDeFecho::FechamentoPedido, this, &TFrmUnifica::FechaPorSinal);
    setWindowTitle(QString::fromUtf8("Unifica Clientes Duplicados"));
    resize(525, 194);

    // Tahoma with a character height of 11 pixels; fontconfig or the system picks the
    // nearest sans face where Tahoma is missing.
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setStyleHint(QFont::SansSerif);
    fonte.setPixelSize(11);
    setFont(fonte);

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    QFont negrito = fonte;
    negrito.setBold(true);
    Label1->setFont(negrito);
    QPalette vermelho = Label1->palette();
    vermelho.setColor(QPalette::WindowText, QColor(255, 0, 0));
    Label1->setPalette(vermelho);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setText(QString::fromUtf8("Atenção: Este aplicativo deve ser executado dentro da pasta ") +
                    PastaSemSeparador(pastaSuite_) + QString::fromUtf8(" da maquina do QZ"));
    Label1->move(8, 8);
    Label1->adjustSize();

    RGSistemas = new QGroupBox(QString::fromUtf8("Sistemas Instalados: "), this);
    RGSistemas->setObjectName("RGSistemas");
    RGSistemas->setGeometry(28, 40, 185, 86);
    // The classic radio group: a one-pixel frame with the caption written over its top line.
    RGSistemas->setStyleSheet(QStringLiteral(
        "QGroupBox#RGSistemas { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox#RGSistemas::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 7px; padding: 0px 1px; background-color: palette(window); }"));
    itens_ = new QButtonGroup(RGSistemas);
    itens_->setExclusive(true);
    // A change of choice reports twice, once for the item switched off and once for the one
    // switched on; only the second moves the tab stop.
    connect(itens_, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            AtualizaParadaTab();
    });
    const char* textos[] = {"Zirel Quenlo", "Zirel Financeiro", "Ambos (Integrados)"};
    // One column: the items share the height below the caption evenly.
    const int alturaTexto = QFontMetrics(fonte).height();
    // With a text height of 13, livre is 86 - 13 - 5 = 68, each item gets 22 pixels, and the
    // remainder 2 adds one pixel above: the items start at 15, 37 and 59.
    const int livre = RGSistemas->height() - alturaTexto - 5;
    const int alturaItem = livre / 3;
    const int topo = alturaTexto + 1 + (livre % 3) / 2;
    for (int i = 0; i < 3; ++i) {
        auto* item = new ItemRadio(QString::fromUtf8(textos[i]), RGSistemas,
                                   [this](int passo) { MoveEscolha(passo); });
        item->setObjectName(QStringLiteral("RGSistemasItem%1").arg(i));
        item->setGeometry(8, topo + i * alturaItem, RGSistemas->width() - 10, alturaItem);
        item->setFont(fonte); // a style sheet on the group stops the window's font here
        // The id equals the index, so checkedId() gives ItemIndex() directly, including -1 when
        // nothing is checked.
        itens_->addButton(item, i);
        botoesItens_[static_cast<size_t>(i)] = item;
    }
    // Must follow the loop: checking an item calls AtualizaParadaTab, which touches all three
    // entries of botoesItens_.
    DefineItemIndex(2);

    SBProcessa = new BotaoRapido(this);
    SBProcessa->setObjectName("SBProcessa");
    SBProcessa->setText(QString::fromUtf8("Unificar Clientes duplicados"));
    SBProcessa->setIcon(QIcon(QStringLiteral(":/glifo.png")));
    SBProcessa->setIconSize(QSize(32, 32)); // drawn left of the caption, the two centred together
    SBProcessa->setAutoDefault(false);
    SBProcessa->setDefault(false);
    // A click leaves the focus on the system choice.
    SBProcessa->setFocusPolicy(Qt::NoFocus);
    SBProcessa->setCursor(Qt::PointingHandCursor);
    SBProcessa->setGeometry(220, 45, 273, 81);
    connect(SBProcessa, &QPushButton::clicked, this, [this] { Clique(); });

    LStatus = new QLabel(this);
    LStatus->setObjectName("LStatus");
    LStatus->setTextFormat(Qt::PlainText);
    LStatus->setGeometry(28, 132, 66, 13);

    progress = new Medidor(this);
    progress->setObjectName("progress");
    progress->setGeometry(28, 151, 465, 20);
    progress->DefineMaximo(0);
    progress->DefinePosicao(0);
}

TFrmUnifica::~TFrmUnifica() = default;

int TFrmUnifica::ItemIndex() const {
    return itens_->checkedId();
}

// An index outside 0 to 2 clears the choice. A valid one relies on the toggle signal to move the
// tab stop, so choosing the item already checked changes nothing.
void TFrmUnifica::DefineItemIndex(int indice) {
    if (indice >= 0 && indice < static_cast<int>(botoesItens_.size())) {
        botoesItens_[static_cast<size_t>(indice)]->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last item; only the program clears it.
    itens_->setExclusive(false);
    for (QRadioButton* item : botoesItens_) {
        item->setChecked(false);
    }
    itens_->setExclusive(true);
    // Unchecking sends no "checked" signal, so the tab stop is updated by hand here and falls back
    // to the first item.
    AtualizaParadaTab();
}

void TFrmUnifica::AtualizaParadaTab() {
    const int marcado = ItemIndex();
    const size_t parada = marcado >= 0 ? static_cast<size_t>(marcado) : 0;
    // StrongFocus accepts Tab and clicks; the other items accept clicks only, so Tab skips them.
    for (size_t i = 0; i < botoesItens_.size(); ++i)
        botoesItens_[i]->setFocusPolicy(i == parada ? Qt::StrongFocus : Qt::ClickFocus);
    // The items are the only controls that take the focus, so it is always in the group.
    botoesItens_[parada]->setFocus(Qt::OtherFocusReason);
}

void TFrmUnifica::MoveEscolha(int passo) {
    const int n = static_cast<int>(botoesItens_.size());
    int atual = ItemIndex();
    // With nothing checked, the move starts from the item holding the focus. If none holds it,
    // find gives the end, 3, and 3 % 3 starts from item 0.
    if (atual < 0)
        atual = static_cast<int>(std::find(botoesItens_.begin(), botoesItens_.end(), focusWidget()) -
                                 botoesItens_.begin()) %
                n;
    // Adding n keeps the left side from going negative: from item 0 a step of -1 gives (0 - 1 + 3)
    // % 3 = 2, and from item 2 a step of 1 gives 6 % 3 = 0.
    DefineItemIndex((atual + passo + n) % n);
}

void TFrmUnifica::MostraCentralizada() {
    CentraNaTela(*this);
    show();
}

void TFrmUnifica::DefineStatus(const std::string& texto) {
    // setText schedules the repaint; it shows at the next event pump.
    LStatus->setText(QString::fromStdString(texto));
    // No layout manages this label and it starts 66 pixels wide, so a longer text would be cut
    // without resizing.
    LStatus->adjustSize();
}

void TFrmUnifica::DefineMaximo(int maximo) {
    progress->DefineMaximo(maximo);
}

int TFrmUnifica::Maximo() const {
    return progress->Maximo();
}

void TFrmUnifica::DefinePosicao(int posicao) {
    progress->DefinePosicao(posicao);
}

int TFrmUnifica::Posicao() const {
    return progress->Posicao();
}

void TFrmUnifica::ProcessaEventos() {
    // User input is handled too, so clicks, closes and signals can arrive in the middle of a run;
    // executando_ is what keeps them from starting or destroying anything.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFrmUnifica::Mensagem(const std::string& texto) {
    MostraCaixa(TipoCaixa::Mensagem, QString::fromStdString(texto));
}

void TFrmUnifica::SBProcessaClick() {
    // The comparison is exact, letter case and final separator included, so pastaSuite_ must end
    // in the separator.
    if (PastaDoExecutavel(caminhoExecutavel_) != pastaSuite_) {
        Mensagem((QString::fromUtf8("É necessário executar este aplicativo dentro da pasta ") +
                  PastaSemSeparador(pastaSuite_))
                     .toStdString());
        // The user has already seen the reason, and Clique catches this type without showing
        // another box.
        throw vardelo::Abortar();
    }
    vardelo::Resultado resultado;
    switch (ItemIndex()) {
    case 0:
        resultado = unificador_.UnificaClientes();
        break;
    case 1:
        resultado = unificador_.UnificaPessoas();
        break;
    case 2:
        resultado = unificador_.UnificaIntegrado();
        break;
    default:
        // With no system chosen, the click ends silently.
        return;
    }
    // After the final message: the duplicates the run left whole, and why.
    if (resultado.fim == vardelo::Resultado::Fim::Concluido) {
        const std::string texto = vardelo::TextoProtegidas(resultado.protegidas, resultado.diario);
        if (!texto.empty())
            MostraCaixa(TipoCaixa::Informacao, QString::fromStdString(texto));
    }
}

void TFrmUnifica::Clique() {
    // A nested click can arrive while the run pumps events; it is dropped, not queued.
    if (executando_) {
        return;
    }
    executando_ = true;
    SBProcessa->setEnabled(false);
    // Exceptions are caught here so that they do not travel into Qt's event dispatch, and so that
    // the button and executando_ are restored below.
    try {
        SBProcessaClick();
    } catch (const vardelo::Abortar&) {
    } catch (const std::exception& erro) {
        MostraCaixa(TipoCaixa::Erro, TextoCaixaErro(QString::fromStdString(MensagemMaisInterna(erro))));
    } catch (...) {
        MostraCaixa(TipoCaixa::Erro, TextoCaixaErro(QString::fromUtf8("Erro desconhecido")));
    }
    SBProcessa->setEnabled(true);
    executando_ = false;
    // executando_ must be false by now, or closeEvent would postpone this close again.
    if (fechamentoPedido_) {
        // The window was closed during the run: now the program ends.
        close();
    }
}

void TFrmUnifica::closeEvent(QCloseEvent* evento) {
    if (executando_) {
        // The run goes on to its end; the window closes when the click returns.
        fechamentoPedido_ = true;
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

// The destinations are tried in order: standard error after a signal, then the interceptor, then a
// real box. Only the last one waits for the user.
void TFrmUnifica::MostraCaixa(TipoCaixa tipo, const QString& texto) {
    const QString titulo = TituloAplicacao(caminhoExecutavel_);
    if (fechamentoPorSinal_) {
        // The program ends on a signal and nobody may be there to press OK: the text goes to
        // the standard error instead.
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(titulo), qUtf8Printable(texto));
        return;
    }
    if (InterceptaCaixas) {
        InterceptaCaixas(tipo, titulo, texto);
        return;
    }
    QString mostrado = texto;
    mostrado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QMessageBox::Icon icone = tipo == TipoCaixa::Erro         ? QMessageBox::Critical
                                    : tipo == TipoCaixa::Informacao ? QMessageBox::Information
                                                                    : QMessageBox::NoIcon;
    Caixa<QMessageBox> caixa(this, icone, titulo, mostrado, QMessageBox::Ok);
    caixa.setObjectName(tipo == TipoCaixa::Erro         ? "CaixaErro"
                        : tipo == TipoCaixa::Informacao ? "CaixaInformacao"
                                                        : "CaixaMensagem");
    caixa.setTextFormat(Qt::PlainText);
    caixa.setDefaultButton(QMessageBox::Ok);
    caixa.exec();
}

void TFrmUnifica::AntesDeAnexar(vardelo::Conexao& /*conexao*/) {
    if (senhaInformada_)
        return;
    // The suggested user comes from the environment's credentials.
    CaixaLogin caixa(this, TituloAplicacao(caminhoExecutavel_),
                     QString::fromStdString(vardelo::Credenciais::DoAmbiente().usuario));
    // Refused, the opening fails and the connect step shows its own message.
    if (fechamentoPorSinal_ || caixa.exec() != QDialog::Accepted)
        throw vardelo::ErroCliente("Login cancelled");
    vardelo::Credenciais credenciais;
    // Usuario() is trimmed, so a field of blanks counts as empty and leaves the default user of
    // Credenciais in place.
    if (!caixa.Usuario().isEmpty())
        credenciais.usuario = caixa.Usuario().toStdString();
    credenciais.senha = caixa.TomaSenha().toStdString();
    // Both databases receive the login, whichever one is being attached, so the second attach does
    // not ask again.
    componentes_.DB_Zirel.DefineCredenciais(credenciais);
    componentes_.DB_Financeiro.DefineCredenciais(credenciais);
    // Reached only after OK; a cancelled box leaves the flag false and the next attach asks again.
    senhaInformada_ = true;
}

void TFrmUnifica::FechaPorSinal() {
    // Set before the open box is rejected, so whatever the interrupted code reports next goes to
    // the standard error instead of waiting on a new box.
    fechamentoPorSinal_ = true;
    if (auto* caixa = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        caixa->reject();
    // During a run this only records the request through closeEvent, and Clique closes the window
    // once the run has returned.
    close();
}
