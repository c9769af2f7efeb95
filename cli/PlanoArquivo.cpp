/*
 * Turns the groups of a preview into semicolon-separated text and reads such text back into
 * groups. Reading goes from LePlano to LePlanoTexto, which cuts the text into lines for a
 * LeitorPlano: Le checks and stores each line, then Fim checks the finished groups. Faults pile up
 * in erros_ instead of stopping the reading, so one exception can report them together. Writer and
 * reader share the head line and the column order, which must change together.
 */
#include "cli/PlanoArquivo.h"

#include "cli/Csv.h"
#include "db/Erros.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace vardelo::cli {

namespace {

// The number of columns in kCabecalhoPlano, in the list TextoPlano builds and in the indexes
// Confere uses.
constexpr size_t kCampos = 9;

// The fields of one line; false when a quote is left open.
bool Campos(std::string_view linha, std::vector<std::string>& campos) {
    // There is one field even before any separator, so a line with n unquoted semicolons gives n +
    // 1 fields.
    campos.assign(1, "");
    bool aspas = false;
    for (size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (aspas) {
            // A doubled quote inside quotes stands for one quote, and a semicolon there is plain
            // text: a;"b;""c"""; gives the three fields a, b;"c" and an empty one.
            if (c == '"' && i + 1 < linha.size() && linha[i + 1] == '"') {
                campos.back() += '"';
                ++i;
            } else if (c == '"') {
                aspas = false;
            } else {
                campos.back() += c;
            }
        } else if (c == '"') {
            aspas = true;
        } else if (c == ';') {
            campos.emplace_back();
        } else {
            campos.back() += c;
        }
    }
    return !aspas;
}

std::optional<int32_t> Numero(const std::string& texto) {
    int32_t valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // The whole text must be the number: "12x", " 12" and "+12" are refused, as is a value beyond
    // int32_t. A minus sign is accepted, so callers that need a positive number check it
    // themselves.
    if (texto.empty() || erro != std::errc() || fim != texto.data() + texto.size())
        return std::nullopt;
    return valor;
}

std::optional<Sistema> SistemaPorNome(const std::string& nome) {
    // Compares with the same names TextoPlano writes, letter case included.
    for (Sistema s : {Sistema::Quenlo, Sistema::Financeiro, Sistema::Integrado})
        if (nome == NomeSistema(s))
            return s;
    return std::nullopt;
}

std::string Linhas(const std::vector<int>& linhas) {
    // {3} gives "linha 3" and {3, 5, 9} gives "linhas 3, 5 e 9".
    std::string texto = linhas.size() == 1 ? "linha " : "linhas ";
    for (size_t i = 0; i < linhas.size(); ++i)
        texto += (i == 0 ? "" : i + 1 == linhas.size() ? " e " : ", ") + std::to_string(linhas[i]);
    return texto;
}

// What a data line says, once every field of it reads.
struct LinhaLida {
    Sistema sistema;
    int32_t grupo;
    int32_t codigo;
    int32_t financeiro;
    Papel papel;
};

// Reads a plan line by line, keeping every fault it finds.
class LeitorPlano {
public:
    // One line of the file (numbered from 1); blank lines say nothing.
    void Le(int numero, std::string_view linha) {
        // Lines arrive cut at LF, so a CRLF file leaves a CR that would otherwise end up in the
        // last field or spoil the head line comparison.
        if (!linha.empty() && linha.back() == '\r')
            linha.remove_suffix(1);
        // A row of bare separators, such as ";;;;;;;;", counts as blank, as a spreadsheet may
        // leave for emptied rows.
        if (linha.find_first_not_of(" \t;") == std::string_view::npos)
            return;
        const std::string onde = "linha " + std::to_string(numero) + ": ";
        if (!cabecalho_) {
            // Marked as seen even when its text is wrong, so that the lines below are still read
            // as data and Fim does not also call the plan empty.
            cabecalho_ = true;
            if (linha != kCabecalhoPlano)
                erros_.push_back(onde + "o cabeçalho deve ser \"" + kCabecalhoPlano + "\"");
            return;
        }
        std::vector<std::string> c;
        if (!Campos(linha, c)) {
            erros_.push_back(onde + "aspas sem fechar");
            return;
        }
        if (c.size() != kCampos) {
            erros_.push_back(onde + std::to_string(c.size()) + " campos; cada linha do plano tem " +
                             std::to_string(kCampos));
            return;
        }
        if (const std::optional<LinhaLida> lida = Confere(onde, numero, c))
            Acrescenta(onde, numero, c, *lida);
    }

    // The plan read; raises ErroPlanoArquivo with every fault when there was one.
    PlanoLido Fim() {
        // Reached when there was no line at all or only blank ones.
        if (!cabecalho_)
            erros_.push_back("linha 1: o plano está vazio");
        // Group checks wait until the end because the rows of a group may be spread over the file,
        // with the survivor after its duplicates.
        for (GrupoPlano& g : plano_.grupos)
            ConfereGrupo(g);
        if (!erros_.empty())
            throw ErroPlanoArquivo{std::move(erros_)};
        // Only a plan with no data lines lacks a system here. The plan is then moved out, so the
        // reader serves for one file.
        plano_.sistema = sistema_.value_or(Sistema::Integrado);
        return std::move(plano_);
    }

private:
    // The fields of a data line; nothing when one of them is wrong (each fault kept).
    std::optional<LinhaLida> Confere(const std::string& onde, int numero, const std::vector<std::string>& c) {
        const std::optional<Sistema> s = SistemaPorNome(c[0]);
        const std::optional<int32_t> grupo = Numero(c[1]);
        const std::optional<int32_t> codigo = Numero(c[3]);
        const std::optional<Papel> papel = PapelPorNome(c[5]);
        // An empty field reads as 0, matching the blank that TextoPlano writes for systems other
        // than Integrado. The last two columns are not looked at here.
        const std::optional<int32_t> financeiro = c[6].empty() ? std::optional<int32_t>(0) : Numero(c[6]);
        // Counting the faults before and after lets all the checks run on one line, and the line
        // is refused if any of them added one.
        const size_t antes = erros_.size();
        if (!s)
            erros_.push_back(onde + "sistema \"" + c[0] +
                             "\" desconhecido (quenlo, financeiro ou integrado)");
        else if (sistema_ && *s != *sistema_)
            erros_.push_back(onde + "sistema \"" + c[0] + "\", mas o plano é do sistema " +
                             NomeSistema(*sistema_));
        if (!grupo || *grupo <= 0)
            erros_.push_back(onde + "grupo \"" + c[1] + "\" não é um número de grupo");
        if (!codigo)
            erros_.push_back(onde + "código \"" + c[3] + "\" desconhecido (não é um número)");
        if (!papel)
            erros_.push_back(onde + "papel \"" + c[5] +
                             "\" desconhecido (use sobrevivente, duplicata ou fora)");
        if (!financeiro)
            erros_.push_back(onde + "financeiro \"" + c[6] + "\" não é um código");
        if (codigo) {
            // The code is noted even when another field of the line is wrong, so a later
            // repetition is still found. emplace keeps the first line number, which is the one the
            // message names.
            const auto [it, novo] = linhaDoCodigo_.emplace(*codigo, numero);
            if (!novo)
                erros_.push_back(onde + "o código " + c[3] + " já está na linha " +
                                 std::to_string(it->second));
        }
        if (erros_.size() != antes)
            return std::nullopt;
        return LinhaLida{*s, *grupo, *codigo, *financeiro, *papel};
    }

    // Puts a line that reads into its group; refused when its number is another group's.
    void Acrescenta(const std::string& onde, int numero, const std::vector<std::string>& c,
                    const LinhaLida& l) {
        // The first line that passes Confere fixes the system that later lines must name.
        sistema_ = sistema_ ? sistema_ : l.sistema;
        // File numbers need not be consecutive: rows of groups 7, 2, 7 go to indexes 0, 1, 0. The
        // index is taken before the group is appended, so it is the new group's place.
        const auto [g, novoGrupo] = grupoPorNumero_.emplace(l.grupo, plano_.grupos.size());
        if (novoGrupo) {
            plano_.grupos.emplace_back();
            // The first row sets the digits that the later rows of the group must match, whatever
            // their spelling.
            digitosDoGrupo_[g->second] = SoDigitos(c[2]);
        } else if (SoDigitos(c[2]) != digitosDoGrupo_[g->second]) {
            erros_.push_back(onde + "o código " + c[3] + " tem o documento \"" + c[2] +
                             "\", de outro grupo que não o " + c[1]);
            return;
        }
        plano_.grupos[g->second].membros.push_back({numero, c[2], l.codigo, l.financeiro, c[4], l.papel});
    }

    // A group has one survivor, or none and no duplicates; its document is its rows' spelling, or
    // their digits when the rows spell it differently.
    void ConfereGrupo(GrupoPlano& g) {
        // Rows with any other role count for neither list, so a group may consist of them alone.
        std::vector<int> sobreviventes, duplicatas;
        for (const MembroPlano& m : g.membros) {
            if (m.papel == Papel::Sobrevivente)
                sobreviventes.push_back(m.linha);
            else if (m.papel == Papel::Duplicata)
                duplicatas.push_back(m.linha);
        }
        if (sobreviventes.size() > 1)
            erros_.push_back(Linhas(sobreviventes) + ": mais de um sobrevivente no mesmo grupo");
        else if (sobreviventes.empty() && !duplicatas.empty())
            erros_.push_back(Linhas(duplicatas) + ": duplicatas sem sobrevivente no grupo");
        // Recomputed from the documents themselves; the "grafias" column of the file has no say.
        // The list is not empty, as a group is created together with its first row.
        const std::vector<std::string> grafias = GrafiasDoGrupo(g);
        g.grafiasUnidas = grafias.size() > 1;
        g.documento = g.grafiasUnidas ? SoDigitos(grafias.front()) : grafias.front();
    }

    PlanoLido plano_;
    // Line faults in reading order, followed by the faults of the groups.
    std::vector<std::string> erros_;
    std::optional<Sistema> sistema_;
    std::map<int32_t, size_t> grupoPorNumero_;     // the file's group number -> index in plano_.grupos
    std::map<int32_t, int> linhaDoCodigo_;         // where each code was first listed
    std::map<size_t, std::string> digitosDoGrupo_; // every row of a group holds one number
    bool cabecalho_ = false;
};

} // namespace

std::string TextoPlano(Sistema sistema, const std::vector<GrupoPlano>& grupos,
                       const std::map<int32_t, std::string>& completar) {
    // The byte-order mark lets spreadsheets recognise the text as UTF-8; LePlanoTexto strips it
    // again.
    std::string texto = "\xEF\xBB\xBF";
    texto += kCabecalhoPlano;
    texto += "\r\n";
    for (size_t g = 0; g < grupos.size(); ++g)
        for (const MembroPlano& m : grupos[g].membros) {
            // Groups are numbered from 1 by position, whatever numbers an earlier file gave them.
            const std::vector<std::string> campos{NomeSistema(sistema),
                                                  std::to_string(g + 1),
                                                  m.documento,
                                                  std::to_string(m.codigo),
                                                  m.nome,
                                                  NomePapel(m.papel),
                                                  sistema == Sistema::Integrado ? std::to_string(m.financeiro)
                                                                                : "",
                                                  grupos[g].grafiasUnidas ? "unidas" : "",
                                                  completar.count(m.codigo) ? completar.at(m.codigo) : ""};
            for (size_t i = 0; i < campos.size(); ++i) {
                if (i)
                    texto += ';';
                texto += CampoCsv(campos[i]);
            }
            texto += "\r\n";
        }
    return texto;
}

void EscrevePlano(const std::filesystem::path& arquivo, Sistema sistema,
                  const std::vector<GrupoPlano>& grupos, const std::map<int32_t, std::string>& completar) {
#ifdef _WIN32
    // "x" makes creation fail when the file exists, with no gap between a check and the opening;
    // "b" keeps the CRLF ends from being translated.
    std::FILE* saida = _wfopen(arquivo.c_str(), L"wbx");
#else
    std::FILE* saida = std::fopen(arquivo.c_str(), "wbx");
#endif
    if (!saida)
        throw ErroCliente("Não foi possível criar o plano " + TextoUtf8(arquivo) + ": " +
                          (errno == EEXIST ? "o arquivo já existe (escolha outro nome)"
                                           : std::error_code(errno, std::generic_category()).message()));
    const std::string texto = TextoPlano(sistema, grupos, completar);
    const bool gravou = std::fwrite(texto.data(), 1, texto.size(), saida) == texto.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    // Buffered data may only fail to reach the disk at this point, hence the check of its result.
    if (std::fclose(saida) != 0 || !gravou)
        throw ErroCliente("Não foi possível gravar o plano " + TextoUtf8(arquivo));
}

PlanoLido LePlanoTexto(std::string_view texto) {
    if (texto.substr(0, 3) == "\xEF\xBB\xBF")
        texto.remove_prefix(3);
    LeitorPlano leitor;
    // Blank lines are counted too, so the numbers in the messages match those of an editor.
    // Cutting happens before quotes are looked at, so a quoted field cannot span lines.
    for (int numero = 1; !texto.empty(); ++numero) {
        const size_t fim = texto.find('\n');
        leitor.Le(numero, texto.substr(0, fim));
        // A last line without a line break is taken whole, and the loop then ends.
        texto.remove_prefix(fim == std::string_view::npos ? texto.size() : fim + 1);
    }
    return leitor.Fim();
}

PlanoLido LePlano(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream texto;
    if (entrada)
        texto << entrada.rdbuf();
    // An empty file passes this check and is reported by Fim as an empty plan, since a failed copy
    // of nothing marks the output stream, not this one.
    if (!entrada)
        throw ErroCliente("Não foi possível ler o plano " + TextoUtf8(arquivo));
    return LePlanoTexto(texto.str());
}

} // namespace vardelo::cli
