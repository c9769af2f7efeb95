/*
 * Runs one SQL statement through the client library's DSQL calls. The order is Aloca, Prepara, the
 * input descriptor if there are parameters, then Executa with Busca until it returns false, or
 * ExecutaComSaida for a single row. Prepara keeps the dialect that the later describe, execute and
 * fetch calls pass again. It also fills saida_, whose column count tells Executa whether a cursor
 * is now open.
 */
#include "db/Comando.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Status.h"

#include <utility>

namespace vardelo {

namespace {

// What isc_dsql_fetch returns when the cursor has no more rows (its status vector is clean).
constexpr ISC_STATUS kFimDoCursor = 100;

} // namespace

// Moving a bool leaves the source unchanged, so exchange clears its cursor flag.
Comando::Comando(Comando&& outro) noexcept
    : handle_(std::move(outro.handle_)), dialeto_(outro.dialeto_),
      cursorAberto_(std::exchange(outro.cursorAberto_, false)), entrada_(std::move(outro.entrada_)),
      saida_(std::move(outro.saida_)) {}

Comando& Comando::operator=(Comando&& outro) noexcept {
    if (this != &outro) {
        // The old statement is dropped first: replacing the pointer alone would free the variable
        // but leave the statement allocated on the server.
        Libera();
        handle_ = std::move(outro.handle_);
        dialeto_ = outro.dialeto_;
        cursorAberto_ = std::exchange(outro.cursorAberto_, false);
        entrada_ = std::move(outro.entrada_);
        saida_ = std::move(outro.saida_);
    }
    return *this;
}

void Comando::Aloca(isc_db_handle* banco) {
    Libera();
    if (!handle_)
        handle_ = std::make_unique<isc_stmt_handle>(0);
    ISC_STATUS_ARRAY status{};
    Fb().dsql_alloc_statement2(status, banco, handle_.get());
    Verifica(status);
}

void Comando::Prepara(isc_tr_handle* transacao, const std::string& textoAnsi, unsigned short dialeto,
                      Descricao descricao) {
    // The length is passed as an unsigned short, so 65535 bytes is the longest text that is not
    // cut.
    if (textoAnsi.size() > 0xFFFF)
        throw ErroCliente("Statement text is too long");
    dialeto_ = dialeto;
    ISC_STATUS_ARRAY status{};
    saida_.Redimensiona(1);
    const auto tamanho = static_cast<unsigned short>(textoAnsi.size());
    if (descricao == Descricao::SoTipo) {
        // The item list asks for the type alone, so the engine builds no description.
        const char item = isc_info_sql_stmt_type;
        char buffer[16]{};
        Fb().dsql_prepare_m(status, transacao, handle_.get(), tamanho, textoAnsi.data(), dialeto, 1, &item,
                            sizeof buffer, buffer);
        Verifica(status);
        return;
    }
    Fb().dsql_prepare(status, transacao, handle_.get(), tamanho, textoAnsi.data(), dialeto, saida_.Ptr());
    Verifica(status);
    // The first description has room for one column. A query with five reports five, so the
    // descriptor grows and is described again; the statement is not prepared twice.
    if (saida_.Quantidade() > saida_.Capacidade()) {
        saida_.Redimensiona(saida_.Quantidade());
        Fb().dsql_describe(status, handle_.get(), dialeto, saida_.Ptr());
        Verifica(status);
    }
    // Value buffers depend on the final column types and lengths, so they come after any second
    // description.
    saida_.AlocaDados();
}

void Comando::DescreveEntrada() {
    ISC_STATUS_ARRAY status{};
    entrada_.Redimensiona(1);
    Fb().dsql_describe_bind(status, handle_.get(), dialeto_, entrada_.Ptr());
    Verifica(status);
    if (entrada_.Quantidade() > entrada_.Capacidade()) {
        entrada_.Redimensiona(entrada_.Quantidade());
        Fb().dsql_describe_bind(status, handle_.get(), dialeto_, entrada_.Ptr());
        Verifica(status);
    }
    entrada_.AlocaDados();
}

void Comando::Executa(isc_tr_handle* transacao) {
    // A cursor left open by the previous execution must be closed before the statement runs again.
    FechaCursor();
    ISC_STATUS_ARRAY status{};
    XSQLDA* in = entrada_.Quantidade() > 0 ? entrada_.Ptr() : nullptr;
    Fb().dsql_execute(status, transacao, handle_.get(), dialeto_, in);
    Verifica(status);
    // A statement with no result columns leaves no cursor to close.
    cursorAberto_ = saida_.Quantidade() > 0;
}

void Comando::ExecutaComSaida(isc_tr_handle* transacao) {
    FechaCursor();
    ISC_STATUS_ARRAY status{};
    XSQLDA* in = entrada_.Quantidade() > 0 ? entrada_.Ptr() : nullptr;
    XSQLDA* out = saida_.Quantidade() > 0 ? saida_.Ptr() : nullptr;
    Fb().dsql_execute2(status, transacao, handle_.get(), dialeto_, in, out);
    Verifica(status);
}

bool Comando::Busca() {
    ISC_STATUS_ARRAY status{};
    const ISC_STATUS r = Fb().dsql_fetch(status, handle_.get(), dialeto_, saida_.Ptr());
    // Tested before Verifica, which would find no error and let the end pass as a row.
    if (r == kFimDoCursor)
        return false;
    Verifica(status);
    return true;
}

void Comando::FechaCursor() noexcept {
    if (!cursorAberto_ || !Alocado())
        return;
    ISC_STATUS_ARRAY status{};
    Fb().dsql_free_statement(status, handle_.get(), DSQL_close);
    cursorAberto_ = false;
}

long Comando::LinhasAlteradas() {
    ISC_STATUS_ARRAY status{};
    const char item = isc_info_sql_records;
    char buffer[64]{};
    Fb().dsql_sql_info(status, handle_.get(), 1, &item, sizeof buffer, buffer);
    Verifica(status);
    if (buffer[0] != isc_info_sql_records)
        return 0;
    long total = 0;
    // Skips the item byte and its two-byte length. Each counter that follows is a type byte, a
    // two-byte length and the value. Selected rows are also reported but not added: select 5,
    // update 2, insert 1 gives 3.
    const char* p = buffer + 3;
    while (p < buffer + sizeof buffer && *p != isc_info_end) {
        const char tipo = *p++;
        const int tam = static_cast<int>(LeInteiroInfo(p, 2));
        p += 2;
        const long valor = LeInteiroInfo(p, tam);
        p += tam;
        if (tipo == isc_info_req_update_count || tipo == isc_info_req_delete_count ||
            tipo == isc_info_req_insert_count)
            total += valor;
    }
    return total;
}

void Comando::Libera() noexcept {
    if (!Alocado())
        return;
    ISC_STATUS_ARRAY status{};
    Fb().dsql_free_statement(status, handle_.get(), DSQL_drop);
    if (Falhou(status)) {
        // The library may still clear this variable later (at detach): leave it to it.
        (void)handle_.release();
        // The released variable is deliberately left allocated; a new one lets the object be used
        // again.
        handle_ = std::make_unique<isc_stmt_handle>(0);
        return;
    }
    *handle_ = 0;
    cursorAberto_ = false;
}

} // namespace vardelo
