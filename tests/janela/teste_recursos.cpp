// The committed icon and glyph files: formats, sizes and alpha.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QtEndian>
#include <gtest/gtest.h>
#include <set>

namespace {

// A failed open is only a non-fatal EXPECT, so the caller then goes on with an empty array. Both
// callers assert the size before they read by offset.
QByteArray Le(const char* nome) {
    QFile arquivo(QStringLiteral(VARDELO_PASTA_RECURSOS "/") + QLatin1String(nome));
    EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly)) << nome;
    return arquivo.readAll();
}

// Reads without a bounds check: the caller keeps i + 2 within b.
quint16 U16(const QByteArray& b, qsizetype i) {
    return qFromLittleEndian<quint16>(b.constData() + i);
}
quint32 U32(const QByteArray& b, qsizetype i) {
    return qFromLittleEndian<quint32>(b.constData() + i);
}

// Partial alpha sets neither flag, so a flattened image (alpha 255 throughout) and a blank one
// (alpha 0 throughout) both give false.
bool TemTransparenteEOpaco(const QImage& img) {
    bool transparente = false;
    bool opaco = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const int a = qAlpha(img.pixel(x, y));
            transparente = transparente || a == 0;
            opaco = opaco || a == 255;
        }
    }
    return transparente && opaco;
}

} // namespace

TEST(Recursos, ImagensEmbutidas) {
    const struct {
        const char* caminho;
        int lado;
    } casos[] = {{":/glifo.png", 32}, {":/vardelo.png", 256}, {":/vardelo-48.png", 48}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caminho);
        const QImage img(QString::fromLatin1(caso.caminho));
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(caso.lado, caso.lado));
        EXPECT_TRUE(img.hasAlphaChannel());
        EXPECT_TRUE(TemTransparenteEOpaco(img));
    }
}

TEST(Recursos, IconeComCincoTamanhosDe32Bits) {
    const QByteArray ico = Le("vardelo.ico");
    // A 6-byte header and five 16-byte directory entries, 86 bytes, have to exist before the loop
    // indexes them.
    ASSERT_GE(ico.size(), 6 + 5 * 16);
    EXPECT_EQ(U16(ico, 0), 0);
    EXPECT_EQ(U16(ico, 2), 1);
    ASSERT_EQ(U16(ico, 4), 5);
    std::set<int> lados;
    for (int i = 0; i < 5; ++i) {
        const qsizetype entrada = 6 + 16 * i;
        // The width is one byte, which cannot hold 256, so the ICO format stores that size as 0.
        // The unsigned cast keeps values from 128 up from turning negative.
        const int lado =
            static_cast<unsigned char>(ico[entrada]) == 0 ? 256 : static_cast<unsigned char>(ico[entrada]);
        SCOPED_TRACE(lado);
        lados.insert(lado);
        EXPECT_EQ(U16(ico, entrada + 6), 32); // bits per pixel
        const quint32 tamanho = U32(ico, entrada + 8);
        const quint32 inicio = U32(ico, entrada + 12);
        // The start is widened before the sum, so two large 32-bit values do not wrap around and
        // slip under the file size.
        ASSERT_LE(qsizetype(inicio) + tamanho, ico.size());
        const QByteArray dados = ico.mid(inicio, tamanho);
        if (dados.startsWith("\x89PNG")) {
            EXPECT_EQ(lado, 256);
        } else {
            EXPECT_EQ(U32(dados, 0), 40u);
            EXPECT_EQ(U32(dados, 4), quint32(lado));
            // The height in an icon's bitmap header counts the colour rows and the mask rows
            // together.
            EXPECT_EQ(U32(dados, 8), quint32(2 * lado));
            EXPECT_EQ(U16(dados, 14), 32);
            // One mask bit per pixel, each row padded to four bytes. For 48: (48 + 31) / 32 * 4 =
            // 8 bytes a row, 384 in all, so the entry takes 40 + 9216 + 384 = 9640 bytes.
            const quint32 mascara = quint32((lado + 31) / 32 * 4 * lado);
            EXPECT_EQ(tamanho, 40 + quint32(lado * lado * 4) + mascara);
        }
    }
    EXPECT_EQ(lados, (std::set<int>{16, 24, 32, 48, 256}));

    // Qt reads it back as well, with alpha in every size.
    QImageReader leitor(QStringLiteral(VARDELO_PASTA_RECURSOS "/vardelo.ico"));
    int lidas = 0;
    do {
        const QImage img = leitor.read();
        ASSERT_FALSE(img.isNull()) << leitor.errorString().toStdString();
        EXPECT_TRUE(TemTransparenteEOpaco(img)) << img.width();
        ++lidas;
    } while (leitor.jumpToNextImage());
    EXPECT_EQ(lidas, 5);
}

TEST(Recursos, GlifoBmpIgualAoPng) {
    const QByteArray bmp = Le("glifo.bmp");
    ASSERT_EQ(bmp.size(), 4150);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(U32(bmp, 2), 4150u);
    EXPECT_EQ(U32(bmp, 10), 54u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(U32(bmp, 18), 32u);
    EXPECT_EQ(U32(bmp, 22), 32u); // positive: rows stored bottom-up
    EXPECT_EQ(U16(bmp, 28), 32);
    EXPECT_EQ(U32(bmp, 30), 0u); // uncompressed

    const QImage png = QImage(QStringLiteral(":/glifo.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(png.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Pixel (0, 0) is in the last stored row, at 54 + 31 * 32 * 4 = 4022. The bytes B, G,
            // R, A read as little-endian give 0xAARRGGBB, the layout of QRgb.
            const quint32 bgra = U32(bmp, 54 + ((31 - y) * 32 + x) * 4);
            ASSERT_EQ(bgra, png.pixel(x, y)) << x << "," << y;
        }
    }
}
