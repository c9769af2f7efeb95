// What the technician decides around a merge: documents left alone, spellings joined, and a
// reviewed plan of groups with chosen survivors and rows left out.
#pragma once

#include "db/Erros.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vardelo {

// The exclusions file, in the folder "Vardelo" of the suite folder.
inline constexpr const char* kArquivoNaoUnificar = "NaoUnificar.txt";

// A document number's digits alone: "12.345.678/0001-95" gives "12345678000195".
std::string SoDigitos(std::string_view documento);

// The documents that are never grouped: one a line, blanks around it ignored, "#" starting a
// comment (a whole line or the rest of one).
class NaoUnificar {
public:
    // The file's documents; none when the file does not exist. Raises ErroCliente when it
    // exists and cannot be read: a run must not merge what the technician listed.
    static NaoUnificar Le(const std::filesystem::path& arquivo);
    static NaoUnificar DoTexto(std::string_view texto);

    // Whether `documento` is listed: the same digits as a listed number however it is spelled,
    // or, for a listed text without digits, the same text.
    bool Contem(std::string_view documento) const;
    bool Vazio() const { return digitos_.empty() && textos_.empty(); }

private:
    std::set<std::string> digitos_;
    std::set<std::string> textos_;
};

// The role a plan gives a row of a group.
enum class Papel { Sobrevivente, Duplicata, Fora };

// "sobrevivente", "duplicata", "fora".
const char* NomePapel(Papel papel);
std::optional<Papel> PapelPorNome(std::string_view nome);

// A row of a group, as a plan names it.
struct MembroPlano {
    int linha = 0; // its line in the plan file (0: not from a file)
    std::string documento;
    int32_t codigo = 0;
    int32_t financeiro = 0; // the client's person (integrated run)
    std::string nome;
    Papel papel = Papel::Duplicata;
};

// A group as the technician reviewed it.
struct GrupoPlano {
    std::string documento;            // the group's number: its spelling, or its digits when joined
    bool grafiasUnidas = false;       // the rows hold the number spelled in more than one way
    std::vector<MembroPlano> membros; // in the plan's order
};

// The spellings whose rows make up a group, in order of first appearance.
std::vector<std::string> GrafiasDoGrupo(const GrupoPlano& grupo);

// What a run is told besides its system choice.
struct Escolhas {
    // Documents compared by their digits alone, placeholders still left out.
    bool unificarGrafias = false;
    // The groups to merge, in this order, each as it says; none: every group of the database.
    std::optional<std::vector<GrupoPlano>> plano;
    // The survivor's empty fields filled from its duplicates (db/Completaveis.h says which).
    bool completar = false;
};

// Raised before anything changes when the databases no longer hold what a plan says: one text
// per difference, each naming the plan's line.
class PlanoDiferente : public ErroCliente {
public:
    explicit PlanoDiferente(std::vector<std::string> diferencas)
        : ErroCliente("O plano não confere com as bases de dados"), diferencas_(std::move(diferencas)) {}
    const std::vector<std::string>& Diferencas() const { return diferencas_; }

private:
    std::vector<std::string> diferencas_;
};

} // namespace vardelo
