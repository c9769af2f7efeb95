#include "app/Medidor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdint>

Medidor::Medidor(QWidget* pai) : QWidget(pai) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int Medidor::Percentual() const {
    if (MaxValue <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<std::int64_t>(Progress) * 100 / MaxValue);
}

void Medidor::DefineMaximo(int n) {
    n = std::max(n, 0);
    if (Progress > n) {
        Progress = n;
    }
    if (n != MaxValue) {
        MaxValue = n;
        repaint();
    }
}

void Medidor::DefinePosicao(int v) {
    v = std::clamp(v, MinValue, MaxValue);
    if (v == Progress) {
        return;
    }
    const int anterior = Percentual();
    Progress = v;
    if (Percentual() != anterior) {
        repaint();
    }
}

QSize Medidor::sizeHint() const {
    return {200, fontMetrics().height() + 6};
}

QImage Medidor::Compoe(QSize tamanho) const {
    QImage imagem(tamanho, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::black);
    const QRect interno(1, 1, tamanho.width() - 2, tamanho.height() - 2);
    if (interno.isEmpty()) {
        return imagem;
    }
    const int w = interno.width();
    const int h = interno.height();
    const int p = Percentual();

    QPainter pintor(&imagem);
    pintor.fillRect(interno, Qt::white);

    // Right edge of the done part, counted from the gauge's left edge.
    const int direita = static_cast<int>(static_cast<std::int64_t>(p) * (w + 1) / 100);
    if (direita > interno.left()) {
        pintor.fillRect(QRect(interno.left(), interno.top(), direita - interno.left(), h), Qt::black);
    }

    // The text goes into a mask first, then inverts what lies under it.
    const QString texto = QString::asprintf("%d%%", p);
    QFont fonte = font();
    fonte.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics medidas(fonte);
    const int esquerda = (w + 1 - medidas.horizontalAdvance(texto)) / 2;
    const int topo = (h + 1 - medidas.height()) / 2;

    QImage mascara(tamanho, QImage::Format_ARGB32_Premultiplied);
    mascara.fill(Qt::transparent);
    {
        QPainter letras(&mascara);
        letras.setFont(fonte);
        letras.setPen(Qt::white);
        letras.drawText(esquerda, topo + medidas.ascent(), texto);
    }
    pintor.setClipRect(interno);
    pintor.setCompositionMode(QPainter::CompositionMode_Difference);
    pintor.drawImage(0, 0, mascara);
    return imagem;
}

void Medidor::paintEvent(QPaintEvent*) {
    ++ContaRedesenhos;
    QPainter pintor(this);
    pintor.drawImage(0, 0, Compoe(size()));
}
