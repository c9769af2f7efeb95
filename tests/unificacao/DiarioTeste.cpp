// The journal of a merge and its undo: merge then undo gives back the databases as they were.
#include "db/Texto.h"
#include "db/Valores.h"
#include "desfazer/Desfazimento.h"
#include "diario/DiarioSqlite.h"
#include "tests/unificacao/Instalacao.h"
#include "tools/Bancos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;

// Every row of a table with every column's exact bytes (blobs included), sorted.
std::vector<std::string> Despeja(const std::string& banco, unsigned short dialeto,
                                 const std::string& tabela) {
    Conexao conexao(ConfiguracaoConexao{"DB_Despejo", "", banco, dialeto}, teste::CredenciaisEmbutidas());
    std::vector<std::string> linhas = ferramentas::LinhasDaTabela(conexao, tabela);
    conexao.Rollback();
    return linhas;
}

class Diario : public teste::Instalacao {
protected:
    // Merges in batches of `lote` with the journal `envolve` makes around the SQLite one,
    // expecting the run to fail with a journal error, then commits as the terminal does after a
    // failure: the whole duplicates. The journal's file.
    fs::path UnificaQueFalhaNoDiario(
        int lote,
        const std::function<std::unique_ptr<vardelo::Diario>(std::unique_ptr<DiarioSqlite>)>& envolve) {
        unificador_.DefineLote(lote);
        fs::path arquivo;
        unificador_.DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
            std::unique_ptr<vardelo::Diario> d =
                envolve(DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho));
            arquivo = d->Caminho();
            return d;
        });
        EXPECT_THROW(unificador_.UnificaIntegrado(), ErroDiario);
        componentes_.ConfirmaPendentes();
        return arquivo;
    }

    // Two groups with rows in every table: blobs, numerics, dates and accented text, and two
    // tables without a primary key.
    void Preenche() {
        zirel_.Executa("ALTER TABLE TB_Materiais DROP CONSTRAINT PK_MATERIAIS");
        financeiro_.Executa("ALTER TABLE TB_Cheques DROP CONSTRAINT PK_CHEQUES");
        int n = 0;
        for (const auto& [documento, codigos] : std::vector<std::pair<std::string, std::vector<int>>>{
                 {"52998224725", {30, 20, 10}}, {"11144477735", {60, 50}}}) {
            for (int c : codigos) {
                financeiro_.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF, PES_COMISSAO, "
                                    "PES_OBSERVACAO, PES_CLIENTEDESDE) VALUES (" +
                                    std::to_string(c * 10) + ", 'Pessoa Ação " + std::to_string(c) + "', '" +
                                    documento + "', 12.34, 'observação " + std::string(40000, 'x') +
                                    "', '2021-03-04')");
                ReferenciasPessoa(c * 10);
                financeiro_.Executa("INSERT INTO TB_Cheques VALUES (" + std::to_string(++n + 500) + ", " +
                                    std::to_string(c * 10) + ", '123', 9.5, NULL)");
                zirel_.Executa(
                    "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO, "
                    "CLI_OBSERVACAO) VALUES (" +
                    std::to_string(c) + ", 'Cliente São " + std::to_string(c) + "', '" + documento + "', " +
                    std::to_string(c * 10) + ", 'nota do cliente " + std::to_string(c) + "')");
                ReferenciasCliente(c);
                zirel_.Executa("INSERT INTO TB_Contrato VALUES (" + std::to_string(++n + 500) + ", " +
                               std::to_string(c) + ", 'Contrato', 1234.56, '2020-01-02')");
                // The same row twice in the table without a key.
                for (int i = 0; i < 2; ++i)
                    zirel_.Executa("INSERT INTO TB_Materiais VALUES (7, " + std::to_string(c) +
                                   ", 'Cabo', 3)");
            }
        }
    }

    std::string Tudo() {
        std::string texto;
        for (const char* t : {"TB_Clientes", "TB_Contrato", "TB_Materiais"})
            for (const std::string& l : Despeja(zirel_.Nome(), 1, t))
                texto += std::string(t) + ": " + l + "\n";
        for (const char* t :
             {"TB_Pessoas", "TB_Contratos", "TB_Boletos", "TB_CarteiraCobranca", "TB_Cheques",
              "TB_ComissionadosContrato", "TB_ContaMensal", "TB_ContasPagar", "TB_ContasReceber"})
            for (const std::string& l : Despeja(financeiro_.Nome(), 3, t))
                texto += std::string(t) + ": " + l + "\n";
        return texto;
    }

    // An integrated merge, with the journal file it wrote. `unifica`: it must end; else the
    // duplicate whose rows another program keeps changing must stop it, left whole, and the
    // whole duplicates before it are committed.
    fs::path UnificaComOutroPrograma(bool unifica) {
        fs::path arquivo;
        unificador_.DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
            auto d = DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho);
            arquivo = d->Caminho();
            return d;
        });
        if (unifica) {
            const Resultado r = unificador_.UnificaIntegrado();
            EXPECT_EQ(r.fim, Resultado::Fim::Concluido);
            return arquivo;
        }
        try {
            unificador_.UnificaIntegrado();
            ADD_FAILURE() << "the duplicate whose rows keep changing is merged";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find("ficou inteira"), std::string::npos) << e.what();
        }
        componentes_.ConfirmaPendentes();
        return arquivo;
    }

    ResultadoDesfazer Desfazer(const fs::path& diario, OpcoesDesfazer opcoes = {}) {
        Sessao componentes(teste::CredenciaisEmbutidas());
        return Desfaz(componentes, diario, opcoes,
                      [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<vardelo::Diario> {
                          return DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho);
                      });
    }

    static std::string Estados(const ResultadoDesfazer& r) {
        std::string texto;
        for (const DuplicataRevertida& d : r.duplicatas)
            texto += std::to_string(d.duplicata.duplicata) + ":" + d.estado + " ";
        return texto;
    }
};

// What a journal holds of each duplicate's rows: every field, every value's type and bytes.
// The statements come in plan order; one statement's rows in the order the table gave them,
// which the merges and undos before may have changed, so they are compared sorted.
std::string Imagens(const ConteudoDiario& conteudo) {
    std::string texto;
    for (const DuplicataDiario& d : conteudo.duplicatas) {
        texto += d.documento + " " + std::to_string(d.duplicata) + "\n";
        std::vector<std::pair<int, std::string>> linhas;
        for (const LinhaImagem& l : d.linhas) {
            std::string linha =
                "  " + std::to_string(l.passo) + " " + l.rotina + " " + (l.financeiro ? "f " : "z ") +
                l.tabela +
                (l.excluida ? " excluída" : " " + l.colunaAlterada + "=" + std::to_string(l.valorNovo)) +
                (l.semChave ? " sem chave" : "") + ":";
            for (const ValorColuna& v : l.valores)
                linha += " " + v.coluna + "(" + std::to_string(v.tipo) + "," + std::to_string(v.escala) +
                         "," + std::to_string(v.subtipo) + "," + std::to_string(v.tamanho) + ")=" +
                         (v.nulo ? "<nulo>"
                                 : TextoLegivel(v).substr(0, 30) + "[" + std::to_string(v.bytes.size()) +
                                       "," + std::to_string(std::hash<std::string>{}(v.bytes)) + "]");
            linhas.emplace_back(l.passo, linha + "\n");
        }
        EXPECT_TRUE(std::is_sorted(linhas.begin(), linhas.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
        })) << "the statements' rows in plan order";
        std::sort(linhas.begin(), linhas.end());
        for (const auto& [passo, linha] : linhas)
            texto += linha;
    }
    return texto;
}

// A survivor without a person takes its first duplicate's: the journal keeps that client row's
// link as it was, a null, the same in both engines (the blocks send such rows back as text),
// and the undo gives it back.
TEST_F(Diario, SobreviventeSemPessoaDesfazComOVinculoNulo) {
    for (const int p : {80, 40}) {
        financeiro_.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF) VALUES (" +
                            std::to_string(p) + ", 'Pessoa', '52998224725')");
        ReferenciasPessoa(p);
    }
    for (const auto& [cliente, pessoa] : {std::pair{60, "NULL"}, std::pair{50, "80"}, std::pair{40, "40"}}) {
        zirel_.Executa(
            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (" +
            std::to_string(cliente) + ", 'Cliente', '52998224725', " + pessoa + ")");
        ReferenciasCliente(cliente);
    }
    const std::string original = Tudo();
    std::string porComando;
    for (const int lote : {0, 3}) {
        SCOPED_TRACE("lote " + std::to_string(lote));
        unificador_.DefineLote(lote);
        const Resultado r = unificador_.UnificaIntegrado();
        ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
        const ConteudoDiario conteudo = LeDiario(r.diario);
        bool nulo = false;
        for (const DuplicataDiario& d : conteudo.duplicatas)
            for (const LinhaImagem& l : d.linhas)
                for (const ValorColuna& v : l.valores)
                    nulo = nulo || (!l.excluida && v.coluna == "CLI_CODIGOFINANCEIRO" && v.nulo);
        EXPECT_TRUE(nulo) << "the survivor's link, as it was";
        if (lote == 0)
            porComando = Imagens(conteudo);
        else
            EXPECT_EQ(Imagens(conteudo), porComando);
        const ResultadoDesfazer desfeito = Desfazer(r.diario);
        EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
        ASSERT_EQ(Tudo(), original);
    }
}

// Each choice, merged by each engine then undone: every table as it was, blobs and keyless
// tables included. The engines read the rows differently (a duplicate at a time, or a whole
// batch in one query) and must journal the same rows.
TEST_F(Diario, UnificaEDesfazVoltaAoOriginal) {
    Preenche();
    const std::string original = Tudo();
    std::map<Sistema, std::string> imagensPorComando;
    // The per-call path, and batches of one and of three duplicates (all of them in one).
    for (const int lote : {0, 1, 3}) {
        unificador_.DefineLote(lote);
        // Each undo gives the next choice the same databases.
        for (const Sistema sistema : {Sistema::Integrado, Sistema::Quenlo, Sistema::Financeiro}) {
            SCOPED_TRACE(std::string(NomeSistema(sistema)) + ", lote " + std::to_string(lote));
            const Resultado r = unificador_.Unifica(sistema);
            ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
            ASSERT_TRUE(fs::is_regular_file(r.diario)) << r.diario;
            ASSERT_NE(Tudo(), original);

            const ConteudoDiario conteudo = LeDiario(r.diario);
            EXPECT_EQ(conteudo.cabecalho.escolha, NomeSistema(sistema));
            ASSERT_EQ(conteudo.fins.size(), 1u);
            EXPECT_EQ(conteudo.fins.front().first, FimDiario::kConfirmada);
            EXPECT_EQ(conteudo.duplicatas.size(), 3u);
            if (lote == 0)
                imagensPorComando[sistema] = Imagens(conteudo);
            else
                EXPECT_EQ(Imagens(conteudo), imagensPorComando[sistema]);

            const ResultadoDesfazer desfeito = Desfazer(r.diario);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            EXPECT_TRUE(fs::is_regular_file(desfeito.diario));
            EXPECT_EQ(Tudo(), original);
        }
    }
}

} // namespace
} // namespace vardelo

namespace vardelo {
namespace {

// Something changed after the merge in one group: that group's duplicate is refused with the
// reason, and the rest is undone. Once the change is put back (where it can be), the refused
// group alone is undone too, and everything is as before the merge.
struct Recusa {
    const char* nome;
    const char* sql; // on the financial or client database
    bool financeiro;
    const char* motivo;
    const char* reverte; // puts the change back, or nullptr when it cannot be
};

void PrintTo(const Recusa& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class DesfazRecusa : public Diario, public ::testing::WithParamInterface<Recusa> {};

TEST_P(DesfazRecusa, OQueMudouEDesfazORestante) {
    const Recusa& caso = GetParam();
    Preenche();
    const std::string original = Tudo();
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    (caso.financeiro ? financeiro_ : zirel_).Executa(caso.sql);
    const std::string mudado = Tudo();

    const ResultadoDesfazer desfeito = Desfazer(r.diario);
    ASSERT_EQ(desfeito.duplicatas.size(), 3u);
    for (const DuplicataRevertida& d : desfeito.duplicatas) {
        if (d.duplicata.documento == "11144477735") {
            EXPECT_EQ(d.estado, EstadoDuplicata::kRecusada);
            EXPECT_NE(d.motivo.find(caso.motivo), std::string::npos) << d.motivo;
        } else {
            EXPECT_EQ(d.estado, EstadoDuplicata::kRevertida) << d.motivo;
        }
    }
    // The refused group is as the merge and the later change left it; the other is back.
    EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO IN (10, 20)"), 2);
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "PES_CODIGO IN (100, 200)"), 2);
    EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "PES_CODIGO = 500"), 0);
    EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 50"), 0);
    EXPECT_NE(Tudo(), mudado);

    // The journal of the undo says the same.
    const ConteudoDiario proprio = LeDiario(desfeito.diario);
    EXPECT_EQ(proprio.cabecalho.escolha, "desfazer");
    ASSERT_EQ(proprio.duplicatas.size(), 3u);
    for (const DuplicataDiario& d : proprio.duplicatas)
        EXPECT_EQ(d.estado,
                  d.documento == "11144477735" ? EstadoDuplicata::kRecusada : EstadoDuplicata::kRevertida);
    EXPECT_EQ(proprio.fins.front().first, FimDiario::kConfirmada);

    if (!caso.reverte)
        return;
    (caso.financeiro ? financeiro_ : zirel_).Executa(caso.reverte);
    OpcoesDesfazer so;
    so.documento = "11144477735";
    const ResultadoDesfazer resto = Desfazer(r.diario, so);
    ASSERT_EQ(resto.duplicatas.size(), 1u);
    EXPECT_EQ(resto.duplicatas.front().estado, EstadoDuplicata::kRevertida)
        << resto.duplicatas.front().motivo;
    EXPECT_EQ(Tudo(), original);
}

INSTANTIATE_TEST_SUITE_P(
    Diario, DesfazRecusa,
    ::testing::Values(
        Recusa{"LinhaApontaParaOutro",
               "UPDATE TB_Boletos SET PES_CODIGO = 999 WHERE PES_CODIGO = 600 AND BOL_CODIGO IN "
               "(SELECT MAX(BOL_CODIGO) FROM TB_Boletos WHERE PES_CODIGO = 600)",
               true, "aponta agora para 999",
               "UPDATE TB_Boletos SET PES_CODIGO = 600 WHERE PES_CODIGO = 999"},
        Recusa{"LinhaSumiu", "DELETE FROM TB_Contrato WHERE CLI_CODIGO = 60 AND CTR_VALOR IS NULL", false,
               "não existe mais", nullptr},
        Recusa{"CodigoExcluidoOcupado", "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME) VALUES (50, 'Novo')",
               false, "existe de novo", "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 50"},
        Recusa{"SobreviventeSumiu", "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 60", false,
               "sobrevivente 60 não existe mais", nullptr}),
    [](const ::testing::TestParamInfo<Recusa>& caso) { return std::string(caso.param.nome); });

// A duplicate whose merge moved no row and only deleted it (a client or a person with no
// contracts, materials or titles): its undo puts it back, it is not taken for a merge that was
// never committed.
TEST_F(Diario, DesfazDuplicataQueSoFoiExcluida) {
    Pessoa(200, "52998224725");
    Pessoa(100, "52998224725");
    Cliente(20, "52998224725");
    Cliente(10, "52998224725");
    const std::string original = Tudo();
    for (const Sistema sistema : {Sistema::Quenlo, Sistema::Financeiro}) {
        SCOPED_TRACE(NomeSistema(sistema));
        const Resultado r = unificador_.Unifica(sistema);
        ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
        ASSERT_NE(Tudo(), original);
        const ResultadoDesfazer desfeito = Desfazer(r.diario);
        EXPECT_EQ(Estados(desfeito), sistema == Sistema::Quenlo ? "10:revertida " : "100:revertida ");
        EXPECT_EQ(Tudo(), original);
    }
}

// Foreign keys from the repointed tables to the clients and persons: the merge repoints before it
// deletes, and the undo inserts the deleted rows again before it points the rows back, in every
// choice and engine.
TEST_F(Diario, ChavesEstrangeirasDasTabelasRepontadas) {
    Preenche();
    zirel_.Executa("ALTER TABLE TB_Contrato ADD CONSTRAINT FK_CONTRATO_CLIENTE FOREIGN KEY (CLI_CODIGO) "
                   "REFERENCES TB_Clientes (CLI_CODIGO)");
    zirel_.Executa("ALTER TABLE TB_Materiais ADD CONSTRAINT FK_MATERIAIS_CLIENTE FOREIGN KEY (CLI_CODIGO) "
                   "REFERENCES TB_Clientes (CLI_CODIGO)");
    for (const char* tabela : kTabelasFinanceiras)
        financeiro_.Executa(std::string("ALTER TABLE ") + tabela + " ADD CONSTRAINT FK_" + (tabela + 3) +
                            "_PESSOA FOREIGN KEY (PES_CODIGO) REFERENCES TB_Pessoas (PES_CODIGO)");
    const std::string original = Tudo();
    for (const int lote : {0, 3}) {
        unificador_.DefineLote(lote);
        for (const Sistema sistema : {Sistema::Integrado, Sistema::Quenlo, Sistema::Financeiro}) {
            SCOPED_TRACE(std::string(NomeSistema(sistema)) + ", lote " + std::to_string(lote));
            const Resultado r = unificador_.Unifica(sistema);
            ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
            ASSERT_NE(Tudo(), original);
            const ResultadoDesfazer desfeito = Desfazer(r.diario);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            EXPECT_EQ(Tudo(), original);
        }
    }
}

// The journal keeps each value with its column's type, scale and length as the catalog declares
// them, null values included: the undo binds them with those, and a wrong length shifts every value
// after it in a message to a server.
TEST_F(Diario, ValoresGuardamTipoDoCatalogo) {
    Preenche();
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    const std::string catalogo =
        "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_LENGTH, f.RDB$FIELD_SCALE FROM RDB$RELATION_FIELDS rf "
        "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = UPPER('";
    std::map<std::string, std::pair<std::string, std::string>> declarados; // table.column -> length, scale
    int valores = 0, nulos = 0;
    for (const DuplicataDiario& d : LeDiario(r.diario).duplicatas)
        for (const LinhaImagem& l : d.linhas) {
            BancoTeste& banco = l.financeiro ? financeiro_ : zirel_;
            for (const auto& linha : banco.Linhas(catalogo + l.tabela + "')"))
                declarados[l.tabela + "." + linha[0]] = {linha[1], linha[2]};
            for (const ValorColuna& v : l.valores) {
                const auto it = declarados.find(l.tabela + "." + v.coluna);
                ASSERT_NE(it, declarados.end()) << l.tabela << "." << v.coluna;
                EXPECT_EQ(std::to_string(v.tamanho), it->second.first) << l.tabela << "." << v.coluna;
                EXPECT_EQ(std::to_string(v.escala), it->second.second) << l.tabela << "." << v.coluna;
                ++valores;
                nulos += v.nulo ? 1 : 0;
            }
        }
    EXPECT_GT(valores, 0);
    EXPECT_GT(nulos, 0) << "null values are journaled with their lengths too";
}

// Without a journal the merge does not start, and says why.
TEST_F(Diario, SemDiarioNadaEUnificado) {
    Preenche();
    const std::string original = Tudo();
    std::ofstream(pasta_ / "Vardelo") << "a file where the journal folder should be";
    const Resultado r = unificador_.UnificaIntegrado();
    EXPECT_EQ(r.fim, Resultado::Fim::SemDiario);
    ASSERT_EQ(progresso_.mensagens.size(), 1u);
    EXPECT_NE(progresso_.mensagens.front().find("diários"), std::string::npos)
        << progresso_.mensagens.front();
    EXPECT_NE(progresso_.mensagens.front().find("não foi iniciada"), std::string::npos);
    componentes_.ConfirmaPendentes();
    EXPECT_EQ(Tudo(), original);
}

// A journal that fails in the middle of a run keeps the run's work from being committed.
TEST_F(Diario, DiarioQueFalhaNoMeioNadaEGravado) {
    struct Falha : vardelo::Diario {
        int duplicatas = 0;
        std::filesystem::path Caminho() const override { return {}; }
        int64_t InicioDuplicata(const DuplicataDiario&) override {
            if (++duplicatas == 2)
                throw ErroDiario("disco cheio");
            return duplicatas;
        }
        void Comando(int64_t, int, const std::string&, const std::string&, long) override {}
        void FimDuplicata(int64_t, const std::string&, const std::string&) override {}
        void Evento(const std::string&) override {}
        void Grava() override {
            if (duplicatas >= 2)
                throw ErroDiario("disco cheio");
        }
        void Fim(const std::string&, const std::string&) override {}
    };
    Preenche();
    const std::string original = Tudo();
    unificador_.DefineFabricaDiario([](const CabecalhoDiario&) { return std::make_unique<Falha>(); });
    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroDiario);
    EXPECT_THROW(componentes_.ConfirmaPendentes(), ErroDiario);
    EXPECT_EQ(Tudo(), original);
}

// A journal that commits as it goes (its cache full after every duplicate), its run stopped
// before the databases commit, as a kill would stop it: what it committed early, "unificada"
// included, the undo finds never committed, and it changes nothing.
TEST_F(Diario, GravadoAosPoucosSemConfirmacaoDesfazerNaoMudaNada) {
    // Hands everything to the journal until the third duplicate, then nothing more.
    class Parada : public vardelo::Diario {
    public:
        explicit Parada(std::unique_ptr<DiarioSqlite> d) : d_(std::move(d)) { d_->DefineCacheMaximo(1); }
        std::filesystem::path Caminho() const override { return d_->Caminho(); }
        int64_t InicioDuplicata(const DuplicataDiario& d) override {
            if (++duplicatas_ == 3)
                throw ErroDiario("parada");
            return d_->InicioDuplicata(d);
        }
        void Comando(int64_t d, int p, const std::string& r, const std::string& t, long l) override {
            if (duplicatas_ < 3)
                d_->Comando(d, p, r, t, l);
        }
        void FimDuplicata(int64_t d, const std::string& e, const std::string& x) override {
            if (duplicatas_ < 3)
                d_->FimDuplicata(d, e, x);
        }
        void Evento(const std::string&) override {}
        void Grava() override {}
        void Fim(const std::string&, const std::string&) override {}

    private:
        std::unique_ptr<DiarioSqlite> d_;
        int duplicatas_ = 0;
    };
    Preenche();
    const std::string original = Tudo();
    fs::path arquivo;
    unificador_.DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
        auto d = std::make_unique<Parada>(DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho));
        arquivo = d->Caminho();
        return d;
    });
    EXPECT_THROW(unificador_.UnificaIntegrado(), ErroDiario);
    componentes_.DesfazPendentes();
    ASSERT_EQ(Tudo(), original);

    const ConteudoDiario conteudo = LeDiario(arquivo);
    EXPECT_TRUE(conteudo.fins.empty());
    ASSERT_EQ(conteudo.duplicatas.size(), 2u) << "each duplicate committed before the next one";
    EXPECT_EQ(conteudo.duplicatas.front().estado, EstadoDuplicata::kUnificada);
    EXPECT_EQ(conteudo.duplicatas.back().estado, EstadoDuplicata::kEmAndamento);
    // The undo looks only at what the journal calls merged.
    const ResultadoDesfazer desfeito = Desfazer(arquivo);
    ASSERT_EQ(desfeito.duplicatas.size(), 1u);
    for (const DuplicataRevertida& d : desfeito.duplicatas)
        EXPECT_EQ(d.estado, EstadoDuplicata::kNaoGravada) << d.motivo;
    EXPECT_EQ(Tudo(), original);
}

// The undo's end fails between its two commits: the financial database's done, the client
// database's prepared. The session's end commits that side, and the merge journal records the
// undo as ended in limbo, never as undone, so that no later undo writes over it again.
TEST_F(Diario, DesfazerComFimPelaMetade) {
    Preenche();
    const std::string original = Tudo();
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    OpcoesDesfazer opcoes;
    opcoes.observador = [](FaseDuasFases fase) {
        if (fase == FaseDuasFases::PrimeiraConfirmada)
            throw std::runtime_error("o fim parou entre as confirmações");
    };
    EXPECT_THROW(Desfazer(r.diario, opcoes), std::runtime_error);
    EXPECT_EQ(Tudo(), original) << "the prepared side was not committed";
    const ConteudoDiario conteudo = LeDiario(r.diario);
    ASSERT_EQ(conteudo.desfazimentos.size(), 1u);
    EXPECT_EQ(conteudo.desfazimentos.back().estado, FimDiario::kLimbo);
    try {
        Desfazer(r.diario);
        ADD_FAILURE() << "the journal undone again";
    } catch (const ErroDiario& e) {
        EXPECT_NE(std::string(e.what()).find("já foi desfeito"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Tudo(), original);
}

// A run stopped between the phases of its end, as a kill would; the next undo completes the
// limbo transactions and then undoes what they committed.
TEST_F(Diario, ParadaNoFimDepoisDesfazVoltaAoOriginal) {
    Preenche();
    const std::string original = Tudo();
    zirel_.Desconecta();
    financeiro_.Desconecta();
    for (const char* fase : {"preparadas", "primeira"}) {
        SCOPED_TRACE(fase);
        const std::string comando =
            std::string(VARDELO_PARADA) + " \"" + pasta_.Caminho().string() + "\" " + fase;
        ASSERT_NE(std::system(comando.c_str()), 0) << "the helper must stop, not finish";
        std::vector<fs::path> diarios;
        for (const auto& e : fs::directory_iterator(pasta_ / "Vardelo"))
            diarios.push_back(e.path());
        std::sort(diarios.begin(), diarios.end());
        ASSERT_FALSE(diarios.empty());
        const ConteudoDiario conteudo = LeDiario(diarios.back());
        EXPECT_TRUE(conteudo.fins.empty()) << "killed before it could say how the run ended";
        EXPECT_EQ(conteudo.duplicatas.size(), 3u);

        const ResultadoDesfazer desfeito = Desfazer(diarios.back());
        EXPECT_FALSE(desfeito.mensagens.empty()) << "the limbo transactions are completed first";
        EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
        EXPECT_EQ(Tudo(), original);
        fs::remove_all(pasta_ / "Vardelo");
    }
}

} // namespace
} // namespace vardelo

namespace vardelo {
namespace {

// A report written beside the journal that fails (its disk full) at one duplicate, after the
// journal took the call, as --relatorio would.
enum class Onde { Inicio, Comando, Fim };
class Relatorio : public teste::DiarioRepassado {
public:
    // Fails at `onde` of the `qual`-th duplicate.
    Relatorio(std::unique_ptr<DiarioSqlite> d, Onde onde, int qual = 3)
        : DiarioRepassado(std::move(d)), onde_(onde), qual_(qual) {}
    int64_t InicioDuplicata(const DuplicataDiario& d) override {
        const int64_t id = DiarioRepassado::InicioDuplicata(d);
        ++inicios_;
        Falha(Onde::Inicio);
        return id;
    }
    void Comando(int64_t d, int p, const std::string& r, const std::string& t, long l) override {
        DiarioRepassado::Comando(d, p, r, t, l);
        Falha(Onde::Comando);
    }
    void FimDuplicata(int64_t d, const std::string& e, const std::string& x) override {
        DiarioRepassado::FimDuplicata(d, e, x);
        Falha(Onde::Fim);
    }

private:
    void Falha(Onde onde) {
        if (onde == onde_ && inicios_ == qual_ && !falhou_) {
            falhou_ = true;
            throw ErroDiario("Não foi possível gravar o relatório: disco cheio");
        }
    }
    Onde onde_;
    int qual_;
    int inicios_ = 0;
    bool falhou_ = false;
};

// The report fails at the third duplicate: in every engine the duplicates the journal does not
// hold as merged are undone in both databases before the run's work is committed, so undoing
// what was committed gives the original back.
TEST_F(Diario, RelatorioQueFalhaNoLoteNadaEGravadoForaDoDiario) {
    Preenche();
    const std::string original = Tudo();
    // Batches of two (the third duplicate, client 10, alone in the second) and of three (all in
    // one).
    for (const int lote : {0, 2, 3}) {
        for (const Onde onde : {Onde::Inicio, Onde::Comando, Onde::Fim}) {
            SCOPED_TRACE("lote " + std::to_string(lote) + ", falha " +
                         std::to_string(static_cast<int>(onde)));
            const fs::path arquivo = UnificaQueFalhaNoDiario(
                lote, [&](auto d) { return std::make_unique<Relatorio>(std::move(d), onde, 3); });
            EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO = 10"), 1) << "its duplicate was undone";
            EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 10"), 2);
            const ResultadoDesfazer desfeito = Desfazer(arquivo);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            ASSERT_EQ(Tudo(), original);
        }
    }
}

// The report fails at the second duplicate (client 20) while, in batches of one, the batched
// engine already runs the third (client 10) on the databases as the journal takes the second:
// both are undone, the inner one first, and only the first duplicate (client 50) is committed.
TEST_F(Diario, RelatorioQueFalhaComOLoteSeguinteJaFeito) {
    Preenche();
    const std::string original = Tudo();
    for (const int lote : {0, 1}) {
        for (const Onde onde : {Onde::Inicio, Onde::Comando, Onde::Fim}) {
            SCOPED_TRACE("lote " + std::to_string(lote) + ", falha " +
                         std::to_string(static_cast<int>(onde)));
            const fs::path arquivo = UnificaQueFalhaNoDiario(
                lote, [&](auto d) { return std::make_unique<Relatorio>(std::move(d), onde, 2); });
            EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO IN (10, 20, 30, 60)"), 4);
            EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO = 50"), 0) << "the first duplicate is kept";
            EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO IN (10, 20)"), 4);
            EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "PES_CODIGO IN (100, 200)"), 2);
            const ConteudoDiario conteudo = LeDiario(arquivo);
            for (const DuplicataDiario& d : conteudo.duplicatas)
                EXPECT_TRUE(d.duplicata == 50 ? d.estado == EstadoDuplicata::kUnificada
                                              : d.estado != EstadoDuplicata::kUnificada)
                    << d.duplicata << ": " << d.estado;
            const ResultadoDesfazer desfeito = Desfazer(arquivo);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            ASSERT_EQ(Tudo(), original);
        }
    }
}

// The front end fails when the run asks it whether to stop: after a group, where in batches the
// financial database's block of the batch just sent may still run beside the run reading the
// next groups (the first time), or while it is told of a batch the journal holds (later). Each
// duplicate is then merged whole on both databases and journalled as merged, or left whole and
// not: never one database's part alone. Undo gives back the original.
TEST_F(Diario, FalhaDaJanelaComOBlocoFinanceiroEmCurso) {
    Preenche();
    const std::string original = Tudo();
    for (const auto& [lote, vez] : std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}}) {
        SCOPED_TRACE("lote " + std::to_string(lote) + ", falha na pergunta " + std::to_string(vez));
        unificador_.DefineLote(lote);
        fs::path arquivo;
        unificador_.DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
            auto d = DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho);
            arquivo = d->Caminho();
            return d;
        });
        int perguntas = 0;
        progresso_.aoPerguntarInterrupcao = [&perguntas, vez = vez] {
            if (++perguntas == vez)
                throw std::runtime_error("a janela falhou");
        };
        EXPECT_THROW(unificador_.UnificaIntegrado(), std::runtime_error);
        progresso_.aoPerguntarInterrupcao = nullptr;
        componentes_.ConfirmaPendentes(); // as the terminal does after a failure
        std::map<int, bool> unificada;
        for (const DuplicataDiario& d : LeDiario(arquivo).duplicatas)
            unificada[d.duplicata] = unificada[d.duplicata] || d.estado == EstadoDuplicata::kUnificada;
        for (const int c : {10, 20, 50}) {
            SCOPED_TRACE("duplicate " + std::to_string(c));
            const bool cliente = Conta(zirel_, "TB_Clientes", "CLI_CODIGO = " + std::to_string(c)) == 0;
            const bool pessoa =
                Conta(financeiro_, "TB_Pessoas", "PES_CODIGO = " + std::to_string(c * 10)) == 0;
            EXPECT_EQ(cliente, pessoa) << "one database's part alone";
            EXPECT_EQ(cliente, unificada[c]) << "the journal and the databases differ";
            if (cliente) {
                EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = " + std::to_string(c)), 0);
                EXPECT_EQ(RefsPessoa(c * 10), 0);
            }
        }
        const ResultadoDesfazer desfeito = Desfazer(arquivo);
        EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
        ASSERT_EQ(Tudo(), original);
    }
}

// Another program commits a row for the duplicate being merged, between the read of its rows
// and the statement that moves them: a trigger on TB_Contrato inserts, in its own transaction,
// a row of TB_Materiais for the contract's old client. The statement then moves a row the
// journal does not hold; the duplicate is undone and done again with the row read, so that the
// undo puts it back. When the other program writes at every try, the duplicate is left whole.
TEST_F(Diario, LinhaDeOutroProgramaDuranteAUnificacao) {
    Preenche();
    const std::string original = Tudo();
    zirel_.Executa("CREATE GENERATOR G_OUTRO");
    struct Caso {
        const char* nome;
        const char* condicao; // when the other program inserts
        bool unifica;
    };
    const Caso casos[] = {
        {"once", "OLD.CLI_CODIGO = 20 AND NOT EXISTS (SELECT 1 FROM TB_Materiais WHERE MAT_CODIGO >= 9000)",
         true},
        {"at every try", "OLD.CLI_CODIGO = 20", false},
    };
    for (const Caso& caso : casos) {
        for (const int lote : {0, 3}) {
            SCOPED_TRACE(std::string(caso.nome) + ", lote " + std::to_string(lote));
            zirel_.Executa(
                std::string("CREATE OR ALTER TRIGGER TR_OUTRO FOR TB_Contrato AFTER UPDATE AS BEGIN "
                            "IF (") +
                caso.condicao +
                ") THEN IN AUTONOMOUS TRANSACTION DO "
                "INSERT INTO TB_Materiais VALUES (9000 + GEN_ID(G_OUTRO, 1), OLD.CLI_CODIGO, "
                "'Outro programa', 1); END");
            unificador_.DefineLote(lote);
            const fs::path arquivo = UnificaComOutroPrograma(caso.unifica);
            if (caso.unifica) {
                EXPECT_EQ(Conta(zirel_, "TB_Materiais", "MAT_CODIGO >= 9000 AND CLI_CODIGO <> 30"), 0);
            } else {
                EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO = 20"), 1);
                EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CLI_CODIGO = 20"), 2);
            }
            const ResultadoDesfazer desfeito = Desfazer(arquivo);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            // The other program's rows are back on the duplicate they were written for.
            EXPECT_EQ(Conta(zirel_, "TB_Materiais", "MAT_CODIGO >= 9000 AND CLI_CODIGO <> 20"), 0);
            zirel_.Executa("DELETE FROM TB_Materiais WHERE MAT_CODIGO >= 9000");
            zirel_.Executa("SET GENERATOR G_OUTRO TO 0");
            ASSERT_EQ(Tudo(), original);
        }
    }
}

// Another program commits a row for a duplicate in the middle of its batch, after the block
// walked that row's table and before it deletes the duplicate: a trigger on TB_Materiais (walked
// after TB_Contrato) inserts, in its own transaction, a contract of the materials' old client.
// The block finds the row still pointing at the client it is about to delete and stops; the
// batch is undone and each duplicate runs again in its own block, which moves the row and
// journals it. When the other program writes at every try, the duplicate is left whole. Either
// way no row is left pointing at a deleted client.
TEST_F(Diario, LinhaDeOutroProgramaNoMeioDoLote) {
    Preenche();
    const std::string original = Tudo();
    const long long materiais = Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20");
    zirel_.Executa("CREATE GENERATOR G_OUTRO");
    struct Caso {
        const char* nome;
        const char* condicao; // when the other program inserts
        bool unifica;
    };
    const Caso casos[] = {
        {"once", "OLD.CLI_CODIGO = 20 AND NOT EXISTS (SELECT 1 FROM TB_Contrato WHERE CTR_CODIGO >= 9000)",
         true},
        {"at every try", "OLD.CLI_CODIGO = 20", false},
    };
    const char* orfas =
        "NOT EXISTS (SELECT 1 FROM TB_Clientes c WHERE c.CLI_CODIGO = TB_Contrato.CLI_CODIGO)";
    for (const Caso& caso : casos) {
        for (const int lote : {1, 3}) {
            SCOPED_TRACE(std::string(caso.nome) + ", lote " + std::to_string(lote));
            zirel_.Executa(
                std::string("CREATE OR ALTER TRIGGER TR_OUTRO FOR TB_Materiais AFTER UPDATE AS BEGIN "
                            "IF (") +
                caso.condicao +
                ") THEN IN AUTONOMOUS TRANSACTION DO "
                "INSERT INTO TB_Contrato VALUES (9000 + GEN_ID(G_OUTRO, 1), OLD.CLI_CODIGO, "
                "'Outro programa', 1, '2024-05-06'); END");
            unificador_.DefineLote(lote);
            const fs::path arquivo = UnificaComOutroPrograma(caso.unifica);
            if (caso.unifica) {
                EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CTR_CODIGO >= 9000 AND CLI_CODIGO <> 30"), 0);
                EXPECT_GE(unificador_.LotesRefeitos(), 1);
            } else {
                EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO = 20"), 1);
                EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20"), materiais);
            }
            EXPECT_EQ(Conta(zirel_, "TB_Contrato", orfas), 0) << "a client deleted under its contract";
            const ResultadoDesfazer desfeito = Desfazer(arquivo);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            // The other program's rows are back on the duplicate they were written for.
            EXPECT_EQ(Conta(zirel_, "TB_Contrato", "CTR_CODIGO >= 9000 AND CLI_CODIGO <> 20"), 0);
            zirel_.Executa("DELETE FROM TB_Contrato WHERE CTR_CODIGO >= 9000");
            zirel_.Executa("SET GENERATOR G_OUTRO TO 0");
            ASSERT_EQ(Tudo(), original);
        }
    }
}

// The per-call path checks each database's repointed tables once, after their statements and
// before the deletions, instead of counting every statement's rows. Another program commits a
// row after its table was repointed and before the duplicate is deleted: a trigger on the table
// its database repoints last inserts it, in its own transaction, into one repointed before. At
// the duplicate, the check finds it still pointing there: the duplicate is undone and done
// again with the row journaled and moved, or left whole when it comes at every try. At the
// survivor, it is another program's row, not one this merge wrote: the duplicate is merged at
// the first try. Never is a row left pointing at a deleted client or person.
TEST_F(Diario, LinhaDeOutroProgramaAntesDaExclusaoPorComando) {
    Preenche();
    const std::string original = Tudo();
    const long long materiais = Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20");
    struct Lugar {
        BancoTeste* banco;
        const char* gatilho; // the table whose update fires the other program
        const char* tabela;  // the table it writes a row of
        const char* chave;
        const char* codigo; // the column pointing at the client or person
        const char* dono;   // the table of what it points at
        int duplicata, sobrevivente;
        const char* resto; // the row's other columns
    };
    const Lugar lugares[] = {
        {&zirel_, "TB_Materiais", "TB_Contrato", "CTR_CODIGO", "CLI_CODIGO", "TB_Clientes", 20, 30,
         "'Outro programa', 1, '2024-05-06'"},
        {&financeiro_, "TB_ContasReceber", "TB_Boletos", "BOL_CODIGO", "PES_CODIGO", "TB_Pessoas", 200, 300,
         "'outro', 1, '2024-05-06'"},
    };
    struct Caso {
        const char* nome;
        bool umaVez;         // the other program writes at the first try only
        bool noSobrevivente; // its row points at the survivor
        int vezes;           // the duplicate's records in the journal: its tries
        bool unifica;
    };
    const Caso casos[] = {
        {"at the duplicate, once", true, false, 2, true},
        {"at the duplicate, at every try", false, false, Duplicatas::kTentativas, false},
        {"at the survivor", false, true, 1, true},
    };
    zirel_.Executa("CREATE GENERATOR G_OUTRO");
    financeiro_.Executa("CREATE GENERATOR G_OUTRO");
    unificador_.DefineLote(0);
    for (const Lugar& lugar : lugares) {
        const std::string tabela = lugar.tabela, chave = lugar.chave, codigo = lugar.codigo;
        const std::string duplicata = std::to_string(lugar.duplicata);
        const std::string sobrevivente = std::to_string(lugar.sobrevivente);
        const std::string orfas = "NOT EXISTS (SELECT 1 FROM " + std::string(lugar.dono) + " d WHERE d." +
                                  codigo + " = " + tabela + "." + codigo + ")";
        for (const Caso& caso : casos) {
            SCOPED_TRACE(tabela + ", " + caso.nome);
            lugar.banco->Executa(
                "CREATE OR ALTER TRIGGER TR_OUTRO FOR " + std::string(lugar.gatilho) +
                " AFTER UPDATE AS BEGIN IF (OLD." + codigo + " = " + duplicata +
                (caso.umaVez ? " AND NOT EXISTS (SELECT 1 FROM " + tabela + " WHERE " + chave + " >= 9000)"
                             : "") +
                ") THEN IN AUTONOMOUS TRANSACTION DO INSERT INTO " + tabela +
                " VALUES (9000 + GEN_ID(G_OUTRO, 1), " +
                (caso.noSobrevivente ? sobrevivente : "OLD." + codigo) + ", " + lugar.resto + "); END");
            const fs::path arquivo = UnificaComOutroPrograma(caso.unifica);
            EXPECT_EQ(Conta(*lugar.banco, tabela, orfas), 0) << "a row left pointing at what was deleted";
            std::vector<const DuplicataDiario*> tentativas;
            const ConteudoDiario conteudo = LeDiario(arquivo);
            for (const DuplicataDiario& d : conteudo.duplicatas)
                if (d.duplicata == 20)
                    tentativas.push_back(&d);
            ASSERT_EQ(tentativas.size(), static_cast<size_t>(caso.vezes));
            for (size_t i = 0; i + 1 < tentativas.size(); ++i) {
                EXPECT_EQ(tentativas[i]->estado, EstadoDuplicata::kDesfeita);
                EXPECT_NE(tentativas[i]->detalhe.find("outro programa mudou as linhas da duplicata durante a "
                                                      "unificação (" +
                                                      tabela + ": "),
                          std::string::npos)
                    << tentativas[i]->detalhe;
            }
            EXPECT_EQ(tentativas.back()->estado,
                      caso.unifica ? EstadoDuplicata::kUnificada : EstadoDuplicata::kDesfeita);
            if (caso.unifica) {
                // Every other program's row points at the survivor now, and the journal holds
                // those written for the duplicate.
                EXPECT_EQ(
                    Conta(*lugar.banco, tabela, chave + " >= 9000 AND " + codigo + " <> " + sobrevivente), 0);
                long anotadas = 0;
                for (const LinhaImagem& l : tentativas.back()->linhas)
                    for (const ValorColuna& v : l.valores)
                        if (l.tabela == Maiusculas(tabela) && v.coluna == chave &&
                            std::stol(TextoLegivel(v)) > 9000)
                            ++anotadas;
                EXPECT_EQ(anotadas, caso.noSobrevivente ? 0 : 1);
            } else {
                EXPECT_EQ(Conta(zirel_, "TB_Clientes", "CLI_CODIGO = 20"), 1);
                EXPECT_EQ(Conta(financeiro_, "TB_Pessoas", "PES_CODIGO = 200"), 1);
                EXPECT_EQ(Conta(zirel_, "TB_Materiais", "CLI_CODIGO = 20"), materiais);
            }
            const ResultadoDesfazer desfeito = Desfazer(arquivo);
            EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
            // The other program's rows are back on what they were written for.
            EXPECT_EQ(Conta(*lugar.banco, tabela,
                            chave + " >= 9000 AND " + codigo + " <> " +
                                (caso.noSobrevivente ? sobrevivente : duplicata)),
                      0);
            EXPECT_GE(Conta(*lugar.banco, tabela, chave + " >= 9000"), 1);
            lugar.banco->Executa("DROP TRIGGER TR_OUTRO");
            lugar.banco->Executa("DELETE FROM " + tabela + " WHERE " + chave + " >= 9000");
            lugar.banco->Executa("SET GENERATOR G_OUTRO TO 0");
            ASSERT_EQ(Tudo(), original);
        }
    }
}

} // namespace
} // namespace vardelo

namespace vardelo {
namespace {

// An undo knows its journal. A journal already undone is refused with the date of its undo,
// even after a later merge of the same customers made its images look current again (they
// would overwrite what changed since); a partial undo leaves only the other documents to a
// later one; a journal of other databases than the suite's is refused unless allowed.
TEST_F(Diario, DesfazerRecusaDiarioJaDesfeitoOuDeOutrasBases) {
    Preenche();
    const std::string original = Tudo();
    OpcoesDesfazer daSuite;
    daSuite.suite = pasta_.Caminho();
    const Resultado primeira = unificador_.UnificaIntegrado();
    ASSERT_EQ(primeira.fim, Resultado::Fim::Concluido);
    {
        // Another suite's folder, whose settings files name other databases.
        teste::PastaTemporaria outra;
        teste::EscreveIni(outra / "Zirel Quenlo" / "BaseZirel.ini", (outra / "z.fdb").string());
        teste::EscreveIni(outra / "Zirel Financeiro" / "BaseZirel.ini", (outra / "f.fdb").string());
        OpcoesDesfazer deOutra;
        deOutra.suite = outra.Caminho();
        const std::string unificado = Tudo();
        try {
            Desfazer(primeira.diario, deOutra);
            ADD_FAILURE() << "a journal of other databases was undone";
        } catch (const ErroDiario& e) {
            EXPECT_NE(std::string(e.what()).find("mas a suíte em"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Tudo(), unificado);
    }
    OpcoesDesfazer so = daSuite;
    so.documento = "11144477735";
    EXPECT_EQ(Desfazer(primeira.diario, so).duplicatas.size(), 1u);
    EXPECT_THROW(Desfazer(primeira.diario, so), ErroDiario) << "that document was undone already";
    EXPECT_EQ(Desfazer(primeira.diario, daSuite).duplicatas.size(), 2u) << "only the other document";
    ASSERT_EQ(Tudo(), original);

    // A later edit, merged again: the first journal's images now match the databases' rows.
    zirel_.Executa("UPDATE TB_Clientes SET CLI_NOME = 'Nome corrigido' WHERE CLI_CODIGO = 50");
    const std::string editado = Tudo();
    const Resultado segunda = unificador_.UnificaIntegrado();
    ASSERT_EQ(segunda.fim, Resultado::Fim::Concluido);
    const std::string unificado = Tudo();
    try {
        Desfazer(primeira.diario, daSuite);
        ADD_FAILURE() << "a journal already undone was undone again";
    } catch (const ErroDiario& e) {
        EXPECT_NE(std::string(e.what()).find("já foi desfeito em "), std::string::npos) << e.what();
    }
    EXPECT_EQ(Tudo(), unificado);
    EXPECT_EQ(Estados(Desfazer(segunda.diario, daSuite)).find("recusada"), std::string::npos);
    EXPECT_EQ(Tudo(), editado);
}

// An undo that has nothing of a merge to undo is refused before it connects or writes: the
// undo's own journal, and a document the journal has no merged duplicate of. Nothing changes,
// and no journal is made.
TEST_F(Diario, DesfazerRecusaOQueNaoEUnificacaoDoDiario) {
    Preenche();
    const Resultado unificacao = unificador_.UnificaIntegrado();
    ASSERT_EQ(unificacao.fim, Resultado::Fim::Concluido);
    OpcoesDesfazer so;
    so.documento = "11144477735";
    const ResultadoDesfazer desfeito = Desfazer(unificacao.diario, so);
    ASSERT_EQ(desfeito.duplicatas.size(), 1u);
    const std::string depois = Tudo();
    const struct {
        const char* nome;
        fs::path diario;
        std::optional<std::string> documento;
        const char* motivo;
    } casos[] = {
        {"undo journal", desfeito.diario, std::nullopt, "é de um desfazer, não de uma unificação"},
        {"undo journal, one document", desfeito.diario, "11144477735", "é de um desfazer"},
        {"document not in it", unificacao.diario, "99999999999", "não tem duplicatas unificadas no diário"},
        {"document spelled otherwise", unificacao.diario, "529.982.247-25", "não tem duplicatas unificadas"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::error_code erro;
        const auto antes =
            std::distance(fs::directory_iterator(pasta_ / "Vardelo", erro), fs::directory_iterator());
        OpcoesDesfazer opcoes;
        opcoes.documento = caso.documento;
        bool conectou = false;
        opcoes.aposConectar = [&](Sessao&) { conectou = true; };
        try {
            Desfazer(caso.diario, opcoes);
            ADD_FAILURE() << "undone";
        } catch (const ErroDiario& e) {
            EXPECT_NE(std::string(e.what()).find(caso.motivo), std::string::npos) << e.what();
        }
        EXPECT_FALSE(conectou);
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta_ / "Vardelo", erro), fs::directory_iterator()),
                  antes)
            << "no journal is made";
        EXPECT_EQ(Tudo(), depois);
    }
}

} // namespace
} // namespace vardelo

namespace vardelo {
namespace {

// A journal that cannot record how the run ended (its disk full after its last commit): the
// databases are committed, and the run knows that its journal reads as unfinished.
TEST_F(Diario, FimQueODiarioNaoRegistraESabido) {
    class SemFim : public teste::DiarioRepassado {
    public:
        using DiarioRepassado::DiarioRepassado;
        void Fim(const std::string&, const std::string&) override { throw ErroDiario("disco cheio"); }
    };
    Preenche();
    unificador_.DefineFabricaDiario([&](const CabecalhoDiario& cabecalho) {
        return std::make_unique<SemFim>(DiarioSqlite::CriaNaPasta(pasta_ / "Vardelo", cabecalho));
    });
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    EXPECT_NE(componentes_.FimNaoAnotado().find("disco cheio"), std::string::npos)
        << componentes_.FimNaoAnotado();
    EXPECT_NE(componentes_.FimNaoAnotado().find(r.diario.string()), std::string::npos);
    EXPECT_TRUE(LeDiario(r.diario).fins.empty());
}

} // namespace
} // namespace vardelo

namespace vardelo {
namespace {

// A journal as the builds before wrote it, its values in a table of their own with a rowid
// (rebuilt here with sqlite3), undoes the merge like one written today.
TEST_F(Diario, DiarioDaFormaAnteriorDesfaz) {
    Preenche();
    const std::string original = Tudo();
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    const std::string sql =
        "DROP VIEW linhas_antes; "
        "CREATE TABLE valor_antes (linha_id INTEGER REFERENCES linha(id), ordem INTEGER, coluna TEXT, "
        "texto TEXT, tipo INTEGER, escala INTEGER, subtipo INTEGER, tamanho INTEGER, nulo INTEGER, "
        "bytes BLOB, PRIMARY KEY (linha_id, ordem)); "
        "INSERT INTO valor_antes SELECT * FROM valor; DROP TABLE valor; "
        "ALTER TABLE valor_antes RENAME TO valor; "
        "CREATE VIEW linhas_antes AS SELECT d.documento, d.sobrevivente, d.duplicata, l.banco, l.tabela, "
        "l.acao, v.coluna, v.texto FROM duplicata d JOIN linha l ON l.duplicata_id = d.id "
        "JOIN valor v ON v.linha_id = l.id ORDER BY d.id, l.id, v.ordem;";
    const std::string comando = "sqlite3 '" + r.diario.string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
    const fs::path esquema = pasta_ / "esquema.txt";
    ASSERT_EQ(std::system(("sqlite3 '" + r.diario.string() +
                           "' \"SELECT sql FROM sqlite_master WHERE name = " + "'valor'\" > '" +
                           esquema.string() + "'")
                              .c_str()),
              0);
    std::ifstream lido(esquema);
    const std::string texto((std::istreambuf_iterator<char>(lido)), std::istreambuf_iterator<char>());
    ASSERT_NE(texto.find("PRIMARY KEY"), std::string::npos) << texto;
    ASSERT_EQ(texto.find("WITHOUT ROWID"), std::string::npos) << texto;
    const ResultadoDesfazer desfeito = Desfazer(r.diario);
    EXPECT_EQ(desfeito.duplicatas.size(), 3u);
    EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
    EXPECT_EQ(Tudo(), original);
}

// A journal edited by hand (here with sqlite3) is refused before anything changes when a value
// it would write back refers to a client or person that neither exists nor comes back with the
// same undo, or does not fit its column; the same journal unedited undoes the merge.
TEST_F(Diario, DesfazerRecusaDiarioAdulterado) {
    Preenche();
    const std::string original = Tudo();
    const Resultado r = unificador_.UnificaIntegrado();
    ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
    const std::string unificado = Tudo();
    const fs::path copia = pasta_ / "copia.sqlite";
    fs::copy_file(r.diario, copia);
    const struct {
        const char* nome;
        const char* sql;
        const char* motivo;
    } casos[] = {
        {"a moved row pointed at a person that does not exist",
         "UPDATE valor SET bytes = X'3F420F00', texto = '999999' WHERE coluna = 'PES_CODIGO' AND linha_id IN "
         "(SELECT id FROM linha WHERE UPPER(tabela) = 'TB_BOLETOS' AND acao = 'alterada')",
         "pessoa 999999"},
        {"a moved row pointed at a client that does not exist",
         "UPDATE valor SET bytes = X'38900D00', texto = '888888' WHERE coluna = 'CLI_CODIGO' AND linha_id IN "
         "(SELECT id FROM linha WHERE UPPER(tabela) = 'TB_CONTRATO' AND acao = 'alterada')",
         "cliente 888888"},
        {"a deleted client linked to a person that does not exist",
         "UPDATE valor SET bytes = X'38900D00', texto = '888888' WHERE coluna = 'CLI_CODIGOFINANCEIRO' AND "
         "linha_id IN (SELECT id FROM linha WHERE UPPER(tabela) = 'TB_CLIENTES' AND acao = 'excluida')",
         "pessoa 888888"},
        {"a name longer than its column",
         "UPDATE valor SET bytes = CAST(printf('%.500c', 'x') AS BLOB) WHERE coluna = 'CLI_NOME'",
         "não cabe"},
        {"a type other than the column's", "UPDATE valor SET tipo = 496 WHERE coluna = 'CLI_NOME'", "tipo"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        fs::copy_file(copia, r.diario, fs::copy_options::overwrite_existing);
        const std::string comando = "sqlite3 '" + r.diario.string() + "' \"" + caso.sql + "\"";
        ASSERT_EQ(std::system(comando.c_str()), 0) << comando;
        try {
            const ResultadoDesfazer aplicado = Desfazer(r.diario);
            FAIL() << "an edited journal was applied: " << Estados(aplicado);
        } catch (const ErroDiario& e) {
            EXPECT_NE(std::string(e.what()).find(caso.motivo), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Nada foi desfeito"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(Tudo() == unificado) << "the databases changed";
    }
    fs::copy_file(copia, r.diario, fs::copy_options::overwrite_existing);
    EXPECT_EQ(Estados(Desfazer(r.diario)).find("recusada"), std::string::npos);
    EXPECT_EQ(Tudo(), original);
}

} // namespace
} // namespace vardelo
