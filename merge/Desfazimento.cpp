/*
 * Undoes a merge from its journal: deleted rows are inserted again, moved rows point back to the
 * duplicate and filled fields are restored. Desfaz reads the journal, selects duplicates,
 * connects, has ConferenciaValores check the stored values, and passes the duplicates, last one
 * first, to a single Revertedor. There Verifica compares the databases with the journal before
 * Aplica changes rows under savepoints, so a refused duplicate leaves the others standing. The
 * pending work is confirmed at the end, or discarded in a simulation. The merge's journal is
 * annotated before the changes, before the commit and after it, so that a later undo knows what
 * was put back.
 */
#include "merge/Desfazimento.h"

#include "db/ArquivoIni.h"
#include "db/Comando.h"
#include "db/Erros.h"
#include "db/Texto.h"
#include "merge/Completa.h"
#include "merge/DiarioSqlite.h"
#include "merge/Imagens.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace vardelo {

namespace {

// One name serves both databases because a savepoint belongs to its transaction. It is reused for
// each duplicate: a new SAVEPOINT of the same name replaces the one left by a rollback.
constexpr const char* kSavepoint = "VARDELO_DESFAZ";

// Runs one statement with typed parameters in the connection's transaction: the rows it
// returns, or the rows it changed.
struct Execucao {
    // Filled only by a statement that has output columns; for the others it stays empty and
    // `alteradas` carries the result.
    std::vector<std::vector<ValorColuna>> linhas;
    long alteradas = 0;
};

// Parameters are bound by position, so `parametros` must follow the order of the question marks in
// `sql`. The input must be described before LigaValores fills it.
Execucao Roda(Conexao& conexao, const std::string& sql, const std::vector<ValorColuna>& parametros) {
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    LigaValores(comando.Entrada(), parametros, conexao.Banco(), conexao.Transacao());
    comando.Executa(conexao.Transacao());
    Execucao r;
    Descritor& saida = comando.Saida();
    // A statement with output columns is read row by row; one without them, such as an INSERT or
    // UPDATE, reports how many rows it changed.
    if (saida.Quantidade() > 0) {
        while (comando.Busca()) {
            std::vector<ValorColuna> linha;
            for (int i = 0; i < saida.Quantidade(); ++i)
                linha.push_back(LeValor(saida.Var(i), "", conexao.Banco(), conexao.Transacao()));
            r.linhas.push_back(std::move(linha));
        }
    } else {
        r.alteradas = comando.LinhasAlteradas();
    }
    return r;
}

std::string Legivel(const ValorColuna& v) {
    return v.nulo ? "nulo" : TextoLegivel(v);
}

// How a row of the journal is found again: by its key, or by every column that is not a blob
// (the changed one excepted) in a table without a key.
struct Localizador {
    std::string onde; // "A = ? AND B IS NOT DISTINCT FROM ? ..."
    // One value per question mark in `onde`, in the same order; callers add their own values
    // before or after these.
    std::vector<ValorColuna> valores;
    std::string descricao; // "TB_Clientes CLI_CODIGO=12"
};

// Puts back one duplicate at a time. A single object serves the whole undo, so each table's
// catalog entry is read once per connection.
class Revertedor {
public:
    Revertedor(Componentes& c) : c_(c) {}

    DuplicataRevertida Reverte(const DuplicataDiario& d, const std::string& escolha);

private:
    Conexao& ConexaoDe(const LinhaImagem& l) { return l.financeiro ? c_.DB_Financeiro : c_.DB_Zirel; }
    // An empty name marks an entry that has not been read yet. A table that is gone has no columns
    // and throws: Verifica's caller turns that into a refusal, and in Aplica it triggers the
    // rollback. The connection is part of the key because both databases may have a table of the
    // same name. References stay valid as the map grows.
    const TabelaCatalogo& Tabela(Conexao& conexao, const std::string& nome) {
        auto& t = catalogo_[{&conexao, nome}];
        if (t.nome.empty())
            t = LeTabela(conexao, nome);
        if (t.colunas.empty())
            throw ErroCliente("a tabela " + nome + " não existe mais na base " + conexao.NomeBanco());
        return t;
    }
    Localizador Localiza(Conexao& conexao, const LinhaImagem& l);
    std::optional<std::string> Verifica(const DuplicataDiario& d, const std::string& escolha,
                                        bool& naoGravada);
    void Aplica(const DuplicataDiario& d, DuplicataRevertida& r);
    bool Existe(Conexao& conexao, const char* tabela, const char* coluna, int32_t codigo);

    Componentes& c_;
    std::map<std::pair<Conexao*, std::string>, TabelaCatalogo> catalogo_;
};

// Matches the name exactly and returns a pointer into `l`, or null when the image lacks the
// column; the pointer lives as long as the image does.
const ValorColuna* Coluna(const LinhaImagem& l, const std::string& nome) {
    for (const ValorColuna& v : l.valores)
        if (v.coluna == nome)
            return &v;
    return nullptr;
}

// Builds the condition from the key the table has in the catalog now. With key CLI_CODIGO and
// value 12 it yields "CLI_CODIGO = ?" and the description "TB_Clientes CLI_CODIGO=12".
Localizador Revertedor::Localiza(Conexao& conexao, const LinhaImagem& l) {
    const TabelaCatalogo& t = Tabela(conexao, l.tabela);
    const unsigned short dialeto = conexao.Dialeto();
    Localizador loc;
    loc.descricao = l.tabela;
    std::vector<std::string> colunas = t.chave;
    const bool porChave = !colunas.empty();
    // The changed column is left out because the merge gave it another value, so its old value
    // would not find the row.
    if (!porChave)
        for (const ValorColuna& v : l.valores)
            if (!v.EhBlob() && v.coluna != l.colunaAlterada)
                colunas.push_back(v.coluna);
    for (const std::string& nome : colunas) {
        const ValorColuna* v = Coluna(l, nome);
        if (!v)
            throw ErroCliente("O diário não guarda a coluna " + nome + " de " + l.tabela);
        // Key columns cannot be null, so plain equality works for them. Without a key any column
        // may be null, and "= ?" would never match a null, hence IS NOT DISTINCT FROM.
        loc.onde += std::string(loc.onde.empty() ? "" : " AND ") + Identificador(nome, dialeto) +
                    (porChave ? " = ?" : " IS NOT DISTINCT FROM ?");
        loc.valores.push_back(*v);
        if (porChave)
            loc.descricao += " " + nome + "=" + Legivel(*v);
    }
    if (!porChave)
        loc.descricao += " (linha sem chave primária)";
    return loc;
}

// The table and column names go into the SQL as they are, so callers pass fixed names and leave
// only the code as a parameter.
bool Revertedor::Existe(Conexao& conexao, const char* tabela, const char* coluna, int32_t codigo) {
    return !Roda(conexao, std::string("SELECT 1 FROM ") + tabela + " WHERE " + coluna + " = ?",
                 {ValorInteiro(codigo)})
                .linhas.empty();
}

// Compares each journaled row with the databases and changes nothing. A returned reason refuses
// the duplicate; no reason with `naoGravada` set means its merge never reached the databases; no
// reason without it lets Aplica run. The first reason is kept, but the loop goes on, because the
// decision after it needs the counts of all the rows.
std::optional<std::string> Revertedor::Verifica(const DuplicataDiario& d, const std::string& escolha,
                                                bool& naoGravada) {
    int existentes = 0, excluidas = 0, antes = 0, alteradas = 0;
    std::optional<std::string> motivo;
    for (const LinhaImagem& l : d.linhas) {
        Conexao& conexao = ConexaoDe(l);
        const Localizador loc = Localiza(conexao, l);
        const std::string tabela = Identificador(Tabela(conexao, l.tabela).nome, conexao.Dialeto());
        if (l.excluida) {
            ++excluidas;
            // A deleted row that is present has two readings: its code was taken again, or the
            // deletion was never committed. The counts tell them apart after the loop.
            if (!Roda(conexao, "SELECT 1 FROM " + tabela + " WHERE " + loc.onde, loc.valores)
                     .linhas.empty()) {
                ++existentes;
                if (!motivo)
                    motivo = "a linha " + loc.descricao +
                             " excluída pela unificação existe de novo (código ocupado)";
            }
            continue;
        }
        ++alteradas;
        const std::string coluna = Identificador(l.colunaAlterada, conexao.Dialeto());
        const ValorColuna* anterior = Coluna(l, l.colunaAlterada);
        if (!anterior)
            throw ErroCliente("O diário não guarda a coluna " + l.colunaAlterada + " de " + l.tabela);
        // A row without a key is found by its values, which an untouched row of the survivor may
        // share: one still holding the old value says first that this one never moved.
        if (l.semChave) {
            // The old value goes last, matching the extra question mark added to the condition.
            std::vector<ValorColuna> valores = loc.valores;
            valores.push_back(*anterior);
            if (!Roda(conexao,
                      "SELECT 1 FROM " + tabela + " WHERE " + loc.onde + " AND " + coluna +
                          " IS NOT DISTINCT FROM ?",
                      valores)
                     .linhas.empty()) {
                ++antes;
                if (!motivo)
                    motivo = "a linha " + loc.descricao + " voltou a apontar para " + Legivel(*anterior);
                continue;
            }
        }
        std::vector<ValorColuna> valores = loc.valores;
        // The normal case: the row still holds the value the merge wrote, so it can be moved back
        // and gives no reason to refuse.
        valores.push_back(ValorInteiro(l.valorNovo));
        if (!Roda(conexao, "SELECT 1 FROM " + tabela + " WHERE " + loc.onde + " AND " + coluna + " = ?",
                  valores)
                 .linhas.empty())
            continue;
        // Not where the merge left it: back where it was, somewhere else, or gone.
        const auto linhas =
            Roda(conexao, "SELECT " + coluna + " FROM " + tabela + " WHERE " + loc.onde, loc.valores).linhas;
        // Say the merge changed 12 to 7. A row holding 12 again counts in `antes`; one holding 30
        // gives "aponta agora para 30"; no row at all gives "não existe mais". The null flag is
        // compared along with the bytes, so a null is not taken for an empty value.
        if (!linhas.empty() && linhas.front().front().bytes == anterior->bytes &&
            linhas.front().front().nulo == anterior->nulo) {
            ++antes;
            if (!motivo)
                motivo = "a linha " + loc.descricao + " voltou a apontar para " + Legivel(*anterior);
            continue;
        }
        if (!motivo)
            motivo = linhas.empty()
                         ? "a linha " + loc.descricao + " não existe mais"
                         : "a linha " + loc.descricao + " aponta agora para " +
                               Legivel(linhas.front().front()) + ", não para " + std::to_string(l.valorNovo);
    }
    // Everything as it was before the merge: the merge of this duplicate was never committed.
    if (existentes == excluidas && antes == alteradas) {
        naoGravada = true;
        return std::nullopt;
    }
    if (motivo)
        return motivo;
    // The kind of merge decides which table holds the survivor: persons for "financeiro", clients
    // otherwise.
    const bool pessoas = escolha == "financeiro";
    if (pessoas ? !Existe(c_.DB_Financeiro, "TB_Pessoas", "PES_CODIGO", d.sobrevivente)
                : !Existe(c_.DB_Zirel, "TB_Clientes", "CLI_CODIGO", d.sobrevivente))
        return "o sobrevivente " + std::to_string(d.sobrevivente) + " não existe mais";
    // When clients were merged, the survivor's person matters only if rows of the financial
    // database were repointed; a code of 0 means there is no person to look for.
    const bool movida = std::any_of(d.linhas.begin(), d.linhas.end(),
                                    [](const LinhaImagem& l) { return l.financeiro && !l.excluida; });
    if (!pessoas && movida && d.sobreviventeFinanceiro != 0 &&
        !Existe(c_.DB_Financeiro, "TB_Pessoas", "PES_CODIGO", d.sobreviventeFinanceiro))
        return "a pessoa " + std::to_string(d.sobreviventeFinanceiro) + " do sobrevivente não existe mais";
    return std::nullopt;
}

// Expects Verifica to have accepted the duplicate and the caller to hold savepoints, since an
// exception here can leave some rows already changed.
void Revertedor::Aplica(const DuplicataDiario& d, DuplicataRevertida& r) {
    // The merge's statements in reverse: deleted rows come back before rows point to them again.
    std::vector<const LinhaImagem*> ordem;
    for (const LinhaImagem& l : d.linhas)
        ordem.push_back(&l);
    // Rows of steps 1, 2, 2, 5 run as 5, 2, 2, 1. The stable sort keeps rows of the same step in
    // journal order.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const LinhaImagem* a, const LinhaImagem* b) { return a->passo > b->passo; });
    for (const LinhaImagem* l : ordem) {
        Conexao& conexao = ConexaoDe(*l);
        const TabelaCatalogo& t = Tabela(conexao, l->tabela);
        const std::string tabela = Identificador(t.nome, conexao.Dialeto());
        long alteradas = 0;
        if (l->excluida) {
            // Both lists are built in the order of `l->valores`, which is then bound by position.
            // Naming the columns keeps the insert independent of the table's present column order.
            std::string colunas, marcas;
            for (const ValorColuna& v : l->valores) {
                if (std::find(t.colunas.begin(), t.colunas.end(), v.coluna) == t.colunas.end())
                    throw ErroCliente("a coluna " + v.coluna + " de " + l->tabela + " não existe mais");
                colunas += (colunas.empty() ? "" : ", ") + Identificador(v.coluna, conexao.Dialeto());
                marcas += marcas.empty() ? "?" : ", ?";
            }
            alteradas = Roda(conexao, "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + marcas + ")",
                             l->valores)
                            .alteradas;
            ++r.reinseridas;
        } else {
            const Localizador loc = Localiza(conexao, *l);
            const std::string coluna = Identificador(l->colunaAlterada, conexao.Dialeto());
            // Three groups in the order of the question marks: the old value for SET, the values
            // that locate the row, and the merge's value for the last test. Verifica has already
            // made sure that the image holds the changed column, so the pointer is not null here.
            std::vector<ValorColuna> valores{*Coluna(*l, l->colunaAlterada)};
            valores.insert(valores.end(), loc.valores.begin(), loc.valores.end());
            valores.push_back(ValorInteiro(l->valorNovo));
            // Testing for the merge's value keeps the update from overwriting a later change.
            // Without a key, identical rows may all match, and ROWS 1 moves just one of them for
            // each image in the journal.
            alteradas = Roda(conexao,
                             "UPDATE " + tabela + " SET " + coluna + " = ? WHERE " + loc.onde + " AND " +
                                 coluna + " = ?" + (t.chave.empty() ? " ROWS 1" : ""),
                             valores)
                            .alteradas;
            ++r.devolvidas;
        }
        // Zero rows means that the row no longer matches what Verifica saw; the exception makes
        // Reverte take back the whole duplicate.
        if (alteradas != 1)
            throw ErroCliente("a linha " + Localiza(conexao, *l).descricao + " mudou durante o desfazer");
    }
}

// Turns a conflict or a failed change into a refused result, so that the undo can go on with the
// next duplicate. The result carries a copy of the duplicate without its row images; `d` keeps
// them for the work below.
DuplicataRevertida Revertedor::Reverte(const DuplicataDiario& d, const std::string& escolha) {
    DuplicataRevertida r;
    r.duplicata = d;
    r.duplicata.linhas.clear();
    bool naoGravada = false;
    std::optional<std::string> motivo;
    try {
        motivo = Verifica(d, escolha, naoGravada);
    } catch (const ErroCliente& e) {
        motivo = e.what(); // a table or column the journal names is gone
    }
    if (motivo) {
        r.estado = EstadoDuplicata::kRecusada;
        r.motivo = *motivo;
        return r;
    }
    if (naoGravada) {
        r.estado = EstadoDuplicata::kNaoGravada;
        return r;
    }
    // Only databases in which this duplicate has rows or filled fields get a savepoint; the other
    // one may not even be open.
    std::vector<Conexao*> lados;
    for (Conexao* conexao : {&c_.DB_Zirel, &c_.DB_Financeiro})
        if (std::any_of(d.linhas.begin(), d.linhas.end(),
                        [&](const LinhaImagem& l) { return &ConexaoDe(l) == conexao; }) ||
            std::any_of(d.preenchimentos.begin(), d.preenchimentos.end(), [&](const Preenchimento& p) {
                return (p.financeiro ? &c_.DB_Financeiro : &c_.DB_Zirel) == conexao;
            }))
            lados.push_back(conexao);
    for (Conexao* conexao : lados)
        conexao->ExecutaImediato(std::string("SAVEPOINT ") + kSavepoint);
    try {
        // The filled fields first: the merge read its rows before it filled them.
        r.restaurados = RestauraPreenchimentos(c_.DB_Zirel, c_.DB_Financeiro, d, r.camposMantidos);
        Aplica(d, r);
    } catch (const std::exception& e) {
        // The duplicate stays as the merge left it, on both sides.
        for (Conexao* conexao : lados)
            conexao->ExecutaImediato(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
        // A fresh result is returned because `r` may already count rows and fields that the
        // rollback has just taken back.
        DuplicataRevertida recusada;
        recusada.duplicata = r.duplicata;
        recusada.estado = EstadoDuplicata::kRecusada;
        recusada.motivo = e.what();
        return recusada;
    }
    // Releasing keeps the changes in the transaction, still uncommitted; ONLY limits the release
    // to this one savepoint.
    for (Conexao* conexao : lados)
        conexao->ExecutaImediato(std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
    r.estado = EstadoDuplicata::kRevertida;
    return r;
}

// Whether an earlier undo of the journal was committed: so its record says, or, when it stopped
// before recording its end, its own journal; an undo whose end is unknown counts as committed.
bool Confirmado(const DesfazimentoDiario& d) {
    if (d.estado == FimDiario::kConfirmada)
        return true;
    if (d.estado != kDesfazimentoIniciado)
        return false;
    try {
        // Doubt is resolved towards "committed" because the two mistakes differ in cost: taking an
        // unfinished undo as done only blocks a repeat, while the opposite would write old images
        // over newer data.
        const ConteudoDiario proprio = LeDiario(d.diario);
        return proprio.fins.empty() || proprio.fins.back().first != FimDiario::kDesfeita;
    } catch (const std::exception&) {
        return true;
    }
}

// The journal's databases must be the ones the suite's settings files name.
void ConfereBases(const CabecalhoDiario& cabecalho, const std::filesystem::path& suite,
                  const std::filesystem::path& arquivo) {
    for (const auto& [pasta, banco] : {std::pair{kPastaQuenlo, &cabecalho.bancoClientes},
                                       std::pair{kPastaFinanceiro, &cabecalho.bancoFinanceiro}}) {
        // An empty name means that the merge did not use this database, so there is nothing to
        // compare.
        if (banco->empty())
            continue;
        std::string daSuite;
        // A settings file that cannot be read leaves the name empty, which then differs from the
        // journal's and is reported as "nenhuma base".
        try {
            daSuite = LeValorIni(suite / pasta / "BaseZirel.ini", "BANCO", "CAMINHOLOCAL");
        } catch (const std::exception&) {
        }
        // The names are compared as plain text, so two spellings of the path to one database count
        // as different.
        if (daSuite != *banco)
            throw ErroDiario("O diário " + arquivo.string() + " é da base " + *banco + ", mas a suíte em " +
                             suite.string() + " usa " + (daSuite.empty() ? "nenhuma base" : daSuite) +
                             " no " + pasta + ". Nada foi desfeito");
    }
}

// Checks, before anything is changed, every value the undo will write back: each has the type
// and length of its column in the catalog, and each client or person it refers to exists or
// is inserted again by this same undo. A journal edited by hand is refused whole.
class ConferenciaValores {
public:
    explicit ConferenciaValores(Componentes& c) : c_(c) {}

    // Works in two passes because a row may refer to a client or person that another duplicate of
    // the same undo inserts again. All those codes must be known before the first reference is
    // checked.
    void Confere(const std::vector<const DuplicataDiario*>& unidades) {
        // The codes this undo inserts again.
        for (const DuplicataDiario* d : unidades)
            for (const LinhaImagem& l : d->linhas)
                if (l.excluida)
                    if (const auto dominio = DominioDaTabela(l.tabela))
                        for (const ValorColuna& v : l.valores)
                            if (IguaisSemCaixa(v.coluna, Coluna(*dominio)))
                                reinseridos_.insert({*dominio, Inteiro(v)});
        for (const DuplicataDiario* d : unidades)
            for (const LinhaImagem& l : d->linhas) {
                Conexao& conexao = l.financeiro ? c_.DB_Financeiro : c_.DB_Zirel;
                // The type check covers the unchanged columns too, since their values may be bound
                // as parameters to find the row.
                for (const ValorColuna& v : l.valores) {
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
        // Tested first because it refers to a person even inside a deleted client's row, where the
        // next test would otherwise stop the search.
        if (IguaisSemCaixa(coluna, "CLI_CODIGOFINANCEIRO"))
            return Dominio::Pessoa;
        // In a deleted row of TB_Clientes or TB_Pessoas the code is the row's own identity, about
        // to be inserted again, so it need not exist yet.
        if (excluida && DominioDaTabela(tabela))
            return std::nullopt;
        if (IguaisSemCaixa(coluna, "CLI_CODIGO"))
            return Dominio::Cliente;
        if (IguaisSemCaixa(coluna, "PES_CODIGO"))
            return Dominio::Pessoa;
        return std::nullopt;
    }
    // Returns 0 for a null, a scaled number or a type that is not an integer, and
    // ConfereReferencia takes 0 as pointing nowhere. The size is checked before each copy so that
    // no bytes are read past the value.
    static int64_t Inteiro(const ValorColuna& v) {
        if (v.nulo || v.escala != 0)
            return 0;
        if (v.tipo == SQL_LONG && v.bytes.size() == 4) {
            int32_t n = 0;
            std::memcpy(&n, v.bytes.data(), 4);
            return n;
        }
        if (v.tipo == SQL_SHORT && v.bytes.size() == 2) {
            int16_t n = 0;
            std::memcpy(&n, v.bytes.data(), 2);
            return n;
        }
        if (v.tipo == SQL_INT64 && v.bytes.size() == 8) {
            int64_t n = 0;
            std::memcpy(&n, v.bytes.data(), 8);
            return n;
        }
        return 0;
    }

    void ConfereReferencia(Dominio dominio, const ValorColuna& v, const LinhaImagem& l,
                           const std::string& documento) {
        const int64_t codigo = Inteiro(v);
        if (v.nulo || codigo == 0 || reinseridos_.count({dominio, codigo}))
            return;
        // Each code is looked up once: try_emplace reports whether it is new, and later rows with
        // the same code reuse the stored answer.
        auto [it, novo] = existe_.try_emplace({dominio, codigo}, false);
        if (novo) {
            Conexao& conexao = dominio == Dominio::Cliente ? c_.DB_Zirel : c_.DB_Financeiro;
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
        const auto it = colunas.find(v.coluna);
        std::string problema;
        if (it == colunas.end()) {
            problema = "a coluna " + v.coluna + " não existe";
        } else {
            const ValorColuna& c = it->second;
            // Type, scale and length must equal the catalog's; the subtype is not compared for
            // blobs. A VARCHAR value may be shorter than its column, while the other types must
            // fill it exactly, so an INTEGER needs 4 bytes. Blob contents and nulls have no length
            // to check.
            if (c.tipo != v.tipo || c.escala != v.escala || c.tamanho != v.tamanho ||
                (c.tipo != SQL_BLOB && c.subtipo != v.subtipo))
                problema = "o tipo de " + v.coluna + " não é o do catálogo";
            else if (!v.nulo && v.tipo != SQL_BLOB &&
                     (v.tipo == SQL_VARYING ? v.bytes.size() > static_cast<size_t>(v.tamanho)
                                            : v.bytes.size() != static_cast<size_t>(v.tamanho)))
                problema = "o valor de " + v.coluna + " não cabe na coluna";
        }
        if (!problema.empty())
            throw ErroDiario("O diário não confere com as bases: em " + l.tabela + " do documento " +
                             documento + ", " + problema + ". Nada foi desfeito");
    }

    // Each column of a table as the engine describes it (type, scale, subtype, length).
    const std::map<std::string, ValorColuna>& Catalogo(Conexao& conexao, const std::string& tabela) {
        // The entry stays empty until the table is read successfully, so an empty one means that
        // it still has to be read.
        auto& colunas = catalogo_[{&conexao, tabela}];
        if (!colunas.empty())
            return colunas;
        const TabelaCatalogo t = LeTabela(conexao, tabela);
        if (t.colunas.empty())
            throw ErroDiario("O diário não confere com as bases: a tabela " + tabela +
                             " não existe. Nada foi desfeito");
        std::string lista;
        for (const std::string& coluna : t.colunas)
            lista += (lista.empty() ? "" : ", ") + Identificador(coluna, conexao.Dialeto());
        Comando comando;
        // The statement is prepared but not executed: preparing it is enough for the engine to
        // describe the columns, and no row is read.
        conexao.Prepara(comando, "SELECT " + lista + " FROM " + Identificador(t.nome, conexao.Dialeto()));
        const Descritor& saida = comando.Saida();
        for (int i = 0; i < saida.Quantidade() && static_cast<size_t>(i) < t.colunas.size(); ++i) {
            const XSQLVAR& x = saida.Var(i);
            ValorColuna c;
            // The lowest bit only says whether the column accepts nulls; it is removed so that the
            // type compares equal to the one kept in the journal.
            c.tipo = static_cast<short>(x.sqltype & ~1);
            c.escala = x.sqlscale;
            c.subtipo = x.sqlsubtype;
            c.tamanho = x.sqllen;
            colunas[t.colunas[static_cast<size_t>(i)]] = c;
        }
        return colunas;
    }

    Componentes& c_;
    std::set<std::pair<Dominio, int64_t>> reinseridos_;
    // Answers already obtained for each client or person code, including true for codes of a
    // database that is not open.
    std::map<std::pair<Dominio, int64_t>, bool> existe_;
    std::map<std::pair<Conexao*, std::string>, std::map<std::string, ValorColuna>> catalogo_;
};

// The name must be set before opening. Limbo transactions, left by a two-phase commit that was
// interrupted, are handled right after it, because rows they touched cannot be read reliably until
// they are settled. The messages wait in the result, as the undo's journal does not exist yet.
void Conecta(Componentes& c, Conexao& conexao, const std::string& nome, ResultadoDesfazer& resultado) {
    conexao.DefineNomeBanco(nome);
    conexao.Abre();
    for (std::string& texto : ResolveLimbo(c, conexao))
        resultado.mensagens.push_back(std::move(texto));
}

} // namespace

// Problems with the journal as a whole throw before any row is changed, while a problem with one
// duplicate is reported in its own entry of the result. When `opcoes.documento` is given, only
// that document's duplicates are undone.
ResultadoDesfazer Desfaz(Componentes& c, const std::filesystem::path& arquivo, const OpcoesDesfazer& opcoes,
                         const FabricaDiario& fabrica) {
    const ConteudoDiario conteudo = LeDiario(arquivo);
    if (conteudo.cabecalho.escolha == "desfazer")
        throw ErroDiario("O diário " + arquivo.string() + " é de um desfazer, não de uma unificação");
    if (opcoes.suite)
        ConfereBases(conteudo.cabecalho, *opcoes.suite, arquivo);
    // Duplicates an earlier undo of this journal put back: never written over again.
    std::set<int64_t> revertidas;
    // Points into `conteudo`, which outlives it, and ends at the last committed undo in journal
    // order. It is set whenever `revertidas` has a code, so the message below can use it.
    const DesfazimentoDiario* ultimo = nullptr;
    for (const DesfazimentoDiario& d : conteudo.desfazimentos)
        if (Confirmado(d)) {
            revertidas.insert(d.revertidas.begin(), d.revertidas.end());
            ultimo = &d;
        }
    std::vector<const DuplicataDiario*> unidades;
    bool jaRevertidas = false;
    // Only duplicates recorded as merged are candidates. After a partial undo, the ones it put
    // back are skipped and the rest can still be undone.
    for (const DuplicataDiario& d : conteudo.duplicatas)
        if (d.estado == EstadoDuplicata::kUnificada &&
            (!opcoes.documento || d.documento == *opcoes.documento)) {
            if (revertidas.count(d.id))
                jaRevertidas = true;
            else
                unidades.push_back(&d);
        }
    if (unidades.empty() && jaRevertidas)
        throw ErroDiario("O diário " + arquivo.string() + " já foi desfeito em " + ultimo->momento +
                         ", pelo desfazer do diário " + ultimo->diario +
                         ". Desfazê-lo de novo escreveria as imagens antigas sobre o que mudou depois.");
    // Only a named document makes an empty selection an error here; without one, the undo goes on
    // with no duplicates.
    if (opcoes.documento && unidades.empty())
        throw ErroDiario("O documento " + *opcoes.documento + " não tem duplicatas unificadas no diário " +
                         arquivo.string());

    ResultadoDesfazer resultado;
    std::optional<DesfazimentoDiario> anotado;
    // An empty name in the header means that the database took no part in the merge. Its
    // connection stays closed, and ConfereReferencia then accepts references to it without a
    // query.
    const bool zirel = !conteudo.cabecalho.bancoClientes.empty();
    const bool financeiro = !conteudo.cabecalho.bancoFinanceiro.empty();
    if (zirel)
        Conecta(c, c.DB_Zirel, conteudo.cabecalho.bancoClientes, resultado);
    if (financeiro)
        Conecta(c, c.DB_Financeiro, conteudo.cabecalho.bancoFinanceiro, resultado);

    // Runs before the undo's journal is created and before the merge's journal is annotated, so a
    // refusal here leaves no mark on either.
    ConferenciaValores(c).Confere(unidades);
    ConferePreenchimentos(c.DB_Zirel, c.DB_Financeiro, unidades);
    if (opcoes.aposConectar)
        opcoes.aposConectar(c);
    // A simulation creates no journal and leaves `anotado` empty, so the merge's journal is not
    // touched either.
    if (fabrica && !opcoes.simular) {
        // The copy keeps the database names of the merge; the fields set below are replaced to
        // describe this undo.
        CabecalhoDiario cabecalho = conteudo.cabecalho;
        cabecalho.inicio = AgoraLocal();
        cabecalho.maquina = NomeMaquina();
        cabecalho.versao = VersaoPrograma();
        cabecalho.escolha = "desfazer";
        cabecalho.diarioDesfeito = arquivo.string();
        std::shared_ptr<Diario> diario = fabrica(cabecalho);
        // Messages collected while connecting are written now, since this is the first moment a
        // journal exists to receive them.
        for (const std::string& texto : resultado.mensagens)
            diario->Evento(texto);
        diario->Grava();
        resultado.diario = diario->Caminho();
        c.diario = std::move(diario);
        // Before any change: a merge journal that cannot say it is being undone is not undone.
        anotado = DesfazimentoDiario{cabecalho.inicio,
                                     opcoes.documento.value_or(""),
                                     resultado.diario.string(),
                                     kDesfazimentoIniciado,
                                     {}};
        AnotaDesfazimento(arquivo, *anotado);
    }
    if (zirel && financeiro) {
        c.DB_Zirel.Transacao();
        c.DB_Financeiro.Transacao();
        c.vinculadas = true;
    }

    Revertedor revertedor(c);
    // Last merged, first undone. If one duplicate moved a row from 12 to 7 and a later one moved
    // it from 7 to 3, the second must go back first; otherwise Verifica would find 3 where the
    // first expects 7 and refuse it.
    for (auto it = unidades.rbegin(); it != unidades.rend(); ++it) {
        DuplicataRevertida r = revertedor.Reverte(**it, conteudo.cabecalho.escolha);
        // Refused and uncommitted duplicates are recorded as well. The detail joins the reason and
        // the fields that were kept, separated by "; ".
        if (c.diario) {
            DuplicataDiario d = r.duplicata;
            d.estado = r.estado;
            d.detalhe = r.motivo;
            for (const std::string& campo : r.camposMantidos)
                d.detalhe += (d.detalhe.empty() ? "" : "; ") + campo;
            const int64_t id = c.diario->InicioDuplicata(d);
            // The step numbers are fixed, 1 for inserted rows, 2 for moved rows and 3 for restored
            // fields, and a step that did nothing is not written.
            if (r.reinseridas)
                c.diario->Comando(id, 1, "Reinsere", "", r.reinseridas);
            if (r.devolvidas)
                c.diario->Comando(id, 2, "Devolve", "", r.devolvidas);
            if (r.restaurados)
                c.diario->Comando(id, 3, "Restaura", "", r.restaurados);
        }
        resultado.duplicatas.push_back(std::move(r));
    }
    // The statements really ran inside the transactions, so the result shows what an undo would
    // meet; then everything is discarded.
    if (opcoes.simular) {
        c.DesfazPendentes();
        return resultado;
    }
    // Results follow the reverse order of `unidades`, hence the mirrored index: with three
    // duplicates, result 0 belongs to unidades[2]. Refused ones are left out, so a later undo can
    // try them again.
    if (anotado) {
        // What is put back is recorded before it is committed.
        for (size_t i = 0; i < unidades.size(); ++i)
            if (resultado.duplicatas[i].estado == EstadoDuplicata::kRevertida)
                anotado->revertidas.push_back(unidades[unidades.size() - 1 - i]->id);
        // If this note cannot be written nothing is committed, because a later undo would not know
        // that these duplicates were already put back. The state still says started, which sends
        // Confirmado to the undo's own journal.
        try {
            AnotaDesfazimento(arquivo, *anotado);
        } catch (...) {
            c.DesfazPendentes();
            throw;
        }
    }
    // Records the final state without throwing: after the commit, an exception here would make a
    // finished undo look like a failed one.
    auto fim = [&](const char* estado) {
        if (!anotado)
            return;
        try {
            anotado->estado = estado;
            AnotaDesfazimento(arquivo, *anotado);
        } catch (const std::exception&) {
            // The undo's own journal says how it ended; a later undo reads it there.
        }
    };
    // A failed commit is noted as undone before the error goes on to the caller, so that
    // Confirmado does not count this attempt and the undo can be repeated.
    try {
        c.ConfirmaPendentes();
    } catch (...) {
        fim(FimDiario::kDesfeita);
        throw;
    }
    fim(FimDiario::kConfirmada);
    return resultado;
}

} // namespace vardelo
