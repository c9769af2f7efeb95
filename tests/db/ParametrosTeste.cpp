/*
 * Checks, byte by byte, the parameter blocks for attaching and for starting a transaction, and
 * then the login read from the environment. Blocks are compared whole, so an extra, missing or
 * moved item fails.
 */
#include "db/Erros.h"
#include "db/Parametros.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vardelo {
namespace {

TEST(Parametros, DpbTemVersaoUsuarioESenhaENadaMais) {
    // After the version byte, each item is a code, a length and its bytes. The length counts
    // converted bytes: "aço" is 3, though UTF-8 takes 4.
    const std::vector<char> esperado{1, 28, 6, 'S', 'Y', 'S', 'D', 'B', 'A', 29, 3, 'a', char(0xE7), 'o'};
    EXPECT_EQ(MontaDpb(Credenciais{"SYSDBA", "aço"}), esperado);
}

TEST(Parametros, DpbComSenhaVaziaAindaLevaOItem) {
    const std::vector<char> esperado{1, 28, 1, 'u', 29, 0};
    EXPECT_EQ(MontaDpb(Credenciais{"u", ""}), esperado);
}

TEST(Parametros, DpbRecusaValorQueNaoCabeEmUmByteDeTamanho) {
    EXPECT_THROW(MontaDpb(Credenciais{"SYSDBA", std::string(256, 'x')}), ErroCliente);
    EXPECT_NO_THROW(MontaDpb(Credenciais{"SYSDBA", std::string(255, 'x')}));
}

TEST(Parametros, TpbLeituraConfirmadaComVersaoSemEspera) {
    const std::vector<char> esperado{3, 15, 17, 7};
    EXPECT_EQ(MontaTpb(), esperado);
}

// A null value removes the variable; on Windows an empty value does that.
void DefineAmbiente(const char* nome, const char* valor) {
#ifdef _WIN32
    _putenv_s(nome, valor ? valor : "");
#else
    if (valor)
        ::setenv(nome, valor, 1);
    else
        ::unsetenv(nome);
#endif
}

TEST(Parametros, CredenciaisDoAmbiente) {
    DefineAmbiente("ISC_USER", nullptr);
    DefineAmbiente("ISC_PASSWORD", "segredo-do-teste");
    const Credenciais padrao = Credenciais::DoAmbiente();
    EXPECT_EQ(padrao.usuario, "SYSDBA");
    EXPECT_EQ(padrao.senha, "segredo-do-teste");
    DefineAmbiente("ISC_USER", "TECNICO");
    EXPECT_EQ(Credenciais::DoAmbiente().usuario, "TECNICO");
}

} // namespace
} // namespace vardelo
