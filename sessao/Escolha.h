// The choice of installed systems, worked out once for a run: which settings files it needs,
// which databases it connects, and in which order.
#pragma once

#include "db/Conexao.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vardelo {

// The installed systems the technician picked.
enum class Sistema { Quenlo, Financeiro, Integrado };

// The choice as the terminal's --sistema names it ("quenlo", "financeiro", "integrado").
const char* NomeSistema(Sistema sistema);

// Each system folder's settings file, which names its database.
inline constexpr const char* kArquivoBase = "BaseZirel.ini";

// The settings file of a system folder (kPastaQuenlo or kPastaFinanceiro) in the suite folder.
std::filesystem::path ArquivoBase(const std::filesystem::path& suite, const char* pastaSistema);

// A run's choice, resolved against its suite folder.
struct Escolha {
    Sistema sistema = Sistema::Integrado;
    std::filesystem::path suite;
    // The folders whose settings file the choice needs, and those a run connects, in the order
    // of its connect steps: its own, and for the person run the client system's as well when it
    // is installed (its settings file exists).
    std::vector<const char*> necessarias;
    std::vector<const char*> usadas;
    // Databases named directly instead of by a settings file (an undo names the journal's), by
    // system folder.
    std::map<std::string, std::string> bancos;

    // Resolves `sistema` in `suite`, looking for the client system's settings file once.
    static Escolha Resolve(Sistema sistema, const std::filesystem::path& suite);
    // The databases a journal names (an empty name: not used), connected by name.
    static Escolha DosBancos(const std::string& bancoClientes, const std::string& bancoFinanceiro);

    bool UsaClientes() const;
    bool UsaFinanceiro() const;
    // The person run with the client system installed: clients linking to a merged person are
    // repointed too.
    bool ComSistemaClientes() const { return sistema == Sistema::Financeiro && UsaClientes(); }
    std::filesystem::path Arquivo(const char* pastaSistema) const { return ArquivoBase(suite, pastaSistema); }
};

} // namespace vardelo
