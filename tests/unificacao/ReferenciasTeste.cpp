// References the plan does not list: found in the catalog, their duplicates left whole by
// default, repointed on request by both engines, and undone.
#include "desfazer/Desfazimento.h"
#include "diario/DiarioSqlite.h"
#include "merge/Descoberta.h"
#include "tests/unificacao/Instalacao.h"
#include "tools/Bancos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;

// A column outside the plan, the table it points at and its key.
struct Oculta {
    bool financeiro;
    const char* tabela;
    const char* coluna;
};

// The installation's own tables and columns that point at clients and persons.
const Oculta kOcultas[] = {
    {false, "TB_ORDEMSERVICO", "CLI_CODIGO"}, // no key to TB_Clientes
    {false, "TB_VISITAS", "CLIENTE"},         // plain foreign key
    {false, "TB_PEDIDOS", "CLI_CODIGO"},      // ON DELETE CASCADE
    {false, "TB_AVISOS", "DESTINO"},          // ON DELETE SET NULL
    {false, "TB_ANOTACOES", "CLI_CODIGO"},    // no primary key
    {true, "TB_AVALISTAS", "AVALISTA"},       // ON DELETE SET NULL
    {true, "TB_HISTORICO", "PES_CODIGO"},     // BIGINT, no primary key
    {true, "TB_PARCELAS", "PES_CODIGO"},      // ON DELETE CASCADE
    {true, "TB_RECIBOS", "PES_CODIGO"},       // no key to TB_Pessoas
};

class Referencias : public teste::Instalacao {
protected:
    // Three groups in both databases (client c links to person c * 10). The installation's
    // tables point at the duplicates of the first two groups; the third has none.
    void Preenche() {
        for (const char* sql : {
                 "CREATE TABLE TB_OrdemServico (OS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER)",
                 "CREATE TABLE TB_Visitas (VIS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, "
                 "CONSTRAINT FK_VISITAS FOREIGN KEY (CLIENTE) REFERENCES TB_Clientes (CLI_CODIGO))",
                 "CREATE TABLE TB_Pedidos (PED_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER, "
                 "CONSTRAINT FK_PEDIDOS FOREIGN KEY (CLI_CODIGO) REFERENCES TB_Clientes (CLI_CODIGO) "
                 "ON DELETE CASCADE)",
                 "CREATE TABLE TB_Avisos (AVI_CODIGO INTEGER NOT NULL PRIMARY KEY, DESTINO INTEGER, "
                 "CONSTRAINT FK_AVISOS FOREIGN KEY (DESTINO) REFERENCES TB_Clientes (CLI_CODIGO) "
                 "ON DELETE SET NULL)",
                 "CREATE TABLE TB_Anotacoes (CLI_CODIGO INTEGER, NOTA VARCHAR(20))",
                 "CREATE VIEW V_Clientes (CLI_CODIGO, CLI_NOME) AS SELECT CLI_CODIGO, CLI_NOME FROM "
                 "TB_Clientes",
                 "CREATE TABLE TB_Etiquetas (ETI_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO "
                 "VARCHAR(10))",
                 "INSERT INTO TB_OrdemServico VALUES (1, 20)",
                 "INSERT INTO TB_OrdemServico VALUES (2, 20)",
                 "INSERT INTO TB_OrdemServico VALUES (3, 30)",
                 "INSERT INTO TB_Anotacoes VALUES (20, 'a')",
                 "INSERT INTO TB_Anotacoes VALUES (20, 'a')",
                 "INSERT INTO TB_Etiquetas VALUES (1, '10')",
             })
            zirel_.Executa(sql);
        for (const char* sql : {
                 "CREATE TABLE TB_Recibos (REC_CODIGO INTEGER NOT NULL PRIMARY KEY, PES_CODIGO INTEGER)",
                 "CREATE TABLE TB_Parcelas (PAR_CODIGO INTEGER NOT NULL PRIMARY KEY, PES_CODIGO INTEGER, "
                 "CONSTRAINT FK_PARCELAS FOREIGN KEY (PES_CODIGO) REFERENCES TB_Pessoas (PES_CODIGO) "
                 "ON DELETE CASCADE)",
                 "CREATE TABLE TB_Avalistas (AVA_CODIGO INTEGER NOT NULL PRIMARY KEY, AVALISTA INTEGER, "
                 "CONSTRAINT FK_AVALISTAS FOREIGN KEY (AVALISTA) REFERENCES TB_Pessoas (PES_CODIGO) "
                 "ON DELETE SET NULL)",
                 "CREATE TABLE TB_Historico (PES_CODIGO BIGINT, TEXTO VARCHAR(20))",
             })
            financeiro_.Executa(sql);
        for (const auto& [documento, codigos] : std::vector<std::pair<std::string, std::vector<int>>>{
                 {"52998224725", {30, 20, 10}}, {"11144477735", {60, 50}}, {"39053344705", {90, 80}}}) {
            for (int c : codigos) {
                Pessoa(c * 10, documento);
                ReferenciasPessoa(c * 10);
                Cliente(c, documento, c * 10);
                ReferenciasCliente(c);
            }
        }
        for (const char* sql :
             {"INSERT INTO TB_Visitas VALUES (1, 10)", "INSERT INTO TB_Pedidos VALUES (1, 50)",
              "INSERT INTO TB_Avisos VALUES (1, 10)"})
            zirel_.Executa(sql);
        for (const char* sql :
             {"INSERT INTO TB_Recibos VALUES (1, 200)", "INSERT INTO TB_Parcelas VALUES (1, 500)",
              "INSERT INTO TB_Avalistas VALUES (1, 100)", "INSERT INTO TB_Historico VALUES (200, 'x')"})
            financeiro_.Executa(sql);
    }

    // Every row of every table of both databases, every column's bytes.
    std::string Tudo() {
        std::string texto;
        for (BancoTeste* banco : {&zirel_, &financeiro_}) {
            const unsigned short dialeto = banco == &zirel_ ? 1 : 3;
            std::vector<std::string> tabelas;
            for (const auto& l : banco->Linhas("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                               "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                               "ORDER BY 1"))
                tabelas.push_back(l[0]);
            Conexao conexao(ConfiguracaoConexao{"DB_Despejo", "", banco->Nome(), dialeto},
                            teste::CredenciaisEmbutidas());
            for (const std::string& t : tabelas)
                for (const std::string& l : ferramentas::LinhasDaTabela(conexao, t))
                    texto += t + ": " + l + "\n";
            conexao.Rollback();
        }
        return texto;
    }

    // What no merge may leave: a row of the installation's tables pointing at a missing client
    // or person; and what no delete rule may do: rows gone or codes nulled.
    void Intactas(const std::map<std::string, long long>& linhasAntes) {
        for (const Oculta& o : kOcultas) {
            BancoTeste& banco = o.financeiro ? financeiro_ : zirel_;
            const std::string tabela = o.tabela, coluna = o.coluna;
            const std::string referida =
                o.financeiro ? "TB_Pessoas p WHERE p.PES_CODIGO" : "TB_Clientes c WHERE c.CLI_CODIGO";
            EXPECT_EQ(banco.Inteiro("SELECT COUNT(*) FROM " + tabela + " t WHERE NOT EXISTS (SELECT 1 FROM " +
                                    referida + " = t." + coluna + ")"),
                      0)
                << tabela << "." << coluna << " points at a deleted row";
            EXPECT_EQ(banco.Inteiro("SELECT COUNT(*) FROM " + tabela + " WHERE " + coluna + " IS NOT NULL"),
                      linhasAntes.at(tabela))
                << tabela << ": rows deleted or nulled";
        }
    }

    std::map<std::string, long long> Linhas() {
        std::map<std::string, long long> n;
        for (const Oculta& o : kOcultas)
            n[o.tabela] = (o.financeiro ? financeiro_ : zirel_)
                              .Inteiro(std::string("SELECT COUNT(*) FROM ") + o.tabela);
        return n;
    }

    ResultadoDesfazer Desfazer(const fs::path& diario) {
        Sessao componentes(teste::CredenciaisEmbutidas());
        return Desfaz(componentes, diario, {},
                      [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
                          return DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho);
                      });
    }

    std::vector<std::string> Clientes() {
        return Codigos(zirel_, "SELECT CLI_CODIGO FROM TB_Clientes ORDER BY 1");
    }
    std::vector<std::string> Pessoas() {
        return Codigos(financeiro_, "SELECT PES_CODIGO FROM TB_Pessoas ORDER BY 1");
    }
};

// Discovery finds keys of every delete rule and integer columns named after the key, in both
// databases; it leaves out the plan's columns, the key, views and columns of another type.
TEST_F(Referencias, DescobertaLeOCatalogo) {
    Preenche();
    const struct {
        bool financeiro;
        std::vector<ColunaReferencia> esperadas;
    } casos[] = {
        {false,
         {{false, "TB_ANOTACOES", "CLI_CODIGO", "", ""},
          {false, "TB_AVISOS", "DESTINO", "FK_AVISOS", "SET NULL"},
          {false, "TB_ORDEMSERVICO", "CLI_CODIGO", "", ""},
          {false, "TB_PEDIDOS", "CLI_CODIGO", "FK_PEDIDOS", "CASCADE"},
          {false, "TB_VISITAS", "CLIENTE", "FK_VISITAS", "RESTRICT"}}},
        {true,
         {{true, "TB_AVALISTAS", "AVALISTA", "FK_AVALISTAS", "SET NULL"},
          {true, "TB_HISTORICO", "PES_CODIGO", "", ""},
          {true, "TB_PARCELAS", "PES_CODIGO", "FK_PARCELAS", "CASCADE"},
          {true, "TB_RECIBOS", "PES_CODIGO", "", ""}}},
    };
    for (const auto& caso : casos) {
        Conexao& conexao = caso.financeiro ? componentes_.Financeiro() : componentes_.Zirel();
        conexao.DefineNomeBanco(caso.financeiro ? financeiro_.Nome() : zirel_.Nome());
        conexao.Abre();
        std::vector<ColunaReferencia> achadas = DescobreReferencias(conexao, caso.financeiro);
        // A plain key's rule reads RESTRICT or NO ACTION depending on how it was declared.
        for (ColunaReferencia& c : achadas)
            if (c.regraExclusao == "NO ACTION")
                c.regraExclusao = "RESTRICT";
        EXPECT_EQ(achadas, caso.esperadas);
    }
    const struct {
        const char* tabela;
        const char* coluna;
        EstadoColuna estado;
    } colunas[] = {
        {"TB_ORDEMSERVICO", "CLI_CODIGO", EstadoColuna::Inteira},
        {"TB_ETIQUETAS", "CLI_CODIGO", EstadoColuna::NaoInteira},
        {"V_CLIENTES", "CLI_CODIGO", EstadoColuna::Visao},
        {"TB_NADA", "CLI_CODIGO", EstadoColuna::SemTabela},
        {"TB_ORDEMSERVICO", "CLIENTE", EstadoColuna::SemColuna},
        {"RDB$RELATIONS", "RDB$RELATION_ID", EstadoColuna::SemTabela},
    };
    for (const auto& c : colunas)
        EXPECT_EQ(InspecionaColuna(componentes_.Zirel(), c.tabela, c.coluna), c.estado) << c.tabela;
    componentes_.DesfazPendentes();
}

// The default check counts the rows that point at deleted codes, with or without an index on the
// column, across more codes than one execution of the counting block takes (2,909): the last
// code, in the second execution's part of the list, is pointed at too.
TEST_F(Referencias, ContaOQueApontaParaCodigosExcluidos) {
    Preenche();
    for (int i = 0; i < 300; ++i)
        zirel_.Executa("INSERT INTO TB_OrdemServico VALUES (" + std::to_string(1000 + i) + ", " +
                       std::to_string(2000 + i % 150) + ")");
    zirel_.Executa("INSERT INTO TB_OrdemServico VALUES (5000, 200000)");
    zirel_.Executa("INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (900000, 200000)");
    std::vector<int32_t> codigos{20};
    for (int32_t c = 2000; c < 2150; c += 2)
        codigos.push_back(c); // 75 codes, each pointed at twice
    for (int32_t c = 5000; c < 5100; ++c)
        codigos.push_back(c); // pointed at by nothing
    for (int32_t c = 100000; c < 103200; ++c)
        codigos.push_back(c);  // pointed at by nothing, past the first execution's codes
    codigos.push_back(200000); // the last code, in the second execution
    codigos.push_back(10);
    componentes_.Zirel().DefineNomeBanco(zirel_.Nome());
    componentes_.Zirel().Abre();
    const struct {
        const char* tabela;
        const char* coluna;
        bool indice;
        long linhas;
    } casos[] = {
        {"TB_ORDEMSERVICO", "CLI_CODIGO", false, 2 + 150 + 1},
        {"TB_VISITAS", "CLIENTE", true, 1},
        {"TB_CONTRATO", "CLI_CODIGO", true, 2 + 1},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TemIndice(componentes_.Zirel(), caso.tabela, caso.coluna), caso.indice) << caso.tabela;
        EXPECT_EQ(ContaApontando(componentes_.Zirel(), caso.tabela, caso.coluna, codigos), caso.linhas)
            << caso.tabela;
    }
    componentes_.DesfazPendentes();
}

// By default a duplicate that the installation's tables point at is left whole, in every
// choice and by both engines; the rest of its group, and the other groups, are merged. Nothing
// points at a deleted row and no delete rule fired.
TEST_F(Referencias, PorPadraoProtegeADuplicataApontada) {
    Preenche();
    const auto linhas = Linhas();
    const std::string original = Tudo();
    const struct {
        Sistema sistema;
        std::vector<std::string> clientes, pessoas;
        std::vector<int32_t> protegidas;
    } casos[] = {
        {Sistema::Integrado,
         {"10", "20", "30", "50", "60", "90"},
         {"100", "200", "300", "500", "600", "900"},
         {10, 20, 50}},
        {Sistema::Quenlo,
         {"10", "20", "30", "50", "60", "90"},
         {"100", "200", "300", "500", "600", "800", "900"},
         {10, 20, 50}},
        {Sistema::Financeiro,
         {"10", "20", "30", "50", "60", "80", "90"},
         {"100", "200", "300", "500", "600", "900"},
         {100, 200, 500}},
    };
    for (const int lote : {0, 1, 100})
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(NomeSistema(caso.sistema)) + ", lote " + std::to_string(lote));
            unificador_.DefineLote(lote);
            const Resultado r = unificador_.Unifica(caso.sistema);
            ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
            EXPECT_EQ(unificador_.LotesRefeitos(), 0) << "no delete refused, no batch run again";
            EXPECT_EQ(Clientes(), caso.clientes);
            EXPECT_EQ(Pessoas(), caso.pessoas);
            Intactas(linhas);
            std::vector<int32_t> protegidas;
            for (const DuplicataProtegida& p : r.protegidas)
                protegidas.push_back(p.codigo);
            std::sort(protegidas.begin(), protegidas.end()); // the groups come in the database's order
            EXPECT_EQ(protegidas, caso.protegidas);
            // The journal says which and why, and its undo gives back the original.
            const ConteudoDiario conteudo = LeDiario(r.diario);
            int noDiario = 0;
            for (const DuplicataDiario& d : conteudo.duplicatas)
                if (d.estado == EstadoDuplicata::kProtegida) {
                    ++noDiario;
                    EXPECT_NE(d.detalhe.find("linha"), std::string::npos) << d.detalhe;
                }
            EXPECT_EQ(noDiario, static_cast<int>(caso.protegidas.size()));
            Desfazer(r.diario);
            EXPECT_EQ(Tudo(), original);
        }
    EXPECT_EQ(
        TextoProtegidas({{"1", 20, 200, "TB_ORDEMSERVICO.CLI_CODIGO (2 linhas)"},
                         {"1", 10, 100, "TB_VISITAS.CLIENTE (1 linha), TB_AVISOS.DESTINO (1 linha)"}},
                        "/x/Vardelo/d.sqlite"),
        "2 duplicatas não foram unificadas e ficaram como estavam: linhas de tabelas que a unificação não "
        "altera ainda apontam para elas (TB_AVISOS.DESTINO, TB_ORDEMSERVICO.CLI_CODIGO, TB_VISITAS.CLIENTE). "
        "Para unificá-las, indique essas colunas no arquivo Vardelo/Referencias.ini da pasta do Zirel (uma "
        "TABELA.COLUNA por linha) e unifique de novo.\n\nDiário da unificação: /x/Vardelo/d.sqlite");
    EXPECT_EQ(TextoProtegidas({}, "/x"), "");
}

// Asked for, by option or by the settings file, the columns are repointed like the plan's own
// by both engines: every duplicate merges, nothing points at a deleted row, no rule fired, and
// the undo gives back every table as it was.
TEST_F(Referencias, RepontaAPedidoEDesfaz) {
    Preenche();
    const auto linhas = Linhas();
    const std::string original = Tudo();
    std::vector<std::string> todas;
    for (const Oculta& o : kOcultas)
        todas.push_back(std::string(o.tabela) + "." + o.coluna);
    const struct {
        const char* nome;
        OpcoesReferencias opcoes;
        std::string arquivo;
    } pedidos[] = {
        {"descobertas", {{}, true}, ""},
        {"nomeadas", {todas, false}, ""},
        {"arquivo",
         {},
         "# colunas desta instalação\n\ntb_ordemservico.cli_codigo\nTB_VISITAS.CLIENTE  # visitas\r\n"
         "TB_PEDIDOS.CLI_CODIGO\nTB_AVISOS.DESTINO\nTB_ANOTACOES.CLI_CODIGO\nTB_AVALISTAS.AVALISTA\n"
         "TB_HISTORICO.PES_CODIGO\nTB_PARCELAS.PES_CODIGO\nTB_RECIBOS.PES_CODIGO\n"},
    };
    for (const auto& pedido : pedidos)
        for (const int lote : {0, 1, 100}) {
            SCOPED_TRACE(std::string(pedido.nome) + ", lote " + std::to_string(lote));
            fs::create_directories(pasta_ / "Vardelo");
            if (!pedido.arquivo.empty())
                std::ofstream(ArquivoReferencias(pasta_.Caminho()), std::ios::binary) << pedido.arquivo;
            unificador_.DefineReferencias(pedido.opcoes);
            unificador_.DefineLote(lote);
            const Resultado r = unificador_.Unifica(Sistema::Integrado);
            fs::remove(ArquivoReferencias(pasta_.Caminho()));
            ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
            EXPECT_EQ(unificador_.LotesRefeitos(), 0) << "the blocks ran the repointing themselves";
            EXPECT_TRUE(r.protegidas.empty());
            EXPECT_EQ(Clientes(), (std::vector<std::string>{"30", "60", "90"}));
            EXPECT_EQ(Pessoas(), (std::vector<std::string>{"300", "600", "900"}));
            Intactas(linhas);
            EXPECT_EQ(zirel_.Inteiro("SELECT COUNT(*) FROM TB_OrdemServico WHERE CLI_CODIGO = 30"), 3);
            EXPECT_EQ(financeiro_.Inteiro("SELECT COUNT(*) FROM TB_Historico WHERE PES_CODIGO = 300"), 1);
            const ResultadoDesfazer desfeito = Desfazer(r.diario);
            for (const DuplicataRevertida& d : desfeito.duplicatas)
                EXPECT_EQ(d.estado, EstadoDuplicata::kRevertida) << d.duplicata.duplicata << " " << d.motivo;
            EXPECT_EQ(Tudo(), original);
        }
}

// A column named for repointing that is missing, not an integer or a view stops the run before
// any change and before its journal.
TEST_F(Referencias, ColunaNomeadaErradaParaAntesDeMudar) {
    Preenche();
    const std::string original = Tudo();
    const struct {
        const char* coluna;
        const char* mensagem;
    } casos[] = {
        {"TB_NADA.CLI_CODIGO", "não existe"},         {"TB_ORDEMSERVICO.CLIENTE", "não existe"},
        {"TB_ETIQUETAS.CLI_CODIGO", "não é inteira"}, {"V_CLIENTES.CLI_CODIGO", "é uma visão"},
        {"TB_CLIENTES.CLI_CODIGO", "própria chave"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.coluna);
        unificador_.DefineReferencias({{caso.coluna}, false});
        try {
            unificador_.Unifica(Sistema::Integrado);
            ADD_FAILURE() << "the run went on";
        } catch (const ErroCliente& e) {
            EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Nada foi alterado"), std::string::npos) << e.what();
        }
        componentes_.DesfazPendentes();
        EXPECT_FALSE(fs::exists(pasta_ / "Vardelo") && !fs::is_empty(pasta_ / "Vardelo"));
        EXPECT_EQ(Tudo(), original);
    }
}

// A foreign key of several columns that holds the code at the key's place is followed by that
// column: its duplicate is left whole, whatever the key's rule. One that does not hold the code
// and would delete or null rows with a duplicate stops the run before any change.
TEST_F(Referencias, ChaveDeVariasColunas) {
    Preenche();
    for (const char* sql : {
             "ALTER TABLE TB_Clientes ADD CONSTRAINT UQ_CLIENTE_DOC UNIQUE (CLI_CGCCPF, CLI_CODIGO)",
             "CREATE TABLE TB_Garantias (GAR_CODIGO INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, "
             "DOC VARCHAR(18), CONSTRAINT FK_GARANTIAS FOREIGN KEY (DOC, CLIENTE) REFERENCES TB_Clientes "
             "(CLI_CGCCPF, CLI_CODIGO) ON DELETE CASCADE)",
             "INSERT INTO TB_Garantias VALUES (1, 60, '11144477735')",
         })
        zirel_.Executa(sql);
    {
        Conexao& conexao = componentes_.Zirel();
        conexao.DefineNomeBanco(zirel_.Nome());
        conexao.Abre();
        std::vector<std::string> semCodigo;
        const auto achadas = DescobreReferencias(conexao, false, &semCodigo);
        EXPECT_NE(std::find(achadas.begin(), achadas.end(),
                            ColunaReferencia{false, "TB_GARANTIAS", "CLIENTE", "FK_GARANTIAS", "CASCADE"}),
                  achadas.end());
        EXPECT_TRUE(semCodigo.empty());
        componentes_.DesfazPendentes();
    }
    for (const int lote : {0, 100}) {
        SCOPED_TRACE("lote " + std::to_string(lote));
        const std::string original = Tudo();
        unificador_.DefineLote(lote);
        const Resultado r = unificador_.Unifica(Sistema::Quenlo);
        ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
        EXPECT_EQ(zirel_.Inteiro("SELECT COUNT(*) FROM TB_Garantias WHERE CLIENTE = 60"), 1);
        EXPECT_EQ(zirel_.Inteiro("SELECT COUNT(*) FROM TB_Clientes WHERE CLI_CODIGO = 60"), 1);
        Desfazer(r.diario);
        EXPECT_EQ(Tudo(), original);
    }

    zirel_.Executa("ALTER TABLE TB_Clientes ADD CONSTRAINT UQ_CLIENTE_NOME UNIQUE (CLI_NOME, CLI_CGCCPF)");
    zirel_.Executa("CREATE TABLE TB_Cartas (CAR_CODIGO INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(120), "
                   "DOC VARCHAR(18), CONSTRAINT FK_CARTAS FOREIGN KEY (NOME, DOC) REFERENCES TB_Clientes "
                   "(CLI_NOME, CLI_CGCCPF) ON DELETE SET NULL)");
    zirel_.Executa("INSERT INTO TB_Cartas VALUES (1, 'Cliente 50', '11144477735')");
    const std::string original = Tudo();
    for (const Sistema sistema : {Sistema::Quenlo, Sistema::Integrado}) {
        SCOPED_TRACE(NomeSistema(sistema));
        try {
            unificador_.Unifica(sistema);
            ADD_FAILURE() << "the run went on";
        } catch (const ErroCliente& e) {
            const std::string texto = e.what();
            EXPECT_NE(texto.find("FK_CARTAS (TB_CARTAS, ON DELETE SET NULL)"), std::string::npos) << texto;
            EXPECT_EQ(texto.find("FK_GARANTIAS"), std::string::npos) << texto;
            EXPECT_NE(texto.find("Nada foi alterado"), std::string::npos) << texto;
        }
        componentes_.DesfazPendentes();
        EXPECT_EQ(Tudo(), original);
    }
}

} // namespace
} // namespace vardelo
