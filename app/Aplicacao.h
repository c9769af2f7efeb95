// The window's text rules (janela/Textos.h) for Qt strings.
#pragma once

#include <QString>

// Window title taken from the executable's file name: folder dropped, cut at
// the first ".", first letter kept, the rest in lower case ("VARDELO.EXE" ->
// "Vardelo").
QString TituloAplicacao(const QString& caminhoExecutavel);

// Text for an error box: a final "." is added unless the message is empty or
// already ends in a character whose code is not above that of ".".
QString TextoCaixaErro(const QString& mensagem);

// The folder part of a path, with its final separator ("\" or ":" on Windows,
// "/" elsewhere); empty when there is none.
QString PastaDoExecutavel(const QString& caminho);
