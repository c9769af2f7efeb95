/*
 * Creates Firebird databases for tests and runs SQL on them. Building one creates the database,
 * runs its schema with some column lines adapted, then the extra scripts. Scripts are cut into
 * statements that go through Executa, each committed on its own, while Linhas reads results back
 * as text. One connection, opened at first use and dropped by Desconecta, serves these calls; the
 * next call opens it again.
 */
#include "BancoTeste.h"

#include "ArquivoIni.h"
#include "BibliotecaCliente.h"
#include "Status.h"
#include "Texto.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VARDELO_DIR_FONTES
#error "VARDELO_DIR_FONTES must name the source tree"
#endif

namespace vardelo::teste {

namespace fs = std::filesystem;

PastaTemporaria::PastaTemporaria(const fs::path& base) {
    static std::atomic<int> contador{0};
    const auto agora = std::chrono::steady_clock::now().time_since_epoch().count();
    // The counter keeps two folders apart when the clock gives both the same tick.
    caminho_ = base / ("vardelo-" + std::to_string(agora) + "-" + std::to_string(contador++));
    fs::create_directories(caminho_);
    // The server process writes here too when the folder is its own.
    fs::permissions(caminho_, fs::perms::all, fs::perm_options::replace);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code erro;
    fs::remove_all(caminho_, erro);
}

std::optional<ServidorTeste> ServidorTeste::DoAmbiente() {
    const char* servidor = std::getenv("VARDELO_TESTE_SERVIDOR");
    const char* porta = std::getenv("VARDELO_TESTE_PORTA");
    const char* usuario = std::getenv("VARDELO_TESTE_USUARIO");
    const char* senha = std::getenv("VARDELO_TESTE_SENHA");
    const char* pasta = std::getenv("VARDELO_TESTE_PASTA_SERVIDOR");
    if (!servidor || !porta || !usuario || !senha || !pasta)
        return std::nullopt;
    // atoi gives 0 for text such as "abc", so the range check rejects it. A bad port raises, while
    // an unset variable only yields no server.
    const int numero = std::atoi(porta);
    if (numero <= 0 || numero > 65535)
        throw std::runtime_error(std::string("VARDELO_TESTE_PORTA is not a port: ") + porta);
    return ServidorTeste{servidor, numero, Credenciais{usuario, senha}, pasta};
}

std::string ServidorTeste::Nome(const fs::path& arquivo) const {
    return servidor + "/" + std::to_string(porta) + ":" + arquivo.string();
}

Credenciais CredenciaisEmbutidas() {
    return Credenciais{"SYSDBA", "embutido"};
}

OpcoesBanco EsquemaZirel() {
    return OpcoesBanco{"zirel.sql", 1, {}, {}};
}
OpcoesBanco EsquemaFinanceiro() {
    return OpcoesBanco{"financeiro.sql", 3, {}, {}};
}

std::string LeArquivo(const fs::path& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    if (!entrada)
        throw std::runtime_error("cannot read " + caminho.string());
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

fs::path ArquivoSql(const std::string& nome) {
    return fs::path(VARDELO_DIR_FONTES) / "tests" / "sql" / nome;
}

void EscreveIni(const fs::path& arquivo, const std::string& caminhoLocal) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream saida(arquivo, std::ios::binary);
    saida << "[BANCO]\r\nCAMINHOLOCAL=" << ParaAnsi(caminhoLocal) << "\r\n";
}

// Leaves the transaction open: the caller commits or rolls back, and until then the change stays
// pending.
long ExecutaNaConexao(Conexao& conexao, const std::string& sql) {
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    comando.Executa(conexao.Transacao());
    return comando.LinhasAlteradas();
}

namespace {

// The schema text with column lines replaced or removed, by the column's name.
std::string AplicaColunas(const std::string& texto, const OpcoesBanco& opcoes) {
    // A line is matched by its first word in upper case, so the keys of colunas must be upper
    // case. With CLI_NOME mapped to "CLI_NOME VARCHAR(80)", the line "Cli_Nome VARCHAR(60),"
    // becomes "  CLI_NOME VARCHAR(80),"; mapped to no value, the line is dropped. The match
    // ignores which table the line belongs to.
    std::istringstream entrada(texto);
    std::string saida, linha;
    while (std::getline(entrada, linha)) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        const size_t inicio = linha.find_first_not_of(" \t");
        const size_t fim = linha.find_first_of(" \t,", inicio);
        std::string palavra = inicio == std::string::npos ? "" : linha.substr(inicio, fim - inicio);
        for (char& c : palavra)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (auto it = opcoes.colunas.find(palavra); it != opcoes.colunas.end()) {
            if (!it->second)
                continue;
            const bool virgula = linha.find_last_not_of(" \t") != std::string::npos &&
                                 linha[linha.find_last_not_of(" \t")] == ',';
            linha = "  " + *it->second + (virgula ? "," : "");
        }
        saida += linha + "\n";
    }
    return saida;
}

void CriaBanco(const std::string& nome, unsigned short dialeto, const Credenciais& credenciais) {
    std::vector<char> dpb = MontaDpb(credenciais);
    // The parameter is a tag, a length of 4 and the value with its low byte first: dialect 3 is
    // written 3, 0, 0, 0.
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(4);
    dpb.push_back(static_cast<char>(dialeto));
    dpb.push_back(0);
    dpb.push_back(0);
    dpb.push_back(0);
#ifdef _WIN32
    const std::string ansi = ParaAnsi(nome);
#else
    const std::string& ansi = nome;
#endif
    ISC_STATUS_ARRAY status{};
    // The client library wants a zero handle on entry and fills it.
    isc_db_handle banco = 0;
    Fb().create_database(status, static_cast<unsigned short>(ansi.size()), ansi.data(), &banco,
                         static_cast<short>(dpb.size()), dpb.data(), 0);
    Verifica(status);
    // Creation leaves an attachment open; it is closed here because Ligada makes its own.
    Fb().detach_database(status, &banco);
    Verifica(status);
}

} // namespace

BancoTeste::BancoTeste(std::string nome, const OpcoesBanco& opcoes, Credenciais credenciais)
    : nome_(std::move(nome)), credenciais_(std::move(credenciais)) {
    CriaBanco(nome_, opcoes.dialeto, credenciais_);
    if (!opcoes.esquema.empty())
        ExecutaScript(AplicaColunas(LeArquivo(ArquivoSql(opcoes.esquema)), opcoes));
    for (const fs::path& script : opcoes.scripts)
        ExecutaScript(LeArquivo(script));
}

// Only stores the name and credentials: nothing is created, and the database is first reached when
// a statement runs.
BancoTeste::BancoTeste(Existente, std::string nome, Credenciais credenciais)
    : nome_(std::move(nome)), credenciais_(std::move(credenciais)) {}

BancoTeste::~BancoTeste() = default;

void BancoTeste::Desconecta() {
    conexao_.reset();
}

// A statement ends only at a line whose last non-blank character is ';'. One in the middle of a
// line does not split it, but a block with inner lines ending in ';' is cut there. Blank lines and
// lines starting with "--" are skipped, even inside a statement.
void BancoTeste::ExecutaScript(const std::string& texto) {
    std::istringstream entrada(texto);
    std::string linha, comando;
    while (std::getline(entrada, linha)) {
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        const size_t inicio = linha.find_first_not_of(" \t");
        if (inicio == std::string::npos || linha.compare(inicio, 2, "--") == 0)
            continue;
        comando += linha + "\n";
        const size_t fim = linha.find_last_not_of(" \t");
        if (linha[fim] == ';') {
            comando.erase(comando.find_last_of(';'));
            Executa(comando);
            comando.clear();
        }
    }
    // The last statement may lack its ';'.
    if (comando.find_first_not_of(" \t\r\n") != std::string::npos)
        Executa(comando);
}

Conexao& BancoTeste::Ligada() {
    if (!conexao_)
        conexao_ =
            std::make_unique<Conexao>(ConfiguracaoConexao{"DB_Teste", "Teste", nome_, 3}, credenciais_);
    return *conexao_;
}

void BancoTeste::Executa(const std::string& sql) {
    try {
        ExecutaNaConexao(Ligada(), sql);
        // Firebird completes schema changes at commit, so a script's next statement can use a
        // table made by this one.
        conexao_->Commit();
    } catch (...) {
        conexao_->DesfazSeAtiva();
        throw;
    }
}

std::vector<std::vector<std::string>> BancoTeste::Linhas(const std::string& sql) {
    Ligada();
    std::vector<std::vector<std::string>> linhas;
    Comando comando;
    conexao_->Prepara(comando, sql);
    Descritor& saida = comando.Saida();
    for (int i = 0; i < saida.Quantidade(); ++i) {
        XSQLVAR& v = saida.Var(i);
        // Asking for VARCHAR makes the engine convert numbers and dates to text, in up to 400
        // bytes; the low bit marks the column nullable. This has to come before the buffers are
        // allocated and rows fetched. Blobs keep their type and show as "<blob>".
        if ((v.sqltype & ~1) != SQL_BLOB) {
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = 400;
        }
    }
    saida.AlocaDados();
    comando.Executa(conexao_->Transacao());
    while (comando.Busca()) {
        std::vector<std::string> linha;
        for (int i = 0; i < saida.Quantidade(); ++i) {
            const XSQLVAR& v = saida.Var(i);
            if (*v.sqlind < 0)
                linha.emplace_back("<null>");
            else if ((v.sqltype & ~1) == SQL_BLOB)
                linha.emplace_back("<blob>");
            else {
                // A VARCHAR buffer starts with a two-byte length: for "33" it holds 2 and then the
                // digits, so the text begins at offset 2.
                short tam = 0;
                std::memcpy(&tam, v.sqldata, sizeof tam);
                linha.push_back(DeAnsi(std::string_view(v.sqldata + 2, static_cast<size_t>(tam))));
            }
        }
        linhas.push_back(std::move(linha));
    }
    comando.Libera();
    conexao_->Commit();
    return linhas;
}

long long BancoTeste::Inteiro(const std::string& sql) {
    // The value arrives as text. A null comes as "<null>", on which stoll raises invalid_argument;
    // a result without rows raises the error below.
    const auto linhas = Linhas(sql);
    if (linhas.empty() || linhas.front().empty())
        throw std::runtime_error("no value from: " + sql);
    return std::stoll(linhas.front().front());
}

} // namespace vardelo::teste
