// The gauge's values and drawing rules, for every toolkit: a black frame, the done part filled
// in black and the percentage written in the middle with its pixels inverted.
#pragma once

#include <string>

namespace vardelo::janela {

class EstadoMedidor {
public:
    // Both return true when the gauge must be redrawn: a new maximum always, a new position only
    // when the percentage changed. A position above the maximum is stored as the maximum; a
    // maximum below the position pulls the position down; a negative maximum is 0.
    bool DefineMaximo(int maximo);
    bool DefinePosicao(int posicao);
    // One step on: the position plus one, within the maximum.
    bool Avanca() { return DefinePosicao(posicao_ + 1); }

    int Maximo() const { return maximo_; }
    int Posicao() const { return posicao_; }
    // floor(position * 100 / maximum); 0 while the maximum is 0.
    int Percentual() const;

private:
    static constexpr int kMinimo = 0;
    int maximo_ = 100;
    int posicao_ = 0;
};

// Where the parts of the gauge go, in pixels from its top left corner.
struct DesenhoMedidor {
    // The inner area (white): the gauge less one pixel on every side.
    int internoEsquerda = 1, internoTopo = 1, internoLargura = 0, internoAltura = 0;
    // The done part (black) spans the inner height from the inner left edge to this x
    // (exclusive); nothing is filled when it is not beyond the inner left edge.
    int direitaFeita = 0;
    std::string texto; // "37%"
    int textoEsquerda = 0, textoTopo = 0;
};

// `largura` x `altura`: the gauge's size; the text's size as the toolkit measures it (the
// width of `TextoMedidor(percentual)`, the font's line height).
DesenhoMedidor Desenha(int percentual, int largura, int altura, int larguraTexto, int alturaTexto);
std::string TextoMedidor(int percentual);

} // namespace vardelo::janela
