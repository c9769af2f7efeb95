// One field of the terminal's CSV files, as a spreadsheet will read it back.
#include "cli/Csv.h"

#include <gtest/gtest.h>

namespace vardelo::cli {
namespace {

TEST(Csv, CampoComoAPlanilhaLe) {
    const struct {
        const char* texto;
        const char* campo;
    } casos[] = {
        {"Maria da Silva", "Maria da Silva"},
        {"", ""},
        {"Silva; Filhos", "\"Silva; Filhos\""},
        {"O \"Zé\"", "\"O \"\"Zé\"\"\""},
        {"linha\nquebrada", "\"linha\nquebrada\""},
        // What a spreadsheet would evaluate is shown as text.
        {"=1+2", "'=1+2"},
        {"+55 11", "'+55 11"},
        {"-5", "'-5"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\rx", "\"'\rx\""},
        {"=HYPERLINK(\"http://x\";\"y\")", "\"'=HYPERLINK(\"\"http://x\"\";\"\"y\"\")\""},
        {"a=b", "a=b"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.texto);
        EXPECT_EQ(CampoCsv(caso.texto), caso.campo);
    }
}

} // namespace
} // namespace vardelo::cli
