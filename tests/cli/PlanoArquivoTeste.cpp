// The plan file's text and the exclusions list, without databases.
#include "cli/PlanoArquivo.h"

#include <gtest/gtest.h>

namespace vardelo::cli {
namespace {

// Names holding the separator, quotes and a formula's first character survive a round trip as
// one field each; roles, codes, spellings and person links come back as written. The fields
// --completar would fill are shown on their row and ignored when the plan is read back.
TEST(PlanoArquivo, IdaEVolta) {
    // The first group is a CNPJ typed two ways, so grafiasUnidas is true and one member is the
    // survivor. The second has the same CPF twice with both members Fora, which gives rows with no
    // spelling mark.
    const std::vector<GrupoPlano> grupos{
        {"12345678000195",
         true,
         {{0, "12345678000195", 33, 5, "Padaria; \"Pão\" de Mel", Papel::Sobrevivente},
          {0, "12.345.678/0001-95", 25, 0, "=HIPERLINK(\"x\")", Papel::Duplicata}}},
        {"51730826407",
         false,
         {{0, "51730826407", 41, 22, "Maria", Papel::Fora}, {0, "51730826407", 6, 0, "", Papel::Fora}}},
    };
    // The fill-in texts are keyed by member code: 25 and 6 have one, so the rows of 33 and 41 end
    // in an empty last field.
    const std::string texto =
        TextoPlano(Sistema::Integrado, grupos, {{25, "CLI_FONE=3333-4444 | CLI_EMAIL=a;b@c"}, {6, "=1+1"}});
    // Group numbers come from the position in the vector, starting at 1. The two literals of code
    // 25's row join into a single line of nine fields.
    EXPECT_EQ(texto,
              "\xEF\xBB\xBFsistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar\r\n"
              "integrado;1;12345678000195;33;\"Padaria; \"\"Pão\"\" de Mel\";sobrevivente;5;unidas;\r\n"
              "integrado;1;12.345.678/0001-95;25;\"'=HIPERLINK(\"\"x\"\")\";duplicata;0;unidas;"
              "\"CLI_FONE=3333-4444 | CLI_EMAIL=a;b@c\"\r\n"
              "integrado;2;51730826407;41;Maria;fora;22;;\r\n"
              "integrado;2;51730826407;6;;fora;0;;'=1+1\r\n");
    // The second pass drops the three bytes of the byte order mark, since a plan must read the
    // same with or without it.
    for (const std::string& lido : {texto, std::string(texto.substr(3))}) {
        const PlanoLido plano = LePlanoTexto(lido);
        EXPECT_EQ(plano.sistema, Sistema::Integrado);
        // ASSERT rather than EXPECT, because the lines below index both groups.
        ASSERT_EQ(plano.grupos.size(), 2u);
        EXPECT_EQ(plano.grupos[0].documento, "12345678000195");
        EXPECT_TRUE(plano.grupos[0].grafiasUnidas);
        EXPECT_EQ(plano.grupos[1].documento, "51730826407");
        EXPECT_FALSE(plano.grupos[1].grafiasUnidas);
        std::vector<std::tuple<int, std::string, int32_t, int32_t, std::string, Papel>> membros;
        for (const GrupoPlano& g : plano.grupos)
            for (const MembroPlano& m : g.membros)
                membros.emplace_back(m.linha, m.documento, m.codigo, m.financeiro, m.nome, m.papel);
        // The apostrophe put before "=" stays in the name that is read back, so that name differs
        // from the one written. The outer parentheses keep the macro from splitting the braced
        // list at its commas.
        EXPECT_EQ(membros, (decltype(membros){
                               {2, "12345678000195", 33, 5, "Padaria; \"Pão\" de Mel", Papel::Sobrevivente},
                               {3, "12.345.678/0001-95", 25, 0, "'=HIPERLINK(\"x\")", Papel::Duplicata},
                               {4, "51730826407", 41, 22, "Maria", Papel::Fora},
                               {5, "51730826407", 6, 0, "", Papel::Fora}}));
    }
}

// A spreadsheet may save with LF alone, and a whole group left out needs no survivor.
TEST(PlanoArquivo, FimDeLinhaSoLfEGrupoTodoFora) {
    // The group number need not start at 1, financeiro may be empty, and the blank last line adds
    // no member.
    const PlanoLido plano =
        LePlanoTexto("sistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar\n"
                     "quenlo;7;08346271913;36;José;fora;;;\n"
                     "quenlo;7;08346271913;8;José;fora;;;\n\n");
    EXPECT_EQ(plano.sistema, Sistema::Quenlo);
    ASSERT_EQ(plano.grupos.size(), 1u);
    EXPECT_EQ(plano.grupos[0].membros.size(), 2u);
}

TEST(PlanoArquivo, ErrosComAsLinhas) {
    // Errors name the line of the text, counting the header as 1. The row with group "0" and
    // financeiro "abc" yields two errors, so reading goes on after the first. An unclosed quote is
    // reported on the line where it opens. 99999999999 is all digits but does not fit the int32_t
    // code, and is refused as not a number.
    struct Caso {
        std::string texto;
        std::vector<std::string> erros;
    } casos[] = {
        {"", {"linha 1: o plano está vazio"}},
        {"documento;codigo\r\n",
         {"linha 1: o cabeçalho deve ser "
          "\"sistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar\""}},
        {std::string(kCabecalhoPlano) + "\r\nintegrado;1;123;4;x;duplicata\r\n",
         {"linha 2: 6 campos; cada linha do plano tem 9"}},
        {std::string(kCabecalhoPlano) + "\r\nintegrado;1;123;4;\"x;duplicata;;;\r\n",
         {"linha 2: aspas sem fechar"}},
        {std::string(kCabecalhoPlano) +
             "\r\nintegrado;1;11144477735;4;x;sobrevivente;;;\r\nquenlo;1;11144477735;5;x;duplicata;;;\r\n",
         {"linha 3: sistema \"quenlo\", mas o plano é do sistema integrado"}},
        {std::string(kCabecalhoPlano) + "\r\nintegrado;0;11144477735;4;x;sobrevivente;abc;;\r\n",
         {"linha 2: grupo \"0\" não é um número de grupo", "linha 2: financeiro \"abc\" não é um código"}},
        {std::string(kCabecalhoPlano) + "\r\nintegrado;1;11144477735;99999999999;x;sobrevivente;;;\r\n",
         {"linha 2: código \"99999999999\" desconhecido (não é um número)"}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.texto);
        try {
            LePlanoTexto(caso.texto);
            // Reached only when nothing was thrown; without it an accepted bad plan would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const ErroPlanoArquivo& e) {
            // Compares the whole vector, so an extra, missing or reordered message fails too.
            EXPECT_EQ(e.erros, caso.erros);
        }
    }
}

// The exclusions list: a number matches every spelling of its digits; comments and blanks do
// not count; a text without digits matches only itself.
TEST(NaoUnificar, Lista) {
    // The second line has spaces before the number and a comment after it; the third is commented
    // out entirely, so its number must not match.
    const NaoUnificar lista = NaoUnificar::DoTexto("\xEF\xBB\xBF# família\r\n  517.308.264-07  # pai\r\n"
                                                   "#12345678000195\nSEM CPF\n\n");
    // Ten of the eleven digits do not match, text entries are case-sensitive, and the list's blank
    // lines do not make an empty document match.
    struct Caso {
        const char* documento;
        bool contem;
    } casos[] = {
        {"51730826407", true}, {"517.308.264-07", true}, {" 517 308 264 07", true}, {"12345678000195", false},
        {"SEM CPF", true},     {"sem cpf", false},       {"5173082640", false},     {"", false}};
    for (const Caso& c : casos)
        EXPECT_EQ(lista.Contem(c.documento), c.contem) << c.documento;
    EXPECT_TRUE(NaoUnificar::DoTexto("# só comentários\n\n").Vazio());
}

} // namespace
} // namespace vardelo::cli
