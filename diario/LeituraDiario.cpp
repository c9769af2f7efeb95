// An existing journal: read whole for the undo, and told of each undo made from it.
#include "diario/DiarioPreenchimentos.h"
#include "diario/DiarioSqlite.h"
#include "diario/SqliteApoio.h"

#include <sqlite3.h>

#include <map>
#include <system_error>

namespace vardelo {

namespace fs = std::filesystem;
using sqlite::AbreSqlite;
using sqlite::Bytes;
using sqlite::LigaTexto;
using sqlite::Texto;
using sqlite::Utf8;

// Keeps one row per undo journal, keyed by `diario`: the first call inserts it and later calls
// with the same `diario` update its state and list of duplicates. `momento` and `documento` stay
// as first inserted.
void AnotaDesfazimento(const fs::path& arquivo, const DesfazimentoDiario& d) {
    // Without the create flag, a missing journal raises an error instead of leaving a new empty
    // database behind.
    const BancoSqlite guarda = AbreSqlite(arquivo, SQLITE_OPEN_READWRITE, "anotar o desfazer no diário");
    sqlite3* banco = guarda.get();
    auto falha = [&] {
        throw ErroDiario("Não foi possível anotar o desfazer no diário " + Utf8(arquivo) + ": " +
                         sqlite3_errmsg(banco));
    };
    // The table is added by the first undo noted, so journals without one lack it. No transaction
    // is opened, so each statement commits on its own, and FULL makes that commit wait for the
    // disk.
    if (sqlite3_exec(banco,
                     "PRAGMA synchronous = FULL; CREATE TABLE IF NOT EXISTS desfazimento (momento TEXT, "
                     "documento TEXT, diario TEXT, estado TEXT, duplicatas TEXT)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        falha();
    // The ids are joined with commas and no spaces, so 3 and 7 become "3,7"; LeDiario splits them
    // the same way. No ids give an empty text.
    std::string revertidas;
    for (const int64_t id : d.revertidas) {
        if (!revertidas.empty())
            revertidas += ',';
        revertidas += std::to_string(id);
    }
    // The UPDATE goes first; the INSERT runs only when no row had this `diario`. Both statements
    // number state, duplicates and journal as parameters 1 to 3, so the bindings are shared.
    for (const char* sql : {"UPDATE desfazimento SET estado = ?, duplicatas = ? WHERE diario = ?",
                            "INSERT INTO desfazimento (estado, duplicatas, diario, momento, documento) "
                            "VALUES (?, ?, ?, ?, ?)"}) {
        sqlite3_stmt* c = nullptr;
        if (sqlite3_prepare_v2(banco, sql, -1, &c, nullptr) != SQLITE_OK)
            falha();
        const ComandoSqlite g(c);
        LigaTexto(c, 1, d.estado);
        LigaTexto(c, 2, revertidas);
        LigaTexto(c, 3, d.diario);
        // Only the INSERT has five parameters; the UPDATE stops at three.
        if (sqlite3_bind_parameter_count(c) > 3) {
            LigaTexto(c, 4, d.momento);
            LigaTexto(c, 5, d.documento);
        }
        if (sqlite3_step(c) != SQLITE_DONE)
            falha();
        // SQLite counts rows matched by an UPDATE even when their values do not change, so
        // repeating the same note does not insert a second row.
        if (sqlite3_changes(banco) > 0)
            return;
    }
}

// Loads parents before children: duplicates, then their rows, then the values of each row, with
// maps from journal ids to vector positions linking the levels. Changing the order of these
// queries would make the lookups fail as an inconsistent journal.
ConteudoDiario LeDiario(const fs::path& arquivo) {
    std::error_code erro;
    if (!fs::is_regular_file(arquivo, erro))
        throw ErroDiario("Diário não encontrado: " + Utf8(arquivo));
    const BancoSqlite guarda = AbreSqlite(arquivo, SQLITE_OPEN_READONLY, "abrir o diário");
    sqlite3* banco = guarda.get();
    // Runs one query and hands each result row to `porLinha`. SQLite reads the file lazily, so a
    // file that is not a database, or lacks an expected table, is detected when a statement is
    // prepared, hence the different message there.
    auto consulta = [&](const char* sql, auto&& porLinha) {
        sqlite3_stmt* c = nullptr;
        if (sqlite3_prepare_v2(banco, sql, -1, &c, nullptr) != SQLITE_OK)
            throw ErroDiario("O arquivo " + Utf8(arquivo) +
                             " não é um diário do Vardelo: " + sqlite3_errmsg(banco));
        const ComandoSqlite g(c);
        int r;
        while ((r = sqlite3_step(c)) == SQLITE_ROW)
            porLinha(c);
        if (r != SQLITE_DONE)
            throw ErroDiario("Não foi possível ler o diário " + Utf8(arquivo) + ": " + sqlite3_errmsg(banco));
    };
    ConteudoDiario conteudo;
    consulta("SELECT inicio, maquina, versao, escolha, banco_clientes, banco_financeiro, diario_desfeito "
             "FROM execucao",
             [&](sqlite3_stmt* c) {
                 // Filled by position: the SELECT's column order must match the field order of
                 // CabecalhoDiario.
                 conteudo.cabecalho = {Texto(c, 0), Texto(c, 1), Texto(c, 2), Texto(c, 3),
                                       Texto(c, 4), Texto(c, 5), Texto(c, 6)};
             });
    // Maps a duplicate's journal id to its position in `conteudo.duplicatas`. Positions stay valid
    // when the vector grows, while pointers to its elements would not.
    std::map<int64_t, size_t> duplicatas;
    consulta(
        "SELECT id, documento, sobrevivente, duplicata, sobrevivente_financeiro, duplicata_financeiro, "
        "nome_sobrevivente, nome_duplicata, passos_financeiros, estado, detalhe FROM duplicata ORDER BY id",
        [&](sqlite3_stmt* c) {
            DuplicataDiario d;
            d.id = sqlite3_column_int64(c, 0);
            d.documento = Texto(c, 1);
            d.sobrevivente = sqlite3_column_int(c, 2);
            d.duplicata = sqlite3_column_int(c, 3);
            d.sobreviventeFinanceiro = sqlite3_column_int(c, 4);
            d.duplicataFinanceiro = sqlite3_column_int(c, 5);
            d.nomeSobrevivente = Texto(c, 6);
            d.nomeDuplicata = Texto(c, 7);
            d.passosFinanceiros = Texto(c, 8);
            d.estado = Texto(c, 9);
            d.detalhe = Texto(c, 10);
            // The size before the push is the position the new element will take; `d.id` is also
            // read before `d` is moved away.
            duplicatas[d.id] = conteudo.duplicatas.size();
            conteudo.duplicatas.push_back(std::move(d));
        });
    // Maps a row's journal id to two positions: its duplicate, and its place in that duplicate's
    // `linhas`. The pair {2, 0} is the first row of the third duplicate.
    std::map<int64_t, std::pair<size_t, size_t>> linhas;
    consulta(
        "SELECT id, duplicata_id, passo, rotina, banco, tabela, acao, coluna_alterada, valor_novo, sem_chave "
        "FROM linha ORDER BY id",
        [&](sqlite3_stmt* c) {
            LinhaImagem l;
            l.passo = sqlite3_column_int(c, 2);
            l.rotina = Texto(c, 3);
            l.financeiro = Texto(c, 4) == "financeiro";
            l.tabela = Texto(c, 5);
            l.excluida = Texto(c, 6) == "excluida";
            l.colunaAlterada = Texto(c, 7);
            l.valorNovo = sqlite3_column_int(c, 8);
            l.semChave = sqlite3_column_int(c, 9) != 0;
            const auto d = duplicatas.find(sqlite3_column_int64(c, 1));
            if (d == duplicatas.end())
                throw ErroDiario("Diário inconsistente: linha sem duplicata em " + Utf8(arquivo));
            auto& lista = conteudo.duplicatas[d->second].linhas;
            linhas[sqlite3_column_int64(c, 0)] = {d->second, lista.size()};
            lista.push_back(std::move(l));
        });
    consulta("SELECT linha_id, coluna, tipo, escala, subtipo, tamanho, nulo, bytes FROM valor ORDER BY "
             "linha_id, ordem",
             [&](sqlite3_stmt* c) {
                 // The query's order by row and `ordem` lets a plain push_back restore the columns
                 // in the sequence they were written.
                 const auto l = linhas.find(sqlite3_column_int64(c, 0));
                 if (l == linhas.end())
                     throw ErroDiario("Diário inconsistente: valor sem linha em " + Utf8(arquivo));
                 ValorColuna v = sqlite::ColunaDoValor(c, 1);
                 v.nulo = sqlite3_column_int(c, 6) != 0;
                 // A null value was stored without bytes, and Bytes turns that into an empty
                 // string; `nulo` is what tells it from a real empty value.
                 v.bytes = Bytes(c, 7);
                 conteudo.duplicatas[l->second.first].linhas[l->second.second].valores.push_back(
                     std::move(v));
             });
    // The list stays empty for a journal whose run never recorded an end.
    consulta("SELECT estado, detalhe FROM fim ORDER BY rowid",
             [&](sqlite3_stmt* c) { conteudo.fins.emplace_back(Texto(c, 0), Texto(c, 1)); });
    bool comDesfazimentos = false;
    // Checks for the table first, since preparing a SELECT on a missing one would reject a journal
    // that has had no undo noted.
    consulta("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'desfazimento'",
             [&](sqlite3_stmt*) { comDesfazimentos = true; });
    if (comDesfazimentos)
        consulta("SELECT momento, documento, diario, estado, duplicatas FROM desfazimento ORDER BY rowid",
                 [&](sqlite3_stmt* c) {
                     DesfazimentoDiario d{Texto(c, 0), Texto(c, 1), Texto(c, 2), Texto(c, 3), {}};
                     const std::string ids = Texto(c, 4);
                     for (size_t pos = 0; pos < ids.size();) {
                         // The last id has no comma after it, so the end of the text serves as its
                         // limit. For "3,7" the first pass takes "3" and moves to 2; the second
                         // takes "7" and moves to 4, past the end. An empty text skips the loop.
                         const size_t virgula = std::min(ids.find(',', pos), ids.size());
                         d.revertidas.push_back(std::stoll(ids.substr(pos, virgula - pos)));
                         pos = virgula + 1;
                     }
                     conteudo.desfazimentos.push_back(std::move(d));
                 });
    // Comes after the duplicates are loaded, because each fill is attached through the same id
    // map.
    LePreenchimentos(banco, arquivo, conteudo.duplicatas, duplicatas);
    return conteudo;
}

} // namespace vardelo
