/*
 * Records what a run did, group by group, and writes it out as text. Events carry no reference to
 * their place: a duplicate joins the last group opened, and commands, fillings and outcomes go to
 * the last duplicate, so the calls must arrive in the order of the run. Escreve, EscreveTotais and
 * the counting methods derive their results from those records each time they are asked.
 */
#include "cli/Relatorio.h"

#include "diario/Preenchimento.h"
#include "merge/Rotinas.h"

#include <algorithm>
#include <map>

namespace vardelo::cli {

namespace {

bool EhExclusao(const std::string& rotina) {
    const Rotina* r = RotinaPorNome(rotina);
    // A routine that is not found counts as no deletion, so its rows end up among the repointed
    // ones.
    return r && r->exclusao;
}

std::string RotuloDe(const std::string& rotina, const std::string& tabela) {
    const Rotina* r = RotinaPorNome(rotina);
    // Names without a known routine fall back on the table text recorded with the command.
    return r ? Relatorio::Rotulo(*r) : tabela;
}

std::string TextoMotivo(SemFinanceiro motivo) {
    if (motivo == SemFinanceiro::Nao)
        return "";
    return std::string(" - passos financeiros omitidos (") + MotivoSemFinanceiro(motivo) + ")";
}

std::string Linhas(long n, const char* participio = nullptr) {
    // n = 1 with "excluída" gives "1 linha excluída"; 0 and 3 take the plural, as in "3 linhas
    // excluídas". The participle must therefore form its plural with a plain "s".
    std::string texto = std::to_string(n) + (n == 1 ? " linha" : " linhas");
    if (participio)
        texto += std::string(" ") + participio + (n == 1 ? "" : "s");
    return texto;
}

} // namespace

void Relatorio::InicioGrupo(const std::string& documento, int32_t sobrevivente,
                            int32_t sobreviventeFinanceiro) {
    grupos_.push_back({documento, sobrevivente, sobreviventeFinanceiro, {}});
}

void Relatorio::InicioDuplicata(const Duplicata& duplicata, SemFinanceiro motivo) {
    // A duplicate that arrives before any group gets an empty one, since back() on an empty list
    // is undefined.
    if (grupos_.empty())
        grupos_.emplace_back();
    DuplicataFeita d;
    // Copies only the Duplicata base of the record; the outcome fields keep their initial values.
    static_cast<Duplicata&>(d) = duplicata;
    d.motivo = motivo;
    grupos_.back().duplicatas.push_back(std::move(d));
}

// Only marks the duplicate. Its commands stay listed in the detail, while the totals leave them
// out.
void Relatorio::DuplicataDesfeita() {
    if (!grupos_.empty() && !grupos_.back().duplicatas.empty())
        grupos_.back().duplicatas.back().desfeita = true;
}

void Relatorio::Protegida(const Duplicata& duplicata, const std::string& referencias) {
    if (grupos_.empty())
        grupos_.emplace_back();
    DuplicataFeita d;
    static_cast<Duplicata&>(d) = duplicata;
    // This text is also the mark of a duplicate left whole: Protegidas and DuplicataConcluida test
    // whether it is empty, so `referencias` must not be.
    d.protegida = referencias;
    grupos_.back().duplicatas.push_back(std::move(d));
}

// The pointers refer to the report's own entries and must not outlive them.
std::vector<const DuplicataFeita*> Relatorio::Protegidas() const {
    std::vector<const DuplicataFeita*> protegidas;
    for (const GrupoFeito& g : grupos_)
        for (const DuplicataFeita& d : g.duplicatas)
            if (!d.protegida.empty())
                protegidas.push_back(&d);
    return protegidas;
}

void Relatorio::EscreveProtegidas(std::ostream& saida) const {
    const auto protegidas = Protegidas();
    if (protegidas.empty())
        return;
    // In the Financeiro system the codes belong to people, so both the label and the name lookup
    // change.
    const bool pessoas = sistema_ == Sistema::Financeiro;
    saida << "Não unificadas (tabelas fora do plano apontam para elas; veja --repontar): "
          << protegidas.size() << (protegidas.size() == 1 ? " duplicata\n" : " duplicatas\n");
    for (const DuplicataFeita* d : protegidas)
        saida << "  " << (pessoas ? "pessoa " : "cliente ") << ComNome(d->duplicata, pessoas) << ": "
              << d->protegida << "\n";
}

std::string Relatorio::Rotulo(const Rotina& rotina) {
    // The two person-link statements change one column of TB_Clientes, not its rows' existence.
    if (&rotina == &kAssumePessoa || &rotina == &kAtualizaPessoaClientes)
        return std::string(rotina.tabela) + ".CLI_CODIGOFINANCEIRO";
    return rotina.tabela;
}

void Relatorio::ComandoExecutado(const std::string& rotina, const std::string& tabela, long linhas) {
    // Without a duplicate to attach it to, the command is dropped; no placeholder is made, unlike
    // the missing group in InicioDuplicata.
    if (grupos_.empty() || grupos_.back().duplicatas.empty())
        return;
    grupos_.back().duplicatas.back().comandos.push_back({rotina, tabela, linhas});
}

void Relatorio::Preenchido(const Preenchimento& p) {
    if (grupos_.empty() || grupos_.back().duplicatas.empty())
        return;
    grupos_.back().duplicatas.back().preenchimentos.push_back(p);
}

// One text per duplicate code, in the shape TextoPlano takes for its last column. Undone and
// incomplete duplicates are included, unlike in CamposCompletados.
std::map<int32_t, std::string> Relatorio::Completados() const {
    std::map<int32_t, std::string> completados;
    for (const GrupoFeito& g : grupos_)
        for (const DuplicataFeita& d : g.duplicatas)
            for (const Preenchimento& p : d.preenchimentos) {
                std::string& texto = completados[d.duplicata];
                // Fillings are joined with " | ", and a null value leaves nothing after the sign:
                // A=1 followed by a null B gives "A=1 | B=".
                texto += (texto.empty() ? "" : " | ") + p.antes.coluna + "=" +
                         (p.depois.nulo ? std::string() : TextoLegivel(p.depois));
            }
    return completados;
}

int Relatorio::CamposCompletados() const {
    int campos = 0;
    for (const GrupoFeito& g : grupos_)
        for (const DuplicataFeita& d : g.duplicatas)
            if (d.completa && !d.desfeita)
                campos += static_cast<int>(d.preenchimentos.size());
    return campos;
}

void Relatorio::DuplicataConcluida() {
    // Also asked between groups, when the last duplicate may be one left whole.
    if (!grupos_.empty() && !grupos_.back().duplicatas.empty() &&
        grupos_.back().duplicatas.back().protegida.empty())
        grupos_.back().duplicatas.back().completa = true;
}

int Relatorio::DuplicatasCompletas() const {
    int n = 0;
    for (const GrupoFeito& g : grupos_)
        for (const DuplicataFeita& d : g.duplicatas)
            n += d.completa ? 1 : 0;
    return n;
}

std::vector<std::string> Relatorio::Tabelas() const {
    std::vector<std::string> tabelas;
    // Keeps the order of the plan's routines, which EscreveTotais uses for its lines.
    for (const Rotina* r : RotinasDoPlano(sistema_))
        tabelas.push_back(Rotulo(*r));
    return tabelas;
}

void Relatorio::DefineNomes(std::map<int32_t, std::string> clientes, std::map<int32_t, std::string> pessoas) {
    nomesClientes_ = std::move(clientes);
    nomesPessoas_ = std::move(pessoas);
}

std::string Relatorio::ComNome(int32_t codigo, bool pessoa) const {
    // Clients and people have separate maps because one number can be a code in both. A missing or
    // empty name leaves the code alone: 42 "X" or just 42.
    const auto& nomes = pessoa ? nomesPessoas_ : nomesClientes_;
    std::string texto = std::to_string(codigo);
    if (auto it = nomes.find(codigo); it != nomes.end() && !it->second.empty())
        texto += " \"" + it->second + "\"";
    return texto;
}

void Relatorio::Escreve(std::ostream& saida) const {
    const bool integrado = sistema_ == Sistema::Integrado;
    const bool pessoas = sistema_ == Sistema::Financeiro;
    for (const GrupoFeito& g : grupos_) {
        saida << "Grupo " << g.documento << ": sobrevivente " << ComNome(g.sobrevivente, pessoas);
        if (integrado)
            saida << " (financeiro " << ComNome(g.sobreviventeFinanceiro, true) << ")";
        saida << "\n";
        for (const DuplicataFeita& d : g.duplicatas) {
            saida << "  duplicata " << ComNome(d.duplicata, pessoas);
            if (integrado) {
                saida << " (financeiro " << ComNome(d.duplicataFinanceiro, true) << ")";
                saida << TextoMotivo(d.motivo);
            }
            // The first outcome that applies is the one shown: left whole, then undone, then
            // incomplete. A finished duplicate gets no remark.
            if (!d.protegida.empty())
                saida << " - não unificada, apontada por " << d.protegida;
            else if (d.desfeita)
                saida << " - recusada e desfeita nas duas bases";
            else if (!d.completa)
                saida << " - incompleta";
            saida << "\n";
            for (const ComandoFeito& c : d.comandos)
                saida << "    " << c.rotina << " " << c.tabela << ": " << Linhas(c.linhas) << "\n";
            for (const Preenchimento& p : d.preenchimentos)
                saida << "    completa " << TextoPreenchimento(p) << "\n";
        }
    }
    EscreveTotais(saida);
}

std::string Relatorio::FimDaPrevia() const {
    // Counts finished duplicates, so DuplicataConcluida must have run for the last one before this
    // is asked. The group count covers every group opened, even one with no finished duplicate.
    const int duplicatas = DuplicatasCompletas();
    const size_t grupos = grupos_.size();
    if (duplicatas == 0)
        return "Simulação concluída: nenhuma duplicata a unificar. Nada foi gravado.";
    return "Simulação concluída: " + std::to_string(duplicatas) +
           (duplicatas == 1 ? " duplicata" : " duplicatas") + " em " + std::to_string(grupos) +
           (grupos == 1 ? " grupo" : " grupos") +
           (duplicatas == 1 ? " seria unificada" : " seriam unificadas") + ". Nada foi gravado.";
}

void Relatorio::EscreveTotais(std::ostream& saida) const {
    std::map<std::string, long> excluidas, repontadas;
    for (const GrupoFeito& g : grupos_)
        for (const DuplicataFeita& d : g.duplicatas)
            for (const ComandoFeito& c : d.comandos)
                if (!d.desfeita)
                    (EhExclusao(c.rotina) ? excluidas : repontadas)[RotuloDe(c.rotina, c.tabela)] += c.linhas;
    saida << "Totais: " << grupos_.size() << (grupos_.size() == 1 ? " grupo, " : " grupos, ")
          << DuplicatasCompletas() << " duplicatas\n";
    std::vector<std::string> tabelas = Tabelas();
    // Extra labels come after the plan's tables, in the alphabetical order of the map.
    for (const auto& [tabela, linhas] : repontadas) // columns repointed besides the plan's
        if (std::find(tabelas.begin(), tabelas.end(), tabela) == tabelas.end())
            tabelas.push_back(tabela);
    for (const std::string& tabela : tabelas) {
        // A table may have both lines, deletions first; one that no counted command touched has
        // neither.
        if (auto it = excluidas.find(tabela); it != excluidas.end())
            saida << "  " << tabela << ": " << Linhas(it->second, "excluída") << "\n";
        if (auto it = repontadas.find(tabela); it != repontadas.end())
            saida << "  " << tabela << ": " << Linhas(it->second, "repontada") << "\n";
    }
}

} // namespace vardelo::cli
