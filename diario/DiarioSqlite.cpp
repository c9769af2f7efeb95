#include "diario/DiarioSqlite.h"

#include "diario/DiarioPreenchimentos.h"
#include "diario/SqliteApoio.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vardelo {

namespace fs = std::filesystem;

namespace sqlite {

std::string Texto(sqlite3_stmt* c, int coluna) {
    const auto* p = sqlite3_column_text(c, coluna);
    return p ? reinterpret_cast<const char*>(p) : "";
}

std::string Bytes(sqlite3_stmt* c, int coluna) {
    const void* p = sqlite3_column_blob(c, coluna);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(c, coluna)))
             : "";
}

void LigaTexto(sqlite3_stmt* c, int i, const std::string& texto) {
    sqlite3_bind_text(c, i, texto.data(), static_cast<int>(texto.size()), SQLITE_TRANSIENT);
}

void LigaTextoSemCopia(sqlite3_stmt* c, int i, const std::string& texto) {
    sqlite3_bind_text(c, i, texto.data(), static_cast<int>(texto.size()), SQLITE_STATIC);
}

void LigaBytesSemCopia(sqlite3_stmt* c, int i, const std::string& bytes) {
    sqlite3_bind_blob(c, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

ValorColuna ColunaDoValor(sqlite3_stmt* c, int coluna) {
    ValorColuna v;
    v.coluna = Texto(c, coluna);
    v.tipo = static_cast<short>(sqlite3_column_int(c, coluna + 1));
    v.escala = static_cast<short>(sqlite3_column_int(c, coluna + 2));
    v.subtipo = static_cast<short>(sqlite3_column_int(c, coluna + 3));
    v.tamanho = static_cast<short>(sqlite3_column_int(c, coluna + 4));
    return v;
}

std::string Utf8(const fs::path& caminho) {
    const std::u8string u = caminho.u8string();
    return std::string(u.begin(), u.end());
}

// Opens an existing journal; raises ErroDiario with `oque` ("abrir o diário") and why.
BancoSqlite AbreSqlite(const fs::path& arquivo, int modo, const std::string& oque) {
    sqlite3* aberto = nullptr;
    const int r = sqlite3_open_v2(Utf8(arquivo).c_str(), &aberto, modo, nullptr);
    BancoSqlite banco(aberto);
    if (r != SQLITE_OK)
        throw ErroDiario("Não foi possível " + oque + " " + Utf8(arquivo) + ": " +
                         (banco ? sqlite3_errmsg(banco.get()) : "sem memória"));
    return banco;
}

} // namespace sqlite

using sqlite::AbreSqlite;
using sqlite::Bytes;
using sqlite::LigaBytesSemCopia;
using sqlite::LigaTexto;
using sqlite::LigaTextoSemCopia;
using sqlite::Texto;
using sqlite::Utf8;

namespace {

constexpr const char* kEsquema = R"(
CREATE TABLE sobre (texto TEXT);
CREATE TABLE execucao (inicio TEXT, maquina TEXT, versao TEXT, escolha TEXT, banco_clientes TEXT,
  banco_financeiro TEXT, diario_desfeito TEXT);
CREATE TABLE duplicata (id INTEGER PRIMARY KEY, documento TEXT, sobrevivente INTEGER, duplicata INTEGER,
  sobrevivente_financeiro INTEGER, duplicata_financeiro INTEGER, nome_sobrevivente TEXT,
  nome_duplicata TEXT, passos_financeiros TEXT, estado TEXT, detalhe TEXT);
CREATE TABLE linha (id INTEGER PRIMARY KEY, duplicata_id INTEGER REFERENCES duplicata(id), passo INTEGER,
  rotina TEXT, banco TEXT, tabela TEXT, acao TEXT, coluna_alterada TEXT, valor_novo INTEGER,
  sem_chave INTEGER);
CREATE TABLE valor (linha_id INTEGER REFERENCES linha(id), ordem INTEGER, coluna TEXT, texto TEXT,
  tipo INTEGER, escala INTEGER, subtipo INTEGER, tamanho INTEGER, nulo INTEGER, bytes BLOB,
  PRIMARY KEY (linha_id, ordem)) WITHOUT ROWID;
CREATE TABLE comando (duplicata_id INTEGER REFERENCES duplicata(id), passo INTEGER, rotina TEXT,
  tabela TEXT, linhas INTEGER);
CREATE TABLE evento (momento TEXT, texto TEXT);
CREATE TABLE fim (momento TEXT, estado TEXT, detalhe TEXT);
CREATE VIEW linhas_antes AS
  SELECT d.documento, d.sobrevivente, d.duplicata, l.banco, l.tabela, l.acao, v.coluna, v.texto
  FROM duplicata d JOIN linha l ON l.duplicata_id = d.id JOIN valor v ON v.linha_id = l.id
  ORDER BY d.id, l.id, v.ordem;
INSERT INTO sobre VALUES
 ('Diário de uma execução do Vardelo (unificação de clientes duplicados).'),
 ('execucao: quando, em que máquina, qual escolha e quais bases. fim: como terminou o trabalho (confirmada, desfeita, em limbo).'),
 ('duplicata: cada cliente (ou pessoa) unificado, com o sobrevivente, escrito ANTES dos seus comandos; estado unificada, desfeita (recusada e desfeita nas duas bases) ou em andamento.'),
 ('linha: cada linha que os comandos da duplicata excluem (acao excluida, todas as colunas) ou alteram (acao alterada: chave primária e a coluna alterada, ou a linha inteira numa tabela sem chave).'),
 ('valor: as colunas de cada linha como eram; texto legível e bytes exatos. A visão linhas_antes junta tudo.'),
 ('comando: as linhas alteradas por cada comando. Desfazer: vardelo-cli --desfazer ESTE_ARQUIVO.');
)";

} // namespace

std::string AgoraLocal() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char texto[32];
    std::strftime(texto, sizeof texto, "%Y-%m-%d %H:%M:%S", &tm);
    return texto;
}

std::string NomeMaquina() {
#ifdef _WIN32
    char nome[MAX_COMPUTERNAME_LENGTH + 1]{};
    DWORD tamanho = sizeof nome;
    return GetComputerNameA(nome, &tamanho) ? nome : "";
#else
    char nome[256]{};
    return gethostname(nome, sizeof nome - 1) == 0 ? nome : "";
#endif
}

void FechaSqlite::operator()(sqlite3* banco) const noexcept {
    sqlite3_close(banco);
}

void FechaSqlite::operator()(sqlite3_stmt* comando) const noexcept {
    sqlite3_finalize(comando);
}

DiarioSqlite::DiarioSqlite(fs::path caminho, BancoSqlite banco)
    : caminho_(std::move(caminho)), banco_(std::move(banco)) {}

// An open transaction is rolled back when the connection closes: what was not made durable was
// not committed either.
DiarioSqlite::~DiarioSqlite() = default;

void DiarioSqlite::Falha(const std::string& oque) {
    falhou_ = true;
    throw ErroDiario("Não foi possível " + oque + " o diário " + Utf8(caminho_) + ": " +
                     sqlite3_errmsg(banco_.get()));
}

void DiarioSqlite::Executa(const char* sql) {
    if (sqlite3_exec(banco_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Falha("gravar");
}

sqlite3_stmt* DiarioSqlite::Prepara(const char* sql) {
    sqlite3_stmt* c = nullptr;
    const int r = sqlite3_prepare_v2(banco_.get(), sql, -1, &c, nullptr);
    comandos_.emplace_back(c);
    if (r != SQLITE_OK)
        Falha("preparar");
    return c;
}

void DiarioSqlite::Passo(sqlite3_stmt* c) {
    const int r = sqlite3_step(c);
    sqlite3_reset(c);
    sqlite3_clear_bindings(c);
    if (r != SQLITE_DONE)
        Falha("gravar");
}

std::unique_ptr<DiarioSqlite> DiarioSqlite::Cria(const fs::path& arquivo, const CabecalhoDiario& cabecalho) {
    // Exclusive creation: an existing file is never opened, let alone overwritten.
#ifdef _WIN32
    std::FILE* novo = _wfopen(arquivo.c_str(), L"wbx");
    if (!novo)
        throw ErroDiario("Não foi possível criar o diário " + Utf8(arquivo) + ": " +
                         std::error_code(errno, std::generic_category()).message());
    std::fclose(novo);
#else
    // Readable by its owner only: it holds every column of the deleted customers.
    const int novo = open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (novo < 0)
        throw ErroDiario("Não foi possível criar o diário " + Utf8(arquivo) + ": " +
                         std::error_code(errno, std::generic_category()).message());
    close(novo);
#endif
    std::unique_ptr<DiarioSqlite> diario(
        new DiarioSqlite(arquivo, AbreSqlite(arquivo, SQLITE_OPEN_READWRITE, "abrir o diário")));
    // Dirty pages stay in memory until a commit: a spill would sync the rollback journal once
    // per spilled page. InicioDuplicata commits early when they grow past cacheMaximo_.
    diario->Executa("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; PRAGMA cache_spill = OFF;");
    diario->Executa("BEGIN");
    diario->Executa(kEsquema);
    diario->Executa(kEsquemaPreenchimentos);
    sqlite3_stmt* c = diario->Prepara("INSERT INTO execucao VALUES (?, ?, ?, ?, ?, ?, ?)");
    int i = 0;
    for (const std::string* campo :
         {&cabecalho.inicio, &cabecalho.maquina, &cabecalho.versao, &cabecalho.escolha,
          &cabecalho.bancoClientes, &cabecalho.bancoFinanceiro, &cabecalho.diarioDesfeito})
        LigaTexto(c, ++i, *campo);
    diario->Passo(c);
    diario->insDuplicata_ =
        diario->Prepara("INSERT INTO duplicata VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    diario->insLinha_ = diario->Prepara("INSERT INTO linha VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    diario->insValor_ = diario->Prepara("INSERT INTO valor VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    diario->insComando_ = diario->Prepara("INSERT INTO comando VALUES (?, ?, ?, ?, ?)");
    diario->atuDuplicata_ = diario->Prepara("UPDATE duplicata SET estado = ?, detalhe = ? WHERE id = ?");
    diario->Grava();
    return diario;
}

std::unique_ptr<DiarioSqlite> DiarioSqlite::CriaNaPasta(const fs::path& pasta,
                                                        const CabecalhoDiario& cabecalho) {
    std::error_code erro;
    [[maybe_unused]] const bool criada = fs::create_directories(pasta, erro);
    if (erro)
        throw ErroDiario("Não foi possível criar a pasta dos diários " + Utf8(pasta) + ": " + erro.message());
#ifndef _WIN32
    // The program's own folder is its owner's alone (on Windows a new folder's default ACL is
    // already per user).
    if (criada || pasta.filename() == "Vardelo")
        fs::permissions(pasta, fs::perms::owner_all, fs::perm_options::replace, erro);
#endif
    std::string base = cabecalho.inicio;
    for (char& ch : base)
        ch = ch == ' ' ? '_' : ch == ':' ? '-' : ch;
    base += '_';
    base += cabecalho.escolha;
    for (int n = 1;; ++n) {
        std::string nome = base;
        if (n > 1) {
            nome += '_';
            nome += std::to_string(n);
        }
        nome += ".sqlite";
        const fs::path arquivo = pasta / nome;
        if (fs::exists(arquivo, erro) && n < 1000)
            continue;
        return Cria(arquivo, cabecalho);
    }
}

int64_t DiarioSqlite::InicioDuplicata(const DuplicataDiario& d) {
    // The rows' texts are bound in place (each step resets and clears its bindings at once):
    // a long run binds a few hundred thousand of them.
    static const std::string kBancos[2] = {"clientes", "financeiro"};
    static const std::string kAcoes[2] = {"alterada", "excluida"};
    sqlite3_stmt* c = insDuplicata_;
    LigaTexto(c, 1, d.documento);
    sqlite3_bind_int(c, 2, d.sobrevivente);
    sqlite3_bind_int(c, 3, d.duplicata);
    sqlite3_bind_int(c, 4, d.sobreviventeFinanceiro);
    sqlite3_bind_int(c, 5, d.duplicataFinanceiro);
    LigaTexto(c, 6, d.nomeSobrevivente);
    LigaTexto(c, 7, d.nomeDuplicata);
    LigaTexto(c, 8, d.passosFinanceiros);
    LigaTexto(c, 9, d.estado.empty() ? EstadoDuplicata::kEmAndamento : d.estado);
    LigaTexto(c, 10, d.detalhe);
    Passo(c);
    const int64_t id = sqlite3_last_insert_rowid(banco_.get());
    std::string legivel;
    for (const LinhaImagem& l : d.linhas) {
        c = insLinha_;
        sqlite3_bind_int64(c, 1, id);
        sqlite3_bind_int(c, 2, l.passo);
        LigaTextoSemCopia(c, 3, l.rotina);
        LigaTextoSemCopia(c, 4, kBancos[l.financeiro ? 1 : 0]);
        LigaTextoSemCopia(c, 5, l.tabela);
        LigaTextoSemCopia(c, 6, kAcoes[l.excluida ? 1 : 0]);
        LigaTextoSemCopia(c, 7, l.colunaAlterada);
        sqlite3_bind_int(c, 8, l.valorNovo);
        sqlite3_bind_int(c, 9, l.semChave ? 1 : 0);
        Passo(c);
        const int64_t linha = sqlite3_last_insert_rowid(banco_.get());
        int ordem = 0;
        for (const ValorColuna& v : l.valores) {
            c = insValor_;
            sqlite3_bind_int64(c, 1, linha);
            sqlite3_bind_int(c, 2, ++ordem);
            LigaTextoSemCopia(c, 3, v.coluna);
            if (!v.nulo) {
                legivel = TextoLegivel(v);
                LigaTextoSemCopia(c, 4, legivel);
            }
            sqlite3_bind_int(c, 5, v.tipo);
            sqlite3_bind_int(c, 6, v.escala);
            sqlite3_bind_int(c, 7, v.subtipo);
            sqlite3_bind_int(c, 8, v.tamanho);
            sqlite3_bind_int(c, 9, v.nulo ? 1 : 0);
            if (!v.nulo)
                LigaBytesSemCopia(c, 10, v.bytes);
            Passo(c);
        }
    }
    LimitaCache();
    return id;
}

void DiarioSqlite::LimitaCache() {
    // A long run would otherwise keep its whole journal in memory until the end. Committing
    // what is written so far changes nothing a reader relies on: a duplicate the databases
    // never committed reads back "em andamento", as after a stop between this journal's commit
    // and theirs, and an undo finds its rows untouched.
    int usada = 0;
    int maxima = 0;
    if (sqlite3_db_status(banco_.get(), SQLITE_DBSTATUS_CACHE_USED, &usada, &maxima, 0) != SQLITE_OK ||
        usada <= cacheMaximo_)
        return;
    if (falhou_)
        throw ErroDiario("O diário " + Utf8(caminho_) + " não pôde ser gravado por inteiro");
    // The next early commits without a sync: the databases commit nothing before Grava, which
    // syncs the whole file, and a run's journal ends with its databases' commit. A machine that
    // stops before then loses the databases' pending work as well. (The setting changes only
    // between transactions.)
    Executa("COMMIT");
    // The committed pages stay in the cache, clean: let them go, or the cache would read as full
    // again at once and every duplicate would commit.
    sqlite3_db_release_memory(banco_.get());
    if (!semSincronia_)
        Executa("PRAGMA synchronous = OFF");
    semSincronia_ = true;
    Executa("BEGIN");
}

void DiarioSqlite::Comando(int64_t duplicata, int passo, const std::string& rotina, const std::string& tabela,
                           long linhas) {
    sqlite3_stmt* c = insComando_;
    sqlite3_bind_int64(c, 1, duplicata);
    sqlite3_bind_int(c, 2, passo);
    LigaTextoSemCopia(c, 3, rotina);
    LigaTextoSemCopia(c, 4, tabela);
    sqlite3_bind_int64(c, 5, linhas);
    Passo(c);
}

void DiarioSqlite::FimDuplicata(int64_t duplicata, const std::string& estado, const std::string& detalhe) {
    sqlite3_stmt* c = atuDuplicata_;
    LigaTexto(c, 1, estado);
    LigaTexto(c, 2, detalhe);
    sqlite3_bind_int64(c, 3, duplicata);
    Passo(c);
}

void DiarioSqlite::Evento(const std::string& texto) {
    sqlite3_stmt* c = Prepara("INSERT INTO evento VALUES (?, ?)");
    LigaTexto(c, 1, AgoraLocal());
    LigaTexto(c, 2, texto);
    Passo(c);
}

void DiarioSqlite::Grava() {
    if (falhou_)
        throw ErroDiario("O diário " + Utf8(caminho_) + " não pôde ser gravado por inteiro");
    // With synchronous=FULL the commit returns only when the file is on disk. After early
    // commits made without a sync, the file is synced here (a commit that changed nothing
    // syncs nothing), and what follows is written with syncs again.
    Executa("COMMIT");
    if (semSincronia_) {
        sqlite3_file* arquivo = nullptr;
        if (sqlite3_file_control(banco_.get(), "main", SQLITE_FCNTL_FILE_POINTER, &arquivo) != SQLITE_OK ||
            !arquivo || !arquivo->pMethods ||
            arquivo->pMethods->xSync(arquivo, SQLITE_SYNC_FULL) != SQLITE_OK)
            Falha("sincronizar");
        Executa("PRAGMA synchronous = FULL");
        semSincronia_ = false;
    }
    Executa("BEGIN");
}

void DiarioSqlite::Fim(const std::string& estado, const std::string& detalhe) {
    sqlite3_stmt* c = Prepara("INSERT INTO fim VALUES (?, ?, ?)");
    LigaTexto(c, 1, AgoraLocal());
    LigaTexto(c, 2, estado);
    LigaTexto(c, 3, detalhe);
    Passo(c);
    Grava();
}

void DiarioSqlite::Preenchido(int64_t duplicata, const Preenchimento& preenchimento) {
    if (!GravaPreenchimento(banco_.get(), duplicata, preenchimento))
        Falha("gravar");
}

} // namespace vardelo
