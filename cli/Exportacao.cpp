/*
 * Writes the report file while passing the same calls on to the journal it wraps. The constructor
 * fixes the columns and writes the heading; then InicioDuplicata resets the state of the current
 * duplicate, Comando adds up its rows, and FimDuplicata turns both into one line. Fim closes the
 * table with the outcome. Where a call goes to both, the journal gets it first, so a failed write
 * to the report does not keep it from the journal.
 */
#include "cli/Exportacao.h"

#include "cli/Csv.h"
#include "cli/Relatorio.h"
#include "diario/DiarioSqlite.h"
#include "merge/Rotinas.h"

#include <cerrno>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#include <string_view>
#include <system_error>

namespace vardelo::cli {

RelatorioCsv::RelatorioCsv(const std::filesystem::path& arquivo, Sistema sistema,
                           const CabecalhoDiario& cabecalho, std::unique_ptr<Diario> diario)
    : arquivo_(arquivo), diario_(std::move(diario)) {
#ifdef _WIN32
    // The "x" mode makes the call fail when the file exists, as O_EXCL does in the other branch.
    saida_ = _wfopen(arquivo.c_str(), L"wbx");
#else
    // Readable by its owner only: it names customers.
    if (const int novo = open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); novo >= 0) {
        // On success the stream owns the descriptor and fclose in the destructor closes both; only
        // when fdopen fails must it be closed by hand.
        saida_ = fdopen(novo, "wb");
        if (!saida_)
            close(novo);
    }
#endif
    if (!saida_) {
        const std::string motivo = errno == EEXIST
                                       ? "o arquivo já existe (escolha outro nome)"
                                       : std::error_code(errno, std::generic_category()).message();
        // The journal was created before this object, so it gets its end here; otherwise it would
        // stay without one although nothing ran.
        if (diario_)
            diario_->Fim(FimDiario::kDesfeita, "o relatório não pôde ser criado");
        throw ErroDiario("Não foi possível criar o relatório " + TextoUtf8(arquivo) + ": " + motivo);
    }
    for (const Rotina* r : RotinasDoPlano(sistema))
        colunas_.push_back(Relatorio::Rotulo(*r));
    std::fputs("\xEF\xBB\xBF", saida_);
    Linha({"Relatório do Vardelo", cabecalho.escolha});
    Linha({"Início", cabecalho.inicio});
    Linha({"Máquina", cabecalho.maquina});
    Linha({"Versão", cabecalho.versao});
    Linha({"Base de clientes", cabecalho.bancoClientes});
    Linha({"Base financeira", cabecalho.bancoFinanceiro});
    // The factory in Execucao leaves the journal out only in a preview, hence the wording for a
    // null one.
    Linha({"Diário", diario_ ? TextoUtf8(diario_->Caminho()) : "nenhum (simulação)"});
    Linha({});
    // These nine titles and the nine fields built in FimDuplicata must stay in the same order; the
    // columns of colunas_ follow both.
    std::vector<std::string> titulos{"documento",
                                     "sobrevivente",
                                     "nome do sobrevivente",
                                     "duplicata",
                                     "nome da duplicata",
                                     "sobrevivente financeiro",
                                     "duplicata financeiro",
                                     "passos financeiros",
                                     "estado"};
    titulos.insert(titulos.end(), colunas_.begin(), colunas_.end());
    Linha(titulos);
}

RelatorioCsv::~RelatorioCsv() {
    if (saida_)
        std::fclose(saida_);
}

// An empty list gives a blank line. Flushing each line hands it to the system at once, so it
// outlasts a run that dies later, and a write error surfaces here as ErroDiario instead of at
// fclose, whose result is not looked at.
void RelatorioCsv::Linha(const std::vector<std::string>& campos) {
    std::string texto;
    for (size_t i = 0; i < campos.size(); ++i) {
        if (i)
            texto += kSeparador;
        texto += CampoCsv(campos[i]);
    }
    texto += "\r\n";
    if (std::fputs(texto.c_str(), saida_) < 0 || std::fflush(saida_) != 0)
        throw ErroDiario("Não foi possível gravar o relatório " + TextoUtf8(arquivo_));
}

int64_t RelatorioCsv::InicioDuplicata(const DuplicataDiario& duplicata) {
    // Without a journal the numbers are made here, starting at 1. FimDuplicata compares against
    // this one.
    idAtual_ = diario_ ? diario_->InicioDuplicata(duplicata) : ++proxima_;
    atual_ = duplicata;
    atual_.linhas.clear();
    linhas_.clear();
    return idAtual_;
}

// Belongs between InicioDuplicata and FimDuplicata, since the rows go to the current duplicate.
// Statements with the same label add up: 3 rows and then 2 show as 5. A statement that changed 0
// rows still creates its entry and shows "0", unlike one that never ran. A routine RotinaPorNome
// does not find is counted under its table's name, which shows only if a column has that name.
void RelatorioCsv::Comando(int64_t duplicata, int passo, const std::string& rotina, const std::string& tabela,
                           long linhas) {
    if (diario_)
        diario_->Comando(duplicata, passo, rotina, tabela, linhas);
    const Rotina* r = RotinaPorNome(rotina);
    linhas_[r ? Relatorio::Rotulo(*r) : tabela] += linhas;
}

void RelatorioCsv::FimDuplicata(int64_t duplicata, const std::string& estado, const std::string& detalhe) {
    if (diario_)
        diario_->FimDuplicata(duplicata, estado, detalhe);
    // Only the duplicate started last has its data here; the end of another one reaches the
    // journal but writes no line.
    if (duplicata != idAtual_)
        return;
    // Code 0 stands for none. One non-zero code is enough to print both: 0 and 57 give "0" and
    // "57", while 0 and 0 give two empty fields.
    const bool comFinanceiro = atual_.sobreviventeFinanceiro != 0 || atual_.duplicataFinanceiro != 0;
    std::vector<std::string> campos{atual_.documento,
                                    std::to_string(atual_.sobrevivente),
                                    atual_.nomeSobrevivente,
                                    std::to_string(atual_.duplicata),
                                    atual_.nomeDuplicata,
                                    comFinanceiro ? std::to_string(atual_.sobreviventeFinanceiro) : "",
                                    comFinanceiro ? std::to_string(atual_.duplicataFinanceiro) : "",
                                    atual_.passosFinanceiros,
                                    detalhe.empty() ? estado : estado + ": " + detalhe};
    // Empty where the statement did not run; the rows it changed otherwise.
    for (const std::string& c : colunas_) {
        const auto it = linhas_.find(c);
        campos.push_back(it == linhas_.end() ? "" : std::to_string(it->second));
    }
    Linha(campos);
}

// Events go to the journal alone; the report has no line for them.
void RelatorioCsv::Evento(const std::string& texto) {
    if (diario_)
        diario_->Evento(texto);
}

// Nothing to do for the report, as Linha has already flushed each line.
void RelatorioCsv::Grava() {
    if (diario_)
        diario_->Grava();
}

void RelatorioCsv::Fim(const std::string& estado, const std::string& detalhe) {
    if (diario_)
        diario_->Fim(estado, detalhe);
    Linha({});
    Linha({"Fim", estado, AgoraLocal(), detalhe});
}

} // namespace vardelo::cli
