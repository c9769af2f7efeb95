// Check digits and spellings of document numbers.
#include "cli/Documentos.h"

#include <gtest/gtest.h>

using namespace vardelo::cli;

// In 12345678909 the weighted sums are 210 and 255, with remainders 1 and 2 modulo 11, which give
// the check digits 0 and 9; 12345678900 therefore fails on its last digit.
TEST(Documentos, DigitosVerificadores) {
    struct Caso {
        const char* numero;
        bool valido;
    } casos[] = {{"12345678000195", true},  {"58213947000160", true}, {"22714095000141", false},
                 {"17638254000135", false}, {"12345678909", true},    {"51730826407", true},
                 {"12345678900", false},    {"1234567800019", false}, {"1234567890A", false}};
    for (const Caso& c : casos) {
        const std::string n = c.numero;
        // Whatever is not 14 characters long goes to the CPF check, so that function must also
        // refuse 13 digits, or 10 digits and a letter, without throwing.
        const bool valido = n.size() == 14 ? CnpjValido(n) : CpfValido(n);
        EXPECT_EQ(valido, c.valido) << n;
    }
}

TEST(Documentos, GrafiasEDigitosErrados) {
    // Each pair is a document and the code of the record holding it. Both texts starting with 227
    // reduce to the digits 22714095000141, so they form one group although their punctuation
    // differs.
    const std::vector<Ocorrencia> ocorrencias{{"12345678000195", 3},      {"12.345.678/0001-95", 25},
                                              {"12345678000195", 33},     {"123.456.789-09", 30},
                                              {"123.456.789-09 ", 27},    {"22714095000141", 11},
                                              {"227.140.950/001-41", 12}, {"ABC", 9}};
    const auto grafias = GrafiasDiferentes(ocorrencias);
    ASSERT_EQ(grafias.size(), 2u);
    EXPECT_EQ(grafias[0].normalizado, "12345678000195");
    ASSERT_EQ(grafias[0].grafias.size(), 2u);
    EXPECT_EQ(grafias[0].grafias[0].second, (std::vector<int32_t>{3, 33}));
    EXPECT_EQ(grafias[0].grafias[1].first, "12.345.678/0001-95");
    EXPECT_EQ(grafias[1].normalizado, "22714095000141"); // a trailing blank is not another spelling

    const auto errados = DigitosErrados(ocorrencias);
    // The expected order is not the input order: code 12 comes before code 11 here. ABC, which has
    // no digits, is not reported as a wrong number.
    ASSERT_EQ(errados.size(), 2u);
    EXPECT_EQ(errados[0].documento, "227.140.950/001-41");
    EXPECT_STREQ(errados[1].tipo, "CNPJ");
    EXPECT_EQ(errados[1].codigos, (std::vector<int32_t>{11}));
}
