/*
 * Composes the gauge as an off-screen picture and copies it to the widget. Each setter passes its
 * value to the shared state, and only a true result triggers a repaint, which builds the whole
 * picture again from the percentage.
 */
#include "app/Medidor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

Medidor::Medidor(QWidget* pai) : QWidget(pai) {
    // Qt need not clear the background first, because the picture covers the whole widget; a pixel
    // left unpainted would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Medidor::DefineMaximo(int n) {
    if (estado_.DefineMaximo(n))
        repaint();
}

void Medidor::DefinePosicao(int v) {
    if (estado_.DefinePosicao(v))
        repaint();
}

void Medidor::Avanca() {
    if (estado_.Avanca())
        repaint();
}

QSize Medidor::sizeHint() const {
    return {200, fontMetrics().height() + 6};
}

QImage Medidor::Compoe(QSize tamanho) const {
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::black);
    // The frame is the black fill left around this rectangle: 200 x 20 leaves 198 x 18 inside. A
    // side of 2 or less leaves nothing inside, and the picture stays black.
    const QRect interno(1, 1, tamanho.width() - 2, tamanho.height() - 2);
    if (interno.isEmpty()) {
        return imagem;
    }
    const int p = Percentual();
    QFont fonte = font();
    fonte.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics medidas(fonte);
    const QString texto = QString::fromStdString(vardelo::janela::TextoMedidor(p));
    const vardelo::janela::DesenhoMedidor d = vardelo::janela::Desenha(
        p, tamanho.width(), tamanho.height(), medidas.horizontalAdvance(texto), medidas.height());

    QPainter pintor(&imagem);
    pintor.fillRect(interno, Qt::white);
    // The right edge is exclusive: 101 fills columns 1 to 100.
    if (d.direitaFeita > interno.left())
        pintor.fillRect(
            QRect(interno.left(), interno.top(), d.direitaFeita - interno.left(), interno.height()),
            Qt::black);
    const int esquerda = d.textoEsquerda;
    const int topo = d.textoTopo;

    // The text goes into a mask first, then inverts what lies under it.
    QImage mascara(tamanho, QImage::Format_ARGB32_Premultiplied);
    mascara.fill(Qt::transparent);
    {
        QPainter letras(&mascara);
        letras.setFont(fonte);
        letras.setPen(Qt::white);
        letras.drawText(esquerda, topo + medidas.ascent(), texto);
    }
    pintor.setClipRect(interno);
    // Difference with white gives 255 minus the colour below, so white turns black and black turns
    // white; transparent mask pixels change nothing.
    pintor.setCompositionMode(QPainter::CompositionMode_Difference);
    pintor.drawImage(0, 0, mascara);
    return imagem;
}

void Medidor::paintEvent(QPaintEvent*) {
    ++ContaRedesenhos;
    QPainter pintor(this);
    pintor.drawImage(0, 0, Compoe(size()));
}
