/*
 * Builds Firebird databases from SQL scripts and reads tables back as comparable text. CriaBanco
 * creates an empty database, reopens it through a Conexao, runs the schema after editing its
 * column lines, then runs the extra scripts in order. Scripts are cut into commands line by line,
 * and each command is committed before the next one starts. The functions that take a Conexao work
 * in its current transaction, and of these LinhasDaTabela and ExecutaNaConexao leave ending it to
 * the caller.
 */
#include "tools/Bancos.h"

#include "db/BibliotecaCliente.h"
#include "db/Comando.h"
#include "db/Status.h"
#include "db/Texto.h"
#include "db/Valores.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef VARDELO_DIR_FONTES
#error "VARDELO_DIR_FONTES must name the source tree"
#endif

namespace vardelo::ferramentas {

namespace fs = std::filesystem;

namespace {

// Calls `f` with each line of a text, without its line ending (LF or CR LF).
template <typename F> void PorLinha(const std::string& texto, F f) {
    std::istringstream entrada(texto);
    std::string linha;
    while (std::getline(entrada, linha)) {
        // Files are read in binary, so the CR of a CR LF ending is still here. Left in place, it
        // would be the last character ExecutaScript sees, and the closing ';' would go unnoticed.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        f(linha);
    }
}

// The schema text with column lines replaced or removed, by the column's name.
std::string AplicaColunas(const std::string& texto, const OpcoesBanco& opcoes) {
    std::string saida;
    PorLinha(texto, [&](std::string linha) {
        // The line's first word, in upper case, is the key: "  cli_nome VARCHAR(60)," looks up
        // CLI_NOME, so the keys of `colunas` must be upper case. The table is not considered; a
        // column name that starts lines in two tables is changed in both.
        const size_t inicio = linha.find_first_not_of(" \t");
        const size_t fim = linha.find_first_of(" \t,", inicio);
        std::string palavra = inicio == std::string::npos ? "" : linha.substr(inicio, fim - inicio);
        for (char& c : palavra)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (auto it = opcoes.colunas.find(palavra); it != opcoes.colunas.end()) {
            // An entry without a value removes the column: the line is not copied to the output.
            if (!it->second)
                return;
            // The replacement text comes without a comma and takes over the old line's: with "X
            // BIGINT" as the new text, "X INTEGER," becomes "  X BIGINT,", and a last column stays
            // without one.
            const bool virgula = linha.find_last_not_of(" \t") != std::string::npos &&
                                 linha[linha.find_last_not_of(" \t")] == ',';
            linha = "  " + *it->second + (virgula ? "," : "");
        }
        saida += linha + "\n";
    });
    return saida;
}

// An empty database in the given dialect.
void CriaVazio(const std::string& nome, unsigned short dialeto, const Credenciais& credenciais) {
    std::vector<char> dpb = MontaDpb(credenciais);
    // One more parameter in the block: tag, length 4, then the value with its lowest byte first,
    // so dialect 3 is written as 3, 0, 0, 0.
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
    isc_db_handle banco = 0;
    Fb().create_database(status, static_cast<unsigned short>(ansi.size()), ansi.data(), &banco,
                         static_cast<short>(dpb.size()), dpb.data(), 0);
    Verifica(status);
    // This handle served only to create the database; CriaBanco opens its own connection
    // afterwards.
    Fb().detach_database(status, &banco);
    Verifica(status);
}

} // namespace

Credenciais CredenciaisEmbutidas() {
    return Credenciais{"SYSDBA", "embutido"};
}

OpcoesBanco EsquemaZirel() {
    // Dialect 1, unlike the other schema's 3: DATE also holds a time, and double quotes delimit
    // strings. The empty lists are for the caller to fill.
    return OpcoesBanco{"zirel.sql", 1, {}, {}};
}
OpcoesBanco EsquemaFinanceiro() {
    return OpcoesBanco{"financeiro.sql", 3, {}, {}};
}

void CriaBanco(const std::string& nome, const OpcoesBanco& opcoes, const Credenciais& credenciais) {
    CriaVazio(nome, opcoes.dialeto, credenciais);
    Conexao conexao(ConfiguracaoConexao{"DB_Novo", "", nome, 3}, credenciais);
    // Column changes apply to the schema alone; the scripts below run as written. An empty schema
    // name leaves the database without tables for them.
    if (!opcoes.esquema.empty())
        ExecutaScript(conexao, AplicaColunas(LeArquivo(ArquivoSql(opcoes.esquema)), opcoes));
    for (const fs::path& script : opcoes.scripts)
        ExecutaScript(conexao, LeArquivo(script));
    conexao.Fecha();
}

void ExecutaScript(Conexao& conexao, const std::string& texto) {
    std::string comando;
    PorLinha(texto, [&](const std::string& linha) {
        const size_t inicio = linha.find_first_not_of(" \t");
        // Blank lines and whole-line comments are dropped, which also guarantees that `fim` below
        // is a valid position.
        if (inicio == std::string::npos || linha.compare(inicio, 2, "--") == 0)
            return;
        comando += linha + "\n";
        const size_t fim = linha.find_last_not_of(" \t");
        // A command ends only where ';' is the last visible character of a line. A procedure body
        // with such lines would be cut in pieces, so scripts must not contain one.
        if (linha[fim] == ';') {
            comando.erase(comando.find_last_of(';'));
            ExecutaEConfirma(conexao, comando);
            comando.clear();
        }
    });
    // A last command without its ';' still runs.
    if (comando.find_first_not_of(" \t\r\n") != std::string::npos)
        ExecutaEConfirma(conexao, comando);
}

void ExecutaEConfirma(Conexao& conexao, const std::string& sql) {
    try {
        ExecutaNaConexao(conexao, sql);
        // Firebird lets later commands use a new table only once its creation is committed. If a
        // command fails, those before it stay in the database.
        conexao.Commit();
    } catch (...) {
        conexao.DesfazSeAtiva();
        throw;
    }
}

long ExecutaNaConexao(Conexao& conexao, const std::string& sql) {
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    comando.Executa(conexao.Transacao());
    return comando.LinhasAlteradas();
}

std::string LeArquivo(const fs::path& caminho) {
    std::ifstream entrada(caminho, std::ios::binary);
    // A missing file throws with its path; an empty one gives an empty string.
    if (!entrada)
        throw std::runtime_error("cannot read " + caminho.string());
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

fs::path ArquivoSql(const std::string& nome) {
    return fs::path(VARDELO_DIR_FONTES) / "tests" / "sql" / nome;
}

fs::path ArquivoDemo(const std::string& nome) {
    return fs::path(VARDELO_DIR_FONTES) / "demo" / nome;
}

void EscreveIni(const fs::path& arquivo, const std::string& caminhoLocal) {
    fs::create_directories(arquivo.parent_path());
    // Binary mode keeps "\r\n" from becoming "\r\r\n" on Windows.
    std::ofstream saida(arquivo, std::ios::binary);
    saida << "[BANCO]\r\nCAMINHOLOCAL=" << ParaAnsi(caminhoLocal) << "\r\n";
}

std::vector<std::string> LinhasDaTabela(Conexao& conexao, const std::string& tabela) {
    Comando comando;
    conexao.Prepara(comando, "SELECT * FROM " + tabela);
    comando.Executa(conexao.Transacao());
    std::vector<std::string> linhas;
    while (comando.Busca()) {
        std::string linha;
        for (int i = 0; i < comando.Saida().Quantidade(); ++i) {
            const ValorColuna v = LeValor(comando.Saida().Var(i), "", conexao.Banco(), conexao.Transacao());
            // The byte count separates values that read alike, and NULL from empty: a two-byte
            // value shown as AB gives "AB[2]|", NULL gives "<nulo>|".
            linha += v.nulo ? "<nulo>|" : TextoLegivel(v) + "[" + std::to_string(v.bytes.size()) + "]|";
        }
        linhas.push_back(std::move(linha));
    }
    // SELECT without ORDER BY promises no order; sorting makes two readings comparable, with
    // duplicate rows kept.
    std::sort(linhas.begin(), linhas.end());
    return linhas;
}

} // namespace vardelo::ferramentas
