/*
 * Stores and reloads the fields of a surviving customer that were filled from its duplicate, one
 * row per field with the value before and the value written. GravaPreenchimento binds a
 * Preenchimento to one INSERT, and LePreenchimentos rebuilds it and appends it to the duplicate it
 * belongs to. Both values share one column name and type, so a row holds these once, next to two
 * sets of null flag and bytes. The readable texts are stored for people; reading back uses the
 * exact bytes.
 */
#include "diario/DiarioPreenchimentos.h"

#include "diario/DiarioSqlite.h"
#include "diario/SqliteApoio.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace vardelo {

// Must run after the schema that creates `sobre`, because it ends with an INSERT into that table.
const char* const kEsquemaPreenchimentos = R"(
CREATE TABLE preenchimento (id INTEGER PRIMARY KEY, duplicata_id INTEGER REFERENCES duplicata(id),
  banco TEXT, tabela TEXT, coluna_codigo TEXT, codigo INTEGER, origem INTEGER, coluna TEXT,
  texto_antes TEXT, texto_depois TEXT, tipo INTEGER, escala INTEGER, subtipo INTEGER, tamanho INTEGER,
  nulo_antes INTEGER, bytes_antes BLOB, nulo_depois INTEGER, bytes_depois BLOB);
INSERT INTO sobre VALUES
 ('preenchimento: com --completar, cada campo vazio (nulo ou em branco) do sobrevivente (codigo) preenchido com o valor da duplicata (origem), com o valor de antes e o escrito; o desfazer devolve o de antes se o campo ainda tem o escrito.');
)";

namespace {

using sqlite::Bytes;
using sqlite::LigaTexto;
using sqlite::Texto;

// `texto` and `nulo` are parameter numbers, and the bytes go to the one right after `nulo`. For a
// null value the text and bytes stay unbound, which SQLite stores as NULL, so an empty string
// remains distinct from null.
void LigaValor(sqlite3_stmt* c, int texto, int nulo, const ValorColuna& v) {
    if (!v.nulo) {
        LigaTexto(c, texto, TextoLegivel(v));
        sqlite3_bind_blob(c, nulo + 1, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_TRANSIENT);
    }
    sqlite3_bind_int(c, nulo, v.nulo ? 1 : 0);
}

} // namespace

std::string ValorCitado(const ValorColuna& v) {
    if (v.nulo)
        return "nulo";
    std::string texto = "\"";
    texto += TextoLegivel(v);
    texto += '"';
    return texto;
}

// With table CLIENTES, column FONE, readable value 123 and source 45 this gives: CLIENTES.FONE =
// "123" (de 45).
std::string TextoPreenchimento(const Preenchimento& p) {
    return p.tabela + "." + p.antes.coluna + " = " + ValorCitado(p.depois) + " (de " +
           std::to_string(p.origem) + ")";
}

bool GravaPreenchimento(sqlite3* banco, int64_t duplicata, const Preenchimento& p) {
    sqlite3_stmt* c = nullptr;
    if (sqlite3_prepare_v2(
            banco,
            "INSERT INTO preenchimento VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
            "?, ?, ?)",
            -1, &c, nullptr) != SQLITE_OK)
        return false;
    // Owns the statement from here on, so it is finalized on return whether or not the step
    // succeeds.
    ComandoSqlite guarda(c);
    sqlite3_bind_int64(c, 1, duplicata);
    LigaTexto(c, 2, p.financeiro ? "financeiro" : "clientes");
    LigaTexto(c, 3, p.tabela);
    LigaTexto(c, 4, p.colunaCodigo);
    sqlite3_bind_int(c, 5, p.sobrevivente);
    sqlite3_bind_int(c, 6, p.origem);
    LigaTexto(c, 7, p.antes.coluna);
    // Both values come from the same column: one type for the two.
    sqlite3_bind_int(c, 10, p.depois.tipo);
    sqlite3_bind_int(c, 11, p.depois.escala);
    sqlite3_bind_int(c, 12, p.depois.subtipo);
    sqlite3_bind_int(c, 13, p.depois.tamanho);
    // The parameters follow the table's column order after `id`: texts at 8 and 9, then flag and
    // bytes at 14 and 15 for the old value, 16 and 17 for the new one.
    LigaValor(c, 8, 14, p.antes);
    LigaValor(c, 9, 16, p.depois);
    return sqlite3_step(c) == SQLITE_DONE;
}

void LePreenchimentos(sqlite3* banco, const std::filesystem::path& arquivo,
                      std::vector<DuplicataDiario>& duplicatas, const std::map<int64_t, size_t>& indice) {
    const std::string nome = sqlite::Utf8(arquivo);
    auto falha = [&] {
        throw ErroDiario("Não foi possível ler os campos completados do diário " + nome + ": " +
                         sqlite3_errmsg(banco));
    };
    sqlite3_stmt* c = nullptr;
    if (sqlite3_prepare_v2(banco,
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'preenchimento'", -1,
                           &c, nullptr) != SQLITE_OK)
        falha();
    // Keeps its own pointer to the first statement, so `c` can be reused for the second query
    // below.
    ComandoSqlite existe(c);
    const int r = sqlite3_step(c);
    // No row means the journal has no such table: the duplicates simply keep their empty lists.
    if (r == SQLITE_DONE)
        return;
    if (r != SQLITE_ROW)
        falha();
    if (sqlite3_prepare_v2(banco,
                           "SELECT duplicata_id, banco, tabela, coluna_codigo, codigo, origem, coluna, tipo, "
                           "escala, subtipo, tamanho, nulo_antes, bytes_antes, nulo_depois, bytes_depois "
                           "FROM preenchimento ORDER BY id",
                           -1, &c, nullptr) != SQLITE_OK)
        falha();
    ComandoSqlite leitura(c);
    int passo;
    while ((passo = sqlite3_step(c)) == SQLITE_ROW) {
        const auto d = indice.find(sqlite3_column_int64(c, 0));
        // A fill whose duplicate was not loaded stops the reading instead of being dropped.
        if (d == indice.end())
            throw ErroDiario("Diário inconsistente: campo completado sem duplicata em " + nome);
        Preenchimento p;
        p.financeiro = Texto(c, 1) == "financeiro";
        p.tabela = Texto(c, 2);
        p.colunaCodigo = Texto(c, 3);
        p.sobrevivente = sqlite3_column_int(c, 4);
        p.origem = sqlite3_column_int(c, 5);
        // Takes the name and type from result columns 6 to 10; both values start as copies of it
        // and then get their own null flag and bytes.
        const ValorColuna v = sqlite::ColunaDoValor(c, 6);
        p.antes = v;
        p.antes.nulo = sqlite3_column_int(c, 11) != 0;
        p.antes.bytes = p.antes.nulo ? "" : Bytes(c, 12);
        p.depois = v;
        p.depois.nulo = sqlite3_column_int(c, 13) != 0;
        p.depois.bytes = p.depois.nulo ? "" : Bytes(c, 14);
        duplicatas[d->second].preenchimentos.push_back(std::move(p));
    }
    // The loop also ends on an error, so any result but SQLITE_DONE means the list may be
    // incomplete.
    if (passo != SQLITE_DONE)
        falha();
}

} // namespace vardelo
