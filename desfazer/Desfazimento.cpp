#include "desfazer/Desfazimento.h"

#include "db/ArquivoIni.h"
#include "db/Comando.h"
#include "db/Erros.h"
#include "db/Roda.h"
#include "db/TabelaCatalogo.h"
#include "db/Texto.h"
#include "desfazer/ConferenciaValores.h"
#include "desfazer/Preenchimentos.h"
#include "diario/DiarioSqlite.h"
#include "sessao/Conecta.h"
#include "sessao/Unidade.h"

#include <algorithm>
#include <map>
#include <set>

namespace vardelo {

namespace {

constexpr const char* kSavepoint = "VARDELO_DESFAZ";

std::string Legivel(const ValorColuna& v) {
    return v.nulo ? "nulo" : TextoLegivel(v);
}

// How a row of the journal is found again: by its key, or by every column that is not a blob
// (the changed one excepted) in a table without a key.
struct Localizador {
    std::string onde; // "A = ? AND B IS NOT DISTINCT FROM ? ..."
    std::vector<ValorColuna> valores;
    std::string descricao; // "TB_Clientes CLI_CODIGO=12"
};

class Revertedor {
public:
    explicit Revertedor(Sessao& sessao) : c_(sessao) {}

    // Puts the duplicate back as one unit in both databases, or refuses it with the reason
    // (left as the merge left it). Raises only when the databases' pending work is gone.
    DuplicataRevertida Reverte(const DuplicataDiario& d, const std::string& escolha);

private:
    Conexao& ConexaoDe(const LinhaImagem& l) { return l.financeiro ? c_.Financeiro() : c_.Zirel(); }
    // The table as the catalog has it; ObjetoDesconhecido when it is gone.
    const TabelaCatalogo& Tabela(Conexao& conexao, const std::string& nome);
    Localizador Localiza(Conexao& conexao, const LinhaImagem& l);
    std::optional<std::string> Verifica(const DuplicataDiario& d, const std::string& escolha,
                                        bool& naoGravada);
    void Aplica(const DuplicataDiario& d, DuplicataRevertida& r);
    bool Existe(Conexao& conexao, const char* tabela, const char* coluna, int32_t codigo);

    Sessao& c_;
    std::map<std::pair<Conexao*, std::string>, TabelaCatalogo> catalogo_;
};

// A catalog name as the statement writes it; one that cannot be written refuses the duplicate.
std::string Citado(const std::string& nome, unsigned short dialeto) {
    try {
        return Identificador(nome, dialeto);
    } catch (const ErroCliente& e) {
        throw ObjetoDesconhecido(e.what());
    }
}

const ValorColuna* Coluna(const LinhaImagem& l, const std::string& nome) {
    for (const ValorColuna& v : l.valores)
        if (v.coluna == nome)
            return &v;
    return nullptr;
}

const TabelaCatalogo& Revertedor::Tabela(Conexao& conexao, const std::string& nome) {
    auto& t = catalogo_[{&conexao, nome}];
    if (t.nome.empty())
        t = LeTabela(conexao, nome);
    if (t.colunas.empty())
        throw ObjetoDesconhecido("a tabela " + nome + " não existe mais na base " + conexao.NomeBanco());
    return t;
}

Localizador Revertedor::Localiza(Conexao& conexao, const LinhaImagem& l) {
    const TabelaCatalogo& t = Tabela(conexao, l.tabela);
    const unsigned short dialeto = conexao.Dialeto();
    Localizador loc;
    loc.descricao = l.tabela;
    std::vector<std::string> colunas = t.chave;
    const bool porChave = !colunas.empty();
    if (!porChave)
        for (const ValorColuna& v : l.valores)
            if (!v.EhBlob() && v.coluna != l.colunaAlterada)
                colunas.push_back(v.coluna);
    for (const std::string& nome : colunas) {
        const ValorColuna* v = Coluna(l, nome);
        if (!v)
            throw ObjetoDesconhecido("O diário não guarda a coluna " + nome + " de " + l.tabela);
        loc.onde += std::string(loc.onde.empty() ? "" : " AND ") + Citado(nome, dialeto) +
                    (porChave ? " = ?" : " IS NOT DISTINCT FROM ?");
        loc.valores.push_back(*v);
        if (porChave)
            loc.descricao += " " + nome + "=" + Legivel(*v);
    }
    if (!porChave)
        loc.descricao += " (linha sem chave primária)";
    return loc;
}

bool Revertedor::Existe(Conexao& conexao, const char* tabela, const char* coluna, int32_t codigo) {
    return !Roda(conexao, std::string("SELECT 1 FROM ") + tabela + " WHERE " + coluna + " = ?",
                 {ValorInteiro(codigo)})
                .linhas.empty();
}

std::optional<std::string> Revertedor::Verifica(const DuplicataDiario& d, const std::string& escolha,
                                                bool& naoGravada) {
    int existentes = 0, excluidas = 0, antes = 0, alteradas = 0;
    std::optional<std::string> motivo;
    for (const LinhaImagem& l : d.linhas) {
        Conexao& conexao = ConexaoDe(l);
        const Localizador loc = Localiza(conexao, l);
        const std::string tabela = Citado(Tabela(conexao, l.tabela).nome, conexao.Dialeto());
        if (l.excluida) {
            ++excluidas;
            if (!Roda(conexao, "SELECT 1 FROM " + tabela + " WHERE " + loc.onde, loc.valores)
                     .linhas.empty()) {
                ++existentes;
                if (!motivo)
                    motivo = "a linha " + loc.descricao +
                             " excluída pela unificação existe de novo (código ocupado)";
            }
            continue;
        }
        ++alteradas;
        const std::string coluna = Citado(l.colunaAlterada, conexao.Dialeto());
        const ValorColuna* anterior = Coluna(l, l.colunaAlterada);
        if (!anterior)
            throw ObjetoDesconhecido("O diário não guarda a coluna " + l.colunaAlterada + " de " + l.tabela);
        // A row without a key is found by its values, which an untouched row of the survivor may
        // share: one still holding the old value says first that this one never moved.
        if (l.semChave) {
            std::vector<ValorColuna> valores = loc.valores;
            valores.push_back(*anterior);
            if (!Roda(conexao,
                      "SELECT 1 FROM " + tabela + " WHERE " + loc.onde + " AND " + coluna +
                          " IS NOT DISTINCT FROM ?",
                      valores)
                     .linhas.empty()) {
                ++antes;
                if (!motivo)
                    motivo = "a linha " + loc.descricao + " voltou a apontar para " + Legivel(*anterior);
                continue;
            }
        }
        std::vector<ValorColuna> valores = loc.valores;
        valores.push_back(ValorInteiro(l.valorNovo));
        if (!Roda(conexao, "SELECT 1 FROM " + tabela + " WHERE " + loc.onde + " AND " + coluna + " = ?",
                  valores)
                 .linhas.empty())
            continue;
        // Not where the merge left it: back where it was, somewhere else, or gone.
        const auto linhas =
            Roda(conexao, "SELECT " + coluna + " FROM " + tabela + " WHERE " + loc.onde, loc.valores).linhas;
        if (!linhas.empty() && linhas.front().front().bytes == anterior->bytes &&
            linhas.front().front().nulo == anterior->nulo) {
            ++antes;
            if (!motivo)
                motivo = "a linha " + loc.descricao + " voltou a apontar para " + Legivel(*anterior);
            continue;
        }
        if (!motivo)
            motivo = linhas.empty()
                         ? "a linha " + loc.descricao + " não existe mais"
                         : "a linha " + loc.descricao + " aponta agora para " +
                               Legivel(linhas.front().front()) + ", não para " + std::to_string(l.valorNovo);
    }
    // Everything as it was before the merge: the merge of this duplicate was never committed.
    if (existentes == excluidas && antes == alteradas) {
        naoGravada = true;
        return std::nullopt;
    }
    if (motivo)
        return motivo;
    const bool pessoas = escolha == "financeiro";
    if (pessoas ? !Existe(c_.Financeiro(), "TB_Pessoas", "PES_CODIGO", d.sobrevivente)
                : !Existe(c_.Zirel(), "TB_Clientes", "CLI_CODIGO", d.sobrevivente))
        return "o sobrevivente " + std::to_string(d.sobrevivente) + " não existe mais";
    const bool movida = std::any_of(d.linhas.begin(), d.linhas.end(),
                                    [](const LinhaImagem& l) { return l.financeiro && !l.excluida; });
    if (!pessoas && movida && d.sobreviventeFinanceiro != 0 &&
        !Existe(c_.Financeiro(), "TB_Pessoas", "PES_CODIGO", d.sobreviventeFinanceiro))
        return "a pessoa " + std::to_string(d.sobreviventeFinanceiro) + " do sobrevivente não existe mais";
    return std::nullopt;
}

void Revertedor::Aplica(const DuplicataDiario& d, DuplicataRevertida& r) {
    // The merge's statements in reverse: deleted rows come back before rows point to them again.
    std::vector<const LinhaImagem*> ordem;
    for (const LinhaImagem& l : d.linhas)
        ordem.push_back(&l);
    std::stable_sort(ordem.begin(), ordem.end(),
                     [](const LinhaImagem* a, const LinhaImagem* b) { return a->passo > b->passo; });
    for (const LinhaImagem* l : ordem) {
        Conexao& conexao = ConexaoDe(*l);
        const TabelaCatalogo& t = Tabela(conexao, l->tabela);
        const std::string tabela = Citado(t.nome, conexao.Dialeto());
        long alteradas = 0;
        if (l->excluida) {
            std::string colunas, marcas;
            for (const ValorColuna& v : l->valores) {
                if (std::find(t.colunas.begin(), t.colunas.end(), v.coluna) == t.colunas.end())
                    throw ErroCliente("a coluna " + v.coluna + " de " + l->tabela + " não existe mais");
                colunas += (colunas.empty() ? "" : ", ") + Citado(v.coluna, conexao.Dialeto());
                marcas += marcas.empty() ? "?" : ", ?";
            }
            alteradas = Roda(conexao, "INSERT INTO " + tabela + " (" + colunas + ") VALUES (" + marcas + ")",
                             l->valores)
                            .alteradas;
            ++r.reinseridas;
        } else {
            const Localizador loc = Localiza(conexao, *l);
            const std::string coluna = Citado(l->colunaAlterada, conexao.Dialeto());
            std::vector<ValorColuna> valores{*Coluna(*l, l->colunaAlterada)};
            valores.insert(valores.end(), loc.valores.begin(), loc.valores.end());
            valores.push_back(ValorInteiro(l->valorNovo));
            alteradas = Roda(conexao,
                             "UPDATE " + tabela + " SET " + coluna + " = ? WHERE " + loc.onde + " AND " +
                                 coluna + " = ?" + (t.chave.empty() ? " ROWS 1" : ""),
                             valores)
                            .alteradas;
            ++r.devolvidas;
        }
        if (alteradas != 1)
            throw ErroCliente("a linha " + Localiza(conexao, *l).descricao + " mudou durante o desfazer");
    }
}

DuplicataRevertida Revertedor::Reverte(const DuplicataDiario& d, const std::string& escolha) {
    DuplicataRevertida r;
    r.duplicata = d;
    r.duplicata.linhas.clear();
    bool naoGravada = false;
    std::optional<std::string> motivo;
    try {
        motivo = Verifica(d, escolha, naoGravada);
    } catch (const ObjetoDesconhecido& e) {
        motivo = e.what(); // a table or column the journal names is gone
    }
    if (motivo) {
        r.estado = EstadoDuplicata::kRecusada;
        r.motivo = *motivo;
        return r;
    }
    if (naoGravada) {
        r.estado = EstadoDuplicata::kNaoGravada;
        return r;
    }
    auto toca = [&](bool financeiro) {
        return std::any_of(d.linhas.begin(), d.linhas.end(),
                           [&](const LinhaImagem& l) { return l.financeiro == financeiro; }) ||
               std::any_of(d.preenchimentos.begin(), d.preenchimentos.end(),
                           [&](const Preenchimento& p) { return p.financeiro == financeiro; });
    };
    Unidade unidade(c_, toca(false), toca(true), kSavepoint);
    try {
        // The filled fields first: the merge read its rows before it filled them.
        r.restaurados = RestauraPreenchimentos(c_.Zirel(), c_.Financeiro(), d, r.camposMantidos);
        Aplica(d, r);
    } catch (const std::exception& e) {
        // The duplicate stays as the merge left it, on both sides; when that cannot be kept
        // apart from the rest (a side lost its work), nothing of the undo is kept.
        if (!unidade.Desfaz())
            throw;
        DuplicataRevertida recusada;
        recusada.duplicata = r.duplicata;
        recusada.estado = EstadoDuplicata::kRecusada;
        recusada.motivo = e.what();
        return recusada;
    }
    unidade.Libera(true);
    r.estado = EstadoDuplicata::kRevertida;
    return r;
}

// Whether an earlier undo of the journal was committed: so its record says (an end left in
// limbo is committed by the next connection), or, when it stopped before recording its end, its
// own journal; an undo whose end is unknown counts as committed.
bool Confirmado(const DesfazimentoDiario& d) {
    if (d.estado == FimDiario::kConfirmada || d.estado == FimDiario::kLimbo)
        return true;
    if (d.estado != kDesfazimentoIniciado)
        return false;
    try {
        const ConteudoDiario proprio = LeDiario(d.diario);
        return proprio.fins.empty() || proprio.fins.back().first != FimDiario::kDesfeita;
    } catch (const std::exception&) {
        return true;
    }
}

// The journal's databases must be the ones the suite's settings files name.
void ConfereBases(const CabecalhoDiario& cabecalho, const std::filesystem::path& suite,
                  const std::filesystem::path& arquivo) {
    for (const auto& [pasta, banco] : {std::pair{kPastaQuenlo, &cabecalho.bancoClientes},
                                       std::pair{kPastaFinanceiro, &cabecalho.bancoFinanceiro}}) {
        if (banco->empty())
            continue;
        std::string daSuite;
        try {
            daSuite = LeValorIni(ArquivoBase(suite, pasta), "BANCO", "CAMINHOLOCAL");
        } catch (const std::exception&) {
        }
        if (daSuite != *banco)
            throw DiarioDeOutrasBases("O diário " + arquivo.string() + " é da base " + *banco +
                                      ", mas a suíte em " + suite.string() + " usa " +
                                      (daSuite.empty() ? "nenhuma base" : daSuite) + " no " + pasta +
                                      ". Nada foi desfeito");
    }
}

// The duplicates of the journal to put back, in merge order; refuses a journal that is not a
// merge's, one already undone, and a document without duplicates in it.
std::vector<const DuplicataDiario*>
Unidades(const ConteudoDiario& conteudo, const std::filesystem::path& arquivo, const OpcoesDesfazer& opcoes) {
    if (conteudo.cabecalho.escolha == "desfazer")
        throw ErroDiario("O diário " + arquivo.string() + " é de um desfazer, não de uma unificação");
    if (opcoes.suite)
        ConfereBases(conteudo.cabecalho, *opcoes.suite, arquivo);
    // Duplicates an earlier undo of this journal put back: never written over again.
    std::set<int64_t> revertidas;
    const DesfazimentoDiario* ultimo = nullptr;
    for (const DesfazimentoDiario& d : conteudo.desfazimentos)
        if (Confirmado(d)) {
            revertidas.insert(d.revertidas.begin(), d.revertidas.end());
            ultimo = &d;
        }
    std::vector<const DuplicataDiario*> unidades;
    bool jaRevertidas = false;
    for (const DuplicataDiario& d : conteudo.duplicatas)
        if (d.estado == EstadoDuplicata::kUnificada &&
            (!opcoes.documento || d.documento == *opcoes.documento)) {
            if (revertidas.count(d.id))
                jaRevertidas = true;
            else
                unidades.push_back(&d);
        }
    if (unidades.empty() && jaRevertidas)
        throw ErroDiario("O diário " + arquivo.string() + " já foi desfeito em " + ultimo->momento +
                         ", pelo desfazer do diário " + ultimo->diario +
                         ". Desfazê-lo de novo escreveria as imagens antigas sobre o que mudou depois.");
    if (opcoes.documento && unidades.empty())
        throw ErroDiario("O documento " + *opcoes.documento + " não tem duplicatas unificadas no diário " +
                         arquivo.string());
    return unidades;
}

// The undo's own journal, and the merge journal's record that it is being undone; none in a
// preview.
std::optional<DesfazimentoDiario> AbreDiarios(Sessao& c, const ConteudoDiario& conteudo,
                                              const std::filesystem::path& arquivo,
                                              const OpcoesDesfazer& opcoes, const FabricaDiario& fabrica,
                                              ResultadoDesfazer& resultado) {
    if (!fabrica || opcoes.simular)
        return std::nullopt;
    CabecalhoDiario cabecalho = conteudo.cabecalho;
    cabecalho.inicio = AgoraLocal();
    cabecalho.maquina = NomeMaquina();
    cabecalho.versao = VersaoPrograma();
    cabecalho.escolha = "desfazer";
    cabecalho.diarioDesfeito = arquivo.string();
    resultado.diario = c.AbreDiario(fabrica, cabecalho, resultado.mensagens);
    // Before any change: a merge journal that cannot say it is being undone is not undone.
    DesfazimentoDiario anotado{cabecalho.inicio,
                               opcoes.documento.value_or(""),
                               resultado.diario.string(),
                               kDesfazimentoIniciado,
                               {}};
    AnotaDesfazimento(arquivo, anotado);
    return anotado;
}

// Tells the undo's journal of a duplicate as the undo left it.
void Anota(Sessao& c, const DuplicataRevertida& r) {
    Diario* diario = c.DiarioAtual();
    if (!diario)
        return;
    DuplicataDiario d = r.duplicata;
    d.estado = r.estado;
    d.detalhe = r.motivo;
    for (const std::string& campo : r.camposMantidos)
        d.detalhe += (d.detalhe.empty() ? "" : "; ") + campo;
    const int64_t id = diario->InicioDuplicata(d);
    if (r.reinseridas)
        diario->Comando(id, 1, "Reinsere", "", r.reinseridas);
    if (r.devolvidas)
        diario->Comando(id, 2, "Devolve", "", r.devolvidas);
    if (r.restaurados)
        diario->Comando(id, 3, "Restaura", "", r.restaurados);
}

// Records what was put back, commits both databases in two phases and records how that ended.
void Confirma(Sessao& c, const std::filesystem::path& arquivo,
              const std::vector<const DuplicataDiario*>& unidades, const ResultadoDesfazer& resultado,
              std::optional<DesfazimentoDiario>& anotado, const ObservadorDuasFases& observador) {
    if (anotado) {
        // What is put back is recorded before it is committed.
        for (size_t i = 0; i < unidades.size(); ++i)
            if (resultado.duplicatas[i].estado == EstadoDuplicata::kRevertida)
                anotado->revertidas.push_back(unidades[unidades.size() - 1 - i]->id);
        try {
            AnotaDesfazimento(arquivo, *anotado);
        } catch (...) {
            c.DesfazPendentes();
            throw;
        }
    }
    auto fim = [&](const char* estado) {
        if (!anotado)
            return;
        try {
            anotado->estado = estado;
            AnotaDesfazimento(arquivo, *anotado);
        } catch (const std::exception&) {
            // The undo's own journal says how it ended; a later undo reads it there.
        }
    };
    try {
        c.ConfirmaPendentes(observador);
    } catch (...) {
        // Both sides prepared and one not committed: the undo is committed by the next
        // connection, never undone.
        fim(c.FimEmLimbo() ? FimDiario::kLimbo : FimDiario::kDesfeita);
        throw;
    }
    fim(FimDiario::kConfirmada);
}

} // namespace

ResultadoDesfazer Desfaz(Sessao& c, const std::filesystem::path& arquivo, const OpcoesDesfazer& opcoes,
                         const FabricaDiario& fabrica) {
    const ConteudoDiario conteudo = LeDiario(arquivo);
    const std::vector<const DuplicataDiario*> unidades = Unidades(conteudo, arquivo, opcoes);

    ResultadoDesfazer resultado;
    const Escolha escolha =
        Escolha::DosBancos(conteudo.cabecalho.bancoClientes, conteudo.cabecalho.bancoFinanceiro);
    resultado.mensagens = Conecta(c, escolha, nullptr).limbo;
    ConfereValores(c, unidades);
    ConferePreenchimentos(c.Zirel(), c.Financeiro(), unidades);
    if (opcoes.aposConectar)
        opcoes.aposConectar(c);
    std::optional<DesfazimentoDiario> anotado = AbreDiarios(c, conteudo, arquivo, opcoes, fabrica, resultado);
    if (escolha.UsaClientes() && escolha.UsaFinanceiro())
        c.Vincula();

    Revertedor revertedor(c);
    for (auto it = unidades.rbegin(); it != unidades.rend(); ++it) {
        DuplicataRevertida r = revertedor.Reverte(**it, conteudo.cabecalho.escolha);
        Anota(c, r);
        resultado.duplicatas.push_back(std::move(r));
    }
    if (opcoes.simular) {
        c.DesfazPendentes();
        return resultado;
    }
    Confirma(c, arquivo, unidades, resultado, anotado, opcoes.observador);
    return resultado;
}

} // namespace vardelo
