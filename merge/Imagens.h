// Reading, in a run's own transaction, the rows a statement routine is about to delete or
// change, and the catalog facts that needs.
#pragma once

#include "db/Comando.h"
#include "db/Conexao.h"
#include "db/TabelaCatalogo.h"
#include "diario/Diario.h"
#include "merge/Rotinas.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vardelo {

// The column a routine's statement sets ("set <coluna> = :Ultimo"), in upper case; empty for a deletion.
std::string ColunaAlterada(const Rotina& rotina);
// A routine that moves references to a code ("set X = :Ultimo where X = :Anterior"), as
// opposed to one that changes another column of the rows it selects.
bool Repontamento(const Rotina& rotina);

// What is read of a routine's table, from the catalog.
struct TabelaLida {
    TabelaCatalogo catalogo;
    std::string colunaAlterada;
    std::vector<std::string> lidas; // the columns read, in order
    std::string selecao;            // the column the routine selects by, as the statement text writes it
};

// A fetched row of `tabela`, its columns read from `saida` at `primeira` on, as the journal keeps it.
LinhaImagem ImagemLida(const Rotina& rotina, const TabelaLida& tabela, int passo, int32_t valorNovo,
                       const Descritor& saida, int primeira, Conexao& conexao);

// The same of a row whose values are at hand.
LinhaImagem ImagemDe(const Rotina& rotina, const TabelaLida& tabela, int passo, int32_t valorNovo,
                     std::vector<ValorColuna> valores);

// The query `sql` among `preparados` (the shapes prepared on `conexao`, by text), prepared and
// kept there when first asked for, `limite` shapes at most (all forgotten when full). Its
// parameters are made 32-bit integers; one whose numbers of columns and parameters are not
// `colunas` and `parametros` raises ErroCliente with `diferente`.
Comando& PreparadoComInteiros(std::map<std::string, Comando>& preparados, size_t limite, Conexao& conexao,
                              const std::string& sql, int colunas, size_t parametros, const char* diferente);

// One call of a statement routine whose rows are read: its place in the duplicate's plan and
// the values it is called with.
struct ChamadaRotina {
    const Rotina* rotina = nullptr;
    int passo = 0;
    int32_t primeiro = 0;
    int32_t segundo = 0;
};

// Reads before-images, in the run's transaction, with one query per database for any number of
// duplicates: a UNION ALL of one selection per routine, each tagged and selecting by the same
// column as the routine's own statement. Each shape (routines and number of codes) is prepared
// once per connection and dropped when the connection closes, so one duplicate, or one batch,
// costs one execution per database instead of one per table.
class LeitorImagens {
public:
    LeitorImagens(Conexao& zirel, Conexao& financeiro);
    ~LeitorImagens();
    LeitorImagens(const LeitorImagens&) = delete;
    LeitorImagens& operator=(const LeitorImagens&) = delete;

    // Forgets the catalog (read again on the next call): a new run may see other tables.
    void Reinicia() noexcept;
    // For each duplicate, the rows its calls will delete (every column) or change (key and
    // changed column, or the whole row without a key), in plan order. No call may depend on
    // rows another one changes: all are read before any runs. With `escritas`, the same query
    // also counts, per duplicate and call (in its order; -1 for a call that does not repoint),
    // the rows at the code a repointing call moves rows to whose current version this
    // transaction wrote (see Conferencia); left empty when a server does not know a row's
    // version.
    std::vector<std::vector<LinhaImagem>> Le(const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                                             std::vector<std::vector<long>>* escritas = nullptr);
    // The calls on one database only, without counts (a block's thread reads its own).
    std::vector<std::vector<LinhaImagem>>
    LeDoBanco(bool financeiro, const std::vector<std::vector<ChamadaRotina>>& duplicatas);

    // What is read of a routine's table, from the catalog on first use. The blocks of both
    // databases ask for it from their own threads; what it returns stays valid until Reinicia.
    const TabelaLida& TabelaDe(const Rotina& rotina);

private:
    // Forgets what belongs to one database when its connection closes (which may happen on the
    // other database's block thread: each side has its own statements).
    class Vigia : public RecursoConexao {
    public:
        Vigia(LeitorImagens& leitor, int banco) : leitor_(leitor), banco_(banco) {}
        void FechaPorConexao() noexcept override { leitor_.Fechada(banco_); }

    private:
        LeitorImagens& leitor_;
        int banco_;
    };
    void Fechada(int banco) noexcept;

    std::vector<std::vector<LinhaImagem>> Le(const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                                             std::initializer_list<bool> bancos,
                                             std::vector<std::vector<long>>* escritas);
    // Reads one database's calls into `linhas` (per duplicate, with their step); false, having
    // read nothing, when two duplicates select the same code with the same routine (their rows
    // could not be told apart) or one routine has too many codes for one query.
    bool LeBanco(bool financeiro, const std::vector<std::vector<ChamadaRotina>>& duplicatas,
                 std::vector<std::vector<std::pair<int, LinhaImagem>>>& linhas,
                 std::vector<std::vector<long>>* escritas);
    // The query with this text, prepared on the database when first asked for.
    Comando& Preparado(bool financeiro, const std::string& sql, int colunas, size_t codigos);

    Conexao& zirel_;
    Conexao& financeiro_;
    std::recursive_mutex mutexTabelas_; // over tabelas_ and antigas_
    std::map<const Rotina*, std::unique_ptr<TabelaLida>> tabelas_;
    // Tables forgotten when a connection closed, kept while a block may still read them.
    std::vector<std::unique_ptr<TabelaLida>> antigas_;
    std::map<std::string, Comando> preparados_[2]; // by text: client, financial database
    Vigia vigias_[2] = {{*this, 0}, {*this, 1}};
};

} // namespace vardelo
