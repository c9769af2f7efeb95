#include "Unificacao.h"

#include "ConectaBase.h"
#include "Consultas.h"
#include "Rotinas.h"

namespace vardelo {

Componentes::Componentes(const Credenciais& credenciais)
    : DB_Zirel(ConfiguracaoZirel(), credenciais), DB_Financeiro(ConfiguracaoFinanceiro(), credenciais),
      Q_Clientes(CriaQ_Clientes(DB_Zirel)), Q_Pessoas(CriaQ_Pessoas(DB_Financeiro)),
      Q_Busca(CriaQ_Busca(DB_Zirel)), Q_BuscaFinanceiro(CriaQ_BuscaFinanceiro(DB_Financeiro)) {}

Unificador::Unificador(Componentes& componentes, Progresso& progresso,
                       std::function<std::filesystem::path()> pastaExecutavel)
    : c_(componentes), progresso_(progresso), pastaExecutavel_(std::move(pastaExecutavel)) {}

void Unificador::UnificaClientes() {
    Unifica(Sistema::Clientes);
}
void Unificador::UnificaPessoas() {
    Unifica(Sistema::Pessoas);
}
void Unificador::UnificaIntegrado() {
    Unifica(Sistema::Integrado);
}

bool Unificador::Conecta(Conexao& conexao, const char* pastaSistema) {
    return ConectaBase(conexao, pastaExecutavel_() / pastaSistema / "BaseZirel.ini", progresso_);
}

void Unificador::Unifica(Sistema sistema) {
    const bool pessoas = sistema == Sistema::Pessoas;
    if (pessoas) {
        if (!Conecta(c_.DB_Financeiro, "Zirel Financeiro"))
            return;
    } else {
        if (!Conecta(c_.DB_Zirel, "Zirel Quenlo"))
            return;
        if (sistema == Sistema::Integrado && !Conecta(c_.DB_Financeiro, "Zirel Financeiro"))
            return;
    }
    Consulta& busca = pessoas ? *c_.Q_BuscaFinanceiro : *c_.Q_Busca;
    Consulta& registros = pessoas ? *c_.Q_Pessoas : *c_.Q_Clientes;
    const std::string colunaDocumento = pessoas ? "PES_CGCCPF" : "CLI_CGCCPF";
    const std::string colunaCodigo = pessoas ? "PES_CODIGO" : "CLI_CODIGO";

    progresso_.DefineStatus("Aguarde, unificando clientes...");
    progresso_.ProcessaEventos();
    busca.Close();
    busca.Open();
    busca.FetchAll(); // the list of groups is fixed before the first change
    progresso_.DefineMaximo(busca.RecordCount());
    busca.First();
    int grupos = 0;
    while (!busca.Eof()) {
        registros.Close();
        const std::string documento = busca.Documento(colunaDocumento);
        registros.DefineParametro("cnpj", documento);
        registros.Open();
        if (registros.TemLinhas()) {
            registros.First();
            const int32_t sobrevivente = registros.Codigo(colunaCodigo);
            const int32_t sobreviventeFinanceiro =
                sistema == Sistema::Integrado ? registros.Codigo("CLI_CODIGOFINANCEIRO") : 0;
            progresso_.InicioGrupo(documento, sobrevivente, sobreviventeFinanceiro);
            registros.Next();
            while (!registros.Eof()) {
                MesclaDuplicata(sistema, sobrevivente, sobreviventeFinanceiro);
                if (progresso_.InterrupcaoPedida())
                    throw Interrompido(grupos);
                registros.Next();
            }
        }
        busca.Next();
        ++grupos;
        progresso_.DefinePosicao(progresso_.Posicao() + 1);
        progresso_.DefineStatus("Unificando clientes com CNPJ: " + busca.Documento(colunaDocumento));
        progresso_.ProcessaEventos();
        if (!busca.Eof() && progresso_.InterrupcaoPedida())
            throw Interrompido(grupos);
    }
    if (confirmarNoFim_) {
        // A finished run is made permanent before it is reported as done.
        if (sistema != Sistema::Clientes)
            c_.DB_Financeiro.Commit();
        if (sistema != Sistema::Pessoas)
            c_.DB_Zirel.Commit();
    }
    progresso_.DefineStatus("Processo finalizado com sucesso! - Foram unificados " +
                            std::to_string(progresso_.Maximo()) + " registros");
    progresso_.ProcessaEventos();
}

void Unificador::MesclaDuplicata(Sistema sistema, int32_t sobrevivente, int32_t sobreviventeFinanceiro) {
    Consulta& registros = sistema == Sistema::Pessoas ? *c_.Q_Pessoas : *c_.Q_Clientes;
    auto executa = [&](Conexao& conexao, const Rotina& rotina,
                       std::vector<std::pair<std::string, int32_t>> v) {
        const long linhas = ExecutaRotina(conexao, rotina, v);
        progresso_.ComandoExecutado(rotina.nome, rotina.tabela, linhas);
    };
    auto repontaFinanceiro = [&](int32_t ultimo, int32_t anterior) {
        for (const Rotina* rotina : RotinasFinanceiras())
            executa(c_.DB_Financeiro, *rotina, {{"Ultimo", ultimo}, {"Anterior", anterior}});
        executa(c_.DB_Financeiro, kExcluiPessoa, {{"codigo", anterior}});
    };

    if (sistema == Sistema::Pessoas) {
        const int32_t duplicata = registros.Codigo("PES_CODIGO");
        progresso_.InicioDuplicata(duplicata, duplicata, false);
        repontaFinanceiro(sobrevivente, duplicata);
        return;
    }
    const int32_t duplicata = registros.Codigo("CLI_CODIGO");
    const int32_t financeiro = sistema == Sistema::Integrado ? registros.Codigo("CLI_CODIGOFINANCEIRO") : 0;
    // Without a person on both sides, or with the same person on both, there is nothing to
    // move in the financial database and no person that may be deleted.
    const bool comFinanceiro = sistema == Sistema::Integrado && sobreviventeFinanceiro != 0 &&
                               financeiro != 0 && sobreviventeFinanceiro != financeiro;
    progresso_.InicioDuplicata(duplicata, financeiro, sistema == Sistema::Integrado && !comFinanceiro);
    executa(c_.DB_Zirel, kAtualizaContrato, {{"Ultimo", sobrevivente}, {"Anterior", duplicata}});
    executa(c_.DB_Zirel, kAtualizaMateriais, {{"Ultimo", sobrevivente}, {"Anterior", duplicata}});
    if (comFinanceiro)
        for (const Rotina* rotina : RotinasFinanceiras())
            executa(c_.DB_Financeiro, *rotina,
                    {{"Ultimo", sobreviventeFinanceiro}, {"Anterior", financeiro}});
    executa(c_.DB_Zirel, kExcluiCliente, {{"codigo", duplicata}});
    if (comFinanceiro)
        executa(c_.DB_Financeiro, kExcluiPessoa, {{"codigo", financeiro}});
}

} // namespace vardelo
