// The main window: its start state, the folder guard, the three runs against real embedded
// databases, the error box, the keyboard, the boxes over the window, the login box and the
// signals that ask the program to end.
#include "app/Caixas.h"
#include "app/Sinais.h"
#include "app/U_Vardelo.h"
#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "merge/Rotinas.h"
#include "tools/BancoTeste.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWindow>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

using vardelo::teste::BancoTeste;
using vardelo::teste::PastaTemporaria;
using Tipo = TFrmUnifica::TipoCaixa;

namespace {

struct Caixa {
    Tipo tipo;
    QString titulo;
    QString texto;
};

QString Texto(const std::filesystem::path& caminho) {
    return QString::fromStdString(caminho.string());
}

// A suite folder with both systems' settings files pointing at fresh databases, and the
// executable inside it: "<pasta>/vardelo".
struct Instalacao {
    PastaTemporaria pasta;
    BancoTeste zirel{(pasta / "zirel.fdb").string(), vardelo::teste::EsquemaZirel()};
    BancoTeste financeiro{(pasta / "financeiro.fdb").string(), vardelo::teste::EsquemaFinanceiro()};

    Instalacao() {
        vardelo::teste::EscreveIni(pasta.Caminho() / "Zirel Quenlo" / "BaseZirel.ini", zirel.Nome());
        vardelo::teste::EscreveIni(pasta.Caminho() / "Zirel Financeiro" / "BaseZirel.ini", financeiro.Nome());
    }
    QString Suite() const { return Texto(pasta.Caminho()) + "/"; }
    QString Executavel() const { return Suite() + "vardelo"; }

    // Clients 10 and 12 share a CNPJ (linked to persons 100 and 120); persons 130 and 140
    // share a CPF that no client has; each database has references to the duplicates.
    void Semeia() {
        zirel.ExecutaScript("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO)"
                            " VALUES (10, 'Padaria Sao Joao', '11.222.333/0001-44', 100);\n"
                            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO)"
                            " VALUES (12, 'Padaria São João', '11.222.333/0001-44', 120);\n"
                            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO)"
                            " VALUES (20, 'Oficina Dois Irmãos', '55.666.777/0001-88', 200);\n"
                            "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (1, 10);\n"
                            "INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (1, 10);\n");
        financeiro.ExecutaScript("INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF)"
                                 " VALUES (100, 'Padaria Sao Joao', '11.222.333/0001-44');\n"
                                 "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF)"
                                 " VALUES (120, 'Padaria São João', '11.222.333/0001-44');\n"
                                 "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF)"
                                 " VALUES (200, 'Oficina Dois Irmãos', '55.666.777/0001-88');\n"
                                 "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF)"
                                 " VALUES (130, 'José Pereira', '123.456.789-09');\n"
                                 "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF)"
                                 " VALUES (140, 'Jose Pereira', '123.456.789-09');\n"
                                 "INSERT INTO TB_Contratos (CON_CODIGO, PES_CODIGO) VALUES (1, 100);\n"
                                 "INSERT INTO TB_ContasReceber (CRC_CODIGO, PES_CODIGO) VALUES (1, 130);\n");
    }

    QString Codigos(BancoTeste& banco, const std::string& sql) {
        QStringList codigos;
        for (const auto& linha : banco.Linhas(sql)) {
            codigos << QString::fromStdString(linha.at(0));
        }
        return codigos.join(',');
    }
};

// Records every box instead of showing it.
struct Gravador {
    std::vector<Caixa> caixas;
    Gravador() {
        TFrmUnifica::InterceptaCaixas = [this](Tipo tipo, const QString& titulo, const QString& texto) {
            caixas.push_back({tipo, titulo, texto});
        };
    }
    ~Gravador() { TFrmUnifica::InterceptaCaixas = nullptr; }
};

// A window that asks to be closed by the window system as soon as a run sets its first
// status text; the request arrives through the run's event pump.
class JanelaFechadaNaExecucao : public TFrmUnifica {
public:
    using TFrmUnifica::TFrmUnifica;
    void DefineStatus(const std::string& texto) override {
        if (!pedido_) {
            pedido_ = true;
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        }
        TFrmUnifica::DefineStatus(texto);
        if (texto.rfind("Processo finalizado", 0) == 0) {
            visivelNoFim = isVisible();
        }
    }
    bool visivelNoFim = false;

private:
    bool pedido_ = false;
};

void Clica(TFrmUnifica& janela) {
    QTest::mouseClick(janela.SBProcessa, Qt::LeftButton);
}

std::vector<QRadioButton*> Itens(TFrmUnifica& janela) {
    const auto lista = janela.RGSistemas->findChildren<QRadioButton*>();
    return {lista.begin(), lista.end()};
}

// Sets (or with nullopt removes) an environment variable for one scope.
class Ambiente {
public:
    Ambiente(const char* nome, const std::optional<QByteArray>& valor)
        : nome_(nome),
          anterior_(qEnvironmentVariableIsSet(nome) ? std::optional(qgetenv(nome)) : std::nullopt) {
        Define(valor);
    }
    ~Ambiente() { Define(anterior_); }
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

private:
    void Define(const std::optional<QByteArray>& valor) {
        if (valor)
            qputenv(nome_, *valor);
        else
            qunsetenv(nome_);
    }
    const char* nome_;
    std::optional<QByteArray> anterior_;
};

// Calls `aoAbrir` with each modal box as it opens, from within the box's own event loop.
class ObservadorCaixas {
public:
    explicit ObservadorCaixas(std::function<void(QWidget*)> aoAbrir) : aoAbrir_(std::move(aoAbrir)) {
        QObject::connect(&relogio_, &QTimer::timeout, [this] {
            QWidget* caixa = QApplication::activeModalWidget();
            if (caixa && caixa->isVisible() && caixa != ultima_) {
                ultima_ = caixa;
                aoAbrir_(caixa);
            }
        });
        relogio_.start(5);
    }

private:
    std::function<void(QWidget*)> aoAbrir_;
    QTimer relogio_;
    QPointer<QWidget> ultima_;
};

QAbstractButton* Botao(QWidget* caixa, const QString& texto) {
    for (QAbstractButton* botao : caixa->findChildren<QAbstractButton*>())
        if (botao->text() == texto)
            return botao;
    return nullptr;
}

// The users attached to a database other than the fixture itself.
QStringList OutrosUsuarios(BancoTeste& banco) {
    QStringList usuarios;
    for (const auto& linha :
         banco.Linhas("SELECT TRIM(MON$USER) FROM MON$ATTACHMENTS"
                      " WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"))
        usuarios << QString::fromStdString(linha.at(0));
    return usuarios;
}

} // namespace

class TesteJanela : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void estadoInicial();
    void layout_data();
    void layout();
    void guarda_data();
    void guarda();
    void execucao_data();
    void execucao();
    void naoUnificar_data();
    void naoUnificar();
    void comandoRecusadoMostraCaixaDeErro();
    void duplicataApontadaFicaEUmaCaixaDizPorque();
    void fecharDuranteExecucaoTerminaAntes();
    void tecladoNuncaIniciaExecucao();
    void focoNoItemMarcado();
    void setasMovemEscolha_data();
    void setasMovemEscolha();
    void caixasSobreAJanela_data();
    void caixasSobreAJanela();
    void login_data();
    void login();
    void sinalDuranteExecucao_data();
    void sinalDuranteExecucao();
    void sinalFechaCaixaAberta();
};

void TesteJanela::initTestCase() {
    vardelo::CarregaBibliotecaCliente();
    // The window takes its database user from the environment; embedded access ignores the
    // password, so the fixture's pair serves.
    const vardelo::Credenciais acesso = vardelo::teste::CredenciaisEmbutidas();
    qputenv("ISC_USER", QByteArray::fromStdString(acesso.usuario));
    qputenv("ISC_PASSWORD", QByteArray::fromStdString(acesso.senha));
}

void TesteJanela::estadoInicial() {
    TFrmUnifica janela("/opt/Zirel/Vardelo", "/opt/Zirel/");
    QCOMPARE(janela.windowTitle(), QString("Unifica Clientes Duplicados"));
    QVERIFY(janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(janela.size(), QSize(525, 194));
    QCOMPARE(janela.font().family(), QString("Tahoma"));
    QCOMPARE(janela.font().pixelSize(), 11);

    QCOMPARE(janela.ItemIndex(), 2);
    QCOMPARE(janela.LStatus->text(), QString());
    QCOMPARE(janela.progress->Maximo(), 0);
    QCOMPARE(janela.progress->Posicao(), 0);
    QCOMPARE(janela.progress->Percentual(), 0);

    QCOMPARE(
        janela.Label1->text(),
        QString("Atenção: Este aplicativo deve ser executado dentro da pasta /opt/Zirel da maquina do QZ"));
    QVERIFY(janela.Label1->font().bold());
    QCOMPARE(janela.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(janela.RGSistemas->title(), QString("Sistemas Instalados: "));
    QStringList itens;
    for (QRadioButton* item : janela.RGSistemas->findChildren<QRadioButton*>()) {
        itens << item->text();
    }
    QCOMPARE(itens, QStringList({"Zirel Quenlo", "Zirel Financeiro", "Ambos (Integrados)"}));

    QCOMPARE(janela.SBProcessa->text(), QString("Unificar Clientes duplicados"));
    QVERIFY(!janela.SBProcessa->icon().isNull());
    QCOMPARE(janela.SBProcessa->iconSize(), QSize(32, 32));
    QVERIFY(!janela.SBProcessa->isFlat());
    QCOMPARE(janela.SBProcessa->cursor().shape(), Qt::PointingHandCursor);

    // The user can move the selection but not clear it.
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    QRadioButton* ambos = janela.RGSistemas->findChildren<QRadioButton*>().at(2);
    QTest::mouseClick(ambos, Qt::LeftButton);
    QCOMPARE(janela.ItemIndex(), 2);
    QTest::mouseClick(janela.RGSistemas->findChildren<QRadioButton*>().at(0), Qt::LeftButton);
    QCOMPARE(janela.ItemIndex(), 0);
}

void TesteJanela::layout_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QRect>("geometria");
    QTest::newRow("RGSistemas") << "RGSistemas" << QRect(28, 40, 185, 86);
    QTest::newRow("SBProcessa") << "SBProcessa" << QRect(220, 45, 273, 81);
    QTest::newRow("progress") << "progress" << QRect(28, 151, 465, 20);
}

void TesteJanela::layout() {
    QFETCH(QString, nome);
    QFETCH(QRect, geometria);
    TFrmUnifica janela("/opt/Zirel/vardelo", "/opt/Zirel/");
    auto* controle = janela.findChild<QWidget*>(nome);
    QVERIFY(controle);
    QCOMPARE(controle->geometry(), geometria);
    // The labels size themselves to their text from their stored corner.
    QCOMPARE(janela.Label1->pos(), QPoint(8, 8));
    QCOMPARE(janela.LStatus->pos(), QPoint(28, 132));
}

void TesteJanela::guarda_data() {
    QTest::addColumn<QString>("executavel"); // relative to the suite folder's parent
    QTest::addColumn<int>("item");
    QTest::addColumn<bool>("mensagem");

    QTest::newRow("subpasta") << "Zirel/bin/vardelo" << 2 << true;
    QTest::newRow("caixa diferente") << "ZIREL/vardelo" << 2 << true;
    QTest::newRow("pasta acima") << "vardelo" << 2 << true;
    QTest::newRow("guarda antes da escolha") << "ZIREL/vardelo" << -1 << true;
    QTest::newRow("sem escolha, pasta certa") << "Zirel/vardelo" << -1 << false;
}

// A refused folder gives exactly one message box and nothing else; no choice does nothing.
void TesteJanela::guarda() {
    QFETCH(QString, executavel);
    QFETCH(int, item);
    QFETCH(bool, mensagem);

    PastaTemporaria pasta;
    const QString base = Texto(pasta.Caminho()) + "/";
    const QString suite = base + "Zirel/";
    Gravador gravador;
    TFrmUnifica janela(base + executavel, suite);
    janela.DefineItemIndex(item);
    janela.DefineStatus("anterior");
    janela.DefineMaximo(4);
    janela.DefinePosicao(1);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    Clica(janela);

    if (mensagem) {
        QCOMPARE(gravador.caixas.size(), size_t{1});
        QCOMPARE(gravador.caixas[0].tipo, Tipo::Mensagem);
        QCOMPARE(gravador.caixas[0].titulo, QString("vardelo"));
        QCOMPARE(gravador.caixas[0].texto,
                 QString("É necessário executar este aplicativo dentro da pasta ") + base + "Zirel");
    } else {
        QCOMPARE(gravador.caixas.size(), size_t{0});
    }
    QCOMPARE(janela.LStatus->text(), QString("anterior"));
    QCOMPARE(janela.progress->Maximo(), 4);
    QCOMPARE(janela.progress->Posicao(), 1);
    QVERIFY(janela.SBProcessa->isEnabled());
}

void TesteJanela::execucao_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("clientes");
    QTest::addColumn<QString>("contrato");  // TB_Contrato's client
    QTest::addColumn<QString>("materiais"); // TB_Materiais' client
    QTest::addColumn<QString>("pessoas");
    QTest::addColumn<QString>("contratos"); // TB_Contratos' person
    QTest::addColumn<QString>("receber");   // TB_ContasReceber's person
    QTest::addColumn<int>("grupos");

    QTest::newRow("Zirel Quenlo") << 0 << "12,20"
                                  << "12"
                                  << "12"
                                  << "100,120,130,140,200"
                                  << "100"
                                  << "130" << 1;
    QTest::newRow("Zirel Financeiro") << 1 << "10,12,20"
                                      << "10"
                                      << "10"
                                      << "120,140,200"
                                      << "120"
                                      << "140" << 2;
    QTest::newRow("Ambos (Integrados)") << 2 << "12,20"
                                        << "12"
                                        << "12"
                                        << "120,130,140,200"
                                        << "120"
                                        << "130" << 1;
}

// Each choice runs its merge from a click and leaves the databases committed.
void TesteJanela::execucao() {
    QFETCH(int, item);
    QFETCH(QString, clientes);
    QFETCH(QString, contrato);
    QFETCH(QString, materiais);
    QFETCH(QString, pessoas);
    QFETCH(QString, contratos);
    QFETCH(QString, receber);
    QFETCH(int, grupos);

    Instalacao inst;
    inst.Semeia();
    Gravador gravador;
    {
        TFrmUnifica janela(inst.Executavel(), inst.Suite());
        janela.DefineItemIndex(item);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        Clica(janela);

        QCOMPARE(gravador.caixas.size(), size_t{0});
        QCOMPARE(janela.LStatus->text(),
                 QString("Processo finalizado com sucesso! - Foram unificados %1 registros").arg(grupos));
        QCOMPARE(janela.progress->Maximo(), grupos);
        QCOMPARE(janela.progress->Percentual(), 100);
        QVERIFY(janela.SBProcessa->isEnabled());

        // Read while the window still holds its connections: the run has committed.
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), clientes);
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Contrato"), contrato);
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Materiais"), materiais);
        QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"), pessoas);
        QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Contratos"), contratos);
        QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_ContasReceber"), receber);
    }
}

void TesteJanela::naoUnificar_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("pessoas");
    QTest::addColumn<int>("grupos");
    QTest::newRow("Zirel Financeiro") << 1 << "100,120,140,200" << 1;
    QTest::newRow("Ambos (Integrados)") << 2 << "100,120,130,140,200" << 0;
}

// The documents of Vardelo/NaoUnificar.txt are never grouped by the window either, however the
// list spells them; the other groups are merged as always.
void TesteJanela::naoUnificar() {
    QFETCH(int, item);
    QFETCH(QString, pessoas);
    QFETCH(int, grupos);

    Instalacao inst;
    inst.Semeia();
    std::filesystem::create_directories(inst.pasta / "Vardelo");
    std::ofstream(inst.pasta / "Vardelo" / "NaoUnificar.txt") << "# matriz e filial\n11222333000144\n";
    Gravador gravador;
    {
        TFrmUnifica janela(inst.Executavel(), inst.Suite());
        janela.DefineItemIndex(item);
        janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&janela));

        Clica(janela);

        QCOMPARE(gravador.caixas.size(), size_t{0});
        QCOMPARE(janela.LStatus->text(),
                 QString("Processo finalizado com sucesso! - Foram unificados %1 registros").arg(grupos));
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
                 QString("10,12,20"));
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Contrato"), QString("10"));
        QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"), pessoas);
        QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Contratos"), QString("100"));
    }
}

// A statement the database refuses ends the run in the error box: the server's text and a
// final "."; the window keeps what the run had shown and stays usable.
void TesteJanela::comandoRecusadoMostraCaixaDeErro() {
    Instalacao inst;
    inst.Semeia();
    inst.zirel.Executa("DROP TABLE TB_Materiais");
    std::string recusa;
    try {
        inst.zirel.Executa(vardelo::kAtualizaMateriais.sql);
        QFAIL("the statement should be refused");
    } catch (const vardelo::ErroBanco& erro) {
        recusa = erro.what();
    }
    QVERIFY(!recusa.empty());

    Gravador gravador;
    TFrmUnifica janela(inst.Executavel(), inst.Suite());
    janela.DefineItemIndex(0);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    Clica(janela);

    QCOMPARE(gravador.caixas.size(), size_t{1});
    QCOMPARE(gravador.caixas[0].tipo, Tipo::Erro);
    QCOMPARE(gravador.caixas[0].titulo, QString("vardelo"));
    QCOMPARE(gravador.caixas[0].texto, QString::fromStdString(recusa) + ".");
    QCOMPARE(janela.LStatus->text(), QString("Aguarde, unificando clientes..."));
    QCOMPARE(janela.progress->Maximo(), 1);
    QCOMPARE(janela.progress->Posicao(), 0);
    QVERIFY(janela.SBProcessa->isEnabled());
    QVERIFY(janela.isVisible());
}

// A duplicate that a table outside the plan points at stays whole; after the final message one
// information box says how many stayed, why and where the journal is. Named in the suite's
// settings file, the column is repointed and the duplicate merged, with no box.
void TesteJanela::duplicataApontadaFicaEUmaCaixaDizPorque() {
    Instalacao inst;
    inst.Semeia();
    inst.zirel.Executa(
        "CREATE TABLE TB_OrdemServico (OS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER)");
    inst.zirel.Executa("INSERT INTO TB_OrdemServico VALUES (1, 10)");

    Gravador gravador;
    TFrmUnifica janela(inst.Executavel(), inst.Suite());
    janela.DefineItemIndex(2);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    Clica(janela);

    QCOMPARE(gravador.caixas.size(), size_t{1});
    QCOMPARE(gravador.caixas[0].tipo, Tipo::Informacao);
    const QString texto = gravador.caixas[0].texto;
    QVERIFY2(texto.startsWith(QString::fromUtf8("1 duplicata não foi unificada e ficou como estava")),
             qUtf8Printable(texto));
    QVERIFY2(texto.contains("(TB_ORDEMSERVICO.CLI_CODIGO)"), qUtf8Printable(texto));
    QVERIFY2(texto.contains(QString::fromUtf8("Diário da unificação: ") + inst.Suite() + "Vardelo/"),
             qUtf8Printable(texto));
    QCOMPARE(janela.LStatus->text(),
             QString("Processo finalizado com sucesso! - Foram unificados 1 registros"));
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("10,12,20"));
    QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
             QString("100,120,130,140,200"));

    std::ofstream(inst.pasta.Caminho() / "Vardelo" / "Referencias.ini")
        << "# ordens de servico\nTB_ORDEMSERVICO.CLI_CODIGO\n";
    Clica(janela);

    QCOMPARE(gravador.caixas.size(), size_t{1});
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("12,20"));
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_OrdemServico"), QString("12"));
}

// A close request taken during a run lets the run finish; the window closes afterwards.
void TesteJanela::fecharDuranteExecucaoTerminaAntes() {
    Instalacao inst;
    inst.Semeia();
    Gravador gravador;
    JanelaFechadaNaExecucao janela(inst.Executavel(), inst.Suite());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    Clica(janela);

    QVERIFY(janela.visivelNoFim);
    QVERIFY(!janela.isVisible());
    QCOMPARE(gravador.caixas.size(), size_t{0});
    QCOMPARE(janela.LStatus->text(),
             QString("Processo finalizado com sucesso! - Foram unificados 1 registros"));
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("12,20"));
    QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
             QString("120,130,140,200"));
}

// With the guard set to refuse, any start would show its message: the keys show none, while
// a mouse click on the button does.
void TesteJanela::tecladoNuncaIniciaExecucao() {
    Gravador gravador;
    TFrmUnifica janela("/fora/da/suite/vardelo", "/opt/Zirel/");
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));

    // The radio items are the only controls that take the focus.
    for (QWidget* filho : janela.findChildren<QWidget*>()) {
        if (filho->focusPolicy() != Qt::NoFocus) {
            QVERIFY2(qobject_cast<QRadioButton*>(filho), qPrintable(filho->objectName()));
        }
    }
    QVERIFY(qobject_cast<QRadioButton*>(QApplication::focusWidget()));

    const Qt::Key teclas[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space};
    for (Qt::Key tecla : teclas) {
        QTest::keyClick(QApplication::focusWidget(), tecla);
        QTest::keyClick(&janela, tecla);
        QTest::keyClick(janela.SBProcessa, tecla);
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(&janela, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), tecla);
        }
    }
    QCOMPARE(gravador.caixas.size(), size_t{0});

    Clica(janela);
    QCOMPARE(gravador.caixas.size(), size_t{1});
}

// The system choice is one tab stop, the checked item, and the focus follows the choice.
void TesteJanela::focoNoItemMarcado() {
    TFrmUnifica janela("/opt/Zirel/vardelo", "/opt/Zirel/");
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    const auto itens = Itens(janela);

    QCOMPARE(QApplication::focusWidget(), itens[2]);
    for (Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Space}) {
        QTest::keyClick(QApplication::focusWidget(), tecla);
        QCOMPARE(QApplication::focusWidget(), itens[2]);
        QCOMPARE(janela.ItemIndex(), 2);
    }

    QTest::mouseClick(itens[0], Qt::LeftButton);
    QCOMPARE(janela.ItemIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), itens[0]);
    janela.DefineItemIndex(1);
    QCOMPARE(QApplication::focusWidget(), itens[1]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), itens[1]);
}

void TesteJanela::setasMovemEscolha_data() {
    QTest::addColumn<int>("inicio");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<int>("fim");

    QTest::newRow("acima") << 2 << int(Qt::Key_Up) << 1;
    QTest::newRow("esquerda") << 2 << int(Qt::Key_Left) << 1;
    QTest::newRow("abaixo") << 1 << int(Qt::Key_Down) << 2;
    QTest::newRow("direita") << 0 << int(Qt::Key_Right) << 1;
    QTest::newRow("acima do primeiro, o último") << 0 << int(Qt::Key_Up) << 2;
    QTest::newRow("abaixo do último, o primeiro") << 2 << int(Qt::Key_Down) << 0;
    QTest::newRow("nenhum marcado, espaço marca o primeiro") << -1 << int(Qt::Key_Space) << 0;
    QTest::newRow("nenhum marcado, abaixo do primeiro") << -1 << int(Qt::Key_Down) << 1;
}

// The arrow keys move the choice, and the focus and the tab stop with it.
void TesteJanela::setasMovemEscolha() {
    QFETCH(int, inicio);
    QFETCH(int, tecla);
    QFETCH(int, fim);

    TFrmUnifica janela("/opt/Zirel/vardelo", "/opt/Zirel/");
    janela.DefineItemIndex(inicio);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    const auto itens = Itens(janela);
    QCOMPARE(QApplication::focusWidget(), itens[static_cast<size_t>(std::max(inicio, 0))]);

    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(tecla));

    QCOMPARE(janela.ItemIndex(), fim);
    QCOMPARE(QApplication::focusWidget(), itens[static_cast<size_t>(fim)]);
    for (size_t i = 0; i < itens.size(); ++i)
        QCOMPARE(bool(itens[i]->focusPolicy() & Qt::TabFocus), i == static_cast<size_t>(fim));
}

void TesteJanela::caixasSobreAJanela_data() {
    QTest::addColumn<QString>("cenario");
    QTest::addColumn<QStringList>("caixas");

    QTest::newRow("guarda da pasta") << "guarda" << QStringList{"CaixaMensagem"};
    QTest::newRow("falha de conexão") << "conexao" << QStringList{"CaixaMensagem"};
    QTest::newRow("comando recusado") << "erro" << QStringList{"CaixaErro"};
    QTest::newRow("login, cancelado") << "login" << QStringList{"CaixaLogin", "CaixaMensagem"};
}

// Every box is modal, transient for the main window and kept on top as it is, and centred on
// the screen, not on the window.
void TesteJanela::caixasSobreAJanela() {
    QFETCH(QString, cenario);
    QFETCH(QStringList, caixas);

    Instalacao inst;
    inst.Semeia();
    QString executavel = inst.Executavel();
    std::optional<Ambiente> semSenha;
    if (cenario == "guarda")
        executavel = inst.Suite() + "bin/vardelo";
    else if (cenario == "conexao")
        vardelo::teste::EscreveIni(inst.pasta.Caminho() / "Zirel Quenlo" / "BaseZirel.ini",
                                   (inst.pasta / "ausente.fdb").string());
    else if (cenario == "erro")
        inst.zirel.Executa("DROP TABLE TB_Materiais");
    else if (cenario == "login")
        semSenha.emplace("ISC_PASSWORD", std::nullopt);

    TFrmUnifica janela(executavel, inst.Suite());
    janela.DefineItemIndex(0);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    janela.move(0, 0); // so that the screen's centre is not the window's
    const QPoint centroTela = janela.screen()->availableGeometry().center();

    struct Vista {
        QString nome;
        QWidget* pai;
        QWindow* transiente;
        Qt::WindowFlags bandeiras;
        Qt::WindowModality modalidade;
        QPoint centro;
    };
    std::vector<Vista> vistas;
    ObservadorCaixas observador([&](QWidget* caixa) {
        vistas.push_back({caixa->objectName(), caixa->parentWidget(),
                          caixa->windowHandle()->transientParent(), caixa->windowFlags(),
                          caixa->windowModality(), caixa->frameGeometry().center()});
        qobject_cast<QDialog*>(caixa)->reject();
    });
    Clica(janela);

    QStringList nomes;
    for (const Vista& vista : vistas) {
        nomes << vista.nome;
        QCOMPARE(vista.pai, &janela);
        QCOMPARE(vista.transiente, janela.windowHandle());
        QVERIFY(vista.bandeiras.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(vista.modalidade, Qt::ApplicationModal);
        QVERIFY2((vista.centro - centroTela).manhattanLength() <= 2,
                 qPrintable(QString("centre %1,%2").arg(vista.centro.x()).arg(vista.centro.y())));
    }
    QCOMPARE(nomes, caixas);
    QVERIFY(janela.isVisible());
    QVERIFY(janela.SBProcessa->isEnabled());
}

void TesteJanela::login_data() {
    QTest::addColumn<bool>("senhaNoAmbiente");
    QTest::addColumn<QString>("usuarioNoAmbiente"); // empty: ISC_USER unset
    QTest::addColumn<QString>("preenchido");        // the user the box shows
    QTest::addColumn<QString>("botao");
    QTest::addColumn<bool>("unifica");

    QTest::newRow("ISC_PASSWORD definida: nenhuma caixa")
        << true << "SYSDBA" << QString() << QString() << true;
    QTest::newRow("OK com o usuário trocado") << false << "VISITANTE"
                                              << "VISITANTE"
                                              << "OK" << true;
    QTest::newRow("OK, sem ISC_USER") << false << ""
                                      << "SYSDBA"
                                      << "OK" << true;
    QTest::newRow("Cancelar") << false << "SYSDBA"
                              << "SYSDBA"
                              << "Cancelar" << false;
}

// Without ISC_PASSWORD the login is asked before the first attach; what is typed is what the
// connections attach with, and it is asked no more once given. Cancelar fails the connect step.
void TesteJanela::login() {
    QFETCH(bool, senhaNoAmbiente);
    QFETCH(QString, usuarioNoAmbiente);
    QFETCH(QString, preenchido);
    QFETCH(QString, botao);
    QFETCH(bool, unifica);

    Instalacao inst;
    inst.Semeia();
    const QByteArray senha = QUuid::createUuid().toByteArray(QUuid::Id128);
    Ambiente ambienteSenha("ISC_PASSWORD", senhaNoAmbiente ? std::optional(senha) : std::nullopt);
    Ambiente ambienteUsuario(
        "ISC_USER", usuarioNoAmbiente.isEmpty() ? std::nullopt : std::optional(usuarioNoAmbiente.toUtf8()));
    Gravador gravador;
    TFrmUnifica janela(inst.Executavel(), inst.Suite());
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    QStringList usuariosMostrados;
    bool senhaMascarada = true;
    ObservadorCaixas observador([&](QWidget* widget) {
        auto* caixa = qobject_cast<CaixaLogin*>(widget);
        if (!caixa) {
            qobject_cast<QDialog*>(widget)->reject();
            return;
        }
        usuariosMostrados << caixa->EUsuario->text();
        if (botao == "OK") {
            // The user with the rights on the databases.
            caixa->EUsuario->selectAll();
            QTest::keyClicks(caixa->EUsuario, "SYSDBA");
            QTest::keyClicks(caixa->ESenha, QString::fromLatin1(senha));
            senhaMascarada = caixa->ESenha->echoMode() == QLineEdit::Password &&
                             !caixa->ESenha->displayText().contains(QString::fromLatin1(senha));
        }
        QTest::mouseClick(Botao(caixa, botao), Qt::LeftButton);
    });

    Clica(janela);
    QCOMPARE(usuariosMostrados, senhaNoAmbiente ? QStringList() : QStringList{preenchido});
    QVERIFY(senhaMascarada);
    if (unifica) {
        QCOMPARE(gravador.caixas.size(), size_t{0});
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("12,20"));
        QCOMPARE(OutrosUsuarios(inst.zirel), QStringList{"SYSDBA"});
        QCOMPARE(OutrosUsuarios(inst.financeiro), QStringList{"SYSDBA"});
    } else {
        QCOMPARE(gravador.caixas.size(), size_t{1});
        QCOMPARE(gravador.caixas[0].texto,
                 QString("Não foi possível conectar com a base de dados do Zirel Quenlo"));
        QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"),
                 QString("10,12,20"));
        QCOMPARE(OutrosUsuarios(inst.zirel), QStringList());
    }

    // A second run: a login given is kept; a cancelled one is asked again.
    usuariosMostrados.clear();
    Clica(janela);
    QCOMPARE(usuariosMostrados.size(), senhaNoAmbiente || unifica ? 0 : 1);

    // The password is in no file the runs wrote (their journals).
    QDir diarios(inst.Suite() + "Vardelo");
    QCOMPARE(diarios.exists(), unifica);
    for (const QFileInfo& arquivo : diarios.entryInfoList(QDir::Files)) {
        QFile f(arquivo.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(senha), qPrintable(arquivo.filePath()));
    }
}

void TesteJanela::sinalDuranteExecucao_data() {
#ifdef _WIN32
    QSKIP("POSIX signals");
#else
    QTest::addColumn<int>("sinal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
#endif
}

// In a process whose first attach to the client library is the run's own (the library then
// takes the signals for itself), a signal during the run lets it finish and ends the program
// as a close does: the event loop ends, the window and its connections go, the work stays.
void TesteJanela::sinalDuranteExecucao() {
#ifndef _WIN32
    QFETCH(int, sinal);
    Instalacao inst;
    inst.Semeia();
    inst.zirel.Desconecta(); // an embedded database is opened by one process at a time
    inst.financeiro.Desconecta();

    QProcess processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    processo.setProcessEnvironment(ambiente);
    processo.start(VARDELO_JANELA_SINAL, {inst.Suite(), QString::number(sinal)});
    const bool terminou = processo.waitForFinished(60000);
    if (!terminou) {
        processo.kill();
        processo.waitForFinished();
    }
    const QString saida = QString::fromUtf8(processo.readAllStandardOutput());
    QVERIFY2(terminou, qPrintable(saida));
    QCOMPARE(processo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(processo.exitCode(), 0);
    QVERIFY2(!saida.contains("caixa:"), qPrintable(saida));
    QVERIFY2(saida.contains("status: Processo finalizado com sucesso! - Foram unificados 1 registros\n"
                            "fim do laco: 0\n"),
             qPrintable(saida));
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("12,20"));
    QCOMPARE(inst.Codigos(inst.financeiro, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1"),
             QString("120,130,140,200"));
#endif
}

// A signal while a box waits for its button closes the box as refused, and then the window:
// here the login box, so the connect step fails and nothing is attached.
void TesteJanela::sinalFechaCaixaAberta() {
#ifdef _WIN32
    QSKIP("POSIX signals");
#else
    Instalacao inst;
    inst.Semeia();
    Ambiente semSenha("ISC_PASSWORD", std::nullopt);
    Gravador gravador;
    TFrmUnifica janela(inst.Executavel(), inst.Suite());
    // The fixture's attach gave the signals to the client library; a run's attach takes them
    // back, but this run is stopped before its first.
    SinaisDeFecho::Reinstala();
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    QStringList abertas;
    ObservadorCaixas observador([&](QWidget* caixa) {
        abertas << caixa->objectName();
        std::raise(SIGTERM);
    });
    Clica(janela);

    QCOMPARE(abertas, QStringList{"CaixaLogin"});
    QVERIFY(!janela.isVisible());
    QCOMPARE(gravador.caixas.size(), size_t{0}); // the connect step's message went to stderr
    QCOMPARE(inst.Codigos(inst.zirel, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1"), QString("10,12,20"));
    QCOMPARE(OutrosUsuarios(inst.zirel), QStringList());
#endif
}

QTEST_MAIN(TesteJanela)
#include "teste_janela.moc"
