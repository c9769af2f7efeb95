#include "Conexao.h"

#include "BibliotecaCliente.h"
#include "Erros.h"
#include "Status.h"
#include "Texto.h"

#include <algorithm>

namespace vardelo {

namespace {

// The database's SQL dialect from isc_database_info; 1 when the answer lacks the item.
unsigned short LeDialeto(isc_db_handle* banco) {
    ISC_STATUS_ARRAY status{};
    const char item = isc_info_db_sql_dialect;
    char buffer[512]{};
    Fb().database_info(status, banco, 1, &item, sizeof buffer, buffer);
    Verifica(status);
    if (buffer[0] != isc_info_db_sql_dialect)
        return 1;
    const int tam = static_cast<int>(LeInteiroInfo(buffer + 1, 2));
    return static_cast<unsigned short>(LeInteiroInfo(buffer + 3, tam));
}

} // namespace

Conexao::Conexao(ConfiguracaoConexao configuracao, Credenciais credenciais)
    : cfg_(std::move(configuracao)), credenciais_(std::move(credenciais)) {}

Conexao::~Conexao() {
    FechaForcado();
}

void Conexao::DefineCredenciais(Credenciais credenciais) {
    credenciais_ = std::move(credenciais);
    std::fill(dpb_.begin(), dpb_.end(), '\0'); // it holds the old password
    dpb_.clear();
}

void Conexao::DefineGanchosAnexacao(std::function<void(Conexao&)> antes, std::function<void()> depois) {
    antesDeAnexar_ = std::move(antes);
    depoisDeAnexar_ = std::move(depois);
}

void Conexao::Abre() {
    if (Aberta())
        return;
    try {
        Anexa();
        falhaAoAbrir_ = nullptr;
    } catch (...) {
        falhaAoAbrir_ = std::current_exception();
        throw;
    }
}

void Conexao::Anexa() {
    if (cfg_.nomeBanco.empty())
        throw ErroCliente("Database name is missing");
    if (antesDeAnexar_)
        antesDeAnexar_(*this);
    if (dpb_.empty())
        dpb_ = MontaDpb(credenciais_);
#ifdef _WIN32
    const std::string nome = ParaAnsi(cfg_.nomeBanco);
#else
    // The client library reads a file name in the locale's encoding (UTF-8 here), not in
    // the databases' code page, so the name goes as the settings file gave it.
    const std::string nome = cfg_.nomeBanco;
#endif
    if (nome.size() > 0xFFFF)
        throw ErroCliente("Database name is too long");
    ISC_STATUS_ARRAY status{};
    banco_ = 0;
    Fb().attach_database(status, static_cast<short>(nome.size()), nome.data(), &banco_,
                         static_cast<short>(dpb_.size()), dpb_.data());
    if (depoisDeAnexar_)
        depoisDeAnexar_();
    if (Falhou(status))
        banco_ = 0;
    Verifica(status);
    try {
        const unsigned short dialeto = LeDialeto(&banco_);
        if (dialeto < cfg_.dialeto)
            cfg_.dialeto = dialeto;
    } catch (...) {
        FechaForcado();
        throw;
    }
}

void Conexao::FechaRecursos() noexcept {
    // A resource may unregister itself while being closed.
    const auto copia = recursos_;
    for (RecursoConexao* r : copia)
        r->FechaPorConexao();
}

void Conexao::Desanexa(ISC_STATUS* status) noexcept {
    FechaRecursos();
    transacao_.Finaliza();
    Fb().detach_database(status, &banco_);
    // Closed either way: a failed detach leaves an attachment nobody can use.
    banco_ = 0;
}

void Conexao::Fecha() {
    if (!Aberta())
        return;
    ISC_STATUS_ARRAY status{};
    Desanexa(status);
    Verifica(status);
}

void Conexao::FechaForcado() noexcept {
    if (!Aberta())
        return;
    ISC_STATUS_ARRAY status{};
    Desanexa(status);
}

isc_db_handle* Conexao::Banco() {
    Abre();
    return &banco_;
}

isc_tr_handle* Conexao::Transacao() {
    Abre();
    if (!transacao_.Ativa())
        transacao_.Inicia(&banco_, MontaTpb());
    return transacao_.Handle();
}

void Conexao::Prepara(Comando& comando, const std::string& textoUtf8) {
    isc_tr_handle* tr = Transacao();
    try {
        if (!comando.Alocado())
            comando.Aloca(&banco_);
        comando.Prepara(tr, ParaAnsi(textoUtf8), cfg_.dialeto);
    } catch (const ErroBanco& e) {
        if (e.Contem(isc_lost_db_connection)) {
            comando.Libera();
            FechaForcado();
        }
        throw;
    }
}

void Conexao::ExecutaImediato(const std::string& textoUtf8) {
    isc_tr_handle* tr = Transacao();
    const std::string texto = ParaAnsi(textoUtf8);
    ISC_STATUS_ARRAY status{};
    Fb().dsql_execute_immediate(status, &banco_, tr, 0, texto.c_str(), cfg_.dialeto, nullptr);
    try {
        Verifica(status);
    } catch (const ErroBanco& e) {
        if (e.Contem(isc_lost_db_connection))
            FechaForcado();
        throw;
    }
}

void Conexao::Registra(RecursoConexao* recurso) {
    if (std::find(recursos_.begin(), recursos_.end(), recurso) == recursos_.end())
        recursos_.push_back(recurso);
}

void Conexao::Remove(RecursoConexao* recurso) {
    std::erase(recursos_, recurso);
}

ConfiguracaoConexao ConfiguracaoZirel() {
    return {"DB_Zirel", "Zirel Quenlo", "C:\\Zirel\\Zirel Quenlo\\zireldb\\ZIRELDB.FDB", 1};
}

ConfiguracaoConexao ConfiguracaoFinanceiro() {
    return {"DB_Financeiro", "Zirel Financeiro", "C:\\Zirel\\Zirel Financeiro\\zireldb\\ZIRELDB.FDB", 3};
}

} // namespace vardelo
