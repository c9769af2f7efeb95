// One merge or preview from the terminal: run, end the transactions, check, report.
#pragma once

#include "cli/Argumentos.h"
#include "cli/Painel.h"
#include "cli/PlanoArquivo.h"
#include "cli/Relatorio.h"
#include "cli/Senha.h"
#include "cli/Terminal.h"
#include "cli/Verificacao.h"
#include "merge/Unificacao.h"
#include "sessao/Escolha.h"
#include "sessao/Sessao.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vardelo::cli {

class Execucao {
public:
    // Sets up the run (a preview rolls back every close) with the plan, if one was read.
    Execucao(const Opcoes& opcoes, const Escolha& escolha, const Acesso& acesso,
             const std::optional<PlanoLido>& plano);

    // Runs it to the end, writes what it did and returns the exit status.
    int Executa();

private:
    enum class Fim { Concluido, SemConexao, SemDiario, Interrompido, Falhou };

    void Roda();
    void EncerraTransacoes();
    void EscrevePrevia();
    // `excluidos`: the codes the run deleted are gone from the databases (a merge whose work was
    // rolled back deleted none, and its duplicates' references are not dangling).
    void LeSoltasDepois(bool excluidos = true);
    void VerificaDepois();
    void DizOQueFoiGravado();
    int Relata();

    const Opcoes& opcoes_;
    const Escolha& escolha_;
    const std::filesystem::path pasta_;
    const Acesso& acesso_;
    Sessao sessao_;
    Relatorio relatorio_;
    Painel painel_;
    Unificador unificador_;

    Fim fim_ = Fim::SemConexao;
    std::vector<std::string> falha_; // where the run stopped and why
    std::string sistemaSemConexao_;
    int grupos_ = 0;
    int total_ = 0;         // the groups of a stopped run
    std::string conclusao_; // the closing words of a run that reached its end
    Soltas antes_;
    Soltas depois_;
    bool verificado_ = false;
    bool gravou_ = false;
    std::string semGravar_;
    int status_ = kSucesso;
};

} // namespace vardelo::cli
