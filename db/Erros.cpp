/*
 * Chooses the exception type for a database failure from the engine codes it carries, so that
 * callers can catch the kinds they act on. LancaErroBanco tests groups of codes in a fixed order
 * and throws at the first match, and the exception keeps the codes for Contem.
 */
#include "db/Erros.h"

#include <ibase.h>

#include <algorithm>
#include <initializer_list>

namespace vardelo {

ErroBanco::ErroBanco(const std::string& mensagem, long codigoSql, std::vector<long> codigos,
                     std::optional<ErroDoSistema> sistema)
    : std::runtime_error(mensagem), codigoSql_(codigoSql), codigos_(std::move(codigos)), sistema_(sistema) {}

bool ErroBanco::Contem(long codigo) const {
    return std::find(codigos_.begin(), codigos_.end(), codigo) != codigos_.end();
}

namespace {

bool AlgumDe(const std::vector<long>& codigos, std::initializer_list<long> procurados) {
    for (const long c : codigos)
        if (std::find(procurados.begin(), procurados.end(), c) != procurados.end())
            return true;
    return false;
}

} // namespace

void LancaErroBanco(const std::string& mensagem, long codigoSql, std::vector<long> codigos,
                    std::optional<ErroDoSistema> sistema) {
    // The order decides when codes of several groups arrive together: isc_deadlock with
    // isc_conn_lost gives ConexaoPerdida, on which ConfirmaJuntas force-closes the connection.
    // Each std::move runs only in a throw that leaves the function, so the later tests still see
    // the full list.
    if (AlgumDe(codigos, {isc_lost_db_connection, isc_network_error, isc_net_read_err, isc_net_write_err,
                          isc_conn_lost, isc_shutdown, isc_att_shutdown}))
        throw ConexaoPerdida(mensagem, codigoSql, std::move(codigos), sistema);
    if (AlgumDe(codigos, {isc_login}))
        throw LoginRecusado(mensagem, codigoSql, std::move(codigos), sistema);
    if (AlgumDe(codigos, {isc_lock_conflict, isc_deadlock, isc_update_conflict}))
        throw ConflitoBloqueio(mensagem, codigoSql, std::move(codigos), sistema);
    if (AlgumDe(codigos, {isc_foreign_key, isc_foreign_key_notfound, isc_foreign_key_target_doesnt_exist,
                          isc_foreign_key_references_present}))
        throw ChaveEstrangeira(mensagem, codigoSql, std::move(codigos), sistema);
    if (AlgumDe(codigos, {isc_dsql_relation_err, isc_dsql_field_err, isc_dsql_procedure_err}))
        throw ObjetoDesconhecido(mensagem, codigoSql, std::move(codigos), sistema);
    // Reached with unlisted codes or with none.
    throw ErroBanco(mensagem, codigoSql, std::move(codigos), sistema);
}

} // namespace vardelo
