/*
 * Computes the gauge's percentage and pixel layout in whole numbers, without drawing. The setters
 * keep the position between 0 and the maximum and tell the caller whether to redraw; Desenha then
 * places the parts for a given percentage.
 */
#include "janela/EstadoMedidor.h"

#include <algorithm>
#include <cstdint>

namespace vardelo::janela {

bool EstadoMedidor::DefineMaximo(int maximo) {
    maximo = std::max(maximo, kMinimo);
    posicao_ = std::min(posicao_, maximo);
    if (maximo == maximo_)
        return false;
    maximo_ = maximo;
    return true;
}

bool EstadoMedidor::DefinePosicao(int posicao) {
    posicao = std::clamp(posicao, kMinimo, maximo_);
    if (posicao == posicao_)
        return false;
    const int anterior = Percentual();
    posicao_ = posicao;
    return Percentual() != anterior;
}

int EstadoMedidor::Percentual() const {
    if (maximo_ <= kMinimo)
        return 0;
    // The product is taken in 64 bits, since a large position times 100 would overflow an int.
    return static_cast<int>(static_cast<std::int64_t>(posicao_ - kMinimo) * 100 / (maximo_ - kMinimo));
}

std::string TextoMedidor(int percentual) {
    return std::to_string(percentual) + "%";
}

DesenhoMedidor Desenha(int percentual, int largura, int altura, int larguraTexto, int alturaTexto) {
    DesenhoMedidor d;
    d.internoLargura = std::max(largura - 2, 0);
    d.internoAltura = std::max(altura - 2, 0);
    const int w = d.internoLargura, h = d.internoAltura;
    // The inner area starts at x = 1, so its exclusive right edge is w + 1: with w = 100, 100%
    // gives 101 (full), 50% gives 50 and 0% gives 0 (empty).
    d.direitaFeita = static_cast<int>(static_cast<std::int64_t>(percentual) * (w + 1) / 100);
    d.texto = TextoMedidor(percentual);
    d.textoEsquerda = (w + 1 - larguraTexto) / 2;
    d.textoTopo = (h + 1 - alturaTexto) / 2;
    return d;
}

} // namespace vardelo::janela
