/*
 * Copies each database a run will use into a new time-stamped file and prints the commands that
 * close a preview. The copy loop finds each system's database in its settings file, derives the
 * target name from it, hands both to CopiaSeguranca and reports the path and size. The first
 * failure ends the loop with false; copies already made stay where they are. EscreveConselhos only
 * formats text.
 */
#include "cli/Seguranca.h"
#include "db/Conexao.h"

#include "cli/Argumentos.h"
#include "db/ArquivoIni.h"
#include "db/Copia.h"
#include "diario/DiarioSqlite.h"

#include <stdexcept>
#include <vector>

namespace vardelo::cli {

namespace fs = std::filesystem;

namespace {

// "2026-12-16 14:30:05" -> "20261216-143005".
std::string Carimbo() {
    std::string carimbo;
    // Colons are dropped along with the hyphens, as Windows accepts none in a file name.
    for (const char c : AgoraLocal())
        if (c >= '0' && c <= '9')
            carimbo += c;
        else if (c == ' ')
            carimbo += '-';
    return carimbo;
}

std::string Citado(const std::string& texto) {
    return texto.find_first_of(" \"'") == std::string::npos ? texto : "\"" + texto + "\"";
}

} // namespace

bool FazCopiasSeguranca(const Escolha& escolha, const std::string& pasta, const Credenciais& credenciais,
                        std::ostream& saida, std::ostream& erros) {
    // Taken once, before the loop, so the copies of one run share a stamp.
    const std::string carimbo = Carimbo();
    for (const char* nomeSistema : escolha.usadas) {
        const std::string banco = LeValorIni(escolha.Arquivo(nomeSistema), "BANCO", "CAMINHOLOCAL");
        const NomeServidor nome = NomeServidor::Separa(banco);
        // The file name: the database's own, the moment and the extension gbak uses.
        std::string base = nome.caminho;
        // Both separators count, since the path may belong to a server on another system:
        // C:\Dados\BASE.FDB becomes BASE.FDB here and BASE below.
        if (const size_t barra = base.find_last_of("/\\"); barra != std::string::npos)
            base.erase(0, barra + 1);
        // A name whose only dot comes first, such as .fdb, stays whole.
        if (const size_t ponto = base.rfind('.'); ponto != std::string::npos && ponto > 0)
            base.erase(ponto);
        std::string arquivo = pasta;
        // The folder's own style decides, as it may lie on another machine: D:\Copias gets a
        // backslash, /var/copias and a plain copias get a slash.
        if (!arquivo.empty() && arquivo.back() != '/' && arquivo.back() != '\\')
            arquivo +=
                pasta.find('\\') != std::string::npos && pasta.find('/') == std::string::npos ? '\\' : '/';
        // Both systems' databases may share a file name: the system tells them apart.
        arquivo += std::string(nomeSistema == std::string(kPastaQuenlo) ? "quenlo-" : "financeiro-") + base +
                   "-" + carimbo + ".fbk";
        try {
            // With no server in the name the folder is on this machine; for a remote one these
            // calls would look at the wrong disk.
            if (nome.servidor.empty()) {
                std::error_code erro;
                // True only when a folder was created, so one that already existed keeps its
                // permissions.
                if (fs::create_directories(fs::path(pasta), erro))
                    fs::permissions(fs::path(pasta), fs::perms::owner_all, fs::perm_options::replace, erro);
                if (fs::exists(fs::path(arquivo), erro))
                    throw std::runtime_error("o arquivo " + arquivo + " já existe");
            }
            const CopiaFeita copia = CopiaSeguranca(banco, arquivo, credenciais);
            if (nome.servidor.empty()) {
                // A copy this machine's engine wrote is its owner's alone, as the journals are.
                std::error_code erro;
                fs::permissions(fs::path(arquivo), fs::perms::owner_read | fs::perms::owner_write,
                                fs::perm_options::replace, erro);
            }
            saida << "Cópia de segurança da base do " << nomeSistema << ": " << copia.arquivo << " ("
                  << copia.bytes << " bytes)";
            if (!copia.servidor.empty())
                saida << ", gravada pelo servidor " << copia.servidor << " nesse caminho da máquina dele";
            saida << ".\n";
        } catch (const std::exception& e) {
            erros << "A cópia de segurança da base do " << nomeSistema << " (" << banco
                  << ") falhou: " << e.what() << "\nNada foi unificado.\n";
            return false;
        }
    }
    saida.flush();
    return true;
}

void EscreveConselhos(std::ostream& saida, Sistema sistema, const fs::path& suite) {
    const std::string comum =
        "vardelo-cli --sistema " + std::string(NomeSistema(sistema)) + " --pasta " + Citado(suite.string());
    // Paths inside the commands pass through Citado, so one with a space stays a single argument
    // when pasted.
    saida << "\nPara unificar: primeiro a cópia de segurança das bases, depois a unificação:\n"
          << "  " << comum << " --copia-seguranca PASTA_DAS_COPIAS\n"
          << "A unificação grava um diário em " << (suite / "Vardelo").string() << "; para desfazê-la:\n"
          << "  vardelo-cli --desfazer " << Citado((suite / "Vardelo" / "DIARIO.sqlite").string())
          << " [--documento CNPJ_CPF] [--simular]\n";
}

} // namespace vardelo::cli
