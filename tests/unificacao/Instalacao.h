// A suite folder with both systems' databases and the program's objects, for merge tests.
#pragma once

#include "db/ConectaBase.h"
#include "db/Erros.h"
#include "diario/DiarioSqlite.h"
#include "janela/EstadoMedidor.h"
#include "merge/Unificacao.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace vardelo::teste {

// Sets up a throwaway installation on disk, two databases and the settings files naming them, and
// runs the merge objects against it. A test fills the tables through the row helpers, calls the
// merger, then compares counts and code lists with what it expects. The row helpers share one key
// counter, and the merger finds the databases through the folder handed to it by a callback. The
// recorder stands in for the window, so a test can also check the gauge and the messages.
inline const std::string kAguarde = "Aguarde, unificando clientes...";
// The wording does not change with the number: Final(1) still ends in "1 registros", and tests
// compare the whole string.
inline std::string Final(int n) {
    return "Processo finalizado com sucesso! - Foram unificados " + std::to_string(n) + " registros";
}

// The progress display of a window, with the gauge's rules, recording what the run showed.
struct ProgressoGravado : Progresso {
    std::vector<std::string> status;
    std::vector<std::string> mensagens;
    std::vector<std::pair<int, int>> inicioGrupos; // (position, maximum) when a group starts
    int maximo = 0;
    int posicao = 0;
    int eventos = 0;
    janela::EstadoMedidor medidor = [] {
        janela::EstadoMedidor m;
        m.DefineMaximo(0);
        return m;
    }();
    void Copia() {
        maximo = medidor.Maximo();
        posicao = medidor.Posicao();
    }

    void DefineStatus(const std::string& texto) override { status.push_back(texto); }
    // The gauge as a window keeps it.
    void DefineMaximo(int n) {
        medidor.DefineMaximo(n);
        Copia();
    }
    void DefinePosicao(int v) {
        medidor.DefinePosicao(v);
        Copia();
    }
    void InicioExecucao(int grupos) override { DefineMaximo(grupos); }
    void GrupoConcluido() override {
        medidor.Avanca();
        Copia();
    }
    void ProcessaEventos() override { ++eventos; }
    void Mensagem(const std::string& texto) override { mensagens.push_back(texto); }
    void InicioGrupo(const std::string&, int32_t, int32_t) override {
        inicioGrupos.emplace_back(posicao, maximo);
    }
    // Called whenever the run asks whether to stop (which it never is): a test may fail there.
    std::function<void()> aoPerguntarInterrupcao;
    bool InterrupcaoPedida() override {
        if (aoPerguntarInterrupcao)
            aoPerguntarInterrupcao();
        return false;
    }
};

// A journal that hands every call to the SQLite journal it wraps: a test overrides the calls it
// disturbs and hands on the rest through these.
class DiarioRepassado : public Diario {
public:
    explicit DiarioRepassado(std::unique_ptr<DiarioSqlite> diario) : diario_(std::move(diario)) {}
    std::filesystem::path Caminho() const override { return diario_->Caminho(); }
    int64_t InicioDuplicata(const DuplicataDiario& d) override { return diario_->InicioDuplicata(d); }
    void Comando(int64_t d, int p, const std::string& r, const std::string& t, long l) override {
        diario_->Comando(d, p, r, t, l);
    }
    void FimDuplicata(int64_t d, const std::string& e, const std::string& x) override {
        diario_->FimDuplicata(d, e, x);
    }
    void Evento(const std::string& t) override { diario_->Evento(t); }
    void Grava() override { diario_->Grava(); }
    void Preenchido(int64_t d, const Preenchimento& p) override { diario_->Preenchido(d, p); }
    void Fim(const std::string& e, const std::string& x) override { diario_->Fim(e, x); }

private:
    std::unique_ptr<DiarioSqlite> diario_;
};

// A suite folder with both systems' settings files and databases, and the program's objects.
class Instalacao : public ::testing::Test {
protected:
    Instalacao()
        : zirel_((pasta_ / "z.fdb").string(), teste::EsquemaZirel()),
          financeiro_((pasta_ / "f.fdb").string(), teste::EsquemaFinanceiro()) {
        teste::EscreveIni(pasta_ / "Zirel Quenlo" / "BaseZirel.ini", zirel_.Nome());
        teste::EscreveIni(pasta_ / "Zirel Financeiro" / "BaseZirel.ini", financeiro_.Nome());
    }
    void Cliente(int codigo, const std::string& documento, std::optional<int> financeiro = std::nullopt) {
        zirel_.Executa(
            "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (" +
            std::to_string(codigo) + ", 'Cliente " + std::to_string(codigo) + "', '" + documento + "', " +
            (financeiro ? std::to_string(*financeiro) : "NULL") + ")");
    }
    void Pessoa(int codigo, const std::string& documento) {
        financeiro_.Executa("INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (" +
                            std::to_string(codigo) + ", '" + documento + "')");
    }
    // One row in each referencing table of the client database for a client code.
    void ReferenciasCliente(int codigo) {
        // The counter advances for every row in either database, so repeated calls never reuse a
        // key.
        zirel_.Executa("INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (" +
                       std::to_string(++chave_) + ", " + std::to_string(codigo) + ")");
        zirel_.Executa("INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO) VALUES (" +
                       std::to_string(++chave_) + ", " + std::to_string(codigo) + ")");
    }
    // The INSERT names no columns, so each table must begin with its key and the person code;
    // Complemento fills the rest.
    void ReferenciasPessoa(int codigo) {
        for (const char* tabela : kTabelasFinanceiras)
            financeiro_.Executa(std::string("INSERT INTO ") + tabela + " VALUES (" +
                                std::to_string(++chave_) + ", " + std::to_string(codigo) +
                                Complemento(tabela) + ")");
    }
    std::string Complemento(const std::string& tabela) {
        // Firebird stores unquoted names in upper case, hence the UPPER around the table name.
        const long long colunas = financeiro_.Inteiro(
            "SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = UPPER('" + tabela + "')");
        std::string resto;
        // Starts at 2 because the caller supplies the first two values: a table of five columns
        // gets three NULLs.
        for (long long i = 2; i < colunas; ++i)
            resto += ", NULL";
        return resto;
    }
    // The client database refuses any commit that would leave it with fewer than two clients.
    void RecusaConfirmacaoSemDoisClientes() {
        // The exception has to exist before the trigger that raises it.
        zirel_.Executa("CREATE EXCEPTION E_RECUSA 'confirmação recusada'");
        // Insert two clients before relying on this: with two present, a merge that deletes one
        // leaves 1, and its commit fails.
        zirel_.Executa("CREATE TRIGGER TR_RECUSA ON TRANSACTION COMMIT AS BEGIN "
                       "IF ((SELECT COUNT(*) FROM TB_Clientes) < 2) THEN EXCEPTION E_RECUSA; END");
    }
    long long Conta(BancoTeste& banco, const std::string& tabela, const std::string& onde) {
        return banco.Inteiro("SELECT COUNT(*) FROM " + tabela + " WHERE " + onde);
    }
    // Naming a table in semTabela leaves it out of the sum, so a person with one row in each of
    // the eight gives 7.
    long long RefsPessoa(int codigo, const std::string& semTabela = "") {
        long long total = 0;
        for (const char* tabela : kTabelasFinanceiras)
            if (tabela != semTabela)
                total += Conta(financeiro_, tabela, "PES_CODIGO = " + std::to_string(codigo));
        return total;
    }
    // Keeps only the first column, in the order the query returns, so comparing several rows needs
    // an ORDER BY.
    std::vector<std::string> Codigos(BancoTeste& banco, const std::string& sql) {
        std::vector<std::string> codigos;
        for (const auto& linha : banco.Linhas(sql))
            codigos.push_back(linha[0]);
        return codigos;
    }

    static constexpr const char* kTabelasFinanceiras[] = {
        "TB_Contratos",   "TB_Boletos",     "TB_CarteiraCobranca", "TB_Cheques", "TB_ComissionadosContrato",
        "TB_ContaMensal", "TB_ContasPagar", "TB_ContasReceber"};

    PastaTemporaria pasta_;
    BancoTeste zirel_;
    BancoTeste financeiro_;
    int chave_ = 0;
    ProgressoGravado progresso_;
    Sessao componentes_{teste::CredenciaisEmbutidas()};
    Unificador unificador_{componentes_, progresso_, [this] { return pasta_.Caminho(); }};
};

} // namespace vardelo::teste
