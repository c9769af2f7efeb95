// Failures raised by the database layer and the merge.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vardelo {

// The operating system's error a status vector carried: its kind and the system's own code
// (isc_arg_unix: errno; isc_arg_win32: GetLastError), or, from a server, which sends the
// error already put into words, its text (isc_arg_interpreted, code 0).
struct ErroDoSistema {
    long tipo;
    long codigo;
    std::string texto;
};

// A refusal by a database: the client library's status texts, its SQL code and engine codes.
class ErroBanco : public std::runtime_error {
public:
    ErroBanco(const std::string& mensagem, long codigoSql, std::vector<long> codigos,
              std::optional<ErroDoSistema> sistema = std::nullopt);

    long CodigoSql() const { return codigoSql_; }
    // The first engine error code of the status vector (0 when there was none).
    long CodigoMotor() const { return codigos_.empty() ? 0 : codigos_.front(); }
    // True when the status vector carried this engine code anywhere.
    bool Contem(long codigo) const;
    // The first operating-system error of the status vector, if it carried one.
    const std::optional<ErroDoSistema>& Sistema() const { return sistema_; }

private:
    long codigoSql_;
    std::vector<long> codigos_;
    std::optional<ErroDoSistema> sistema_;
};

// The kinds of refusal callers act on, each recognised by its engine codes once, where the
// failure is raised (LancaErroBanco). A message alone makes one the tool detected itself.
#define VARDELO_TIPO_ERRO_BANCO(Nome)                                                                        \
    class Nome : public ErroBanco {                                                                          \
    public:                                                                                                  \
        using ErroBanco::ErroBanco;                                                                          \
        explicit Nome(const std::string& mensagem) : ErroBanco(mensagem, 0, {}) {}                           \
    }

// The attachment is gone (isc_lost_db_connection, isc_network_error, isc_net_read_err,
// isc_net_write_err, isc_conn_lost, isc_shutdown, isc_att_shutdown): its transaction's work with it.
VARDELO_TIPO_ERRO_BANCO(ConexaoPerdida);
// Another transaction holds the row (isc_lock_conflict, isc_deadlock, isc_update_conflict).
VARDELO_TIPO_ERRO_BANCO(ConflitoBloqueio);
// A foreign key refused the change (isc_foreign_key and its detail codes).
VARDELO_TIPO_ERRO_BANCO(ChaveEstrangeira);
// A table, column or procedure the statement names does not exist (isc_dsql_relation_err,
// isc_dsql_field_err, isc_dsql_procedure_err).
VARDELO_TIPO_ERRO_BANCO(ObjetoDesconhecido);
// The server refused the user and password (isc_login).
VARDELO_TIPO_ERRO_BANCO(LoginRecusado);

#undef VARDELO_TIPO_ERRO_BANCO

// Raises the failure a status vector describes, as the most specific kind its codes name.
[[noreturn]] void LancaErroBanco(const std::string& mensagem, long codigoSql, std::vector<long> codigos,
                                 std::optional<ErroDoSistema> sistema = std::nullopt);

// A programming error: a call the object's state does not allow, or a statement that does not
// have the shape the code built it for. Kept apart from every runtime fact.
class UsoIndevido : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A failure detected by the tool itself before or around a database call
// (missing database name, field binding, text conversion, client library).
class ErroCliente : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The silent abort: ends the handler in which it is raised; nothing is shown.
class Abortar : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace vardelo
