#include "app/Aplicacao.h"

#include "merge/Mensagens.h"

#include <algorithm>

QString TituloAplicacao(const QString& caminhoExecutavel) {
    const qsizetype barra =
        std::max(caminhoExecutavel.lastIndexOf(u'/'), caminhoExecutavel.lastIndexOf(u'\\'));
    QString nome = caminhoExecutavel.mid(barra + 1);
    const qsizetype ponto = nome.indexOf(u'.');
    if (ponto >= 0) {
        nome.truncate(ponto);
    }
    if (nome.isEmpty()) {
        return nome;
    }
    return nome.left(1) + nome.mid(1).toLower();
}

QString TextoCaixaErro(const QString& mensagem) {
    return QString::fromStdString(vardelo::ComPontoFinal(mensagem.toStdString()));
}

QString PastaDoExecutavel(const QString& caminho) {
#ifdef _WIN32
    const qsizetype fim = std::max(caminho.lastIndexOf(u'\\'), caminho.lastIndexOf(u':'));
#else
    const qsizetype fim = caminho.lastIndexOf(u'/');
#endif
    return caminho.left(fim + 1);
}
