/*
 * Builds the main window's widgets and links them to the behaviour object. Clicks, close requests
 * and signals go to comportamento_, while the Vista and progress methods let it drive the status
 * line, gauge, boxes and button. The system choice lives in an exclusive button group, and its
 * toggle signal keeps the tab stop and the focus on the checked item. Events are also handled
 * while a merge pumps them or a box is open, so the handlers here can run in the middle of other
 * work.
 */
#include "app/U_Vardelo.h"

#include "app/Aplicacao.h"
#include "app/Caixas.h"
#include "app/Sinais.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

// A speed button: never takes the focus and ignores the keyboard, so only a mouse click
// on it starts a merge.
class BotaoRapido : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* evento) override { evento->ignore(); }
    void keyReleaseEvent(QKeyEvent* evento) override { evento->ignore(); }
};

// An item of the system choice: the arrow keys move the choice, as on a native radio group.
class ItemRadio : public QRadioButton {
public:
    ItemRadio(const QString& texto, QWidget* pai, std::function<void(int)> aoMover)
        : QRadioButton(texto, pai), aoMover_(std::move(aoMover)) {}

protected:
    // The arrows are handled here and not passed on, so QRadioButton's own arrow navigation does
    // not run as well. Other keys, such as Space, keep the base behaviour.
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

} // namespace

// The parameter has been moved from by the time comportamento_ is built, so the path is read from
// the member; caminhoExecutavel_ must therefore stay declared before comportamento_. The behaviour
// receives this window while its widget pointers are still null, so its constructor must not call
// the view methods that use them.
TFrmUnifica::TFrmUnifica(QString caminhoExecutavel, QString pastaSuite, QWidget* pai)
    : QWidget(pai, Qt::Window | Qt::WindowStaysOnTopHint), caminhoExecutavel_(std::move(caminhoExecutavel)),
      comportamento_(std::make_unique<vardelo::janela::Comportamento>(
          *this, caminhoExecutavel_.toStdString(), pastaSuite.toStdString(),
          qEnvironmentVariableIsSet("ISC_PASSWORD"), [] { SinaisDeFecho::Reinstala(); })) {
    setObjectName("FrmUnifica");
    // The first call to Instancia() also installs the signal handlers, so from here on a signal
    // becomes a close request.
    connect(&SinaisDeFecho::Instancia(), &SinaisDeFecho::FechamentoPedido, this, &TFrmUnifica::FechaPorSinal);
    setWindowTitle(QString::fromUtf8(vardelo::janela::kTituloJanela));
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
    Label1->setText(QString::fromStdString(comportamento_->Aviso()));
    Label1->move(8, 8);
    Label1->adjustSize();

    RGSistemas = new QGroupBox(QString::fromUtf8(vardelo::janela::kTituloGrupo), this);
    RGSistemas->setObjectName("RGSistemas");
    RGSistemas->setGeometry(28, 40, 185, 86);
    // The classic radio group: a one-pixel frame with the caption written over its top line.
    RGSistemas->setStyleSheet(QStringLiteral(
        "QGroupBox#RGSistemas { border: 1px solid palette(mid); margin-top: 6px; }"
        "QGroupBox#RGSistemas::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 7px; padding: 0px 1px; background-color: palette(window); }"));
    itens_ = new QButtonGroup(RGSistemas);
    itens_->setExclusive(true);
    // A change of choice toggles two items, the one left and the one entered; acting on the
    // checked one alone updates the tab stop once.
    connect(itens_, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado)
            AtualizaParadaTab();
    });
    // One column: the items share the height below the caption evenly.
    const int alturaTexto = QFontMetrics(fonte).height();
    // With a text height of 13: 86 - 13 - 5 = 68 pixels are free, each item gets 22, and half of
    // the 2 left over goes above, so the items start at 15, 37 and 59.
    const int livre = RGSistemas->height() - alturaTexto - 5;
    const int alturaItem = livre / 3;
    const int topo = alturaTexto + 1 + (livre % 3) / 2;
    for (int i = 0; i < 3; ++i) {
        auto* item = new ItemRadio(QString::fromUtf8(vardelo::janela::kItens[i]), RGSistemas,
                                   [this](int passo) { MoveEscolha(passo); });
        item->setObjectName(QStringLiteral("RGSistemasItem%1").arg(i));
        item->setGeometry(8, topo + i * alturaItem, RGSistemas->width() - 10, alturaItem);
        item->setFont(fonte); // a style sheet on the group stops the window's font here
        itens_->addButton(item, i);
        botoesItens_[static_cast<size_t>(i)] = item;
    }
    // Must follow the loop: the toggle runs AtualizaParadaTab, which uses all three entries of
    // botoesItens_.
    DefineItemIndex(vardelo::janela::kItemInicial);

    SBProcessa = new BotaoRapido(this);
    SBProcessa->setObjectName("SBProcessa");
    SBProcessa->setText(QString::fromUtf8(vardelo::janela::kTextoBotao));
    SBProcessa->setIcon(QIcon(QStringLiteral(":/glifo.png")));
    SBProcessa->setIconSize(QSize(32, 32)); // drawn left of the caption, the two centred together
    SBProcessa->setAutoDefault(false);
    SBProcessa->setDefault(false);
    SBProcessa->setFocusPolicy(Qt::NoFocus);
    SBProcessa->setCursor(Qt::PointingHandCursor);
    SBProcessa->setGeometry(220, 45, 273, 81);
    connect(SBProcessa, &QPushButton::clicked, this, [this] { comportamento_->Clique(ItemIndex()); });

    LStatus = new QLabel(this);
    LStatus->setObjectName("LStatus");
    LStatus->setTextFormat(Qt::PlainText);
    LStatus->setGeometry(28, 132, 66, 13);

    progress = new Medidor(this);
    progress->setObjectName("progress");
    // Ends at x = 493, level with the right edge of the button (220 + 273).
    progress->setGeometry(28, 151, 465, 20);
    progress->DefineMaximo(0);
    progress->DefinePosicao(0);
}

// The behaviour (and the connections it owns) goes before the widgets.
TFrmUnifica::~TFrmUnifica() {
    comportamento_.reset();
}

// checkedId() gives -1 when no item is checked.
int TFrmUnifica::ItemIndex() const {
    return itens_->checkedId();
}

// An index from 0 to 2 checks that item, and any other value clears the choice.
void TFrmUnifica::DefineItemIndex(int indice) {
    if (indice >= 0 && indice < static_cast<int>(botoesItens_.size())) {
        // The toggle signal updates the tab stop; an item already checked emits none, and nothing
        // changes.
        botoesItens_[static_cast<size_t>(indice)]->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last item; only the program clears it.
    itens_->setExclusive(false);
    for (QRadioButton* item : botoesItens_) {
        item->setChecked(false);
    }
    itens_->setExclusive(true);
    // Unchecking is ignored by the toggle handler, so the tab stop is updated by hand here.
    AtualizaParadaTab();
}

void TFrmUnifica::AtualizaParadaTab() {
    // The result is used as an array index without a check, so ParadaTab must return 0 to 2 even
    // for a choice of -1.
    const auto parada = static_cast<size_t>(vardelo::janela::Comportamento::ParadaTab(ItemIndex()));
    for (size_t i = 0; i < botoesItens_.size(); ++i)
        botoesItens_[i]->setFocusPolicy(i == parada ? Qt::StrongFocus : Qt::ClickFocus);
    // The items are the only controls that take the focus, so it is always in the group.
    botoesItens_[parada]->setFocus(Qt::OtherFocusReason);
}

void TFrmUnifica::MoveEscolha(int passo) {
    int atual = ItemIndex();
    // With nothing checked, the step counts from the focused item. The call comes from a key press
    // on an item, so the search finds it.
    if (atual < 0)
        atual = static_cast<int>(std::find(botoesItens_.begin(), botoesItens_.end(), focusWidget()) -
                                 botoesItens_.begin());
    DefineItemIndex(vardelo::janela::Comportamento::MoveEscolha(atual, passo));
}

void TFrmUnifica::MostraCentralizada() {
    CentraNaTela(*this);
    show();
}

void TFrmUnifica::DefineStatus(const std::string& texto) {
    // setText schedules the repaint; it shows at the next event pump.
    LStatus->setText(QString::fromStdString(texto));
    // The label starts 66 pixels wide; without this a longer text would be cut.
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

void TFrmUnifica::GrupoConcluido() {
    progress->Avanca();
}

void TFrmUnifica::ProcessaEventos() {
    // User input is handled too, so a click or a close request can arrive here before the caller's
    // work is finished.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFrmUnifica::Mensagem(const std::string& texto) {
    comportamento_->Mensagem(texto);
}

void TFrmUnifica::SBProcessaClick() {
    // Calls Processa directly, while the button's clicked signal goes through Clique.
    comportamento_->Processa(ItemIndex());
}

void TFrmUnifica::HabilitaInicio(bool habilitado) {
    SBProcessa->setEnabled(habilitado);
}

void TFrmUnifica::FechaJanela() {
    // Goes through closeEvent, so the behaviour can still refuse.
    close();
}

// User, program and signal closes all pass here. When PedeFechamento returns false the window
// stays open.
void TFrmUnifica::closeEvent(QCloseEvent* evento) {
    if (!comportamento_->PedeFechamento()) {
        evento->ignore();
        return;
    }
    QWidget::closeEvent(evento);
}

void TFrmUnifica::MostraCaixa(TipoCaixa tipo, const std::string& titulo, const std::string& texto) {
    // The hook gets the text as it came, with its "\r\n" breaks; only the box on screen has them
    // turned into "\n".
    if (InterceptaCaixas) {
        InterceptaCaixas(tipo, QString::fromStdString(titulo), QString::fromStdString(texto));
        return;
    }
    QString mostrado = QString::fromStdString(texto);
    mostrado.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QMessageBox::Icon icone = tipo == TipoCaixa::Erro         ? QMessageBox::Critical
                                    : tipo == TipoCaixa::Informacao ? QMessageBox::Information
                                                                    : QMessageBox::NoIcon;
    Caixa<QMessageBox> caixa(this, icone, QString::fromStdString(titulo), mostrado, QMessageBox::Ok);
    caixa.setObjectName(tipo == TipoCaixa::Erro         ? "CaixaErro"
                        : tipo == TipoCaixa::Informacao ? "CaixaInformacao"
                                                        : "CaixaMensagem");
    caixa.setTextFormat(Qt::PlainText);
    caixa.setDefaultButton(QMessageBox::Ok);
    // Runs an event loop of its own and returns when the box is closed.
    caixa.exec();
}

// Returns no login when the box is cancelled, or rejected by FechaPorSinal.
std::optional<vardelo::janela::Login> TFrmUnifica::PedeLogin(const std::string& titulo,
                                                             const std::string& usuario) {
    CaixaLogin caixa(this, QString::fromStdString(titulo), QString::fromStdString(usuario));
    if (caixa.exec() != QDialog::Accepted)
        return std::nullopt;
    return vardelo::janela::Login{caixa.Usuario().toStdString(), caixa.TomaSenha().toStdString()};
}

// The behaviour is told first, then an open box is rejected, as if cancelled. The box's exec()
// returns only after this method ends, so close() runs before the code that opened the box goes
// on. With no modal dialog open the cast gives null and only the close is requested.
void TFrmUnifica::FechaPorSinal() {
    comportamento_->FechaPorSinal();
    if (auto* caixa = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
        caixa->reject();
    close();
}
