/*
 * Builds the database exception and looks up its engine codes, kept in the order given because
 * CodigoMotor() reports the first.
 */
#include "db/Erros.h"

#include <algorithm>

namespace vardelo {

ErroBanco::ErroBanco(const std::string& mensagem, long codigoSql, std::vector<long> codigos,
                     std::optional<ErroDoSistema> sistema)
    : std::runtime_error(mensagem), codigoSql_(codigoSql), codigos_(std::move(codigos)), sistema_(sistema) {}

bool ErroBanco::Contem(long codigo) const {
    return std::find(codigos_.begin(), codigos_.end(), codigo) != codigos_.end();
}

} // namespace vardelo
