#include "db/ArquivoIni.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace vardelo {
namespace {

struct CasoIni {
    const char* nome;
    std::string texto;
    std::string esperado;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case shows its name instead of
// a dump of the struct's bytes.
void PrintTo(const CasoIni& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class LeituraIni : public ::testing::TestWithParam<CasoIni> {};

TEST_P(LeituraIni, SegueAsRegrasDoLeitorDoSistema) {
    EXPECT_EQ(ValorIni(GetParam().texto, "BANCO", "CAMINHOLOCAL"), GetParam().esperado);
}

// The length limit counts characters, not bytes: 2046 x's followed by two ç keep one ç, which is
// 2047 characters but 2048 bytes in UTF-8. A repeated section is not merged with the first, so a
// key found only in the second [BANCO] reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Casos, LeituraIni,
    ::testing::Values(
        CasoIni{"simples", "[BANCO]\r\nCAMINHOLOCAL=C:\\Zirel\\db.fdb\r\n", "C:\\Zirel\\db.fdb"},
        CasoIni{"minusculasEBrancos", "[banco]\n  caminholocal  =  srv:/dados/db.fdb   \n",
                "srv:/dados/db.fdb"},
        CasoIni{"brancosNoNomeDaSecao", "[ Banco ]\ncaminhoLocal=x\n", "x"},
        CasoIni{"aspasDuplas", "[BANCO]\nCAMINHOLOCAL=\" a b \"\n", " a b "},
        CasoIni{"aspasSimples", "[BANCO]\nCAMINHOLOCAL='x.fdb'\n", "x.fdb"},
        CasoIni{"aspasDiferentes", "[BANCO]\nCAMINHOLOCAL=\"x.fdb'\n", "\"x.fdb'"},
        CasoIni{"umaAspa", "[BANCO]\nCAMINHOLOCAL=\"\n", "\""},
        CasoIni{"tabulacao", "[BANCO]\nCAMINHOLOCAL=\tx\t\n", "x"},
        CasoIni{"outraSecao", "[OUTRA]\nCAMINHOLOCAL=x\n", ""},
        CasoIni{"semChave", "[BANCO]\nSERVIDOR=x\n", ""},
        CasoIni{"chaveAntesDeSecao", "CAMINHOLOCAL=x\n[BANCO]\n", ""}, CasoIni{"vazio", "", ""},
        CasoIni{"soBrancos", "[BANCO]\nCAMINHOLOCAL=    \n", ""},
        CasoIni{"primeiraChaveVence", "[BANCO]\nCAMINHOLOCAL=a\nCAMINHOLOCAL=b\n", "a"},
        CasoIni{"primeiraSecaoVence", "[BANCO]\nX=1\n[BANCO]\nCAMINHOLOCAL=b\n", ""},
        CasoIni{"igualNoValor", "[BANCO]\nCAMINHOLOCAL=a=b\n", "a=b"},
        CasoIni{"finalDeLinhaMac", "[BANCO]\rCAMINHOLOCAL=a\r", "a"},
        CasoIni{"corteEm2047", "[BANCO]\nCAMINHOLOCAL=" + std::string(3000, 'x') + "\n",
                std::string(2047, 'x')},
        CasoIni{"corteContaCaracteres", "[BANCO]\nCAMINHOLOCAL=" + std::string(2046, 'x') + "çç\n",
                std::string(2046, 'x') + "ç"}),
    [](const auto& caso) { return std::string(caso.param.nome); });

class ArquivoIniEmDisco : public ::testing::Test {
protected:
    // The stream is a temporary, closed at the end of the statement, so the bytes are on file
    // before Le() opens it. Binary mode keeps Windows from expanding line feeds, which would also
    // break UTF-16 text.
    void Escreve(const std::string& bytes) { std::ofstream(arquivo_, std::ios::binary) << bytes; }
    std::string Le() { return LeValorIni(arquivo_, "BANCO", "CAMINHOLOCAL"); }
    teste::PastaTemporaria pasta_;
    // Built from pasta_, so it has to stay declared after it.
    std::filesystem::path arquivo_ = pasta_ / "BaseZirel.ini";
};

TEST_F(ArquivoIniEmDisco, TextoAnsiViraUtf8) {
    Escreve("[BANCO]\r\nCAMINHOLOCAL=C:\\Concei\xE7\xE3o\\db.fdb\r\n");
    EXPECT_EQ(Le(), "C:\\Conceição\\db.fdb");
}

TEST_F(ArquivoIniEmDisco, ArquivoUtf16ComMarca) {
    const std::u16string texto = u"[BANCO]\r\nCAMINHOLOCAL=C:\\Conceição\\db.fdb\r\n";
    std::string le("\xFF\xFE"), be("\xFE\xFF");
    for (char16_t c : texto) {
        // Little endian puts the low byte first: ç, U+00E7, becomes E7 00 here and 00 E7 in the
        // big-endian copy.
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    Escreve(le);
    EXPECT_EQ(Le(), "C:\\Conceição\\db.fdb");
    Escreve(be);
    EXPECT_EQ(Le(), "C:\\Conceição\\db.fdb");
}

TEST_F(ArquivoIniEmDisco, ArquivoAusenteOuPastaDaVazio) {
    // Nothing has been written yet, so the path does not exist; the next step puts a folder at the
    // same path.
    EXPECT_EQ(Le(), "");
    std::filesystem::create_directory(arquivo_);
    EXPECT_EQ(Le(), "");
}

TEST_F(ArquivoIniEmDisco, BytesAleatoriosNaoDerrubam) {
    std::mt19937 gerador(7);
    for (int rodada = 0; rodada < 20; ++rodada) {
        std::string bytes(4096, '\0');
        for (char& b : bytes)
            b = static_cast<char>(gerador());
        // Odd rounds put a valid section and key in front, so the noise also reaches the value
        // handling and not just the search for the section.
        if (rodada % 2)
            bytes = "[BANCO]\nCAMINHOLOCAL=" + bytes;
        Escreve(bytes);
        // 2047 characters of at most four UTF-8 bytes each bound the result at 8188 bytes.
        EXPECT_LE(Le().size(), 2047u * 4);
    }
}

TEST_F(ArquivoIniEmDisco, ValorDeUmMegaEhCortado) {
    Escreve("[BANCO]\nCAMINHOLOCAL=" + std::string(1 << 20, 'a') + "\n");
    EXPECT_EQ(Le(), std::string(2047, 'a'));
}

} // namespace
} // namespace vardelo
