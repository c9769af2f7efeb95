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
