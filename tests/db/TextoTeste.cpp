/*
 * Checks text conversion between UTF-8 and the one-byte code page, both ways, and from UTF-16 to
 * UTF-8.
 */
#include "db/Erros.h"
#include "db/Texto.h"

#include <gtest/gtest.h>

namespace vardelo {
namespace {

TEST(Texto, AcentosViramUmByteDaPaginaDeCodigo) {
    EXPECT_EQ(ParaAnsi("Conceição"), std::string("Concei\xE7\xE3o"));
    EXPECT_EQ(ParaAnsi("€ – “x”"), std::string("\x80 \x96 \x93x\x94"));
    EXPECT_EQ(DeAnsi("Concei\xE7\xE3o"), "Conceição");
}

TEST(Texto, TodoByteVoltaIgual) {
    std::string todos;
    for (int b = 1; b < 256; ++b)
        todos += static_cast<char>(b);
    EXPECT_EQ(ParaAnsi(DeAnsi(todos)), todos);
}

TEST(Texto, CaractereForaDaPaginaViraInterrogacao) {
    EXPECT_EQ(ParaAnsi("a中b"), "a?b");
}

TEST(Texto, Utf8InvalidoEhRecusado) {
    // 0xC3 opens a two-byte sequence, but the text ends there.
    EXPECT_THROW(ParaAnsi("a\xC3"), ErroCliente);
}

TEST(Texto, Utf16NasDuasOrdens) {
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    EXPECT_EQ(DeUtf16(std::string("C\0\xE7\0", 4), false), "Cç");
    EXPECT_EQ(DeUtf16(std::string("\0C\0\xE7", 4), true), "Cç");
    // The surrogate pair D83D DE00 must join into one character of four UTF-8 bytes.
    EXPECT_EQ(DeUtf16(std::string("\x3D\xD8\x00\xDE", 4), false), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace vardelo
