/*
 * Verifies a duplicate's repointing by counting rows afterwards. Conferencia sorts the task's
 * repointing steps by database and fixes the step before which each database is checked;
 * DefineBase then stores the counts from before the statements, and Confere subtracts them from
 * what Conferente reads. Conferente builds, prepares and runs the counting query. Confere needs a
 * DefineBase that returned true, and a call for each step position, including the one past the
 * last step.
 */
#include "merge/Conferencia.h"

#include "db/Descritor.h"
#include "db/Erros.h"
#include "db/TabelaCatalogo.h"

#include <cstring>
#include <optional>

namespace vardelo {

namespace {

// Prepared shapes kept per database.
constexpr size_t kFormasPreparadas = 16;

// A null count raises the same error as a column of an unexpected type, so it is never taken for
// zero.
long Contagem(const XSQLVAR& v) {
    constexpr const char* kInesperada = "The check query returned an unexpected column";
    const std::optional<int32_t> n = InteiroDaColuna(v, kInesperada);
    if (!n)
        throw ErroCliente(kInesperada);
    return *n;
}

// Per call two counts of its table: the rows at the code it moves rows from, then the rows at
// the code it moves them to whose current version this transaction wrote.
std::string Texto(LeitorImagens& leitor, const std::vector<ChamadaRotina>& chamadas, unsigned short dialeto) {
    // One call gives two columns and two markers, two calls give four of each; Le and Preparado
    // rely on this layout. The cast keeps each count in the 32-bit integer Contagem reads. An
    // empty list would leave no columns to select, so callers pass at least one call.
    std::string sql;
    for (const ChamadaRotina& c : chamadas) {
        const TabelaLida& t = leitor.TabelaDe(*c.rotina);
        const std::string conta = "(SELECT CAST(COUNT(*) AS INTEGER) FROM " +
                                  Identificador(t.catalogo.nome, dialeto) + " V WHERE V." + t.selecao +
                                  " = ?";
        sql += (sql.empty() ? "SELECT " : ", ") + conta + "), " + conta +
               " AND V.RDB$RECORD_VERSION = CURRENT_TRANSACTION)";
    }
    // RDB$DATABASE holds a single row, which makes the whole query return exactly one.
    return sql + " FROM RDB$DATABASE";
}

} // namespace

std::string DiferencaLinhas(const char* tabela, long alteradas, long lidas) {
    return std::string(tabela) + ": " + std::to_string(alteradas) + " linha(s) alterada(s), " +
           std::to_string(lidas) + " lida(s) antes";
}

Conferente::Conferente(Conexao& zirel, Conexao& financeiro, LeitorImagens& leitor)
    : zirel_(zirel), financeiro_(financeiro), leitor_(leitor) {
    // Registering is what gets the prepared statements dropped when a connection closes. Both
    // connections have to outlive this object, as the destructor calls them again.
    zirel_.Registra(this);
    financeiro_.Registra(this);
}

Conferente::~Conferente() {
    zirel_.Remove(this);
    financeiro_.Remove(this);
}

void Conferente::FechaPorConexao() noexcept {
    // Statements of a closed attachment are gone with it.
    for (auto& preparados : preparados_)
        preparados.clear();
}

std::optional<EstadoRepontamento> Conferente::Le(bool financeiro,
                                                 const std::vector<ChamadaRotina>& chamadas) {
    Conexao& conexao = financeiro ? financeiro_ : zirel_;
    Comando* comando = Preparado(financeiro, Texto(leitor_, chamadas, conexao.Dialeto()), chamadas.size());
    if (!comando)
        return std::nullopt;
    int p = 0;
    for (const ChamadaRotina& c : chamadas) {
        // "set X = :Ultimo where X = :Anterior": rows move from the second code to the first.
        std::memcpy(comando->Entrada().Var(p++).sqldata, &c.segundo, sizeof c.segundo);
        std::memcpy(comando->Entrada().Var(p++).sqldata, &c.primeiro, sizeof c.primeiro);
    }
    comando->ExecutaComSaida(conexao.Transacao());
    EstadoRepontamento estado;
    for (int i = 0; i < static_cast<int>(chamadas.size()); ++i) {
        // Columns come in pairs: call 0 reads columns 0 and 1, call 1 reads 2 and 3.
        estado.restantes.push_back(Contagem(comando->Saida().Var(2 * i)));
        estado.escritas.push_back(Contagem(comando->Saida().Var(2 * i + 1)));
    }
    return estado;
}

Comando* Conferente::Preparado(bool financeiro, const std::string& sql, size_t chamadas) {
    Conexao& conexao = financeiro ? financeiro_ : zirel_;
    if (!conexao.VersaoDoRegistro())
        return nullptr; // a server older than Firebird 3
    return &PreparadoComInteiros(preparados_[financeiro ? 1 : 0], kFormasPreparadas, conexao, sql,
                                 static_cast<int>(2 * chamadas), 2 * chamadas,
                                 "The check query does not match its tables");
}

// Keeps references into `tarefa`, which has to outlive this object with its steps unchanged.
Conferencia::Conferencia(const Tarefa& tarefa) : tarefa_(tarefa) {
    for (size_t i = 0; i < tarefa.passos.size(); ++i) {
        const Rotina& r = *tarefa.passos[i]->rotina;
        if (!Repontamento(r))
            continue;
        Banco& banco = bancos_[r.financeiro ? 1 : 0];
        banco.passos.push_back(i);
        banco.chamadas.push_back(
            {&r, static_cast<int>(i + 1), tarefa.valores[i].first, tarefa.valores[i].second});
    }
    for (Banco& banco : bancos_) {
        if (banco.passos.empty())
            continue;
        // With steps repoint, repoint, other, delete, the search starts at 2 and stops at 3.
        // Without a later deletion it ends at the number of steps, so the check runs after the
        // last one.
        banco.antesDe = banco.passos.back() + 1;
        while (banco.antesDe < tarefa.passos.size() && !tarefa.passos[banco.antesDe]->rotina->exclusao)
            ++banco.antesDe;
    }
}

bool Conferencia::DefineBase(const std::vector<long>& escritas) {
    if (escritas.size() != tarefa_.passos.size())
        return false;
    for (Banco& banco : bancos_) {
        banco.base.clear();
        for (const size_t passo : banco.passos) {
            // A negative count stands for a missing one. The bases are then only partly filled,
            // and Confere, which indexes them by position in `passos`, must not be used.
            if (escritas[passo] < 0)
                return false;
            banco.base.push_back(escritas[passo]);
        }
    }
    return true;
}

bool Conferencia::Conferido(size_t passo) const {
    for (const Banco& banco : bancos_)
        for (const size_t p : banco.passos)
            if (p == passo)
                return true;
    return false;
}

std::string Conferencia::Confere(Conferente& conferente, size_t passo, const std::vector<long>& anotadas,
                                 std::vector<long>& linhas) const {
    std::string texto;
    for (const bool financeiro : {false, true}) {
        const Banco& banco = bancos_[financeiro ? 1 : 0];
        // A database without repointing steps keeps `antesDe` at 0 and would otherwise match step
        // 0 with an empty query.
        if (banco.passos.empty() || banco.antesDe != passo)
            continue;
        const std::optional<EstadoRepontamento> estado = conferente.Le(financeiro, banco.chamadas);
        if (!estado)
            throw ErroCliente("The check query could no longer be prepared");
        for (size_t k = 0; k < banco.passos.size(); ++k) {
            const size_t i = banco.passos[k];
            const char* tabela = tarefa_.passos[i]->rotina->tabela;
            // Rows this transaction had already written at the new code are taken off: with a base
            // of 3 and 8 counted now, the statement moved 5. `k` is the position within this
            // database, `i` the step in the whole task, which also indexes `linhas` and
            // `anotadas`.
            linhas[i] = estado->escritas[k] - banco.base[k];
            if (estado->restantes[k] != 0)
                texto += std::string(texto.empty() ? "" : "; ") + tabela + ": " +
                         std::to_string(estado->restantes[k]) + " linha(s) ainda aponta(m) para " +
                         std::to_string(banco.chamadas[k].segundo);
            // Separate from the test above, so one table can be reported twice: 5 rows read, 4
            // moved and 1 left behind gives both messages.
            if (linhas[i] != anotadas[i])
                texto +=
                    std::string(texto.empty() ? "" : "; ") + DiferencaLinhas(tabela, linhas[i], anotadas[i]);
        }
    }
    return texto;
}

} // namespace vardelo
