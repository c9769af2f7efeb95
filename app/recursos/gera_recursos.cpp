// Draws Vardelo's icon and the start button's glyph and writes them into the
// folder given on the command line:
//   vardelo.ico      16, 24, 32, 48 and 256 px, 32 bpp with alpha (256 as PNG)
//   vardelo.png      256 px
//   vardelo-48.png   48 px
//   glifo.bmp        32 x 32, 32 bpp with alpha, uncompressed (4150 bytes)
//   glifo.png        the same glyph for Qt
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Two person silhouettes on a blue tile: the one behind is translucent and
// overlaps the one in front, two records becoming one.
QImage DesenhaIcone(int lado) {
    QImage imagem(lado, lado, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below uses a 256-unit square and this factor fits it to the real size: at 16 px
    // it is 0.0625, so the 8-unit margin around the tile becomes half a pixel.
    p.scale(lado / 256.0, lado / 256.0);

    QLinearGradient fundo(0, 0, 0, 256);
    fundo.setColorAt(0, QColor(0x3d, 0x8b, 0xe0));
    fundo.setColorAt(1, QColor(0x17, 0x4a, 0x9a));
    p.setPen(Qt::NoPen);
    p.setBrush(fundo);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 48, 48);

    auto pessoa = [&p](double cx, const QColor& cor) {
        p.setBrush(cor);
        p.drawEllipse(QPointF(cx, 92), 36, 36);
        QPainterPath corpo;
        corpo.moveTo(cx - 62, 214);
        corpo.lineTo(cx - 62, 184);
        corpo.cubicTo(cx - 62, 150, cx - 36, 136, cx, 136);
        corpo.cubicTo(cx + 36, 136, cx + 62, 150, cx + 62, 184);
        corpo.lineTo(cx + 62, 214);
        corpo.closeSubpath();
        p.drawPath(corpo);
    };
    // Painted first so that the opaque figure covers the shared part: the bodies span 36 to 160
    // and 96 to 220, so they overlap from 96 to 160.
    pessoa(98, QColor(255, 255, 255, 120));
    pessoa(158, QColor(255, 255, 255));
    return imagem;
}

// Two arrows joining into one that points right.
QImage DesenhaGlifo() {
    QImage imagem(32, 32, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor azul(0x1f, 0x5f, 0xbf);
    QPen caneta(azul, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(caneta);
    p.setBrush(Qt::NoBrush);
    QPainterPath linhas;
    linhas.moveTo(4, 6);
    linhas.cubicTo(11, 6, 11, 16, 18, 16);
    linhas.moveTo(4, 26);
    linhas.cubicTo(11, 26, 11, 16, 18, 16);
    // The shaft starts before the point where the curves meet (18) and ends under the head, whose
    // base is at 20, so that no gap shows at either end.
    linhas.moveTo(14, 16);
    linhas.lineTo(21, 16);
    p.drawPath(linhas);
    // Without this the 3.5-wide pen would also outline the head and push its edges out by 1.75.
    p.setPen(Qt::NoPen);
    p.setBrush(azul);
    QPainterPath ponta;
    ponta.moveTo(20, 9);
    ponta.lineTo(29, 16);
    ponta.lineTo(20, 23);
    ponta.closeSubpath();
    p.drawPath(ponta);
    return imagem;
}

void Poe16(QByteArray& b, quint16 v) {
    // Puts the low byte first in memory whatever the host's byte order: 0x0102 is appended as 02
    // 01.
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 2);
}
void Poe32(QByteArray& b, quint32 v) {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), 4);
}

// BITMAPINFOHEADER, 32 bpp, BI_RGB; alturaDeclarada is doubled inside icons.
void PoeCabecalhoDib(QByteArray& b, int lado, int alturaDeclarada, quint32 tamanhoPixels) {
    // The header states its own length: nine 32-bit fields and two 16-bit ones make 40 bytes.
    Poe32(b, 40);
    Poe32(b, static_cast<quint32>(lado));
    // A positive height means that the rows run bottom-up, the order in which PoePixels writes
    // them.
    Poe32(b, static_cast<quint32>(alturaDeclarada));
    Poe16(b, 1);
    Poe16(b, 32);
    Poe32(b, 0);
    Poe32(b, tamanhoPixels);
    Poe32(b, 2835);
    Poe32(b, 2835);
    Poe32(b, 0);
    Poe32(b, 0);
}

// Rows bottom-up, bytes B, G, R, A with straight (not premultiplied) alpha.
void PoePixels(QByteArray& b, const QImage& origem) {
    const QImage img = origem.convertToFormat(QImage::Format_ARGB32);
    for (int y = img.height() - 1; y >= 0; --y) {
        for (int x = 0; x < img.width(); ++x) {
            // The pixel is 0xAARRGGBB, so writing it low byte first gives B, G, R, A. Rows need no
            // padding, since four bytes per pixel already end each one on a 4-byte boundary.
            Poe32(b, img.pixel(x, y));
        }
    }
}

// Encodes in memory because Ico must know the size of each image before it writes the directory.
QByteArray Png(const QImage& img) {
    QByteArray dados;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return dados;
}

QByteArray EntradaIco(const QImage& img) {
    if (img.width() >= 256) {
        return Png(img);
    }
    const int lado = img.width();
    // One bit per pixel, each row rounded up to 4 bytes: 4 bytes for a side of 16, 8 for a side of
    // 48.
    const int linhaMascara = ((lado + 31) / 32) * 4;
    QByteArray b;
    // The doubled height covers the colour rows and the mask rows after them. A side of 16
    // declares 32 rows and 1024 + 64 = 1088 bytes.
    PoeCabecalhoDib(b, lado, lado * 2, static_cast<quint32>(lado * lado * 4 + linhaMascara * lado));
    PoePixels(b, img);
    // AND mask: set where the pixel is fully transparent.
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    // Bottom-up like the colour rows, so that both parts describe the same pixels.
    for (int y = lado - 1; y >= 0; --y) {
        QByteArray linha(linhaMascara, '\0');
        for (int x = 0; x < lado; ++x) {
            if (qAlpha(argb.pixel(x, y)) == 0) {
                // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                linha[x / 8] = static_cast<char>(linha[x / 8] | (0x80 >> (x % 8)));
            }
        }
        b.append(linha);
    }
    return b;
}

QByteArray Ico(const std::vector<QImage>& imagens) {
    QByteArray b;
    Poe16(b, 0);
    Poe16(b, 1);
    Poe16(b, static_cast<quint16>(imagens.size()));
    std::vector<QByteArray> dados;
    // Encoded before the directory is written, since each entry there holds the size and position
    // of its image.
    for (const QImage& img : imagens) {
        dados.push_back(EntradaIco(img));
    }
    // The first image follows the 6-byte header and the 16-byte entries: at 86 for five images.
    quint32 posicao = static_cast<quint32>(6 + 16 * imagens.size());
    for (size_t i = 0; i < imagens.size(); ++i) {
        const int lado = imagens[i].width();
        // Width and height have one byte each, and 0 stands for 256.
        b.append(static_cast<char>(lado >= 256 ? 0 : lado));
        b.append(static_cast<char>(lado >= 256 ? 0 : lado));
        b.append('\0');
        b.append('\0');
        Poe16(b, 1);
        Poe16(b, 32);
        Poe32(b, static_cast<quint32>(dados[i].size()));
        Poe32(b, posicao);
        posicao += static_cast<quint32>(dados[i].size());
    }
    // Same order as the directory entries, or their positions would point at the wrong images.
    for (const QByteArray& d : dados) {
        b.append(d);
    }
    return b;
}

QByteArray Bmp(const QImage& img) {
    const quint32 tamanhoPixels = static_cast<quint32>(img.width() * img.height() * 4);
    QByteArray b;
    b.append("BM");
    // File header, DIB header and pixels: 54 + 4096 = 4150 bytes for the 32 px glyph.
    Poe32(b, 14 + 40 + tamanhoPixels);
    Poe32(b, 0);
    Poe32(b, 14 + 40);
    PoeCabecalhoDib(b, img.width(), img.height(), tamanhoPixels);
    PoePixels(b, img);
    return b;
}

bool Grava(const QString& caminho, const QByteArray& dados) {
    QFile arquivo(caminho);
    // Opening truncates an existing file but does not create a missing folder, which ends here as
    // a failure. A short write counts as a failure too.
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size()) {
        std::fprintf(stderr, "Não foi possível gravar %s\n", qPrintable(caminho));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* kUso = "uso: vardelo_gera_recursos PASTA\n"
                                 "Redesenha em PASTA o ícone, os PNG e o glifo de app/recursos.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUso, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs(kUso, stderr);
        return 2;
    }
    const QDir pasta(QString::fromLocal8Bit(argv[1]));
    std::vector<QImage> icones;
    // The order matters below: back() must be the 256 px image and icones[3] the 48 px one.
    for (int lado : {16, 24, 32, 48, 256}) {
        icones.push_back(DesenhaIcone(lado));
    }
    const QImage glifo = DesenhaGlifo();
    // Stops at the first file that fails; those already written stay in the folder.
    const bool ok = Grava(pasta.filePath("vardelo.ico"), Ico(icones)) &&
                    Grava(pasta.filePath("vardelo.png"), Png(icones.back())) &&
                    Grava(pasta.filePath("vardelo-48.png"), Png(icones[3])) &&
                    Grava(pasta.filePath("glifo.bmp"), Bmp(glifo)) &&
                    Grava(pasta.filePath("glifo.png"), Png(glifo));
    return ok ? 0 : 1;
}
