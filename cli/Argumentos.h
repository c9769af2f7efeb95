// The command line of vardelo-cli.
#pragma once

#include "merge/Plano.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::cli {

using vardelo::Sistema;

struct Opcoes {
    Sistema sistema = Sistema::Integrado;
    std::optional<std::filesystem::path> pasta; // the suite folder; default: the executable's
    bool simular = false;
    bool verificar = true;             // check the dangling references after the run
    bool verificacaoCompleta = false;  // count every dangling reference before and after
    std::vector<std::string> repontar; // TABELA.COLUNA outside the plan, repointed like its own
    bool repontarDescobertas = false;  // repoint every column found outside the plan
    std::optional<std::filesystem::path> relatorio;
    std::optional<std::string> usuario;                // the database user; default ISC_USER, else SYSDBA
    std::optional<std::filesystem::path> senhaArquivo; // the password is the file's first line
    std::optional<std::string> copiaSeguranca;         // back up the databases here first
    std::optional<std::filesystem::path> desfazer;     // undo the merge of this journal
    std::optional<std::string> documento;              // undo only this document's duplicates
    bool aceitarOutrasBases = false;                   // undo a journal of other databases than the suite's
    bool protocoloPorComando = false;                  // each statement on its own, as the window sends them
    bool sistemaDado = false;                          // --sistema was given
    bool unificarGrafias = false;                      // documents compared by their digits alone
    bool completar = false;                            // the survivor's empty fields filled
    std::optional<std::filesystem::path> planoSaida;   // a preview writes its plan here
    std::optional<std::filesystem::path> plano;        // merge what this plan says
    bool ajuda = false;
};

// A usage error: its text is the one-line hint shown before exiting with status 2.
struct ErroUso {
    std::string texto;
};

// Reads the arguments after the program name; raises ErroUso.
Opcoes LeArgumentos(const std::vector<std::string>& argumentos);

// The usage text --help prints.
const char* TextoAjuda();
using vardelo::NomeSistema;

} // namespace vardelo::cli
