/*
 * Each function converts its QString to UTF-8, passes it to the function of the same name in
 * vardelo::janela and converts the result back.
 */
#include "app/Aplicacao.h"

#include "janela/Textos.h"

QString TituloAplicacao(const QString& caminhoExecutavel) {
    return QString::fromStdString(vardelo::janela::TituloAplicacao(caminhoExecutavel.toStdString()));
}

QString TextoCaixaErro(const QString& mensagem) {
    return QString::fromStdString(vardelo::janela::TextoCaixaErro(mensagem.toStdString()));
}

QString PastaDoExecutavel(const QString& caminho) {
    return QString::fromStdString(vardelo::janela::PastaDoExecutavel(caminho.toStdString()));
}
