// Makes a large suite installation for measuring the merge: both databases created from
// tests/sql through the embedded engine and filled with N clients, their persons and the rows
// that refer to them. About 15% of the clients share their document with 1 to 3 others
// (groups of 2 to 4 rows spread over the codes); each client is linked to the person of the
// same code through CLI_CODIGOFINANCEIRO, except every 50th, which has no person.
// Everything goes in one transaction per database, through statements prepared once. The
// databases belong to ISC_USER when it is set (embedded access checks no password), so that
// this user may also work on them through a server.
#include "db/BibliotecaCliente.h"
#include "db/Texto.h"
#include "tools/Bancos.h"
#include "tools/LinhaDeComando.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::ferramentas;

namespace {

using Valor = std::variant<std::monostate, int32_t, std::string>;

// An INSERT prepared once: integer parameters are bound as 32-bit integers, the others as
// text the engine converts (numeric, date, varchar).
class Insercao {
public:
    // Keeps a reference to the connection, which must therefore outlive this object. The parameter
    // types the engine reports are replaced here, once, and Executa then only fills the buffers.
    Insercao(Conexao& conexao, const std::string& sql) : conexao_(conexao) {
        conexao.Prepara(comando_, sql);
        comando_.DescreveEntrada();
        Descritor& entrada = comando_.Entrada();
        for (int i = 0; i < entrada.Quantidade(); ++i) {
            XSQLVAR& v = entrada.Var(i);
            // The low bit of sqltype only says whether NULL is allowed, so it is masked off. A
            // scaled integer is a NUMERIC column and goes to the text branch, where a value such
            // as "87.11" is left for the engine to convert.
            if ((v.sqltype & ~1) == SQL_LONG && v.sqlscale == 0) {
                // The low bit is set so that the engine reads the NULL indicator that Executa
                // fills.
                v.sqltype = SQL_LONG | 1;
            } else {
                v.sqltype = SQL_VARYING | 1;
                v.sqllen = kTamanhoTexto;
                // Scale and subtype described the column's own type and must not stay on a text
                // parameter.
                v.sqlscale = 0;
                v.sqlsubtype = 0;
            }
        }
        // Only after the loop are the types and lengths final, so the buffers are allocated here.
        entrada.AlocaDados();
    }

    // Takes one value per parameter, in the order of the question marks. An integer is accepted
    // only by an integer parameter and a string only by a text one; a mismatch throws before the
    // statement runs.
    void Executa(const std::vector<Valor>& valores) {
        Descritor& entrada = comando_.Entrada();
        if (valores.size() != static_cast<size_t>(entrada.Quantidade()))
            throw std::runtime_error("wrong number of values for an insert");
        for (int i = 0; i < entrada.Quantidade(); ++i) {
            XSQLVAR& v = entrada.Var(i);
            const Valor& valor = valores[static_cast<size_t>(i)];
            *v.sqlind = std::holds_alternative<std::monostate>(valor) ? -1 : 0;
            // A monostate value matches neither branch: its indicator is already -1 and the buffer
            // keeps whatever the previous row left there.
            if (const int32_t* n = std::get_if<int32_t>(&valor)) {
                if ((v.sqltype & ~1) != SQL_LONG)
                    throw std::runtime_error("an integer for a text parameter");
                std::memcpy(v.sqldata, n, sizeof *n);
            } else if (const std::string* t = std::get_if<std::string>(&valor)) {
                // Converted before the check because the limit of 200 applies to the bytes copied
                // into the buffer, not to those of the source string.
                const std::string ansi = ParaAnsi(*t);
                if ((v.sqltype & ~1) != SQL_VARYING || ansi.size() > kTamanhoTexto)
                    throw std::runtime_error("text does not fit its parameter: " + *t);
                // A VARYING buffer holds a 2-byte length and then the bytes, with no terminator.
                const auto tamanho = static_cast<short>(ansi.size());
                std::memcpy(v.sqldata, &tamanho, sizeof tamanho);
                std::memcpy(v.sqldata + sizeof tamanho, ansi.data(), ansi.size());
            }
        }
        comando_.Executa(conexao_.Transacao());
        // Reached only when the execution did not throw, so the total counts rows that were
        // inserted.
        ++linhas_;
    }

    long Linhas() const { return linhas_; }

private:
    static constexpr short kTamanhoTexto = 200;
    Conexao& conexao_;
    Comando comando_;
    long linhas_ = 0;
};

// A small deterministic generator, the same on every platform (std::mt19937's sequence is fixed).
class Sorteio {
public:
    // All draws come from one sequence: adding, removing or reordering a call changes everything
    // generated after it, even with the same seed.
    explicit Sorteio(uint32_t semente) : gerador_(semente) {}
    // An integer in [0, n).
    int Ate(int n) { return static_cast<int>(gerador_() % static_cast<uint32_t>(n)); }
    // The chance is given per thousand: 56 means 5.6%.
    bool Chance(int porMil) { return Ate(1000) < porMil; }

private:
    std::mt19937 gerador_;
};

// Built as text because leading zeros count.
std::string Digitos(Sorteio& s, int n) {
    std::string d;
    for (int i = 0; i < n; ++i)
        d += static_cast<char>('0' + s.Ate(10));
    return d;
}

// Appends the two check digits of a CPF (9 digits given) or CNPJ (12 digits given).
std::string ComVerificadores(std::string base) {
    // Decided before the loop, since base grows by one digit in each pass.
    const bool cnpj = base.size() == 12;
    for (int passo = 0; passo < 2; ++passo) {
        int soma = 0;
        // Read again in each pass, so that the second check digit also covers the first.
        const size_t n = base.size();
        for (size_t i = 0; i < n; ++i) {
            // CNPJ weights run from 2 to 9 from the right and start again: 5, 4, 3, 2, 9, 8, 7, 6,
            // 5, 4, 3, 2 in the first pass. CPF weights fall from 10 to 2 in the first pass and
            // from 11 to 2 in the second.
            const int peso = cnpj ? static_cast<int>(2 + (n - 1 - i) % 8) : static_cast<int>(n + 1 - i);
            soma += (base[i] - '0') * peso;
        }
        const int resto = soma % 11;
        // Remainders 0 and 1 give the digit 0. For 123456789 the first sum is 210, remainder 1,
        // digit 0; the second is 255, remainder 2, digit 9, so the result ends in 09.
        base += static_cast<char>('0' + (resto < 2 ? 0 : 11 - resto));
    }
    return base;
}

struct Documento {
    std::string numero; // empty: the client has none
    // Stays false for a client without a document, who is then written as a natural person.
    bool juridica = false;
};

// One document per client code (index 0 is code 1): groups of 2 to 4 equal documents make up
// about 15% of the rows, 2% have none, the order is shuffled so that duplicates are far apart.
std::vector<Documento> Documentos(int n, Sorteio& s) {
    std::vector<Documento> docs;
    docs.reserve(static_cast<size_t>(n));
    while (static_cast<int>(docs.size()) < n) {
        // A group starts with chance q where 3q / (3q + 1 - q) = 0.15 (mean group size 3).
        int tamanho = s.Chance(56) ? 2 + s.Ate(3) : 1;
        // The last group is cut to the rows still missing, so exactly n documents come out.
        tamanho = std::min(tamanho, n - static_cast<int>(docs.size()));
        Documento d;
        // Only a single row can go without a document, so rows with an empty number do not come
        // from a group. For a larger group the second draw is skipped.
        if (tamanho > 1 || !s.Chance(20)) {
            d.juridica = s.Chance(500);
            // The length tells ComVerificadores which kind it gets: 8 digits plus "0001" make the
            // 12 of a CNPJ, 9 make a CPF.
            d.numero = ComVerificadores(d.juridica ? Digitos(s, 8) + "0001" : Digitos(s, 9));
        }
        for (int i = 0; i < tamanho; ++i)
            docs.push_back(d);
    }
    // A Fisher-Yates shuffle: each position from the end swaps with one at or before it. It needs
    // at least one document, because size() - 1 would wrap on an empty list; main refuses N below
    // 1.
    for (size_t i = docs.size() - 1; i > 0; --i)
        std::swap(docs[i], docs[static_cast<size_t>(s.Ate(static_cast<int>(i + 1)))]);
    return docs;
}

// Nome and the fillers index these two lists modulo 12, so each must keep 12 entries.
const char* const kNomes[] = {"Ana",      "Bruno",  "Carla",  "Daniel", "Eduarda", "Fábio",
                              "Gabriela", "Heitor", "Isabel", "João",   "Larissa", "Márcio"};
const char* const kSobrenomes[] = {"Silva",  "Souza",  "Oliveira", "Pereira", "Lima",     "Gonçalves",
                                   "Araújo", "Mendes", "Ferreira", "Brandão", "Carvalho", "Ribeiro"};
// Runs parallel to kEstados: the same index, code modulo 6, picks a city and its state.
const char* const kCidades[] = {"São Paulo", "Salvador",       "Curitiba",
                                "Recife",    "Belo Horizonte", "Florianópolis"};
const char* const kEstados[] = {"SP", "BA", "PR", "PE", "MG", "SC"};

std::string Nome(int codigo, bool juridica) {
    // Code 13 gives "Bruno Souza". The pairs repeat every 144 codes and do not depend on the
    // document number, so rows that share a document usually differ in name.
    const std::string base = std::string(kNomes[codigo % 12]) + " " + kSobrenomes[(codigo / 12) % 12];
    return juridica ? base + " Comércio Ltda" : base;
}

// Days stop at 28, so the date is valid in every month. Code 1 with offset 0 gives 2011-02-08; the
// years run from 2010 to 2023.
std::string Data(int codigo, int deslocamento) {
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d", 2010 + (codigo + deslocamento) % 14,
                  1 + (codigo + deslocamento) % 12, 1 + (codigo * 7 + deslocamento) % 28);
    return texto;
}

// The part after the point stays between 10 and 99, so it has two digits without padding. Code 1
// with offset 0 gives 87.11.
std::string Valor2(int codigo, int deslocamento) {
    return std::to_string(50 + (codigo * 37 + deslocamento * 11) % 5000) + "." +
           std::to_string(10 + (codigo + deslocamento) % 90);
}

// The user the databases are made by, and so their owner.
Credenciais Dono() {
    Credenciais c = CredenciaisEmbutidas();
    // An empty ISC_USER counts as unset. The same credentials create the databases and later fill
    // them.
    if (const char* usuario = std::getenv("ISC_USER"); usuario && *usuario)
        c.usuario = usuario;
    return c;
}

fs::path Banco(const fs::path& suite, const char* sistema) {
    return suite / sistema / "zireldb" / "ZIRELDB.FDB";
}

fs::path CriaVazio(const fs::path& suite, const char* sistema, const OpcoesBanco& opcoes) {
    const fs::path banco = Banco(suite, sistema);
    fs::create_directories(banco.parent_path());
    // A database left by an earlier run is deleted with its contents; a missing one is no error.
    fs::remove(banco);
    CriaBanco(banco.string(), opcoes, Dono());
    // The ini file goes in the system's own folder, two levels above the database file, and
    // receives the database's path.
    EscreveIni(suite / sistema / "BaseZirel.ini", banco.string());
    return banco;
}

long PreencheZirel(const fs::path& banco, const std::vector<Documento>& docs) {
    // The last value is the SQL dialect: 1 for this database, 3 for the financial one.
    Conexao conexao(ConfiguracaoConexao{"DB_Zirel", "Zirel Quenlo", banco.string(), 1}, Dono());
    // An exception before the Commit below thus discards the rows instead of keeping part of them.
    conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    Insercao clientes(conexao,
                      "INSERT INTO TB_Clientes (CLI_CODIGO, ATI_CODIGO, CLI_NOME, CLI_RAZAOSOCIAL, "
                      "CLI_ENDERECO, CLI_NUMERO, CLI_BAIRRO, CLI_CIDADE, CLI_ESTADO, CLI_CEP, "
                      "CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_PESSOA, CLI_STATUS, "
                      "CLI_CODIGOFINANCEIRO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Insercao contrato(conexao, "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO, CTR_DESCRICAO, CTR_VALOR, "
                               "CTR_DATA) VALUES (?, ?, ?, ?, ?)");
    Insercao materiais(conexao, "INSERT INTO TB_Materiais (MAT_CODIGO, CLI_CODIGO, MAT_DESCRICAO, "
                                "MAT_QUANTIDADE) VALUES (?, ?, ?, ?)");
    // Both counters run on across clients, so the keys are unique in each table: client 2 gets
    // contracts 4, 5 and 6.
    int32_t ctr = 0, mat = 0;
    for (int32_t codigo = 1; codigo <= static_cast<int32_t>(docs.size()); ++codigo) {
        const Documento& d = docs[static_cast<size_t>(codigo - 1)];
        const size_t c = static_cast<size_t>(codigo) % 6;
        // The values follow the column list above one by one. A client without a document gets an
        // empty string there, not NULL; only the link to the person can be NULL.
        clientes.Executa({codigo, d.juridica ? 1 : 2, Nome(codigo, d.juridica), Nome(codigo, d.juridica),
                          "Rua " + std::string(kSobrenomes[(codigo / 7) % 12]), std::to_string(codigo % 2000),
                          "Centro", kCidades[c], kEstados[c], "01310-" + std::to_string(100 + codigo % 900),
                          d.numero, "(11) 3" + std::to_string(100 + codigo % 900) + "-0000",
                          "cliente" + std::to_string(codigo) + "@exemplo.com.br", d.juridica ? "J" : "F", "A",
                          codigo % 50 == 0 ? Valor{} : Valor{codigo}});
        for (int i = 0; i < 3; ++i) {
            // A braced list is evaluated from left to right, so the description already sees the
            // increased number. As function arguments in parentheses the order would not be
            // guaranteed.
            contrato.Executa(
                {++ctr, codigo, "Contrato " + std::to_string(ctr), Valor2(codigo, i), Data(codigo, i)});
            materiais.Executa({++mat, codigo, "Material " + std::to_string(mat), 1 + (codigo + i) % 20});
        }
    }
    conexao.Commit();
    // Seven rows per client: the client itself, three contracts and three materials.
    return clientes.Linhas() + contrato.Linhas() + materiais.Linhas();
}

// Writes a person for every code, including each 50th, whose client leaves the link NULL. The
// documents are the same as in the client database, so persons repeat where clients do.
long PreencheFinanceiro(const fs::path& banco, const std::vector<Documento>& docs) {
    Conexao conexao(ConfiguracaoConexao{"DB_Financeiro", "Zirel Financeiro", banco.string(), 3}, Dono());
    conexao.DefineAcaoPadrao(AcaoPadrao::Rollback);
    Insercao pessoas(conexao, "INSERT INTO TB_Pessoas (PES_CODIGO, ATI_CODIGO, PES_NOME, PES_RAZAOSOCIAL, "
                              "PES_ENDERECO, PES_NUMERO, PES_BAIRRO, PES_CIDADE, PES_ESTADO, PES_CEP, "
                              "PES_CGCCPF, PES_FONE, PES_EMAIL, PES_PESSOA, PES_STATUS, PES_CLIENTE, "
                              "PES_FORNECEDOR, PES_VENDEDOR, PES_FUNCIONARIO, EMP_CODIGO, PES_CLIENTEDESDE) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Each referencing table with its rows per person and the values after the two codes.
    struct Tabela {
        Insercao insercao;
        int porPessoa;
        // A plain function pointer, so the lambdas below cannot capture anything; what varies
        // comes in as the person's code, the row's key and the row's index within the person.
        std::vector<Valor> (*valores)(int32_t codigo, int32_t linha, int i);
        // The last key given out in this table, increased before each row, so keys start at 1.
        int32_t proximo = 0;
    };
    std::vector<Tabela> tabelas;
    // Room for the eight tables below, so that adding one does not move the prepared statements
    // already stored.
    tabelas.reserve(8);
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_Contratos (CON_CODIGO, PES_CODIGO, CON_DESCRICAO, "
                                         "CON_VALOR, CON_DATAINICIO) VALUES (?, ?, ?, ?, ?)"),
                       2, [](int32_t p, int32_t l, int i) -> std::vector<Valor> {
                           return {"Contrato " + std::to_string(l), Valor2(p, i), Data(p, i)};
                       }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_Boletos (BOL_CODIGO, PES_CODIGO, BOL_NOSSONUMERO, "
                                         "BOL_VALOR, BOL_VENCIMENTO) VALUES (?, ?, ?, ?, ?)"),
                       3, [](int32_t p, int32_t l, int i) -> std::vector<Valor> {
                           return {std::to_string(10000000 + l), Valor2(p, i), Data(p, i + 3)};
                       }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_CarteiraCobranca (CAR_CODIGO, PES_CODIGO, "
                                         "CAR_DESCRICAO, CAR_BANCO) VALUES (?, ?, ?, ?)"),
                       1, [](int32_t, int32_t l, int) -> std::vector<Valor> {
                           return {"Carteira " + std::to_string(l), std::string(l % 2 ? "001" : "341")};
                       }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_Cheques (CHQ_CODIGO, PES_CODIGO, CHQ_NUMERO, "
                                         "CHQ_VALOR, CHQ_BOMPARA) VALUES (?, ?, ?, ?, ?)"),
                       1, [](int32_t p, int32_t l, int i) -> std::vector<Valor> {
                           return {std::to_string(300000 + l), Valor2(p, i + 5), Data(p, i + 5)};
                       }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_ComissionadosContrato (CMC_CODIGO, PES_CODIGO, "
                                         "CON_CODIGO, CMC_PERCENTUAL) VALUES (?, ?, ?, ?)"),
                       1, [](int32_t p, int32_t, int) -> std::vector<Valor> {
                           // The person's first contract. TB_Contratos gets two rows per person,
                           // so person 3 owns contracts 5 and 6 and this gives 5. It depends on
                           // that count and on TB_Contratos coming first in the list, which writes
                           // the contract before the row that names it.
                           return {p * 2 - 1, std::to_string(1 + p % 9) + ".50"};
                       }});
    tabelas.push_back(
        {Insercao(conexao, "INSERT INTO TB_ContaMensal (CTM_CODIGO, PES_CODIGO, "
                           "CTM_COMPETENCIA, CTM_VALOR) VALUES (?, ?, ?, ?)"),
         3, [](int32_t p, int32_t, int i) -> std::vector<Valor> {
             // Consecutive months from January: the three rows of a person get 2024-01, 2024-02
             // and 2024-03.
             return {"2024-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1), Valor2(p, i + 7)};
         }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_ContasPagar (CPG_CODIGO, PES_CODIGO, CPG_DOCUMENTO, "
                                         "CPG_VALOR, CPG_VENCIMENTO) VALUES (?, ?, ?, ?, ?)"),
                       1, [](int32_t p, int32_t l, int i) -> std::vector<Valor> {
                           return {"NF " + std::to_string(l), Valor2(p, i + 9), Data(p, i + 9)};
                       }});
    tabelas.push_back({Insercao(conexao, "INSERT INTO TB_ContasReceber (CRC_CODIGO, PES_CODIGO, "
                                         "CRC_DOCUMENTO, CRC_VALOR, CRC_VENCIMENTO) VALUES (?, ?, ?, ?, ?)"),
                       3, [](int32_t p, int32_t l, int i) -> std::vector<Valor> {
                           return {"DUP " + std::to_string(l), Valor2(p, i + 11), Data(p, i + 11)};
                       }});
    long linhas = 0;
    for (int32_t codigo = 1; codigo <= static_cast<int32_t>(docs.size()); ++codigo) {
        const Documento& d = docs[static_cast<size_t>(codigo - 1)];
        const size_t c = static_cast<size_t>(codigo) % 6;
        pessoas.Executa({codigo,
                         d.juridica ? 1 : 2,
                         Nome(codigo, d.juridica),
                         Nome(codigo, d.juridica),
                         "Rua " + std::string(kSobrenomes[(codigo / 7) % 12]),
                         std::to_string(codigo % 2000),
                         "Centro",
                         kCidades[c],
                         kEstados[c],
                         "01310-" + std::to_string(100 + codigo % 900),
                         d.numero,
                         "(11) 3" + std::to_string(100 + codigo % 900) + "-0000",
                         "pessoa" + std::to_string(codigo) + "@exemplo.com.br",
                         d.juridica ? "J" : "F",
                         "A",
                         "S",
                         "N",
                         "N",
                         "N",
                         1,
                         Data(codigo, 0)});
        // Goes through the tables in list order for each person, so a person's rows exist before
        // the next person is started.
        for (Tabela& t : tabelas)
            for (int i = 0; i < t.porPessoa; ++i) {
                const int32_t linha = ++t.proximo;
                // The row's key and the person's code open every one of these inserts; the table's
                // function supplies the rest. Together they must match the number of question
                // marks, or Executa throws.
                std::vector<Valor> v{linha, codigo};
                for (Valor& resto : t.valores(codigo, linha, i))
                    v.push_back(std::move(resto));
                t.insercao.Executa(v);
            }
    }
    conexao.Commit();
    linhas += pessoas.Linhas();
    for (const Tabela& t : tabelas)
        linhas += t.insercao.Linhas();
    // Sixteen rows per person: the person and fifteen in the referencing tables.
    return linhas;
}

} // namespace

const Uso kUso{.texto = R"(uso: vardelo-bench-bancos --volume N PASTA_DA_SUITE
Cria em PASTA_DA_SUITE uma instalação grande para medir a unificação: as duas bases
com N clientes, as suas pessoas e as linhas que se referem a eles.
  --volume N  quantos clientes (N > 0)
  --help      mostra este texto
)",
               .comValor = {"--volume"},
               .operandos = 1};

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const Argumentos argumentos = LeArgumentos(argc, argv, kUso);
    if (!argumentos.valores.count("--volume")) {
        std::fprintf(stderr, "vardelo-bench-bancos: falta --volume N\n%s", kUso.texto);
        return 2;
    }
    try {
        // Text that is not a number, or one too large for an int, throws here and ends with exit
        // code 1, while a missing --volume ends with 2.
        const int n = std::stoi(argumentos.valores.at("--volume"));
        if (n < 1)
            throw std::invalid_argument("N must be positive");
        // Must come before the first connection, which needs the client library.
        CarregaBibliotecaCliente();
        // Made absolute so that the paths handed to the ini files do not depend on the current
        // folder.
        const fs::path suite = fs::absolute(argumentos.operandos.front());
        const auto inicio = std::chrono::steady_clock::now();
        // The seed is fixed, so the same N gives the same documents in every run.
        Sorteio sorteio(20240601u);
        const std::vector<Documento> docs = Documentos(n, sorteio);

        long grupos = 0, duplicatas = 0;
        {
            // Counts from the finished documents rather than while drawing them, so numbers that
            // happen to coincide between two groups are counted as they stand. Sorting brings
            // equal numbers together; empty ones are left out because they form no group.
            std::vector<std::string> ordenados;
            for (const Documento& d : docs)
                if (!d.numero.empty())
                    ordenados.push_back(d.numero);
            std::sort(ordenados.begin(), ordenados.end());
            for (size_t i = 1; i < ordenados.size(); ++i)
                if (ordenados[i] == ordenados[i - 1]) {
                    // Counts the rows beyond the first of each group: sorted numbers A A A B C C
                    // give 3 duplicates and 2 groups.
                    ++duplicatas;
                    // True only at the first repeat of a run, so a group counts once whatever its
                    // size. The test for i == 1 keeps i - 2 from going below zero.
                    if (i == 1 || ordenados[i - 1] != ordenados[i - 2])
                        ++grupos;
                }
        }

        // The client database is filled and committed before the financial one is created, so a
        // failure in the second leaves the first complete.
        const long linhasZirel = PreencheZirel(CriaVazio(suite, "Zirel Quenlo", EsquemaZirel()), docs);
        const long linhasFinanceiro =
            PreencheFinanceiro(CriaVazio(suite, "Zirel Financeiro", EsquemaFinanceiro()), docs);
        // The time covers drawing and counting the documents as well as creating and filling both
        // databases.
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        std::printf("clientes=%d grupos=%ld duplicatas=%ld linhas_zirel=%ld linhas_financeiro=%ld "
                    "segundos=%.1f\n",
                    n, grupos, duplicatas, linhasZirel, linhasFinanceiro, segundos);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vardelo-bench-bancos: %s\n", e.what());
        return 1;
    }
}
