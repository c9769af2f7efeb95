// The merge runs for the three system choices.
#pragma once

#include "Conexao.h"
#include "Consulta.h"
#include "Progresso.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace vardelo {

// The database objects of the program, owned for the life of the process. Declared so that
// destruction (reverse order) takes the queries first, then the financial database, then the
// client database: the financial database's pending work is committed first.
struct Componentes {
    explicit Componentes(const Credenciais& credenciais);

    Conexao DB_Zirel;
    Conexao DB_Financeiro;
    std::unique_ptr<Consulta> Q_Clientes;
    std::unique_ptr<Consulta> Q_Pessoas;
    std::unique_ptr<Consulta> Q_Busca;
    std::unique_ptr<Consulta> Q_BuscaFinanceiro;
};

// Raised when a stop was asked for between two duplicates; the work done so far stays pending.
class Interrompido : public std::exception {
public:
    explicit Interrompido(int grupos) : grupos_(grupos) {}
    const char* what() const noexcept override { return "Unificação interrompida"; }
    int Grupos() const { return grupos_; }

private:
    int grupos_;
};

// Runs the merges. Each run connects the databases it needs (returning at once when a connect
// step fails), merges every duplicate group and, having reached its end, commits the databases
// it used before it shows its final text. Failures are not caught.
class Unificador {
public:
    // `pastaExecutavel` gives the executable's folder afresh at each connect step.
    Unificador(Componentes& componentes, Progresso& progresso,
               std::function<std::filesystem::path()> pastaExecutavel);

    void UnificaClientes();
    void UnificaPessoas();
    void UnificaIntegrado();

    // Off for a preview: the run then ends without committing (the caller rolls back).
    void DefineConfirmacaoNoFim(bool confirmar) { confirmarNoFim_ = confirmar; }

private:
    enum class Sistema { Clientes, Pessoas, Integrado };
    void Unifica(Sistema sistema);
    bool Conecta(Conexao& conexao, const char* pastaSistema);
    void MesclaDuplicata(Sistema sistema, int32_t sobrevivente, int32_t sobreviventeFinanceiro);

    Componentes& c_;
    Progresso& progresso_;
    std::function<std::filesystem::path()> pastaExecutavel_;
    bool confirmarNoFim_ = true;
};

} // namespace vardelo
