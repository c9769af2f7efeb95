// Gauge behaviour: stored values, the picture it draws and when it repaints.
#include "app/Medidor.h"

#include <QImage>
#include <QTest>
#include <climits>

namespace {

constexpr QRgb Preto = 0xff000000;
constexpr QRgb Branco = 0xffffffff;

// Forces the alpha byte to opaque so that comparisons with Preto and Branco depend on colour
// alone, whatever alpha the grabbed image carries.
QRgb Pixel(const QImage& img, int x, int y) {
    return img.pixel(x, y) | 0xff000000;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs a slot once per row of the
// matching _data slot. Every run builds its own Medidor, so no state passes between rows.
class TesteMedidor : public QObject {
    Q_OBJECT

private slots:
    void percentual_data();
    void percentual();
    void maximoAbaixoDaPosicaoPuxaPosicao();
    void maximoNegativoViraZero();
    void desenho_data();
    void desenho();
    void redesenhaSoQuandoPercentualMuda();
};

// Column names and types must match the QFETCH calls in percentual(). Percentages are truncated,
// not rounded: 2 of 3 gives 66.
void TesteMedidor::percentual_data() {
    QTest::addColumn<int>("maximo");
    QTest::addColumn<int>("pedida");
    QTest::addColumn<int>("guardada");
    QTest::addColumn<int>("percentual");

    QTest::newRow("maximo zero") << 0 << 5 << 0 << 0;
    QTest::newRow("1 de 3") << 3 << 1 << 1 << 33;
    QTest::newRow("2 de 3") << 3 << 2 << 2 << 66;
    QTest::newRow("3 de 3") << 3 << 3 << 3 << 100;
    QTest::newRow("acima do maximo") << 3 << 7 << 3 << 100;
    QTest::newRow("negativa") << 3 << -2 << 0 << 0;
    // Multiplying this position by 100 does not fit in a 32-bit int, so the row demands wider
    // arithmetic; the true ratio is just under 100% and truncates to 99.
    QTest::newRow("sem estouro") << INT_MAX << INT_MAX - 1 << INT_MAX - 1 << 99;
}

void TesteMedidor::percentual() {
    QFETCH(int, maximo);
    QFETCH(int, pedida);
    QFETCH(int, guardada);
    QFETCH(int, percentual);
    Medidor m;
    // The maximum goes first because the position is clamped against it: 7 with a maximum of 3 is
    // stored as 3.
    m.DefineMaximo(maximo);
    m.DefinePosicao(pedida);
    QCOMPARE(m.Maximo(), maximo);
    QCOMPARE(m.Posicao(), guardada);
    QCOMPARE(m.Percentual(), percentual);
}

void TesteMedidor::maximoAbaixoDaPosicaoPuxaPosicao() {
    Medidor m;
    m.DefineMaximo(10);
    m.DefinePosicao(8);
    m.DefineMaximo(5);
    QCOMPARE(m.Posicao(), 5);
    QCOMPARE(m.Percentual(), 100);
    // Raising the maximum must not bring back the earlier 8. The position stays at 5, and 5 of 20
    // is 25%.
    m.DefineMaximo(20);
    QCOMPARE(m.Posicao(), 5);
    QCOMPARE(m.Percentual(), 25);
}

void TesteMedidor::maximoNegativoViraZero() {
    Medidor m;
    m.DefinePosicao(40);
    m.DefineMaximo(-7);
    QCOMPARE(m.Maximo(), 0);
    QCOMPARE(m.Posicao(), 0);
    QCOMPARE(m.Percentual(), 0);
}

void TesteMedidor::desenho_data() {
    QTest::addColumn<int>("maximo");
    QTest::addColumn<int>("posicao");
    QTest::addColumn<int>("borda"); // first unfilled column

    // Inner width 100: the filled part ends floor(P * 101 / 100) pixels from the left edge.
    QTest::newRow("maximo zero") << 0 << 0 << 0;
    QTest::newRow("33%") << 3 << 1 << 33;
    QTest::newRow("66%") << 3 << 2 << 66;
    QTest::newRow("50%") << 2 << 1 << 50;
    // Edge 101 is the right border column, so all inner columns 1 to 100 are filled. At 33% the
    // edge is floor(33.33) = 33, which fills columns 1 to 32.
    QTest::newRow("100%") << 3 << 3 << 101;
}

void TesteMedidor::desenho() {
    QFETCH(int, maximo);
    QFETCH(int, posicao);
    QFETCH(int, borda);

    Medidor m;
    m.setObjectName("progress");
    m.resize(102, 24);
    m.DefineMaximo(maximo);
    m.DefinePosicao(posicao);
    const QImage img = m.grab().toImage();
    // The loops below use widget coordinates as image coordinates, which holds only if the grab is
    // not scaled by a device pixel ratio.
    QCOMPARE(img.size(), QSize(102, 24));

    for (int x = 0; x < img.width(); ++x) {
        QCOMPARE(Pixel(img, x, 0), Preto);
        QCOMPARE(Pixel(img, x, img.height() - 1), Preto);
    }
    for (int y = 0; y < img.height(); ++y) {
        QCOMPARE(Pixel(img, 0, y), Preto);
        QCOMPARE(Pixel(img, img.width() - 1, y), Preto);
    }

    // Columns outside the text follow the fill exactly; inside the text some
    // pixels are inverted, on whichever side of the edge the text lies.
    const QFontMetrics medidas(m.font());
    const int larguraTexto = medidas.horizontalAdvance(QString::asprintf("%d%%", m.Percentual()));
    // Assumes centred text. If it were 21 pixels wide, it would span 40 to 61: an edge at 50 cuts
    // through it, 33 leaves it all on white and 66 all on black.
    const int inicioTexto = (101 - larguraTexto) / 2;
    const int fimTexto = inicioTexto + larguraTexto;
    bool invertidoNoPreto = false;
    bool invertidoNoBranco = false;
    for (int x = 1; x <= 100; ++x) {
        const QRgb esperado = x < borda ? Preto : Branco;
        for (int y = 1; y <= 22; ++y) {
            const QRgb cor = Pixel(img, x, y);
            // Only pure black and white are accepted, so antialiased text fails here.
            QVERIFY2(cor == Preto || cor == Branco, qPrintable(QString::asprintf("cinza em %d,%d", x, y)));
            // One spare column on each side tolerates glyphs that reach slightly past their
            // measured advance.
            if (x < inicioTexto - 1 || x > fimTexto + 1) {
                QCOMPARE(cor, esperado);
            } else if (cor != esperado) {
                (esperado == Preto ? invertidoNoPreto : invertidoNoBranco) = true;
            }
        }
    }
    // Inverted pixels must appear on a side exactly when the text reaches into it, so text
    // crossing the edge needs both flags.
    QCOMPARE(invertidoNoPreto, inicioTexto < borda);
    QCOMPARE(invertidoNoBranco, fimTexto > borda);
}

void TesteMedidor::redesenhaSoQuandoPercentualMuda() {
    Medidor m;
    m.resize(150, 20);
    m.show();
    // A widget that is not yet visible does not paint on request, so the counts mean nothing
    // before exposure. Pending events are then drained to keep the initial paint out of the
    // baseline.
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QCoreApplication::processEvents();

    // No event processing below: each change must paint at once.
    int antes = m.Redesenhos();
    m.DefineMaximo(1000);
    QCOMPARE(m.Redesenhos(), antes + 1);
    m.DefineMaximo(1000);
    QCOMPARE(m.Redesenhos(), antes + 1);

    antes = m.Redesenhos();
    // With a maximum of 1000, positions 1 to 9 all truncate to 0%, so they are stored without a
    // repaint; 10 is the first to reach 1%.
    for (int i = 1; i <= 9; ++i) {
        m.DefinePosicao(i);
    }
    QCOMPARE(m.Posicao(), 9);
    QCOMPARE(m.Redesenhos(), antes);
    m.DefinePosicao(10);
    QCOMPARE(m.Percentual(), 1);
    QCOMPARE(m.Redesenhos(), antes + 1);
    m.DefinePosicao(10);
    m.DefinePosicao(19);
    QCOMPARE(m.Redesenhos(), antes + 1);
    m.DefinePosicao(1000);
    QCOMPARE(m.Redesenhos(), antes + 2);

    // Lowering the maximum below the position repaints once.
    m.DefineMaximo(500);
    QCOMPARE(m.Posicao(), 500);
    QCOMPARE(m.Redesenhos(), antes + 3);
}

QTEST_MAIN(TesteMedidor)
#include "teste_medidor.moc"
