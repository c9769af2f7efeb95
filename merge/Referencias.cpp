/*
 * Finds the columns outside the plan that hold client or person codes, and decides for each
 * whether the merge repoints it or leaves alone the duplicates it points at. Prepara gathers them
 * from the catalog, the run's options and the settings file into one list; each entry then gets
 * either a step of its own, through CriaPasso, or a count of rows per code. Protege answers from
 * those counts without touching the database, so Prepara has to run first. TextoProtegidas later
 * turns the texts Protege builds into the closing message, which ties the two to one text format.
 */
#include "merge/Referencias.h"

#include "db/Erros.h"
#include "db/Texto.h"
#include "merge/Imagens.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

namespace vardelo {

namespace {

// Columns repointed besides the plan's, per database.
constexpr long kMaximoRepontadas = 80;

// Text of blanks only comes back empty: the first loop runs to the end, and the second stops at
// inicio.
std::string Apara(const std::string& texto) {
    size_t inicio = 0, fim = texto.size();
    while (inicio < fim && std::isspace(static_cast<unsigned char>(texto[inicio])))
        ++inicio;
    while (fim > inicio && std::isspace(static_cast<unsigned char>(texto[fim - 1])))
        --fim;
    return texto.substr(inicio, fim - inicio);
}

// TABELA.COLUNA in upper case (unquoted names, as the catalog keeps them); nothing when the
// text is not of that form.
std::optional<std::pair<std::string, std::string>> Divide(const std::string& nome) {
    const std::string n = Apara(nome);
    const size_t ponto = n.find('.');
    if (ponto == std::string::npos || ponto == 0 || ponto + 1 == n.size() ||
        n.find('.', ponto + 1) != std::string::npos || n.find(' ') != std::string::npos)
        return std::nullopt;
    return std::pair{Maiusculas(n.substr(0, ponto)), Maiusculas(n.substr(ponto + 1))};
}

std::string Linhas(long n) {
    return std::to_string(n) + (n == 1 ? " linha" : " linhas");
}

const char* NomeBase(bool financeiro) {
    return financeiro ? "financeira" : "de clientes";
}

} // namespace

std::filesystem::path ArquivoReferencias(const std::filesystem::path& suite) {
    return suite / "Vardelo" / "Referencias.ini";
}

std::vector<std::string> LeArquivoReferencias(const std::filesystem::path& arquivo) {
    std::vector<std::string> nomes;
    std::ifstream entrada(arquivo);
    if (!entrada)
        return nomes;
    std::string linha;
    // Blank and comment lines are counted too, so the number in the error is the one an editor
    // shows.
    for (int numero = 1; std::getline(entrada, linha); ++numero) {
        if (const size_t comentario = linha.find('#'); comentario != std::string::npos)
            linha.erase(comentario);
        linha = Apara(linha);
        if (linha.empty())
            continue;
        if (!Divide(linha))
            throw ErroCliente("Linha " + std::to_string(numero) + " de " + arquivo.string() +
                              " não é TABELA.COLUNA: " + linha);
        nomes.push_back(linha);
    }
    return nomes;
}

void Referencias::Prepara(Sistema sistema, Conexao* zirel, Conexao* financeiro,
                          const std::filesystem::path& suite) {
    // The steps point into the routines that rotinas_ owns, so the lists are emptied and rebuilt
    // together when Prepara runs again.
    descobertas_.clear();
    passos_.clear();
    rotinas_.clear();
    // The databases whose rows the run deletes: their references are the ones that matter.
    Conexao* bancos[2] = {sistema != Sistema::Financeiro ? zirel : nullptr,
                          sistema != Sistema::Quenlo ? financeiro : nullptr};
    std::vector<std::string> semCodigo;
    // Index 0 is the client database and 1 the financial one; a null entry is skipped. Discovery
    // covers both before any name is resolved, because Resolve looks for an existing entry to
    // mark.
    for (const bool fin : {false, true})
        if (Conexao* c = bancos[fin ? 1 : 0])
            for (ColunaReferencia& coluna : DescobreReferencias(*c, fin, &semCodigo))
                descobertas_.push_back({std::move(coluna), opcoes_.repontarDescobertas, {}});
    // Such a key would take rows with a deleted duplicate, and no code says which duplicates
    // it reaches: the run cannot leave them whole, so it does not start.
    if (!semCodigo.empty()) {
        std::string chaves;
        for (const std::string& c : semCodigo)
            chaves += (chaves.empty() ? "" : ", ") + c;
        throw ErroCliente("Estas chaves estrangeiras apagariam ou mudariam linhas ao excluir uma duplicata, "
                          "e não passam pela coluna do código (CLI_CODIGO, PES_CODIGO): " +
                          chaves +
                          ". Troque a regra ON DELETE delas para NO ACTION antes de unificar. "
                          "Nada foi alterado.");
    }

    // Named columns must exist; the settings file may also name the other system's columns,
    // which a run of one system does not use.
    std::vector<std::string> naoAchadas;
    for (const bool fin : {false, true})
        if (Conexao* c = bancos[fin ? 1 : 0])
            Resolve(*c, fin, opcoes_.repontar, naoAchadas);
    std::vector<std::string> doArquivo = LeArquivoReferencias(ArquivoReferencias(suite));
    std::vector<std::string> arquivoNaoAchadas;
    for (const bool fin : {false, true})
        if (Conexao* c = bancos[fin ? 1 : 0])
            Resolve(*c, fin, doArquivo, arquivoNaoAchadas);
    for (const std::string& nome : opcoes_.repontar) {
        const auto partes = Divide(nome);
        // Resolve passes over a malformed name in silence, so this is where one given in the
        // options is refused.
        if (!partes)
            throw ErroCliente("Coluna a repontar deve ser escrita TABELA.COLUNA: " + nome);
        // Resolve adds a name to the list for each database that lacks its table or column. With
        // both databases in use, a name given once and counted 1 still exists in the other and is
        // accepted; counted 2, it exists in neither.
        const int vezes = static_cast<int>(std::count(naoAchadas.begin(), naoAchadas.end(), nome));
        if (vezes == (bancos[0] != nullptr) + (bancos[1] != nullptr))
            throw ErroCliente("A coluna " + partes->first + "." + partes->second +
                              ", indicada para repontar, não existe na base usada. Nada foi alterado.");
    }
    if (sistema == Sistema::Integrado)
        for (const std::string& nome : doArquivo)
            if (std::count(arquivoNaoAchadas.begin(), arquivoNaoAchadas.end(), nome) == 2)
                throw ErroCliente("A coluna " + Apara(nome) + ", indicada para repontar em " +
                                  ArquivoReferencias(suite).string() +
                                  ", não existe em nenhuma das bases. Nada foi alterado.");

    // This waits until all names are resolved, since Resolve can still turn a discovered column
    // into a repointed one. The columns left over are counted once here, and Protege reports the
    // rows as they stood at this point.
    for (ReferenciaDaExecucao& r : descobertas_) {
        Conexao& conexao = *bancos[r.coluna.financeiro ? 1 : 0];
        if (r.repontada)
            CriaPasso(sistema, r.coluna, conexao.Dialeto());
        else
            r.porCodigo = ContaPorCodigo(conexao, r.coluna.tabela, r.coluna.coluna);
    }
}

void Referencias::Resolve(Conexao& conexao, bool financeiro, const std::vector<std::string>& nomes,
                          std::vector<std::string>& naoAchadas) {
    const auto plano = ColunasDoPlano(financeiro);
    for (const std::string& nome : nomes) {
        const auto partes = Divide(nome);
        if (!partes)
            continue; // said by the caller
        const auto& [tabela, coluna] = *partes;
        // A missing table or column is only noted, as the other database may have it; the caller
        // judges once both were searched. A view or a non-integer column is refused at once,
        // because the name was found but cannot be repointed.
        switch (InspecionaColuna(conexao, tabela, coluna)) {
        case EstadoColuna::SemTabela:
        case EstadoColuna::SemColuna:
            naoAchadas.push_back(nome);
            continue;
        case EstadoColuna::Visao:
            throw ErroCliente(tabela + ", indicada para repontar, é uma visão da base " +
                              NomeBase(financeiro) + ", não uma tabela. Nada foi alterado.");
        case EstadoColuna::NaoInteira:
            throw ErroCliente("A coluna " + tabela + "." + coluna +
                              ", indicada para repontar, não é inteira na base " + NomeBase(financeiro) +
                              ". Nada foi alterado.");
        case EstadoColuna::Inteira:
            break;
        }
        // Repointing the key would rewrite the duplicate's own row: merging 25 into 10 would try
        // to give that row the code 10, which the survivor already has.
        if (tabela == TabelaReferida(financeiro) && coluna == ChaveReferida(financeiro))
            throw ErroCliente("A coluna " + tabela + "." + coluna +
                              " é a própria chave e não pode ser repontada. Nada foi alterado.");
        if (std::find(plano.begin(), plano.end(), *partes) != plano.end())
            continue; // the plan repoints it already
        // A column both discovered and named, or named twice, keeps a single entry and so gets a
        // single step.
        auto it = std::find_if(descobertas_.begin(), descobertas_.end(), [&](const ReferenciaDaExecucao& r) {
            return r.coluna.financeiro == financeiro && r.coluna.tabela == tabela &&
                   r.coluna.coluna == coluna;
        });
        if (it == descobertas_.end())
            descobertas_.push_back({{financeiro, tabela, coluna, "", ""}, true, {}});
        else
            it->repontada = true;
    }
}

void Referencias::CriaPasso(Sistema sistema, const ColunaReferencia& coluna, unsigned short dialeto) {
    // The statement is the plan's own shape; the journal and the undo find the table and
    // column again by these names, so only plain (unquoted) names are repointed.
    if (Identificador(coluna.tabela, dialeto) != coluna.tabela ||
        Identificador(coluna.coluna, dialeto) != coluna.coluna)
        throw ErroCliente("A coluna " + coluna.Nome() +
                          " tem um nome entre aspas e não pode ser repontada. Nada foi alterado.");
    // A batch's block numbers its routines with two digits, the plan's included.
    const auto mesmoBanco = std::count_if(rotinas_.begin(), rotinas_.end(), [&](const auto& outra) {
        return outra->rotina.financeiro == coluna.financeiro;
    });
    // The new column is not in rotinas_ yet: with 79 there the 80th is accepted, with 80 the next
    // is refused.
    if (mesmoBanco >= kMaximoRepontadas)
        throw ErroCliente("Mais de " + std::to_string(kMaximoRepontadas) +
                          " colunas a repontar numa base. Nada foi alterado.");
    // The Rotina keeps bare pointers into the strings of this same object, so the strings are
    // filled first and must not change afterwards. Holding the object on the heap keeps its
    // address when rotinas_ grows, which the pointer stored in passos_ relies on too.
    auto r = std::make_unique<RotinaPropria>();
    r->nome = "Reponta " + coluna.Nome();
    r->tabela = coluna.tabela;
    r->coluna = coluna.coluna;
    // Names cannot be bound as parameters, so they are written into the text, as in "Update CONTAS
    // set CLIENTE = :Ultimo where CLIENTE = :Anterior".
    r->sql = "Update " + coluna.tabela + " set " + coluna.coluna + " = :Ultimo where " + coluna.coluna +
             " = :Anterior";
    r->rotina = Rotina{r->nome.c_str(),
                       r->tabela.c_str(),
                       coluna.financeiro,
                       r->sql.c_str(),
                       r->coluna.c_str(),
                       {"Ultimo", "Anterior"},
                       false};
    // In the integrated run the duplicate's main code is a client's, so a financial column needs
    // the person codes, and only when the person moves. Merging client 25 (person 7) into client
    // 10 (person 3) changes 25 to 10 in client columns and 7 to 3 in financial ones. In the person
    // run the main codes are already person codes.
    const bool pessoaDoCliente = coluna.financeiro && sistema == Sistema::Integrado;
    passos_.push_back({&r->rotina, pessoaDoCliente ? Condicao::MovePessoa : Condicao::Sempre,
                       pessoaDoCliente ? Valor::SobreviventeFinanceiro : Valor::Sobrevivente,
                       pessoaDoCliente ? Valor::DuplicataFinanceiro : Valor::Duplicata});
    rotinas_.push_back(std::move(r));
}

// An empty result means no column left out of the merge points at the code. `codigo` must be a
// person code when `financeiro` is true and a client code otherwise, as the counts are kept per
// database.
std::string Referencias::Protege(bool financeiro, int32_t codigo) const {
    std::string texto;
    for (const ReferenciaDaExecucao& r : descobertas_) {
        if (r.repontada || r.coluna.financeiro != financeiro)
            continue;
        const auto it = r.porCodigo.find(codigo);
        if (it == r.porCodigo.end() || it->second == 0)
            continue;
        texto += (texto.empty() ? "" : ", ") + r.coluna.Nome() + " (" + Linhas(it->second) + ")";
    }
    return texto;
}

std::string TextoProtegidas(const std::vector<DuplicataProtegida>& protegidas,
                            const std::filesystem::path& diario) {
    if (protegidas.empty())
        return {};
    // The set names a column once however many duplicates it holds back, and puts the names in
    // alphabetical order.
    std::set<std::string> colunas;
    for (const DuplicataProtegida& p : protegidas) {
        // Takes apart the list Protege wrote, so the separators " (" and "), " must stay the same
        // in both. From "A.X (1 linha), B.Y (2 linhas)" the first pass keeps A.X and skips the
        // three characters of "), "; the second keeps B.Y, finds no further separator and ends.
        std::string resto = p.referencias;
        while (!resto.empty()) {
            const size_t fim = resto.find(" (");
            colunas.insert(resto.substr(0, fim));
            const size_t proxima = resto.find("), ");
            resto = proxima == std::string::npos ? "" : resto.substr(proxima + 3);
        }
    }
    std::string lista;
    for (const std::string& c : colunas)
        lista += (lista.empty() ? "" : ", ") + c;
    const size_t n = protegidas.size();
    std::string texto = n == 1
                            ? "1 duplicata não foi unificada e ficou como estava: "
                            : std::to_string(n) + " duplicatas não foram unificadas e ficaram como estavam: ";
    texto +=
        "linhas de tabelas que a unificação não altera ainda apontam para " +
        std::string(n == 1 ? "ela" : "elas") + " (" + lista +
        "). Para unificá-las, indique essas colunas no arquivo Vardelo/Referencias.ini da pasta do Zirel "
        "(uma TABELA.COLUNA por linha) e unifique de novo.";
    if (!diario.empty())
        texto += "\n\nDiário da unificação: " + diario.string();
    return texto;
}

} // namespace vardelo
