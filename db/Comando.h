// A DSQL statement handle.
#pragma once

#include "db/Descritor.h"

#include <ibase.h>

#include <memory>
#include <string>

namespace vardelo {

// What a preparation asks the engine to describe. Describing the parameters and columns is work
// at every preparation; a statement whose input the caller describes itself and that returns
// no rows needs only its type. Through a remote interface, though, the client library fetches
// the parameters' description before the first execution when the preparation did not bring
// it, one round trip more: there the full description costs less.
enum class Descricao { Completa, SoTipo };

// Owns a statement handle. Move-only; a moved-from object holds no handle. The destructor
// drops the statement on the server and ignores a failure of the drop.
class Comando {
public:
    Comando() = default;
    ~Comando() { Libera(); }
    Comando(Comando&& outro) noexcept;
    Comando& operator=(Comando&& outro) noexcept;
    Comando(const Comando&) = delete;
    Comando& operator=(const Comando&) = delete;

    bool Alocado() const { return handle_ && *handle_ != 0; }

    // Allocates the handle on an attachment; raises ErroBanco.
    void Aloca(isc_db_handle* banco);
    // Prepares the text (bytes in the databases' code page) in the dialect: with
    // Descricao::Completa it describes the result columns into Saida(), with SoTipo the
    // engine answers only the statement type. Raises ErroBanco.
    void Prepara(isc_tr_handle* transacao, const std::string& textoAnsi, unsigned short dialeto,
                 Descricao descricao = Descricao::Completa);
    // Describes the input parameters into Entrada(); raises ErroBanco.
    void DescreveEntrada();
    // Executes with the values of Entrada() (when it has variables); raises ErroBanco.
    void Executa(isc_tr_handle* transacao);
    // Executes a statement that returns one row (EXECUTE BLOCK without SUSPEND, EXECUTE
    // PROCEDURE) and reads that row into Saida() in the same call; raises ErroBanco.
    void ExecutaComSaida(isc_tr_handle* transacao);
    // Reads the next row into Saida(); false past the last row; raises ErroBanco.
    bool Busca();
    // Closes an open cursor, keeping the prepared statement; failures are ignored.
    void FechaCursor() noexcept;
    // Rows inserted, updated and deleted by the last execution.
    long LinhasAlteradas();
    // Drops the statement; failures are ignored.
    void Libera() noexcept;

    Descritor& Entrada() { return entrada_; }
    Descritor& Saida() { return saida_; }

private:
    // The client library keeps the address of the handle variable and clears it when the
    // statement goes, so the variable lives on the heap and keeps its address across moves.
    std::unique_ptr<isc_stmt_handle> handle_ = std::make_unique<isc_stmt_handle>(0);
    unsigned short dialeto_ = 3;
    bool cursorAberto_ = false;
    Descritor entrada_;
    Descritor saida_;
};

} // namespace vardelo
