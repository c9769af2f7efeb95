#pragma once

#include "janela/EstadoMedidor.h"

#include <QImage>
#include <QWidget>

// Horizontal progress gauge: a black frame, the done part filled in black and
// the percentage written in the middle with its pixels inverted, so the text
// reads black over the white part and white over the black part.
//
// Setters repaint at once (not through the event queue) because the merge
// loop only pumps events between groups of work.
class Medidor : public QWidget {
    Q_OBJECT

public:
    explicit Medidor(QWidget* pai = nullptr);

    void DefineMaximo(int n);
    void DefinePosicao(int v);
    // One step on, within the maximum.
    void Avanca();

    int Posicao() const { return estado_.Posicao(); }
    int Maximo() const { return estado_.Maximo(); }
    int Percentual() const { return estado_.Percentual(); }

    // How many times the widget was painted; lets tests see when it redraws.
    int Redesenhos() const { return ContaRedesenhos; }

    // The picture of the gauge at the given size, as paintEvent shows it.
    QImage Compoe(QSize tamanho) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    vardelo::janela::EstadoMedidor estado_;
    int ContaRedesenhos = 0;
};
