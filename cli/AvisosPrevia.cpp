/*
 * Writes the parts of a preview that are not its groups, as Portuguese text on the stream it is
 * given. Avisos reads the catalog warnings and the documents once through LeAvisos, then hands
 * that same list to four writers, each of which filters it its own way and stays silent when
 * nothing is left. EscreveReferenciasFora works from what the run recorded instead: it crosses the
 * columns found outside the plan with the duplicates in the report. LeNomes fills the report with
 * names by code, read on the session's open connections.
 */
#include "cli/AvisosPrevia.h"

#include "cli/Catalogo.h"
#include "cli/Documentos.h"
#include "merge/Escolhas.h"

#include <algorithm>
#include <map>

namespace vardelo::cli {

namespace {

// "cliente 7", "clientes 7, 9" (or "pessoa"/"pessoas").
std::string Codigos(const char* rotulo, const std::vector<int32_t>& lista) {
    // Any count other than one takes the plural, so {7} gives "cliente 7" and {7, 9} gives
    // "clientes 7, 9".
    std::string texto = lista.size() == 1 ? std::string(rotulo) + " " : std::string(rotulo) + "s ";
    for (size_t i = 0; i < lista.size(); ++i)
        texto += (i ? ", " : "") + std::to_string(lista[i]);
    return texto;
}

// The catalog warnings of the databases the system uses, and the documents it groups by.
std::vector<Ocorrencia> LeAvisos(Sessao& c, Sistema sistema, std::vector<std::string>& avisos) {
    // Stays empty when the database that supplies the documents is not open; the four document
    // sections then write nothing.
    std::vector<Ocorrencia> documentos;
    if (sistema != Sistema::Financeiro && c.Zirel().Aberta()) {
        for (std::string& a : VerificaCatalogo(c.Zirel(), "TB_Clientes", ColunasListadasZirel()))
            avisos.push_back(std::move(a));
        // In an integrated run the documents come from the clients alone, although both catalogs
        // are checked.
        documentos = LeDocumentos(c.Zirel(), "TB_Clientes", "CLI_CODIGO", "CLI_CGCCPF");
    }
    if (sistema != Sistema::Quenlo && c.Financeiro().Aberta()) {
        for (std::string& a : VerificaCatalogo(c.Financeiro(), "TB_Pessoas", ColunasListadasFinanceiro()))
            avisos.push_back(std::move(a));
        // The persons' documents are read just for a financial run. Without this test an
        // integrated run would overwrite the clients' list with them, and the report would label
        // person codes as "cliente".
        if (sistema == Sistema::Financeiro)
            documentos = LeDocumentos(c.Financeiro(), "TB_Pessoas", "PES_CODIGO", "PES_CGCCPF");
    }
    return documentos;
}

// Placeholder numbers shared by different customers: left out of the groups.
void EscreveGenericos(const std::vector<Ocorrencia>& documentos, const char* rotulo, std::ostream& saida) {
    std::map<std::string, std::vector<int32_t>> genericos;
    for (const Ocorrencia& o : documentos)
        if (DocumentoGenerico(o.documento))
            genericos[o.documento].push_back(o.codigo);
    // A generic number held by one row is shared with nobody, so it is not worth a line.
    std::erase_if(genericos, [](const auto& g) { return g.second.size() < 2; });
    if (genericos.empty())
        return;
    saida << "\nDocumentos genéricos (nunca unificados: clientes diferentes usam o mesmo número):\n";
    for (const auto& [documento, lista] : genericos)
        saida << "  \"" << documento << "\" (" << Codigos(rotulo, lista) << ")\n";
}

// Lists numbers with wrong check digits that still form a group. They are merged all the same, so
// the text asks for a look rather than announcing an exclusion.
void EscreveDigitosErrados(const std::vector<Ocorrencia>& documentos, const char* rotulo,
                           std::ostream& saida) {
    std::vector<DocumentoInvalido> invalidos = DigitosErrados(documentos);
    // A number on a single row merges nothing, and a generic one belongs to the section
    // EscreveGenericos writes.
    std::erase_if(invalidos, [](const DocumentoInvalido& d) {
        return d.codigos.size() < 2 || DocumentoGenerico(d.documento);
    });
    if (invalidos.empty())
        return;
    saida << "\nSerão unificados, confira (o mesmo número com dígitos verificadores errados):\n";
    for (const DocumentoInvalido& d : invalidos)
        saida << "  " << d.documento << ": " << d.tipo << " com dígitos verificadores errados ("
              << Codigos(rotulo, d.codigos) << ")\n";
}

// Numbers the exclusions file leaves alone, with the rows that would otherwise be grouped.
void EscreveExcluidos(const std::vector<Ocorrencia>& documentos, const NaoUnificar& naoUnificar,
                      bool unificarGrafias, const char* rotulo, std::ostream& saida) {
    // Maps a group's key to the spellings met and to the codes of its rows.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<int32_t>>> excluidos;
    for (const Ocorrencia& o : documentos)
        if (naoUnificar.Contem(o.documento)) {
            // The key follows the way the run compares documents. With unificarGrafias, "12.345"
            // and "12345" both fall under "12345" and appear as one entry; without it each
            // spelling is an entry of its own. A document with no digits keeps its text as key, or
            // all such documents would collapse under an empty one.
            const std::string digitos = SoDigitos(o.documento);
            auto& [grafiasExcluidas, lista] =
                excluidos[unificarGrafias && !digitos.empty() ? digitos : o.documento];
            // Each spelling is listed once, in the order met, while the code below is added for
            // every row.
            if (std::find(grafiasExcluidas.begin(), grafiasExcluidas.end(), o.documento) ==
                grafiasExcluidas.end())
                grafiasExcluidas.push_back(o.documento);
            lista.push_back(o.codigo);
        }
    // Counts rows and not spellings: two rows with the same spelling would have been grouped, so
    // they stay.
    std::erase_if(excluidos, [](const auto& e) { return e.second.second.size() < 2; });
    if (excluidos.empty())
        return;
    saida << "\nDeixados de fora (Vardelo/" << kArquivoNaoUnificar << "):\n";
    for (const auto& [chave, e] : excluidos) {
        saida << " ";
        for (const std::string& grafia : e.first)
            saida << " \"" << grafia << "\"";
        saida << " (" << Codigos(rotulo, e.second) << ")\n";
    }
}

// The same list serves both modes and the flag changes just the heading: with it the spellings are
// announced as joined, without it as left apart for the user to correct.
void EscreveGrafias(const std::vector<Ocorrencia>& documentos, const NaoUnificar& naoUnificar,
                    bool unificarGrafias, const char* rotulo, std::ostream& saida) {
    auto grafias = GrafiasDiferentes(documentos);
    // Excluded and generic numbers are not joined in either mode and have their own sections, so
    // neither heading would be true of them.
    std::erase_if(grafias, [&](const Grafias& g) {
        return naoUnificar.Contem(g.normalizado) || DocumentoGenerico(g.normalizado);
    });
    if (grafias.empty())
        return;
    saida << (unificarGrafias
                  ? "\nGrafias unidas (--unificar-grafias: um só número, cada linha com a sua grafia):\n"
                  : "\nNão unificados (corrija à mão, ou use --unificar-grafias):\n");
    for (const Grafias& g : grafias) {
        saida << "  " << g.normalizado << " escrito de formas diferentes:";
        // Spellings are parted by ";" because the codes inside the parentheses already use commas.
        for (size_t i = 0; i < g.grafias.size(); ++i)
            saida << (i ? ";" : "") << " \"" << g.grafias[i].first << "\" ("
                  << Codigos(rotulo, g.grafias[i].second) << ")";
        saida << "\n";
    }
}

} // namespace

void Avisos(Sessao& c, const Opcoes& opcoes, const std::filesystem::path& pasta, std::ostream& saida) {
    std::vector<std::string> avisos;
    const std::vector<Ocorrencia> documentos = LeAvisos(c, opcoes.sistema, avisos);
    if (!avisos.empty()) {
        saida << "\nAvisos (o que a unificação não vê):\n";
        for (const std::string& a : avisos)
            saida << "  " << a << "\n";
    }
    // The codes are persons' only when the documents came from TB_Pessoas, which is the same
    // condition LeAvisos uses.
    const char* rotulo = opcoes.sistema == Sistema::Financeiro ? "pessoa" : "cliente";
    EscreveGenericos(documentos, rotulo, saida);
    EscreveDigitosErrados(documentos, rotulo, saida);
    const NaoUnificar naoUnificar = NaoUnificar::Le(pasta / "Vardelo" / kArquivoNaoUnificar);
    EscreveExcluidos(documentos, naoUnificar, opcoes.unificarGrafias, rotulo, saida);
    EscreveGrafias(documentos, naoUnificar, opcoes.unificarGrafias, rotulo, saida);
}

void EscreveReferenciasFora(std::ostream& saida, const Referencias& referencias, const Relatorio& relatorio) {
    const auto& descobertas = referencias.Descobertas();
    if (descobertas.empty())
        return;
    saida << "\nReferências fora do plano (colunas que apontam para clientes ou pessoas):\n";
    for (const ReferenciaDaExecucao& r : descobertas) {
        const ColunaReferencia& c = r.coluna;
        // Both totals run over all the groups of the report. Two duplicates with 3 and 2 rows give
        // "5 linhas apontam para 2 duplicatas".
        long linhas = 0;
        int duplicatas = 0;
        for (const GrupoFeito& g : relatorio.Grupos())
            for (const DuplicataFeita& d : g.duplicatas) {
                // A repointed column is counted from the statements that ran, matched by the
                // routine name "Reponta TABELA.COLUNA". That text must stay equal to the name the
                // run gives the routine, or the totals drop to zero.
                if (r.repontada) {
                    for (const ComandoFeito& k : d.comandos)
                        if (k.rotina == "Reponta " + c.Nome() && k.linhas > 0) {
                            linhas += k.linhas;
                            ++duplicatas;
                        }
                } else if (d.protegida.find(c.Nome() + " (") != std::string::npos) {
                    // A column of the financial database holds person codes, so it is looked up by
                    // the duplicate's person code and not its client code. A code with no entry
                    // adds no rows, but the duplicate still counts.
                    const auto it = r.porCodigo.find(c.financeiro ? d.duplicataFinanceiro : d.duplicata);
                    linhas += it == r.porCodigo.end() ? 0 : it->second;
                    ++duplicatas;
                }
            }
        saida << "  " << c.Nome() << " (base " << (c.financeiro ? "financeira" : "de clientes");
        if (c.restricao.empty())
            saida << ", sem chave estrangeira";
        else
            saida << ", chave estrangeira " << c.restricao << " ON DELETE " << c.regraExclusao;
        saida << "): " << linhas << (linhas == 1 ? " linha aponta" : " linhas apontam") << " para "
              << duplicatas << (duplicatas == 1 ? " duplicata" : " duplicatas") << "; "
              << (r.repontada
                      ? "repontada(s) para o sobrevivente"
                      : "a duplicata apontada não é unificada (--repontar " + c.Nome() + " a unificaria)")
              << "\n";
    }
}

void LeNomes(Sessao& c, Sistema sistema, Relatorio& relatorio) {
    auto nomes = [](Conexao& conexao, const char* tabela, const char* codigo, const char* nome) {
        const auto lidos = LeTextos(conexao, tabela, codigo, nome);
        return std::map<int32_t, std::string>(lidos.begin(), lidos.end());
    };
    // A database that the system does not use, or that is not open, leaves its map empty; the
    // report is given both maps either way.
    std::map<int32_t, std::string> clientes, pessoas;
    if (sistema != Sistema::Financeiro && c.Zirel().Aberta())
        clientes = nomes(c.Zirel(), "TB_Clientes", "CLI_CODIGO", "CLI_NOME");
    if (sistema != Sistema::Quenlo && c.Financeiro().Aberta())
        pessoas = nomes(c.Financeiro(), "TB_Pessoas", "PES_CODIGO", "PES_NOME");
    relatorio.DefineNomes(std::move(clientes), std::move(pessoas));
}

} // namespace vardelo::cli
