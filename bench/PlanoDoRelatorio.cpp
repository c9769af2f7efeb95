/*
 * Reads a report written by vardelo-cli back into the list of statements its merge ran, and turns
 * a statement into plain SQL text. LePlano splits each line with Campos, finds the columns by
 * name, and matches every step of the system's Plano to its report column through Coluna. A filled
 * cell becomes a PassoPlano with its two codes already resolved, so callers can replay or print
 * the steps without the report. Steps keep the report's row order, and within a row the order of
 * Plano.
 */
#include "bench/PlanoDoRelatorio.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace vardelo::bench {

namespace {

constexpr char kSeparador = ';';

// The fields of one line (quotes double a quote inside a quoted field; no line breaks inside).
std::vector<std::string> Campos(std::string linha) {
    // The file is read in binary and getline drops only the line feed, so a CRLF file would
    // otherwise leave a carriage return on the last field and its column name would not match.
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    // Starts with one field, so even an empty line yields one and callers may use front(). For
    // example, a;"b;""c""" gives a and b;"c".
    std::vector<std::string> campos(1);
    bool aspas = false;
    for (size_t i = 0; i < linha.size(); ++i) {
        const char c = linha[i];
        if (aspas) {
            if (c == '"' && i + 1 < linha.size() && linha[i + 1] == '"')
                campos.back() += linha[++i];
            else if (c == '"')
                aspas = false;
            else
                campos.back() += c;
        } else if (c == '"') {
            aspas = true;
        } else if (c == kSeparador) {
            campos.emplace_back();
        } else {
            campos.back() += c;
        }
    }
    return campos;
}

// The report's column of a routine: its table, or table and column for the two statements
// that change a client's person link.
std::string Coluna(const Rotina& r) {
    // Compared by address, so the plan has to point at these very routine objects, not at copies.
    if (&r == &kAssumePessoa || &r == &kAtualizaPessoaClientes)
        return std::string(r.tabela) + ".CLI_CODIGOFINANCEIRO";
    return r.tabela;
}

// An empty cell reads as 0; text that does not start with a number makes stol throw.
int32_t Inteiro(const std::string& texto) {
    return texto.empty() ? 0 : static_cast<int32_t>(std::stol(texto));
}

} // namespace

long PlanoLido::Comandos() const {
    long n = 0;
    for (const DuplicataPlano& d : duplicatas)
        n += static_cast<long>(d.passos.size());
    return n;
}

PlanoLido LePlano(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada)
        throw std::runtime_error("cannot read " + arquivo.string());
    PlanoLido plano;
    std::string linha;
    std::getline(entrada, linha);
    const std::vector<std::string> titulo = Campos(linha);
    if (titulo.size() < 2)
        throw std::runtime_error(arquivo.string() + " is not a report of vardelo-cli");
    if (titulo[1] == NomeSistema(Sistema::Quenlo))
        plano.sistema = Sistema::Quenlo;
    else if (titulo[1] == NomeSistema(Sistema::Financeiro))
        plano.sistema = Sistema::Financeiro;
    std::vector<std::string> cabecalho;
    // Skips the lines before the table. If none begins with "documento", the last line read stays
    // as the header and goes through the column check below.
    while (std::getline(entrada, linha)) {
        cabecalho = Campos(linha);
        if (cabecalho.front() == "documento")
            break;
    }
    // Looking columns up by name leaves their order in the report free.
    std::map<std::string, size_t> indice;
    for (size_t i = 0; i < cabecalho.size(); ++i)
        indice[cabecalho[i]] = i;
    for (const char* nome : {"documento", "sobrevivente", "duplicata", "sobrevivente financeiro",
                             "duplicata financeiro", "estado"})
        if (!indice.count(nome))
            throw std::runtime_error(arquivo.string() + " has no column '" + nome + "'");
    while (std::getline(entrada, linha)) {
        const std::vector<std::string> c = Campos(linha);
        if (c.size() < cabecalho.size())
            break; // the blank line before the end
        if (c[indice["estado"]] != "unificada")
            throw std::runtime_error("a duplicate that was not merged in " + arquivo.string() + ": " + linha);
        DuplicataPlano d;
        d.documento = c[indice["documento"]];
        d.sobrevivente = Inteiro(c[indice["sobrevivente"]]);
        d.duplicata = Inteiro(c[indice["duplicata"]]);
        d.sobreviventeFinanceiro = Inteiro(c[indice["sobrevivente financeiro"]]);
        d.duplicataFinanceiro = Inteiro(c[indice["duplicata financeiro"]]);
        // A step ran when its column holds a count; each column belongs to one step of the plan.
        for (const Passo& p : Plano(plano.sistema)) {
            const auto coluna = indice.find(Coluna(*p.rotina));
            if (coluna == indice.end())
                throw std::runtime_error(arquivo.string() + " has no column for " + p.rotina->nome);
            // A cell with "0" still adds the step, since the statement ran and changed no rows;
            // only an empty cell leaves it out.
            if (!c[coluna->second].empty())
                d.passos.push_back({p.rotina, CodigoDoValor(p.primeiro, d), CodigoDoValor(p.segundo, d)});
        }
        plano.duplicatas.push_back(std::move(d));
    }
    return plano;
}

// Works on a copy of the routine's text and replaces the first match of each placeholder; a null
// parameter is skipped. With values 7 and 3, "x = :A where x = :B" becomes "x = 7 where x = 3".
std::string ComValores(const PassoPlano& passo) {
    std::string texto = passo.rotina->sql;
    const int32_t valores[] = {passo.primeiro, passo.segundo};
    for (int i = 0; i < 2; ++i) {
        if (!passo.rotina->parametros[i])
            continue;
        const std::string marca = std::string(":") + passo.rotina->parametros[i];
        const size_t onde = texto.find(marca);
        if (onde == std::string::npos)
            throw std::runtime_error("no placeholder " + marca + " in " + passo.rotina->sql);
        texto.replace(onde, marca.size(), std::to_string(valores[i]));
    }
    return texto;
}

} // namespace vardelo::bench
