// Start-up helpers: window title, error box text and the executable's folder.
#include "app/Aplicacao.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* entrada;
    const char* esperado;
};

// Taking the table by reference lets N come from its length, so rows can be added without keeping
// a count.
template <size_t N> void Confere(QString (*funcao)(const QString&), const Caso (&casos)[N]) {
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.entrada);
        EXPECT_EQ(funcao(QString::fromUtf8(caso.entrada)).toStdString(), caso.esperado);
    }
}

} // namespace

TEST(TituloAplicacao, NomeDoExecutavelSemPastaNemExtensao) {
    // The name starts after the last slash or backslash and ends at its first dot, so ".oculto"
    // gives nothing. The first letter stays as it is and the others go to lower case: "VarDelo"
    // becomes "Vardelo", but "vardelo" keeps its small v.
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
    // The last character decides by its code: above 0x2E, the dot itself, a dot is added. So "?"
    // (0x3F) and "/" (0x2F) get one, while "!" (0x21), "," (0x2C) and a line break do not. Empty
    // text stays empty.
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
    // Only the backslash and the colon count as separators here, so "C:/Zirel/vardelo.exe" is cut
    // right after the colon.
    const Caso casos[] = {
        {"C:\\Zirel\\vardelo.exe", "C:\\Zirel\\"},
        {"C:vardelo.exe", "C:"},
        {"C:/Zirel/vardelo.exe", "C:"},
        {"\\\\servidor\\Zirel\\vardelo.exe", "\\\\servidor\\Zirel\\"},
        {"vardelo.exe", ""},
        {"", ""},
    };
#else
    // Only the slash separates here; a path with backslashes is one plain name and has no folder.
    const Caso casos[] = {
        {"/opt/Zirel/vardelo", "/opt/Zirel/"}, {"/vardelo", "/"}, {"opt/Zirel/", "opt/Zirel/"},
        {"C:\\Zirel\\vardelo.exe", ""},        {"vardelo", ""},   {"", ""},
    };
#endif
    Confere(PastaDoExecutavel, casos);
}

#ifdef __linux__
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The window program writes no core dump (its memory holds the password typed in the login box):
// its core size limit is zero while it runs.
TEST(Processo, JanelaSemDespejoDeMemoria) {
    const pid_t filho = fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Dumps allowed as far as this machine lets them, so that the zero is the program's own.
        rlimit limite{};
        getrlimit(RLIMIT_CORE, &limite);
        limite.rlim_cur = limite.rlim_max;
        setrlimit(RLIMIT_CORE, &limite);
        // With a hard limit of zero the test could not tell who set it, so code 126 asks the
        // parent to skip.
        if (limite.rlim_max == 0)
            _exit(126);
        execl(VARDELO_PROGRAMA, VARDELO_PROGRAMA, static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit leaves without running the test program's own exit
        // handlers in the child.
        _exit(127);
    }
    std::string linha;
    // Polls for about ten seconds at most, 200 rounds of 50 ms, reading the limits afresh each
    // time.
    for (int i = 0; i < 200 && linha.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream limites("/proc/" + std::to_string(filho) + "/limits");
        for (std::string l; std::getline(limites, l);)
            if (l.rfind("Max core file size", 0) == 0 && l.find(" 0 ") != std::string::npos)
                linha = l;
    }
    kill(filho, SIGKILL);
    int estado = 0;
    // Reaps the child and gets the exit code that the skip depends on.
    waitpid(filho, &estado, 0);
    if (WIFEXITED(estado) && WEXITSTATUS(estado) == 126)
        GTEST_SKIP() << "this machine allows no core dumps at all";
    EXPECT_FALSE(linha.empty()) << "the core size limit never went to zero";
}
#endif
