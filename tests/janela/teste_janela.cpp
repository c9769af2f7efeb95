// The main window: its start state, the folder guard, the three runs against real embedded
// databases, the error box and the start button's deafness to the keyboard.
#include "BancoTeste.h"
#include "BibliotecaCliente.h"
#include "Erros.h"
#include "Rotinas.h"
#include "U_Vardelo.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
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
    void comandoRecusadoMostraCaixaDeErro();
    void fecharDuranteExecucaoTerminaAntes();
    void tecladoNuncaIniciaExecucao();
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

QTEST_MAIN(TesteJanela)
#include "teste_janela.moc"
