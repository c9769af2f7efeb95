#include "merge/Decisao.h"

#include "merge/Consultas.h"

namespace vardelo {

namespace {

bool Aplica(Condicao condicao, SemFinanceiro motivo, bool comSistemaClientes) {
    switch (condicao) {
    case Condicao::Sempre:
        return true;
    case Condicao::MovePessoa:
        return motivo == SemFinanceiro::Nao;
    case Condicao::SobreviventeAssume:
        return motivo == SemFinanceiro::SobreviventeAssume;
    case Condicao::ComSistemaClientes:
        return comSistemaClientes;
    }
    return false;
}

} // namespace

void Decisor::Inicia(const Lado& lado, const std::vector<Passo>* plano, const Referencias* referencias,
                     bool comSistemaClientes) {
    lado_ = &lado;
    plano_ = plano;
    referencias_ = referencias;
    comSistemaClientes_ = comSistemaClientes;
    vinculosCompartilhados_.clear();
}

void Decisor::LeVinculos(Conexao& zirel) {
    vinculosCompartilhados_.clear();
    Consulta vinculos("Q_Vinculos", zirel,
                      {"SELECT CLI_CODIGOFINANCEIRO, CAST(COUNT(*) AS INTEGER) AS VINCULOS FROM TB_Clientes",
                       "WHERE CLI_CODIGOFINANCEIRO <> 0 GROUP BY CLI_CODIGOFINANCEIRO HAVING COUNT(*) > 1"},
                      {{"CLI_CODIGOFINANCEIRO", TipoCampo::Inteiro}, {"VINCULOS", TipoCampo::Inteiro}});
    vinculos.Open();
    for (vinculos.First(); !vinculos.Eof(); vinculos.Next())
        vinculosCompartilhados_[Codigo(vinculos, "CLI_CODIGOFINANCEIRO")] =
            vinculos.Inteiro("VINCULOS").value_or(0);
    vinculos.Close();
}

Tarefa Decisor::Decide(Grupo& grupo, const Linha& linha) {
    const bool integrado = lado_->integrado;
    Tarefa t;
    t.ehDuplicata = true;
    t.documento = grupo.documento;
    t.sobrevivente = grupo.sobrevivente;
    t.sobreviventeFinanceiro = lado_->Pessoa(grupo.sobrevivente, grupo.sobreviventeFinanceiro);
    t.nomeSobrevivente = grupo.nomeSobrevivente;
    t.duplicata = linha.codigo;
    t.duplicataFinanceiro = lado_->Pessoa(linha.codigo, linha.financeiro);
    t.nomeDuplicata = linha.nome;
    t.motivo = SemFinanceiro::SemPessoa;
    if (integrado) {
        const auto compartilhada = vinculosCompartilhados_.find(t.duplicataFinanceiro);
        // The duplicate itself links to its person; the others are the rest of the count.
        const int outros = compartilhada == vinculosCompartilhados_.end() ? 0 : compartilhada->second - 1;
        t.motivo = DecideFinanceiro(grupo.sobreviventeFinanceiro, t.duplicataFinanceiro, outros);
    }
    // Rows outside the plan that point at what this duplicate deletes keep it whole.
    t.protegida = referencias_->Protege(lado_->pessoas, t.duplicata);
    if (integrado && t.motivo == SemFinanceiro::Nao) {
        const std::string pessoa = referencias_->Protege(true, t.duplicataFinanceiro);
        t.protegida += (t.protegida.empty() || pessoa.empty() ? "" : ", ") + pessoa;
    }
    if (!t.protegida.empty())
        return t;
    for (const Passo& p : *plano_) {
        if (!Aplica(p.condicao, t.motivo, comSistemaClientes_))
            continue;
        t.passos.push_back(&p);
        t.valores.emplace_back(CodigoDoValor(p.primeiro, t), CodigoDoValor(p.segundo, t));
        (p.rotina->financeiro ? t.fin : t.zirel) = true;
    }

    // What the merged duplicate leaves for the next ones: a refused duplicate ends the run.
    if (!integrado)
        return t;
    if (t.motivo == SemFinanceiro::SobreviventeAssume) {
        // From here on the survivor's person is this one; its link count is unchanged (the
        // survivor replaces the deleted duplicate).
        grupo.sobreviventeFinanceiro = t.duplicataFinanceiro;
        return t;
    }
    if (auto it = vinculosCompartilhados_.find(t.duplicataFinanceiro); it != vinculosCompartilhados_.end()) {
        // The duplicate's row is gone, and with it one link to its person.
        if (--it->second < 2)
            vinculosCompartilhados_.erase(it);
    }
    return t;
}

} // namespace vardelo
