// The journal of a merge and its undo: merge then undo gives back the databases as they were.
#include "Desfazimento.h"
#include "DiarioSqlite.h"
#include "Instalacao.h"
#include "Valores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace vardelo {
namespace {

namespace fs = std::filesystem;
using teste::BancoTeste;

// Every row of a table with every column's exact bytes (blobs included), sorted.
std::vector<std::string> Despeja(const std::string& banco, unsigned short dialeto, const std::string& tabela) {
    Conexao conexao(ConfiguracaoConexao{"DB_Despejo", "", banco, dialeto}, teste::CredenciaisEmbutidas());
    Comando comando;
    conexao.Prepara(comando, "SELECT * FROM " + tabela);
    comando.Executa(conexao.Transacao());
    std::vector<std::string> linhas;
    while (comando.Busca()) {
        std::string linha;
        for (int i = 0; i < comando.Saida().Quantidade(); ++i) {
            const ValorColuna v = LeValor(comando.Saida().Var(i), "", conexao.Banco(), conexao.Transacao());
            linha += v.nulo ? "<nulo>|" : TextoLegivel(v) + "[" + std::to_string(v.bytes.size()) + "]|";
        }
        linhas.push_back(linha);
    }
    std::sort(linhas.begin(), linhas.end());
    conexao.Rollback();
    return linhas;
}

class Diario : public teste::Instalacao {
protected:
    // Two groups with rows in every table: blobs, numerics, dates and accented text, and two
    // tables without a primary key.
    void Preenche() {
        zirel_.Executa("ALTER TABLE TB_Materiais DROP CONSTRAINT PK_MATERIAIS");
        financeiro_.Executa("ALTER TABLE TB_Cheques DROP CONSTRAINT PK_CHEQUES");
        int n = 0;
        for (const auto& [documento, codigos] :
             std::vector<std::pair<std::string, std::vector<int>>>{{"52998224725", {30, 20, 10}},
                                                                   {"11144477735", {60, 50}}}) {
            for (int c : codigos) {
                financeiro_.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF, PES_COMISSAO, "
                                    "PES_OBSERVACAO, PES_CLIENTEDESDE) VALUES (" +
                                    std::to_string(c * 10) + ", 'Pessoa Ação " + std::to_string(c) + "', '" +
                                    documento + "', 12.34, 'observação " + std::string(40000, 'x') +
                                    "', '2021-03-04')");
                ReferenciasPessoa(c * 10);
                financeiro_.Executa("INSERT INTO TB_Cheques VALUES (" + std::to_string(++n + 500) + ", " +
                                    std::to_string(c * 10) + ", '123', 9.5, NULL)");
                zirel_.Executa("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO, "
                               "CLI_OBSERVACAO) VALUES (" +
                               std::to_string(c) + ", 'Cliente São " + std::to_string(c) + "', '" + documento + "', " +
                               std::to_string(c * 10) + ", 'nota do cliente " + std::to_string(c) + "')");
                ReferenciasCliente(c);
                zirel_.Executa("INSERT INTO TB_Contrato VALUES (" + std::to_string(++n + 500) + ", " +
                               std::to_string(c) + ", 'Contrato', 1234.56, '2020-01-02')");
                // The same row twice in the table without a key.
                for (int i = 0; i < 2; ++i)
                    zirel_.Executa("INSERT INTO TB_Materiais VALUES (7, " + std::to_string(c) + ", 'Cabo', 3)");
            }
        }
    }

    std::string Tudo() {
        std::string texto;
        for (const char* t : {"TB_Clientes", "TB_Contrato", "TB_Materiais"})
            for (const std::string& l : Despeja(zirel_.Nome(), 1, t))
                texto += std::string(t) + ": " + l + "\n";
        for (const char* t : {"TB_Pessoas", "TB_Contratos", "TB_Boletos", "TB_CarteiraCobranca", "TB_Cheques",
                              "TB_ComissionadosContrato", "TB_ContaMensal", "TB_ContasPagar", "TB_ContasReceber"})
            for (const std::string& l : Despeja(financeiro_.Nome(), 3, t))
                texto += std::string(t) + ": " + l + "\n";
        return texto;
    }

    ResultadoDesfazer Desfazer(const fs::path& diario, OpcoesDesfazer opcoes = {}) {
        Componentes componentes(teste::CredenciaisEmbutidas());
        return Desfaz(componentes, diario, opcoes, [&](const CabecalhoDiario& cabecalho) -> std::unique_ptr<vardelo::Diario> {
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

// Each choice, merged then undone: every table as it was, blobs and keyless tables included.
TEST_F(Diario, UnificaEDesfazVoltaAoOriginal) {
    Preenche();
    const std::string original = Tudo();
    // Each undo gives the next choice the same databases.
    for (const Sistema sistema : {Sistema::Integrado, Sistema::Quenlo, Sistema::Financeiro}) {
        SCOPED_TRACE(NomeEscolha(sistema));
        const Resultado r = unificador_.Unifica(sistema);
        ASSERT_EQ(r.fim, Resultado::Fim::Concluido);
        ASSERT_TRUE(fs::is_regular_file(r.diario)) << r.diario;
        ASSERT_NE(Tudo(), original);

        const ConteudoDiario conteudo = LeDiario(r.diario);
        EXPECT_EQ(conteudo.cabecalho.escolha, NomeEscolha(sistema));
        ASSERT_EQ(conteudo.fins.size(), 1u);
        EXPECT_EQ(conteudo.fins.front().first, FimDiario::kConfirmada);
        EXPECT_EQ(conteudo.duplicatas.size(), 3u);

        const ResultadoDesfazer desfeito = Desfazer(r.diario);
        EXPECT_EQ(Estados(desfeito).find("recusada"), std::string::npos) << Estados(desfeito);
        EXPECT_TRUE(fs::is_regular_file(desfeito.diario));
        EXPECT_EQ(Tudo(), original);
    }
}

} // namespace
} // namespace vardelo
