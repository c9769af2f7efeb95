#include "db/Conexao.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Status.h"
#include "db/Texto.h"

#include <algorithm>

namespace vardelo {

namespace {

struct InformacoesBanco {
    unsigned short dialeto = 1;
    bool remota = false;
    long ods = 0; // major version of the on-disk structure
    long paginasCache = 0;
    long paginas = 0;
};

// The database's SQL dialect (1 when the answer lacks it), whether a remote interface stands
// between the client library and the engine, its on-disk structure, its page cache and its
// size in pages, from one isc_database_info call.
InformacoesBanco LeInformacoes(isc_db_handle* banco) {
    ISC_STATUS_ARRAY status{};
    const char itens[] = {isc_info_db_sql_dialect, isc_info_implementation, isc_info_ods_version,
                          isc_info_num_buffers, isc_info_allocation};
    char buffer[512]{};
    Fb().database_info(status, banco, sizeof itens, itens, sizeof buffer, buffer);
    Verifica(status);
    InformacoesBanco info;
    const char* p = buffer;
    const char* const fim = buffer + sizeof buffer;
    while (p + 3 <= fim && *p != isc_info_end) {
        const char item = *p;
        const int tam = static_cast<int>(LeInteiroInfo(p + 1, 2));
        const char* dados = p + 3;
        if (tam < 0 || dados + tam > fim)
            break;
        if (item == isc_info_db_sql_dialect) {
            info.dialeto = static_cast<unsigned short>(LeInteiroInfo(dados, tam));
        } else if (item == isc_info_ods_version) {
            info.ods = LeInteiroInfo(dados, tam);
        } else if (item == isc_info_num_buffers) {
            info.paginasCache = LeInteiroInfo(dados, tam);
        } else if (item == isc_info_allocation) {
            info.paginas = LeInteiroInfo(dados, tam);
        } else if (item == isc_info_implementation && tam >= 1) {
            // A count, then one (implementation, class) pair per layer.
            for (int i = 0; i < static_cast<unsigned char>(dados[0]) && 2 + 2 * i < tam; ++i)
                info.remota = info.remota || dados[2 + 2 * i] == isc_info_db_class_rem_int;
        }
        p = dados + tam;
    }
    return info;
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
    Anexa(dpb_);
}

void Conexao::Anexa(std::vector<char>& dpb) {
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
                         static_cast<short>(dpb.size()), dpb.data());
    // The parameter buffer holds the password: wiped once used (the next attach builds it again).
    std::fill(dpb.begin(), dpb.end(), '\0');
    dpb.clear();
    if (depoisDeAnexar_)
        depoisDeAnexar_();
    if (Falhou(status))
        banco_ = 0;
    Verifica(status);
    try {
        const InformacoesBanco info = LeInformacoes(&banco_);
        if (info.dialeto < cfg_.dialeto)
            cfg_.dialeto = info.dialeto;
        remota_ = info.remota;
        versaoDoRegistro_ = info.ods >= 12;
        paginasCache_ = info.paginasCache;
        paginas_ = info.paginas;
    } catch (...) {
        FechaForcado();
        throw;
    }
}

void Conexao::ReabreComCache(uint32_t paginasCache) {
    if (!Aberta() || remota_ || transacao_.Ativa() || seguinte_.Ativa())
        throw UsoIndevido("Only an idle attachment to the engine in this process is opened again");
    Fecha();
    std::vector<char> dpb = MontaDpbLocal(credenciais_, paginasCache);
    try {
        Anexa(dpb);
    } catch (const ErroBanco&) {
        // The engine refused it (unavailable to this process now): attached as before.
        dpb = MontaDpb(credenciais_);
        Anexa(dpb);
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
    seguinte_.Finaliza();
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
    if (exigeAtiva_ && !transacao_.Ativa())
        throw ConexaoPerdida("A conexão com a base de dados do " + cfg_.sistema +
                             " foi perdida com o trabalho pendente");
    Abre();
    if (!transacao_.Ativa())
        transacao_.Inicia(&banco_, MontaTpb());
    return transacao_.Handle();
}

void Conexao::IniciaSeguinte() {
    Abre();
    if (seguinte_.Ativa())
        return;
    seguinte_.DefineAcaoPadrao(AcaoPadrao::Rollback);
    seguinte_.Inicia(&banco_, MontaTpb());
}

void Conexao::UsaSeguinte() {
    if (!seguinte_.Ativa())
        return;
    if (transacao_.Ativa()) {
        seguinte_.Finaliza();
        return;
    }
    const AcaoPadrao acao = transacao_.Acao();
    transacao_ = std::move(seguinte_);
    transacao_.DefineAcaoPadrao(acao);
}

void Conexao::Prepara(Comando& comando, const std::string& textoUtf8, Descricao descricao) {
    isc_tr_handle* tr = Transacao();
    try {
        if (!comando.Alocado())
            comando.Aloca(&banco_);
        // Through a remote interface the client library asks for the parameters' description
        // before the first execution when the preparation did not bring it: a round trip more.
        if (remota_)
            descricao = Descricao::Completa;
        comando.Prepara(tr, ParaAnsi(textoUtf8), cfg_.dialeto, descricao);
    } catch (const ConexaoPerdida&) {
        comando.Libera();
        FechaForcado();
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
    } catch (const ConexaoPerdida&) {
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
    return {"DB_Zirel", kPastaQuenlo, "C:\\Zirel\\Zirel Quenlo\\zireldb\\ZIRELDB.FDB", 1};
}

ConfiguracaoConexao ConfiguracaoFinanceiro() {
    return {"DB_Financeiro", kPastaFinanceiro, "C:\\Zirel\\Zirel Financeiro\\zireldb\\ZIRELDB.FDB", 3};
}

} // namespace vardelo
