/*
 * Reopens the connection on the database named in the settings file; it closes first because Abre
 * returns at once on an open connection and would keep the old attachment.
 */
#include "db/ConectaBase.h"

#include "db/ArquivoIni.h"

namespace vardelo {

bool ConectaBase(Conexao& conexao, const std::filesystem::path& arquivoIni, const MostraMensagem& mostra) {
    conexao.Fecha();
    std::error_code erro;
    if (!std::filesystem::is_regular_file(arquivoIni, erro))
        return false;
    conexao.DefineNomeBanco(LeValorIni(arquivoIni, "BANCO", "CAMINHOLOCAL"));
    try {
        conexao.Abre();
    } catch (...) {
        mostra("Não foi possível conectar com a base de dados do " + conexao.Sistema());
        return false;
    }
    return true;
}

} // namespace vardelo
