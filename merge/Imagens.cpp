#include "merge/Imagens.h"

#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Descritor.h"
#include "db/Erros.h"
#include "db/Texto.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <optional>

namespace vardelo {

std::string ColunaAlterada(const Rotina& rotina) {
    if (rotina.exclusao)
        return {};
    const std::string sql = Maiusculas(rotina.sql);
    const size_t set = sql.find(" SET ");
    const size_t igual = sql.find('=', set);
    if (set == std::string::npos || igual == std::string::npos)
        throw ErroCliente(std::string("Comando sem coluna alterada: ") + rotina.nome);
    std::string coluna = sql.substr(set + 5, igual - set - 5);
    while (!coluna.empty() && coluna.back() == ' ')
        coluna.pop_back();
    return coluna;
}

bool Repontamento(const Rotina& rotina) {
    return !rotina.exclusao && IguaisSemCaixa(ColunaAlterada(rotina), rotina.coluna);
}

namespace {

// Codes one routine's selection takes at most (a batch's blocks hold no more statements);
// more are read duplicate by duplicate. The codes of a selection are rounded up to a power of
// two (the last one repeated), so that batches of different sizes share a few prepared shapes.
constexpr size_t kCodigosPorRamo = 256;
// Prepared shapes kept per database.
constexpr size_t kFormasPreparadas = 32;

size_t Arredonda(size_t n) {
    size_t r = 1;
    while (r < n)
        r *= 2;
    return r;
}

int32_t Inteiro(const XSQLVAR& v) {
    const std::optional<int32_t> n =
        InteiroDaColuna(v, "The before-image query returned an unexpected control column");
    if (!n)
        throw ErroCliente("The before-image query returned a null control column");
    return *n;
}

// The code a call selects its rows by: the routine's last placeholder.
int32_t Selecionado(const ChamadaRotina& c) {
    return c.rotina->parametros[1] ? c.segundo : c.primeiro;
}

// One routine's part of a query: its calls and the codes they select.
struct Ramo {
    const Rotina* rotina = nullptr;
    const TabelaLida* tabela = nullptr;
    std::vector<std::pair<size_t, const ChamadaRotina*>> chamadas; // duplicate, call
    size_t codigos = 0;                                            // placeholders in the text
    int primeiraColuna = 0;                                        // of its columns in the row
};

// Which duplicate and call a (part, selected code) of a row belongs to.
using Donos = std::map<std::pair<size_t, int32_t>, std::pair<size_t, const ChamadaRotina*>>;

// A count of the rows a repointing call's table holds at the code it moves rows to, written by
// this transaction: its duplicate, the call's place among the duplicate's calls, the code.
struct Escrita {
    const TabelaLida* tabela = nullptr;
    size_t duplicata = 0;
    size_t chamada = 0;
    int32_t codigo = 0;
};

// The query of the parts: each row holds the part's tag, the selected code, then every part's
// columns, each filled by its own part and null in the others (so each keeps its exact type).
// Sets each part's number of codes and first column; returns the text and the column count.
// Each count of `escritas` follows as a row of its own, tagged -1 - its place, the count in the
// selected code's column.
std::pair<std::string, int> Texto(std::vector<Ramo>& ramos, const std::vector<Escrita>& escritas,
                                  unsigned short dialeto) {
    int colunas = 2;
    for (Ramo& ramo : ramos) {
        ramo.codigos = Arredonda(ramo.chamadas.size());
        ramo.primeiraColuna = colunas;
        colunas += static_cast<int>(ramo.tabela->lidas.size());
    }
    std::string sql;
    for (size_t r = 0; r < ramos.size(); ++r) {
        const Ramo& ramo = ramos[r];
        sql += r ? "\nUNION ALL SELECT " : "SELECT ";
        sql += std::to_string(r) + ", CAST(" + ramo.tabela->selecao + " AS INTEGER)";
        for (const Ramo& outro : ramos)
            for (const std::string& coluna : outro.tabela->lidas)
                sql += ", " + (&outro == &ramo ? Identificador(coluna, dialeto) : std::string("NULL"));
        sql +=
            " FROM " + Identificador(ramo.tabela->catalogo.nome, dialeto) + " WHERE " + ramo.tabela->selecao;
        sql += ramo.codigos == 1 ? " = ?" : " IN (?";
        for (size_t i = 1; i < ramo.codigos; ++i)
            sql += i + 1 < ramo.codigos ? ", ?" : ", ?)";
    }
    for (size_t e = 0; e < escritas.size(); ++e) {
        sql += "\nUNION ALL SELECT " + std::to_string(-1 - static_cast<long>(e)) +
               ", (SELECT CAST(COUNT(*) AS INTEGER) FROM " +
               Identificador(escritas[e].tabela->catalogo.nome, dialeto) + " V WHERE V." +
               escritas[e].tabela->selecao + " = ? AND V.RDB$RECORD_VERSION = CURRENT_TRANSACTION)";
        for (int c = 2; c < colunas; ++c)
            sql += ", NULL";
        sql += " FROM RDB$DATABASE";
    }
    return {sql, colunas};
}

} // namespace

LinhaImagem ImagemDe(const Rotina& rotina, const TabelaLida& tabela, int passo, int32_t valorNovo,
                     std::vector<ValorColuna> valores) {
    LinhaImagem l;
    l.passo = passo;
    l.rotina = rotina.nome;
    l.financeiro = rotina.financeiro;
    l.tabela = tabela.catalogo.nome;
    l.excluida = rotina.exclusao;
    l.colunaAlterada = tabela.colunaAlterada;
    l.valorNovo = rotina.exclusao ? 0 : valorNovo;
    l.semChave = tabela.catalogo.chave.empty();
    l.valores = std::move(valores);
    return l;
}

LinhaImagem ImagemLida(const Rotina& rotina, const TabelaLida& tabela, int passo, int32_t valorNovo,
                       const Descritor& saida, int primeira, Conexao& conexao) {
    std::vector<ValorColuna> valores;
    for (size_t i = 0; i < tabela.lidas.size(); ++i)
        valores.push_back(LeValor(saida.Var(primeira + static_cast<int>(i)), tabela.lidas[i], conexao.Banco(),
                                  conexao.Transacao()));
    return ImagemDe(rotina, tabela, passo, valorNovo, std::move(valores));
}

LeitorImagens::LeitorImagens(Conexao& zirel, Conexao& financeiro) : zirel_(zirel), financeiro_(financeiro) {
    zirel_.Registra(&vigias_[0]);
    financeiro_.Registra(&vigias_[1]);
}

LeitorImagens::~LeitorImagens() {
    zirel_.Remove(&vigias_[0]);
    financeiro_.Remove(&vigias_[1]);
}

void LeitorImagens::Reinicia() noexcept {
    const std::lock_guard<std::recursive_mutex> trava(mutexTabelas_);
    tabelas_.clear();
    antigas_.clear();
}

void LeitorImagens::Fechada(int banco) noexcept {
    // Statements of a closed attachment are gone with it; the catalog is read again as well
    // (the other database's block may still hold its tables: they are kept until Reinicia).
    preparados_[banco].clear();
    const std::lock_guard<std::recursive_mutex> trava(mutexTabelas_);
    for (auto& [rotina, tabela] : tabelas_)
        antigas_.push_back(std::move(tabela));
    tabelas_.clear();
}

const TabelaLida& LeitorImagens::TabelaDe(const Rotina& rotina) {
    // Recursive: a connection lost while reading the catalog closes its resources, this one
    // included, on this thread.
    const std::lock_guard<std::recursive_mutex> trava(mutexTabelas_);
    if (auto it = tabelas_.find(&rotina); it != tabelas_.end())
        return *it->second;
    Conexao& conexao = rotina.financeiro ? financeiro_ : zirel_;
    auto nova = std::make_unique<TabelaLida>();
    nova->catalogo = LeTabela(conexao, rotina.tabela);
    nova->colunaAlterada = ColunaAlterada(rotina);
    if (nova->catalogo.colunas.empty()) {
        // A table the database lacks: the routine's own statement fails, in the server's
        // words, as it would when run.
        Comando teste;
        conexao.Prepara(teste, MarcaParametros(rotina.sql).texto);
        throw ErroCliente("Tabela " + std::string(rotina.tabela) + " sem colunas no catálogo");
    }
    if (rotina.exclusao || nova->catalogo.chave.empty()) {
        nova->lidas = nova->catalogo.colunas;
    } else {
        nova->lidas = nova->catalogo.chave;
        nova->lidas.push_back(nova->colunaAlterada);
    }
    nova->selecao = Identificador(Maiusculas(rotina.coluna), conexao.Dialeto());
    return *(tabelas_[&rotina] = std::move(nova));
}

std::vector<std::vector<LinhaImagem>>
LeitorImagens::Le(const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                  std::vector<std::vector<long>>* escritas) {
    return Le(duplicatas, {true, false}, escritas);
}

std::vector<std::vector<LinhaImagem>>
LeitorImagens::LeDoBanco(bool financeiro, const std::vector<std::vector<ChamadaRotina>>& duplicatas) {
    return Le(duplicatas, {financeiro}, nullptr);
}

std::vector<std::vector<LinhaImagem>>
LeitorImagens::Le(const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                  std::initializer_list<bool> bancos, std::vector<std::vector<long>>* escritas) {
    if (escritas) {
        escritas->clear();
        // A server older than Firebird 3 knows no row's version: the rows alone are read.
        for (const bool financeiro : bancos)
            if (!(financeiro ? financeiro_ : zirel_).VersaoDoRegistro())
                escritas = nullptr;
    }
    if (escritas)
        for (const auto& chamadas : duplicatas)
            escritas->emplace_back(chamadas.size(), -1);
    std::vector<std::vector<std::pair<int, LinhaImagem>>> porPasso(duplicatas.size());
    for (const bool financeiro : bancos) {
        if (LeBanco(financeiro, duplicatas, porPasso, escritas))
            continue;
        // Calls that cannot share a query: each duplicate on its own.
        for (size_t d = 0; d < duplicatas.size(); ++d) {
            std::vector<std::vector<std::pair<int, LinhaImagem>>> uma(1);
            std::vector<std::vector<long>> suas;
            if (escritas)
                suas.push_back((*escritas)[d]);
            if (!LeBanco(financeiro, {duplicatas[d]}, uma, escritas ? &suas : nullptr))
                throw ErroCliente("A duplicate calls one routine twice with the same code");
            for (auto& l : uma.front())
                porPasso[d].push_back(std::move(l));
            if (escritas)
                (*escritas)[d] = std::move(suas.front());
        }
    }
    // Plan order; a statement's rows in the order the database gave them.
    std::vector<std::vector<LinhaImagem>> linhas(duplicatas.size());
    for (size_t d = 0; d < duplicatas.size(); ++d) {
        std::stable_sort(porPasso[d].begin(), porPasso[d].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [passo, l] : porPasso[d])
            linhas[d].push_back(std::move(l));
    }
    return linhas;
}

bool LeitorImagens::LeBanco(bool financeiro, const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                            std::vector<std::vector<std::pair<int, LinhaImagem>>>& linhas,
                            std::vector<std::vector<long>>* escritas) {
    Conexao& conexao = financeiro ? financeiro_ : zirel_;
    // One part per routine, in the order the calls come; each code selected by one call only.
    std::vector<Ramo> ramos;
    Donos donos;
    std::vector<Escrita> contadas;
    for (size_t d = 0; d < duplicatas.size(); ++d)
        for (size_t k = 0; k < duplicatas[d].size(); ++k) {
            const ChamadaRotina& c = duplicatas[d][k];
            if (c.rotina->financeiro != financeiro)
                continue;
            if (escritas && Repontamento(*c.rotina))
                contadas.push_back({&TabelaDe(*c.rotina), d, k, c.primeiro});
            size_t r = 0;
            while (r < ramos.size() && ramos[r].rotina != c.rotina)
                ++r;
            if (r == ramos.size())
                ramos.push_back({c.rotina, &TabelaDe(*c.rotina), {}, 0, 0});
            if (!donos.emplace(std::make_pair(r, Selecionado(c)), std::make_pair(d, &c)).second ||
                ramos[r].chamadas.size() >= kCodigosPorRamo)
                return false;
            ramos[r].chamadas.emplace_back(d, &c);
        }
    if (ramos.empty())
        return true;

    const auto [sql, colunas] = Texto(ramos, contadas, conexao.Dialeto());
    size_t codigos = contadas.size();
    for (const Ramo& ramo : ramos)
        codigos += ramo.codigos;
    Comando& comando = Preparado(financeiro, sql, colunas, codigos);
    int p = 0;
    for (const Ramo& ramo : ramos)
        for (size_t i = 0; i < ramo.codigos; ++i) {
            const int32_t codigo = Selecionado(*ramo.chamadas[std::min(i, ramo.chamadas.size() - 1)].second);
            std::memcpy(comando.Entrada().Var(p++).sqldata, &codigo, sizeof codigo);
        }
    for (const Escrita& e : contadas)
        std::memcpy(comando.Entrada().Var(p++).sqldata, &e.codigo, sizeof e.codigo);
    comando.Executa(conexao.Transacao());
    while (comando.Busca()) {
        const int32_t r = Inteiro(comando.Saida().Var(0));
        if (r < 0) {
            const auto e = static_cast<size_t>(-1 - static_cast<long>(r));
            if (e >= contadas.size())
                throw ErroCliente("The before-image query returned a count no call asks for");
            (*escritas)[contadas[e].duplicata][contadas[e].chamada] = Inteiro(comando.Saida().Var(1));
            continue;
        }
        const auto dono = donos.find({static_cast<size_t>(r), Inteiro(comando.Saida().Var(1))});
        if (r < 0 || static_cast<size_t>(r) >= ramos.size() || dono == donos.end())
            throw ErroCliente("The before-image query returned a row no call selects");
        const ChamadaRotina& c = *dono->second.second;
        linhas[dono->second.first].emplace_back(
            c.passo, ImagemLida(*c.rotina, *ramos[static_cast<size_t>(r)].tabela, c.passo, c.primeiro,
                                comando.Saida(), ramos[static_cast<size_t>(r)].primeiraColuna, conexao));
    }
    comando.FechaCursor();
    return true;
}

Comando& PreparadoComInteiros(std::map<std::string, Comando>& preparados, size_t limite, Conexao& conexao,
                              const std::string& sql, int colunas, size_t parametros, const char* diferente) {
    if (auto it = preparados.find(sql); it != preparados.end())
        return it->second;
    if (preparados.size() >= limite)
        preparados.clear();
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    if (comando.Saida().Quantidade() != colunas ||
        static_cast<size_t>(comando.Entrada().Quantidade()) != parametros)
        throw ErroCliente(diferente);
    comando.Entrada().AlocaInteiros();
    return preparados.emplace(sql, std::move(comando)).first->second;
}

Comando& LeitorImagens::Preparado(bool financeiro, const std::string& sql, int colunas, size_t codigos) {
    return PreparadoComInteiros(preparados_[financeiro ? 1 : 0], kFormasPreparadas,
                                financeiro ? financeiro_ : zirel_, sql, colunas, codigos,
                                "The before-image query does not match its tables");
}

} // namespace vardelo
