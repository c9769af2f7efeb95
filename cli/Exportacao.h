// --relatorio: the journal exported as a spreadsheet file, written as the run goes.
#pragma once

#include "diario/Diario.h"
#include "merge/Plano.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vardelo::cli {

// Passes every call on to the run's journal (when there is one, none in a preview) and writes
// one line per duplicate when the duplicate ends. The file is UTF-8 with a byte-order mark and
// ";" between fields, as a spreadsheet in a Portuguese locale opens it; it is created new
// (an existing file is never overwritten) and flushed line by line.
class RelatorioCsv : public Diario {
public:
    // Raises ErroDiario when the file exists or cannot be created.
    RelatorioCsv(const std::filesystem::path& arquivo, Sistema sistema, const CabecalhoDiario& cabecalho,
                 std::unique_ptr<Diario> diario);
    ~RelatorioCsv() override;

    std::filesystem::path Caminho() const override {
        return diario_ ? diario_->Caminho() : std::filesystem::path();
    }
    bool QuerImagens() const override { return diario_ && diario_->QuerImagens(); }
    int64_t InicioDuplicata(const DuplicataDiario& duplicata) override;
    void Comando(int64_t duplicata, int passo, const std::string& rotina, const std::string& tabela,
                 long linhas) override;
    void FimDuplicata(int64_t duplicata, const std::string& estado, const std::string& detalhe) override;
    void Evento(const std::string& texto) override;
    void Grava() override;
    void Fim(const std::string& estado, const std::string& detalhe) override;
    void Preenchido(int64_t duplicata, const Preenchimento& preenchimento) override {
        if (diario_)
            diario_->Preenchido(duplicata, preenchimento);
    }

    static constexpr char kSeparador = ';';

private:
    void Linha(const std::vector<std::string>& campos);

    std::filesystem::path arquivo_;
    std::FILE* saida_ = nullptr;
    std::unique_ptr<Diario> diario_;
    std::vector<std::string> colunas_; // the tables of the choice, one column each
    int64_t proxima_ = 0;
    DuplicataDiario atual_;
    int64_t idAtual_ = 0;
    std::map<std::string, long> linhas_; // rows changed per column, of the current duplicate
};

} // namespace vardelo::cli
