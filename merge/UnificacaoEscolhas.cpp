// The run's groups as the technician decides them: spellings joined, a reviewed plan.
#include "merge/Consultas.h"
#include "merge/Unificacao.h"

#include <algorithm>
#include <map>

namespace vardelo {

namespace {

std::string TabelaDo(const std::string& colunaDocumento) {
    return colunaDocumento == "PES_CGCCPF" ? "TB_Pessoas" : "TB_Clientes";
}

} // namespace

// Lists the run's groups, from the reviewed plan if there is one, else from the database. The key
// in especiais_ is the group's index in the returned list, and Escolhe looks it up by that index,
// so the list must not be reordered or filtered afterwards. Entries are only added or overwritten
// here: one left from an earlier run would attach to whichever group now has its index.
std::vector<std::string> Unificador::LeGrafias(const Lado& lado) {
    std::vector<std::string> documentos;
    if (escolhas_.plano) {
        for (const GrupoPlano& g : *escolhas_.plano) {
            // A plan group without a Duplicata has nothing to merge and is left out, though
            // ConferePlano still checks it.
            const bool merge = std::any_of(g.membros.begin(), g.membros.end(),
                                           [](const MembroPlano& m) { return m.papel == Papel::Duplicata; });
            if (!merge || naoUnificar_.Contem(g.documento))
                continue;
            especiais_[documentos.size()] = {g, true};
            documentos.push_back(g.documento);
        }
        return documentos;
    }
    // Every spelling with its rows, joined by digits: the database's grouping sees one spelling.
    Consulta grafias("Q_Grafias", lado.conexao,
                     {"SELECT " + lado.documento + ", CAST(COUNT(*) AS INTEGER) AS LINHAS FROM " +
                          TabelaDo(lado.documento),
                      "WHERE " + lado.documento + " <> '' GROUP BY " + lado.documento},
                     {{lado.documento, TipoCampo::Texto, kTamanhoDocumento}, {"LINHAS", TipoCampo::Inteiro}});
    grafias.Open();
    grafias.FetchAll();
    std::map<std::string, std::pair<std::vector<std::string>, int>> porDigitos;
    for (grafias.First(); !grafias.Eof(); grafias.Next()) {
        std::string documento = Documento(grafias, lado.documento);
        // Spellings such as "12.345-6" and "123456" share the key "123456"; a new key starts with
        // no spellings and a count of 0.
        auto& [lista, linhas] = porDigitos[SoDigitos(documento)];
        lista.push_back(std::move(documento));
        // Summed across spellings: one row under each of two spellings reaches the 2 needed below,
        // although neither spelling repeats.
        linhas += grafias.Inteiro("LINHAS").value_or(0);
    }
    grafias.Close();
    for (auto& [digitos, grupo] : porDigitos) {
        auto& [lista, linhas] = grupo;
        // Placeholders (no digits, or all alike) stay out however they are spelled.
        if (linhas < 2 || DocumentoGenerico(digitos) || naoUnificar_.Contem(digitos))
            continue;
        // One spelling with several rows is an ordinary group: it keeps the spelling as read and
        // gets no entry in especiais_.
        if (lista.size() == 1) {
            documentos.push_back(lista.front());
            continue;
        }
        Especial especial;
        especial.grupo.documento = digitos;
        especial.grupo.grafiasUnidas = true;
        // These members only carry spellings. Their codes are 0 and their role is not used,
        // because doPlano stays false and Escolhe then takes roles from the order of the rows.
        for (const std::string& grafia : lista)
            especial.grupo.membros.push_back({0, grafia, 0, 0, {}, Papel::Duplicata});
        especiais_[documentos.size()] = std::move(especial);
        documentos.push_back(digitos);
    }
    return documentos;
}

std::vector<Linha> Unificador::LeGrupoEspecial(const Lado& lado, const GrupoPlano& grupo) {
    std::vector<Linha> linhas;
    for (const std::string& grafia : GrafiasDoGrupo(grupo))
        for (Linha& l : LeGrupo(lado, grafia))
            if (std::none_of(linhas.begin(), linhas.end(),
                             [&](const Linha& x) { return x.codigo == l.codigo; }))
                linhas.push_back(std::move(l));
    // Rows arrive spelling by spelling, so 40, 12 and then 31 must become 40, 31, 12: without a
    // plan, Escolhe makes the first row the survivor.
    std::sort(linhas.begin(), linhas.end(),
              [](const Linha& a, const Linha& b) { return a.codigo > b.codigo; });
    return linhas;
}

// Compares both ways, plan members against rows and then rows against members. It only appends to
// `diferencas`; the callers raise when that is not empty.
void Unificador::Diferencas(const Lado& lado, const GrupoPlano& grupo, const std::vector<Linha>& linhas,
                            std::vector<std::string>& diferencas) {
    const std::string tabela = TabelaDo(lado.documento);
    for (const MembroPlano& m : grupo.membros) {
        const std::string onde =
            "linha " + std::to_string(m.linha) + ": o código " + std::to_string(m.codigo);
        const auto l =
            std::find_if(linhas.begin(), linhas.end(), [&](const Linha& x) { return x.codigo == m.codigo; });
        if (l == linhas.end()) {
            // Gone, or now holding another number.
            Consulta atual(
                "Q_Codigo", lado.conexao,
                {"SELECT " + lado.documento + " FROM " + tabela, "WHERE " + lado.codigo + " = :codigo"},
                {{lado.documento, TipoCampo::Texto, 0}});
            atual.DefineParametro("codigo", std::to_string(m.codigo));
            atual.Open();
            if (!atual.TemLinhas())
                diferencas.push_back(onde + " não existe em " + tabela);
            else
                diferencas.push_back(onde + " tem o documento \"" + atual.Texto(lado.documento).value_or("") +
                                     "\", não o do grupo \"" + grupo.documento + "\"");
            atual.Close();
            continue;
        }
        // The spelling must match exactly, so a number that only changed its punctuation is a
        // difference too.
        if (l->documento != m.documento)
            diferencas.push_back(onde + " tem o documento \"" + l->documento + "\", não \"" + m.documento +
                                 "\"");
        if (lado.integrado && l->financeiro != m.financeiro)
            diferencas.push_back(onde + " liga-se à pessoa " + std::to_string(l->financeiro) + ", não à " +
                                 std::to_string(m.financeiro));
    }
    // With 12 and 40 in the plan and 12, 40 and 57 read from the database, 57 is reported.
    for (const Linha& l : linhas)
        if (std::none_of(grupo.membros.begin(), grupo.membros.end(),
                         [&](const MembroPlano& m) { return m.codigo == l.codigo; }))
            diferencas.push_back("documento \"" + grupo.documento + "\": o código " +
                                 std::to_string(l.codigo) + " (\"" + l.nome +
                                 "\") está no grupo e não no plano");
}

// Gathers the differences of all groups before raising, so one exception reports them together.
// Call it only with a plan set, as the plan is dereferenced here.
void Unificador::ConferePlano(const Lado& lado) {
    std::vector<std::string> diferencas;
    for (const GrupoPlano& grupo : *escolhas_.plano)
        Diferencas(lado, grupo, LeGrupoEspecial(lado, grupo), diferencas);
    if (!diferencas.empty())
        throw PlanoDiferente(std::move(diferencas));
}

std::vector<Linha> Unificador::Escolhe(const Lado& lado, size_t indice, const std::string& documento,
                                       std::vector<Linha> linhas) {
    const auto especial = especiais_.find(indice);
    GrupoPlano decidido;
    decidido.documento = documento;
    decidido.grafiasUnidas = especial != especiais_.end() && especial->second.grupo.grafiasUnidas;
    std::vector<Linha> escolhidas;
    if (especial != especiais_.end() && especial->second.doPlano) {
        const GrupoPlano& plano = especial->second.grupo;
        // Checked again as it is merged: another program may have changed it since.
        std::vector<std::string> diferencas;
        Diferencas(lado, plano, linhas, diferencas);
        if (!diferencas.empty())
            throw PlanoDiferente(std::move(diferencas));
        // Two passes put the survivor first and then the duplicates in plan order. The search can
        // be dereferenced directly because an empty `diferencas` has just shown that each member
        // has its row.
        for (const Papel papel : {Papel::Sobrevivente, Papel::Duplicata})
            for (const MembroPlano& m : plano.membros)
                if (m.papel == papel)
                    escolhidas.push_back(*std::find_if(linhas.begin(), linhas.end(),
                                                       [&](const Linha& l) { return l.codigo == m.codigo; }));
        decidido.membros = plano.membros;
    } else {
        // Without a plan the first row survives, so the caller must pass the rows already in that
        // order.
        escolhidas = std::move(linhas);
        for (size_t k = 0; k < escolhidas.size(); ++k) {
            const Linha& l = escolhidas[k];
            decidido.membros.push_back({0, l.documento, l.codigo, l.financeiro, l.nome,
                                        k == 0 ? Papel::Sobrevivente : Papel::Duplicata});
        }
    }
    // A group with no rows is not recorded, so a position in decididos_ can be lower than
    // `indice`.
    if (!decidido.membros.empty())
        decididos_.push_back(std::move(decidido));
    return escolhidas;
}

} // namespace vardelo
