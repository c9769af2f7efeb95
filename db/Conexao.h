// A connection to one of the suite's databases, with its one transaction.
#pragma once

#include "db/Comando.h"
#include "db/Parametros.h"
#include "db/Transacao.h"

#include <ibase.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace vardelo {

// Something that lives on a connection (a query) and must let go of its server objects
// when the connection closes.
class RecursoConexao {
public:
    virtual void FechaPorConexao() noexcept = 0;

protected:
    ~RecursoConexao() = default;
};

// The suite's system folders, each holding its system's BaseZirel.ini.
inline constexpr const char* kPastaQuenlo = "Zirel Quenlo";
inline constexpr const char* kPastaFinanceiro = "Zirel Financeiro";

// What a connection is told at creation; only the database name changes later.
struct ConfiguracaoConexao {
    std::string nome;       // component name, e.g. "DB_Zirel"
    std::string sistema;    // the suite's system, e.g. "Zirel Quenlo"
    std::string nomeBanco;  // database name before the first connect step
    unsigned short dialeto; // configured SQL dialect
};

// A connection and its one transaction. Opens itself when a query or statement needs it;
// closes only on request, on a lost attachment or when destroyed (then ignoring failures).
class Conexao {
public:
    Conexao(ConfiguracaoConexao configuracao, Credenciais credenciais);
    ~Conexao();
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;

    const std::string& Nome() const { return cfg_.nome; }
    const std::string& Sistema() const { return cfg_.sistema; }
    const std::string& NomeBanco() const { return cfg_.nomeBanco; }
    void DefineNomeBanco(std::string nome) { cfg_.nomeBanco = std::move(nome); }
    // The dialect statements are prepared in: the configured one, lowered for good when a
    // database of a lower dialect was opened.
    unsigned short Dialeto() const { return cfg_.dialeto; }

    // The user and password of the next attach.
    void DefineCredenciais(Credenciais credenciais);
    // Called around every attach: `antes` may set the credentials or refuse the opening by
    // raising (the connection stays closed); `depois` follows every attempt, failed or not.
    void DefineGanchosAnexacao(std::function<void(Conexao&)> antes, std::function<void()> depois);

    bool Aberta() const { return banco_ != 0; }
    // Whether the open attachment goes through a remote interface (a server), not the
    // engine in this process.
    bool Remota() const { return remota_; }
    // Whether the open database's rows carry RDB$RECORD_VERSION, the transaction that wrote
    // their current version (Firebird 3 on: on-disk structure 12 and later).
    bool VersaoDoRegistro() const { return versaoDoRegistro_; }
    // The open database's page cache (its buffers) and size, in pages, as read at attach.
    long PaginasCache() const { return paginasCache_; }
    long Paginas() const { return paginas_; }
    bool TransacaoAtiva() const { return transacao_.Ativa(); }
    // While set, a statement neither attaches again nor starts a transaction: the one running
    // holds work linked with another database's, and a side that lost it (with its attachment)
    // must stay without one, so that the loss is seen and both sides are rolled back.
    void ExigeTransacaoAtiva(bool exige) { exigeAtiva_ = exige; }

    // Attaches with the current name and credentials and reads the database's dialect.
    void Abre();
    // Detaches an idle attachment to the engine in this process and attaches again, with a page
    // cache of `paginasCache` buffers (the cache is then this process's own). When the engine
    // refuses that, attaches as before. The hook before an attach does not run (the credentials
    // are the last ones); the one after every attempt does.
    void ReabreComCache(uint32_t paginasCache);
    // The failure of the last opening that failed, kept until an opening succeeds; a front end
    // reads it to explain a connect step that returned false.
    std::exception_ptr FalhaAoAbrir() const { return falhaAoAbrir_; }
    // Closes the queries, ends the transaction silently, detaches. A failed detach still
    // leaves the connection closed and is raised afterwards.
    void Fecha();
    // Closes ignoring every failure.
    void FechaForcado() noexcept;

    // Opens the connection and starts the transaction where needed; for queries and statements.
    isc_db_handle* Banco();
    isc_tr_handle* Transacao();

    // Allocates and prepares a statement; a lost attachment closes the connection at once.
    // Descricao::SoTipo is honoured on a local attachment only (see Comando::Prepara).
    void Prepara(Comando& comando, const std::string& textoUtf8, Descricao descricao = Descricao::Completa);
    // Runs a statement without parameters or results (a savepoint) in the transaction.
    void ExecutaImediato(const std::string& textoUtf8);

    // How the transaction ends when the connection closes or is destroyed.
    void DefineAcaoPadrao(AcaoPadrao acao) { transacao_.DefineAcaoPadrao(acao); }
    AcaoPadrao Acao() const { return transacao_.Acao(); }
    // Ends the transaction now, reporting a failure (the transaction then stays active); with
    // no active transaction, UsoIndevido.
    void Commit() { transacao_.Commit(); }
    void Rollback() { transacao_.Rollback(); }
    // Starts a second transaction beside the active one, to follow it. Started before a commit,
    // it sees that commit (read committed) and, while it lives, keeps the engine from collecting
    // the record versions the committed work replaced.
    void IniciaSeguinte();
    // Makes the transaction IniciaSeguinte started the connection's own, when the connection's
    // has ended; when that one is still active, the following one is rolled back instead.
    void UsaSeguinte();
    // The same where having no transaction (nothing done, or lost with the attachment) is fine.
    void ConfirmaSeAtiva() {
        if (TransacaoAtiva())
            Commit();
    }
    void DesfazSeAtiva() {
        if (TransacaoAtiva())
            Rollback();
    }
    // First phase of a commit shared with another database (see DuasFases.h).
    void PreparaConfirmacao(const std::string& descricao) { transacao_.Prepara(descricao); }
    bool TransacaoPreparada() const { return transacao_.Preparada(); }

    void Registra(RecursoConexao* recurso);
    void Remove(RecursoConexao* recurso);

private:
    void Anexa();
    // The attach itself, with `dpb` (wiped), and the hook that follows every attempt.
    void Anexa(std::vector<char>& dpb);
    void FechaRecursos() noexcept;
    void Desanexa(ISC_STATUS* status) noexcept;

    ConfiguracaoConexao cfg_;
    Credenciais credenciais_;
    std::vector<char> dpb_;
    std::function<void(Conexao&)> antesDeAnexar_;
    std::function<void()> depoisDeAnexar_;
    isc_db_handle banco_ = 0;
    bool remota_ = false;
    bool versaoDoRegistro_ = false;
    long paginasCache_ = 0;
    long paginas_ = 0;
    bool exigeAtiva_ = false;
    vardelo::Transacao transacao_;
    vardelo::Transacao seguinte_;
    std::vector<RecursoConexao*> recursos_;
    std::exception_ptr falhaAoAbrir_;
};

// The connections of the client database (dialect 1) and of the financial database (dialect 3).
ConfiguracaoConexao ConfiguracaoZirel();
ConfiguracaoConexao ConfiguracaoFinanceiro();

} // namespace vardelo
