/*
 * Checks the rows of an undo against the databases and raises ErroDiario at the first mismatch.
 * One pass gathers the client and person codes the undo will insert again; a second compares each
 * value with its column's catalog description and looks up the clients and persons that
 * written-back values point to. Table descriptions and lookup answers are kept during the run, so
 * repeated tables and codes cost one query. The check only reads, and is of use only before the
 * undo starts writing.
 */
#include "desfazer/ConferenciaValores.h"

#include "db/Comando.h"
#include "db/TabelaCatalogo.h"
#include "db/Texto.h"
#include "diario/DiarioSqlite.h"

#include <cstring>

namespace vardelo {

namespace {

// Serves a single run: the sets and maps below are filled as it goes and never refreshed, so an
// instance kept after the data changed would answer from old results.
class ConferenciaValores {
public:
    explicit ConferenciaValores(Sessao& c) : c_(c) {}

    void Confere(const std::vector<const DuplicataDiario*>& unidades) {
        // The codes this undo inserts again.
        for (const DuplicataDiario* d : unidades)
            for (const LinhaImagem& l : d->linhas)
                if (l.excluida)
                    if (const auto dominio = DominioDaTabela(l.tabela))
                        for (const ValorColuna& v : l.valores)
                            if (IguaisSemCaixa(v.coluna, Coluna(*dominio)))
                                reinseridos_.insert({*dominio, Inteiro(v)});
        // Starts only when the first pass has covered every unit, because a row may point to a
        // client or person that a later unit inserts again.
        for (const DuplicataDiario* d : unidades)
            for (const LinhaImagem& l : d->linhas) {
                Conexao& conexao = l.financeiro ? c_.Financeiro() : c_.Zirel();
                for (const ValorColuna& v : l.valores) {
                    // Every recorded value is checked, even one that is not written back. It comes
                    // before the reference check, where Inteiro would read a value of the wrong
                    // type as 0 and so as no reference.
                    ConfereTipo(conexao, l, v, d->documento);
                    // Only the values written back point somewhere: a deleted row's, and a changed
                    // row's changed column.
                    if (!l.excluida && !IguaisSemCaixa(v.coluna, l.colunaAlterada))
                        continue;
                    if (const auto dominio = DominioDaColuna(v.coluna, l.tabela, l.excluida))
                        ConfereReferencia(*dominio, v, l, d->documento);
                }
            }
    }

private:
    // Each kind of code has its own home: clients are looked up in the connection from Zirel(),
    // persons in the one from Financeiro().
    enum class Dominio { Cliente, Pessoa };
    static const char* Coluna(Dominio d) { return d == Dominio::Cliente ? "CLI_CODIGO" : "PES_CODIGO"; }
    static std::optional<Dominio> DominioDaTabela(const std::string& tabela) {
        if (IguaisSemCaixa(tabela, "TB_Clientes"))
            return Dominio::Cliente;
        if (IguaisSemCaixa(tabela, "TB_Pessoas"))
            return Dominio::Pessoa;
        return std::nullopt;
    }
    // The client or person a column of a row refers to (a deleted row's own code is not a
    // reference).
    static std::optional<Dominio> DominioDaColuna(const std::string& coluna, const std::string& tabela,
                                                  bool excluida) {
        // Tested before the exclusion below, so a deleted TB_Clientes row still has its link to a
        // person checked, while its own CLI_CODIGO yields nothing.
        if (IguaisSemCaixa(coluna, "CLI_CODIGOFINANCEIRO"))
            return Dominio::Pessoa;
        if (excluida && DominioDaTabela(tabela))
            return std::nullopt;
        if (IguaisSemCaixa(coluna, "CLI_CODIGO"))
            return Dominio::Cliente;
        if (IguaisSemCaixa(coluna, "PES_CODIGO"))
            return Dominio::Pessoa;
        return std::nullopt;
    }

    void ConfereReferencia(Dominio dominio, const ValorColuna& v, const LinhaImagem& l,
                           const std::string& documento) {
        const int64_t codigo = Inteiro(v);
        // Null and 0 mean that the row points to nobody. A code in `reinseridos_` may be absent
        // now, since the undo itself brings it back.
        if (v.nulo || codigo == 0 || reinseridos_.count({dominio, codigo}))
            return;
        // Inserts a provisional false and tells whether the code is new, so each code is queried
        // once however many rows carry it.
        auto [it, novo] = existe_.try_emplace({dominio, codigo}, false);
        if (novo) {
            Conexao& conexao = dominio == Dominio::Cliente ? c_.Zirel() : c_.Financeiro();
            if (!conexao.Aberta()) {
                it->second = true; // that database is not part of this undo
            } else {
                Comando comando;
                conexao.Prepara(comando, std::string("SELECT 1 FROM ") +
                                             (dominio == Dominio::Cliente ? "TB_Clientes" : "TB_Pessoas") +
                                             " WHERE " + Coluna(dominio) + " = ?");
                comando.DescreveEntrada();
                LigaValores(comando.Entrada(), {ValorInteiro(static_cast<int32_t>(codigo))}, conexao.Banco(),
                            conexao.Transacao());
                comando.Executa(conexao.Transacao());
                // The row's content does not matter: fetching one at all proves that the code
                // exists.
                it->second = comando.Busca();
            }
        }
        if (!it->second)
            throw ErroDiario("O diário não confere com as bases: a linha de " + l.tabela + " do documento " +
                             documento + " voltaria a apontar para o " +
                             (dominio == Dominio::Cliente ? "cliente " : "pessoa ") + std::to_string(codigo) +
                             ", que não existe. Nada foi desfeito");
    }

    void ConfereTipo(Conexao& conexao, const LinhaImagem& l, const ValorColuna& v,
                     const std::string& documento) {
        const auto& colunas = Catalogo(conexao, l.tabela);
        // The column name must match the catalog's spelling exactly, unlike the case-insensitive
        // comparisons elsewhere in this class.
        const auto it = colunas.find(v.coluna);
        std::string problema;
        if (it == colunas.end()) {
            problema = "a coluna " + v.coluna + " não existe";
        } else {
            const ValorColuna& c = it->second;
            // The type goes first because CabeNaColuna measures the bytes against the value's own
            // recorded length, which is the column's length only once the two have been found
            // equal.
            if (!DoTipoDaColuna(c, v))
                problema = "o tipo de " + v.coluna + " não é o do catálogo";
            else if (!CabeNaColuna(v))
                problema = "o valor de " + v.coluna + " não cabe na coluna";
        }
        if (!problema.empty())
            throw ErroDiario("O diário não confere com as bases: em " + l.tabela + " do documento " +
                             documento + ", " + problema + ". Nada foi desfeito");
    }

    // Each column of a table as the engine describes it (type, scale, subtype, length).
    const std::map<std::string, ValorColuna>& Catalogo(Conexao& conexao, const std::string& tabela) {
        // The connection is part of the key, so tables of the same name in two databases stay
        // apart. The reference returned remains valid as the map grows, since std::map does not
        // move its elements.
        auto& colunas = catalogo_[{&conexao, tabela}];
        // An empty entry means not loaded yet; it cannot stand for a table without columns,
        // because that case raises below.
        if (!colunas.empty())
            return colunas;
        const TabelaCatalogo t = LeTabela(conexao, tabela);
        if (t.colunas.empty())
            throw ErroDiario("O diário não confere com as bases: a tabela " + tabela +
                             " não existe. Nada foi desfeito");
        // The elements belong to this temporary list, so they can be moved into the map. The key
        // is a copy of the name and survives the move.
        for (ValorColuna& c : DescreveColunas(conexao, t))
            colunas[c.coluna] = std::move(c);
        return colunas;
    }

    Sessao& c_;
    // Codes that will exist once the undo is done, whatever the databases say now.
    std::set<std::pair<Dominio, int64_t>> reinseridos_;
    // Whether each code was found, or true without a query when its database is not open.
    std::map<std::pair<Dominio, int64_t>, bool> existe_;
    std::map<std::pair<Conexao*, std::string>, std::map<std::string, ValorColuna>> catalogo_;
};

} // namespace

// `c` is the column as the catalog describes it and `v` the recorded value. The length compared is
// the column's, not the size of the contents, so a short text in a long column still matches. For
// blobs a different subtype is accepted.
bool DoTipoDaColuna(const ValorColuna& c, const ValorColuna& v) {
    return c.tipo == v.tipo && c.escala == v.escala && c.tamanho == v.tamanho &&
           (c.tipo == SQL_BLOB || c.subtipo == v.subtipo);
}

// A varying text may be shorter than its column, but every other type must fill it: with a length
// of 40, 12 bytes fit a varying column and not a fixed one. Nulls and blobs have no size to check
// here.
bool CabeNaColuna(const ValorColuna& v) {
    return v.nulo || v.tipo == SQL_BLOB ||
           (v.tipo == SQL_VARYING ? v.bytes.size() <= static_cast<size_t>(v.tamanho)
                                  : v.bytes.size() == static_cast<size_t>(v.tamanho));
}

void ConfereValores(Sessao& sessao, const std::vector<const DuplicataDiario*>& unidades) {
    // A temporary object does the work, so nothing learned in one call carries over to the next.
    ConferenciaValores(sessao).Confere(unidades);
}

} // namespace vardelo
