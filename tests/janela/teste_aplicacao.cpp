// Start-up helpers: window title, error box text and the executable's folder.
#include "app/Aplicacao.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

template <size_t N> void Confere(QString (*funcao)(const QString&), const Caso (&casos)[N]) {
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        EXPECT_EQ(funcao(QString::fromUtf8(caso.entrada)).toStdString(), caso.esperado);
    }
}

} // namespace

TEST(TituloAplicacao, NomeDoExecutavelSemPastaNemExtensao) {
    const Caso casos[] = {
        {"Vardelo.exe", "Vardelo"},
        {"VARDELO.EXE", "Vardelo"},
        {"vardelo.exe", "vardelo"},
        {"/opt/Zirel/vardelo", "vardelo"},
        {"C:\\Zirel\\VARDELO.EXE", "Vardelo"},
        {"C:\\Zirel/bin\\VarDelo.exe", "Vardelo"},
        {"/opt/x.y/VARDELO.tar.gz", "Vardelo"},
        {"/opt/Zirel/.oculto", ""},
        {"/opt/Zirel/", ""},
        {"", ""},
        {"ÉDITO.EXE", "Édito"},
    };
    Confere(TituloAplicacao, casos);
}

TEST(TextoCaixaErro, PontoFinalSoDepoisDeCaracterAcimaDoPonto) {
    const Caso casos[] = {
        {"Falha", "Falha."},
        {"Falha.", "Falha."},
        {"Falha!", "Falha!"},
        {"Falha?", "Falha?."},
        {"Erro 5", "Erro 5."},
        {"a\n", "a\n"},
        {"", ""},
        {"Falha,", "Falha,"},
        {"Falha/", "Falha/."},
        {"Falha)", "Falha)"},
        {"Ação", "Ação."},
    };
    Confere(TextoCaixaErro, casos);
}

TEST(PastaDoExecutavel, AteOUltimoSeparador) {
#ifdef _WIN32
    const Caso casos[] = {
        {"C:\\Zirel\\vardelo.exe", "C:\\Zirel\\"},
        {"C:vardelo.exe", "C:"},
        {"C:/Zirel/vardelo.exe", "C:"},
        {"\\\\servidor\\Zirel\\vardelo.exe", "\\\\servidor\\Zirel\\"},
        {"vardelo.exe", ""},
        {"", ""},
    };
#else
    const Caso casos[] = {
        {"/opt/Zirel/vardelo", "/opt/Zirel/"}, {"/vardelo", "/"}, {"opt/Zirel/", "opt/Zirel/"},
        {"C:\\Zirel\\vardelo.exe", ""},        {"vardelo", ""},   {"", ""},
    };
#endif
    Confere(PastaDoExecutavel, casos);
}
