#include "merge/Unificacao.h"

#include "db/Comando.h"
#include "db/ConectaBase.h"
#include "db/Erros.h"
#include "merge/Consultas.h"
#include "merge/DiarioSqlite.h"
#include "merge/Rotinas.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

namespace vardelo {

namespace {

constexpr const char* kSavepoint = "VARDELO_DUPLICATA";
constexpr const char* kSavepointLote = "VARDELO_LOTE";
// A block's list of statements: per statement the routine's number (2 characters) and its two
// values (11 characters each, sign included), in a VARCHAR parameter of kTamanhoLista bytes.
// Its counts come back in a VARCHAR of at most 11 characters per statement ("n,").
constexpr int kLarguraItem = 24;
constexpr int kTamanhoLista = 32000;
constexpr int kComandosPorBloco = kTamanhoLista / kLarguraItem;

// Groups whose rows the batched engine reads with one statement.
constexpr int kGruposPorLeitura = 64;

// Times a duplicate whose rows another program changed while it ran is done again before it is
// left whole.
constexpr int kTentativas = 3;

// A document as the database compares it: trailing blanks do not count.
std::string SemBrancosFinais(std::string documento) {
    while (!documento.empty() && documento.back() == ' ')
        documento.pop_back();
    return documento;
}

// The routines of a run's steps that run on one database, in plan order: a block's routine numbers.
std::vector<const Rotina*> RotinasDoBanco(const std::vector<Passo>& plano, bool financeiro) {
    std::vector<const Rotina*> rotinas;
    for (const Passo& p : plano)
        if (p.rotina->financeiro == financeiro &&
            std::find(rotinas.begin(), rotinas.end(), p.rotina) == rotinas.end())
            rotinas.push_back(p.rotina);
    return rotinas;
}

// The block of a database: for each item of its list, the routine's own statement with the
// item's values in place of its placeholders, then that statement's row count appended to the
// output. The text is the same for every batch, so it is prepared once per run. Each routine's
// statement appears once, so the block stays far under the 256 contexts (tables read or
// changed) a request may hold, however long the list.
std::string TextoBloco(const std::vector<const Rotina*>& rotinas) {
    std::string texto = "EXECUTE BLOCK (lista VARCHAR(" + std::to_string(kTamanhoLista) +
                        ") CHARACTER SET NONE = ?)\nRETURNS (contagens VARCHAR(" +
                        std::to_string(kComandosPorBloco * 11) +
                        ") CHARACTER SET NONE)\nAS\n"
                        "  DECLARE i INTEGER = 1;\n  DECLARE k INTEGER;\n  DECLARE a INTEGER;\n"
                        "  DECLARE b INTEGER;\n  DECLARE n INTEGER;\nBEGIN\n  contagens = '';\n"
                        "  WHILE (i < CHAR_LENGTH(lista)) DO\n  BEGIN\n"
                        "    k = CAST(SUBSTRING(lista FROM i FOR 2) AS INTEGER);\n"
                        "    a = CAST(SUBSTRING(lista FROM i + 2 FOR 11) AS INTEGER);\n"
                        "    b = CAST(SUBSTRING(lista FROM i + 13 FOR 11) AS INTEGER);\n";
    for (size_t k = 0; k < rotinas.size(); ++k) {
        std::string sql = rotinas[k]->sql;
        for (int i = 0; i < 2; ++i) {
            if (!rotinas[k]->parametros[i])
                continue;
            const std::string marca = std::string(":") + rotinas[k]->parametros[i];
            for (size_t pos = sql.find(marca); pos != std::string::npos; pos = sql.find(marca, pos + 2))
                sql.replace(pos, marca.size(), i == 0 ? ":a" : ":b");
        }
        texto += std::string(k ? "    ELSE IF" : "    IF") + " (k = " + std::to_string(k) +
                 ") THEN\n    BEGIN\n      " + sql + ";\n      n = ROW_COUNT;\n    END\n";
    }
    return texto + "    contagens = contagens || n || ',';\n    i = i + " + std::to_string(kLarguraItem) +
           ";\n  END\n  SUSPEND;\nEND";
}

// A name for one run, unique enough to tell its two-phase records from any other run's.
std::string NovaExecucao() {
    const auto agora = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora).count();
    std::random_device aleatorio;
    return std::to_string(ms) + "-" + std::to_string(aleatorio());
}

// One duplicate's (or batch's) savepoints: set on each database the unit changes, rolled back to
// when a statement is refused. A unit that succeeds leaves its savepoint in place: the next
// unit's SAVEPOINT of the same name releases it, and the end of the transaction discards the
// last one, so releasing it would only cost a round trip per database and unit.
class Unidade {
public:
    Unidade(Componentes& c, bool zirel, bool financeiro, const char* nome = kSavepoint) : c_(c), nome_(nome) {
        if (zirel)
            Marca(c_.DB_Zirel);
        if (financeiro)
            Marca(c_.DB_Financeiro);
    }

    // Undoes the duplicate on every side. When that cannot be done, or when one side of
    // linked work lost its transaction, everything pending is rolled back: both databases are
    // then left as they were before the run, which still keeps them agreeing.
    void Desfaz() noexcept {
        bool inteiro = true;
        for (Conexao* conexao : marcadas_) {
            try {
                if (conexao->TransacaoAtiva())
                    conexao->ExecutaImediato(std::string("ROLLBACK TO SAVEPOINT ") + nome_);
                else
                    inteiro = false;
            } catch (...) {
                inteiro = false;
            }
        }
        if (c_.vinculadas && c_.DB_Zirel.TransacaoAtiva() != c_.DB_Financeiro.TransacaoAtiva())
            inteiro = false;
        if (!inteiro) {
            c_.DesfazPendentes();
            c_.vinculadas = false;
        }
    }

private:
    void Marca(Conexao& conexao) {
        conexao.ExecutaImediato(std::string("SAVEPOINT ") + nome_);
        marcadas_.push_back(&conexao);
    }

    Componentes& c_;
    const char* nome_;
    std::vector<Conexao*> marcadas_;
};

// A name column of the record query's current row; a name is only information.
std::string Nome(const Consulta& registros, const std::string& coluna) {
    try {
        return registros.Texto(coluna).value_or("");
    } catch (const std::exception&) {
        return {};
    }
}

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

Componentes::Componentes(const Credenciais& credenciais_)
    : credenciais(credenciais_), DB_Zirel(ConfiguracaoZirel(), credenciais_),
      DB_Financeiro(ConfiguracaoFinanceiro(), credenciais_), Q_Clientes(CriaQ_Clientes(DB_Zirel)),
      Q_Pessoas(CriaQ_Pessoas(DB_Financeiro)), Q_Busca(CriaQ_Busca(DB_Zirel)),
      Q_BuscaFinanceiro(CriaQ_BuscaFinanceiro(DB_Financeiro)) {}

Componentes::~Componentes() {
    if (DB_Zirel.Acao() == AcaoPadrao::Rollback || DB_Financeiro.Acao() == AcaoPadrao::Rollback) {
        DesfazPendentes();
        return;
    }
    try {
        ConfirmaPendentes();
    } catch (...) {
        // Both are rolled back by now, or left in limbo for the next connection to complete.
    }
}

void Componentes::ConfirmaPendentes(const ObservadorDuasFases& observador) {
    if (vinculadas && DB_Zirel.TransacaoAtiva() != DB_Financeiro.TransacaoAtiva()) {
        // One side's work is gone with its connection: the other must not be kept alone.
        Conexao& perdida = DB_Zirel.TransacaoAtiva() ? DB_Financeiro : DB_Zirel;
        DesfazPendentes();
        vinculadas = false;
        throw ErroCliente("A conexão com a base de dados do " + perdida.Sistema() +
                          " foi perdida: o trabalho pendente nas duas bases foi desfeito");
    }
    vinculadas = false;
    GravaDiario();
    try {
        ConfirmaJuntas(DB_Financeiro, DB_Zirel, execucao.empty() ? NovaExecucao() : execucao, observador);
    } catch (const std::exception& e) {
        const bool limbo = DB_Zirel.TransacaoPreparada() || DB_Financeiro.TransacaoPreparada();
        EncerraDiario(limbo ? FimDiario::kLimbo : FimDiario::kDesfeita, e.what());
        throw;
    }
    EncerraDiario(FimDiario::kConfirmada);
}

void Componentes::DesfazPendentes() noexcept {
    DesfazJuntas(DB_Financeiro, DB_Zirel);
    EncerraDiario(FimDiario::kDesfeita);
}

void Componentes::GravaDiario() {
    if (!diario)
        return;
    try {
        diario->Grava();
    } catch (...) {
        // Nothing is committed that the journal does not hold.
        DesfazPendentes();
        throw;
    }
}

void Componentes::EncerraDiario(const std::string& estado, const std::string& detalhe) noexcept {
    if (!diario)
        return;
    try {
        diario->Fim(estado, detalhe);
    } catch (const std::exception& e) {
        // The databases' end has happened; a journal that cannot say so is read as unfinished,
        // and the front end says it.
        fimNaoAnotado = diario->Caminho().string() + " (" + estado + "): " + e.what();
    } catch (...) {
        fimNaoAnotado = diario->Caminho().string() + " (" + estado + ")";
    }
    diario.reset();
}

const char* VersaoPrograma() {
    return VARDELO_VERSAO;
}

std::vector<std::string> ResolveLimbo(Componentes& c, Conexao& conexao) {
    std::vector<std::string> textos;
    for (const TransacaoEmLimbo& t : LimboDaFerramenta(conexao)) {
        // The transaction prepared second was prepared only after the first: both were, so
        // the run had decided to commit. The first one commits only if its partner was
        // prepared as well.
        bool confirmar = true;
        if (t.descricao.ordem == 1) {
            Conexao* parceiro = nullptr;
            std::unique_ptr<Conexao> temporaria;
            for (Conexao* outra : {&c.DB_Zirel, &c.DB_Financeiro})
                if (outra != &conexao && outra->Aberta() && outra->NomeBanco() == t.descricao.parceiro)
                    parceiro = outra;
            try {
                if (!parceiro) {
                    temporaria = std::make_unique<Conexao>(
                        ConfiguracaoConexao{"DB_Parceiro", "", t.descricao.parceiro, 3}, c.credenciais);
                    temporaria->Abre();
                    parceiro = temporaria.get();
                }
                confirmar = ParceiroPreparou(*parceiro, t.descricao.execucao);
            } catch (const std::exception& e) {
                throw ErroCliente(
                    "A transação " + std::to_string(t.id) + " da base de dados do " + conexao.Sistema() +
                    " ficou pendente (em limbo) após uma unificação interrompida, e a base " +
                    t.descricao.parceiro + ", que decide o seu destino, não pôde ser lida: " + e.what());
            }
        }
        EncerraLimbo(conexao, t.id, confirmar);
        textos.push_back("Uma unificação anterior parou entre as confirmações das duas bases. A transação " +
                         std::to_string(t.id) + ", pendente (em limbo) na base de dados do " +
                         conexao.Sistema() + ", foi " + (confirmar ? "confirmada" : "desfeita") +
                         " para concordar com a base " + t.descricao.parceiro + ".");
    }
    return textos;
}

Unificador::Unificador(Componentes& componentes, Progresso& progresso,
                       std::function<std::filesystem::path()> pastaExecutavel)
    : c_(componentes), progresso_(progresso), pastaExecutavel_(std::move(pastaExecutavel)),
      leitor_(componentes.DB_Zirel, componentes.DB_Financeiro) {}

Resultado Unificador::UnificaClientes() {
    return Unifica(Sistema::Quenlo);
}
Resultado Unificador::UnificaPessoas() {
    return Unifica(Sistema::Financeiro);
}
Resultado Unificador::UnificaIntegrado() {
    return Unifica(Sistema::Integrado);
}

bool Unificador::Conecta(Conexao& conexao, const char* pastaSistema) {
    if (!ConectaBase(conexao, pastaExecutavel_() / pastaSistema / "BaseZirel.ini",
                     [this](const std::string& texto) { progresso_.Mensagem(texto); }))
        return false;
    for (const std::string& texto : ResolveLimbo(c_, conexao)) {
        eventos_.push_back(texto);
        progresso_.Mensagem(texto);
    }
    return true;
}

void Unificador::LeVinculos() {
    vinculosCompartilhados_.clear();
    Consulta vinculos("Q_Vinculos", c_.DB_Zirel,
                      {"SELECT CLI_CODIGOFINANCEIRO, CAST(COUNT(*) AS INTEGER) AS VINCULOS FROM TB_Clientes",
                       "WHERE CLI_CODIGOFINANCEIRO <> 0 GROUP BY CLI_CODIGOFINANCEIRO HAVING COUNT(*) > 1"},
                      {{"CLI_CODIGOFINANCEIRO", TipoCampo::Inteiro}, {"VINCULOS", TipoCampo::Inteiro}});
    vinculos.Open();
    for (vinculos.First(); !vinculos.Eof(); vinculos.Next())
        vinculosCompartilhados_[Codigo(vinculos, "CLI_CODIGOFINANCEIRO")] =
            vinculos.Inteiro("VINCULOS").value_or(0);
    vinculos.Close();
}

void Unificador::ConfirmaUsadas(bool zirel, bool financeiro) {
    const std::shared_ptr<void> guarda = guardaFim_ ? guardaFim_() : nullptr;
    if (zirel && financeiro) {
        c_.ConfirmaPendentes(observador_);
        return;
    }
    c_.GravaDiario();
    if (financeiro)
        c_.DB_Financeiro.ConfirmaSeAtiva();
    if (zirel)
        c_.DB_Zirel.ConfirmaSeAtiva();
    c_.EncerraDiario(FimDiario::kConfirmada);
}

bool Unificador::CriaDiario(Sistema sistema, bool usaZirel, bool usaFinanceiro, Resultado& resultado) {
    FabricaDiario fabrica = fabricaDiario_;
    if (!fabrica && confirmarNoFim_)
        fabrica = [pasta = PastaDiarios()](const CabecalhoDiario& cabecalho) -> std::unique_ptr<Diario> {
            return DiarioSqlite::CriaNaPasta(pasta, cabecalho);
        };
    std::vector<std::string> eventos = std::move(anotados_);
    anotados_.clear();
    eventos.insert(eventos.end(), eventos_.begin(), eventos_.end());
    eventos_.clear();
    if (!fabrica)
        return true;
    const CabecalhoDiario cabecalho{AgoraLocal(),
                                    NomeMaquina(),
                                    VersaoPrograma(),
                                    NomeSistema(sistema),
                                    usaZirel ? c_.DB_Zirel.NomeBanco() : "",
                                    usaFinanceiro ? c_.DB_Financeiro.NomeBanco() : "",
                                    ""};
    try {
        std::shared_ptr<Diario> diario = fabrica(cabecalho);
        if (!diario)
            return true; // the front end keeps none for this run
        for (const std::string& texto : eventos)
            diario->Evento(texto);
        diario->Grava();
        resultado.diario = diario->Caminho();
        c_.diario = std::move(diario);
    } catch (const std::exception& e) {
        // Nothing has been changed yet: without a journal the merge does not start.
        progresso_.Mensagem(std::string(e.what()) + ". A unificação não foi iniciada.");
        resultado.fim = Resultado::Fim::SemDiario;
        return false;
    }
    return true;
}

void Unificador::EncerraRunAnterior() {
    // Work that an earlier run left pending in both databases ends together, before a connect
    // step commits one side alone; work of a journalled run ends here too, so that its
    // journal says how.
    eventos_.clear();
    leitor_.Reinicia();
    if (c_.vinculadas || (c_.DB_Zirel.TransacaoAtiva() && c_.DB_Financeiro.TransacaoAtiva()) ||
        (c_.diario && (c_.DB_Zirel.TransacaoAtiva() || c_.DB_Financeiro.TransacaoAtiva()))) {
        if (confirmarNoFim_)
            c_.ConfirmaPendentes(observador_);
        else
            c_.DesfazPendentes();
    }
    c_.vinculadas = false;
}

std::optional<Unificador::Usadas> Unificador::ConectaUsadas(Sistema sistema, Resultado& resultado) {
    Usadas usadas;
    for (const char* pastaSistema : PastasUsadas(sistema, pastaExecutavel_())) {
        Conexao& conexao = c_.ConexaoDaPasta(pastaSistema);
        if (!Conecta(conexao, pastaSistema)) {
            resultado.sistemaSemConexao = conexao.Sistema();
            return std::nullopt;
        }
        (&conexao == &c_.DB_Zirel ? usadas.zirel : usadas.financeiro) = true;
    }
    return usadas;
}

Unificador::Lado Unificador::LadoDa(Sistema sistema) const {
    if (sistema == Sistema::Financeiro)
        return {c_.DB_Financeiro, *c_.Q_BuscaFinanceiro, *c_.Q_Pessoas, CriaQ_PessoasDeVarios,
                "PES_CGCCPF",     "PES_CODIGO",          "PES_NOME"};
    return {c_.DB_Zirel,  *c_.Q_Busca,  *c_.Q_Clientes, CriaQ_ClientesDeVarios,
            "CLI_CGCCPF", "CLI_CODIGO", "CLI_NOME"};
}

std::vector<std::string> Unificador::LeDocumentos(const Lado& lado) {
    especiais_.clear();
    if (escolhas_.plano || escolhas_.unificarGrafias)
        return LeGrafias(lado);
    lado.busca.Close();
    lado.busca.Open();
    lado.busca.FetchAll(); // the list of groups is fixed before the first change
    std::vector<std::string> documentos;
    for (lado.busca.First(); !lado.busca.Eof(); lado.busca.Next()) {
        std::string documento = Documento(lado.busca, lado.documento);
        if (!DocumentoGenerico(documento) && !naoUnificar_.Contem(documento))
            documentos.push_back(std::move(documento));
    }
    return documentos;
}

Unificador::Linha Unificador::LinhaAtual(Sistema sistema, const Lado& lado, const Consulta& registros) {
    return {Codigo(registros, lado.codigo),
            sistema == Sistema::Integrado ? Codigo(registros, "CLI_CODIGOFINANCEIRO") : 0,
            Nome(registros, lado.nome), SemBrancosFinais(Documento(registros, lado.documento))};
}

std::vector<Unificador::Linha> Unificador::LeGrupo(Sistema sistema, const Lado& lado,
                                                   const std::string& documento) {
    Consulta& registros = lado.registros;
    std::vector<Linha> linhas;
    registros.Close();
    registros.DefineParametro("cnpj", documento);
    registros.Open();
    if (registros.TemLinhas())
        for (registros.First(); !registros.Eof(); registros.Next())
            linhas.push_back(LinhaAtual(sistema, lado, registros));
    return linhas;
}

std::map<std::string, std::vector<Unificador::Linha>>
Unificador::LeGrupos(Sistema sistema, const Lado& lado, Consulta& registros,
                     const std::vector<std::string>& documentos, size_t primeiro) {
    std::map<std::string, std::vector<Linha>> lidos;
    registros.Close();
    for (int k = 0; k < kGruposPorLeitura; ++k)
        registros.DefineParametro(
            "cnpj" + std::to_string(k),
            documentos[std::min(primeiro + static_cast<size_t>(k), documentos.size() - 1)]);
    registros.Open();
    if (registros.TemLinhas())
        for (registros.First(); !registros.Eof(); registros.Next())
            lidos[SemBrancosFinais(Documento(registros, lado.documento))].push_back(
                LinhaAtual(sistema, lado, registros));
    return lidos;
}

void Unificador::UnificaGrupo(Sistema sistema, const std::string& documento, const std::vector<Linha>& linhas,
                              const std::string& proximo, Resultado& resultado) {
    if (!linhas.empty()) {
        Grupo grupo;
        grupo.documento = documento;
        grupo.nomeSobrevivente = linhas[0].nome;
        grupo.sobrevivente = linhas[0].codigo;
        grupo.sobreviventeFinanceiro = linhas[0].financeiro;
        if (linhas.size() == 1) {
            Tarefa inicio;
            inicio.inicioGrupo = true;
            inicio.documento = grupo.documento;
            inicio.sobrevivente = grupo.sobrevivente;
            inicio.financeiroInicial = grupo.sobreviventeFinanceiro;
            Envia(sistema, std::move(inicio));
        }
        for (size_t k = 1; k < linhas.size(); ++k) {
            Tarefa t = Decide(sistema, grupo, linhas[k]);
            t.inicioGrupo = k == 1;
            t.financeiroInicial = linhas[0].financeiro;
            Envia(sistema, std::move(t));
            if (interrompido_) {
                // Whatever waits is sent: every duplicate decided so far is merged whole.
                ExecutaLote(sistema);
                throw Interrompido(resultado.grupos);
            }
        }
    }
    ++resultado.grupos;
    Tarefa fim;
    fim.fimGrupo = true;
    fim.documento = proximo;
    Envia(sistema, std::move(fim));
}

Resultado Unificador::Unifica(Sistema sistema) {
    Resultado resultado;
    decididos_.clear();
    naoUnificar_ = NaoUnificar::Le(PastaDiarios() / kArquivoNaoUnificar);
    EncerraRunAnterior();
    const std::optional<Usadas> usadas = ConectaUsadas(sistema, resultado);
    if (!usadas)
        return resultado;
    if (escolhas_.plano)
        ConferePlano(sistema, LadoDa(sistema)); // before the journal and before anything changes
    comSistemaClientes_ = sistema == Sistema::Financeiro && usadas->zirel;
    // References outside the plan are read before the journal and any change: a column named
    // wrongly for repointing stops the run here.
    referencias_.Prepara(sistema, usadas->zirel ? &c_.DB_Zirel : nullptr,
                         usadas->financeiro ? &c_.DB_Financeiro : nullptr, pastaExecutavel_());
    plano_ = referencias_.Passos();
    plano_.insert(plano_.end(), Plano(sistema).begin(), Plano(sistema).end());
    completador_.Reinicia();
    excluidos_[0].clear();
    excluidos_[1].clear();
    protegidas_.clear();
    c_.EncerraDiario(FimDiario::kDesfeita); // a journal left with nothing pending
    if (!CriaDiario(sistema, usadas->zirel, usadas->financeiro, resultado))
        return resultado;
    if (usadas->zirel && usadas->financeiro) {
        // Both transactions run from the start, so that a side found inactive later has lost
        // its work with its connection.
        c_.DB_Zirel.Transacao();
        c_.DB_Financeiro.Transacao();
        c_.vinculadas = true;
        c_.execucao = NovaExecucao();
    }

    const Lado lado = LadoDa(sistema);
    progresso_.DefineStatus("Aguarde, unificando clientes...");
    progresso_.ProcessaEventos();
    const std::vector<std::string> documentos = LeDocumentos(lado);
    if (sistema == Sistema::Integrado)
        LeVinculos();
    progresso_.DefineMaximo(static_cast<int>(documentos.size()));
    loteTarefas_.clear();
    escritas_.clear();
    escritasDesdeLeitura_.clear();
    lotesRefeitos_ = 0;
    interrompido_ = false;
    struct Preparados { // prepared blocks go with the run: the next may use other connections
        Unificador& u;
        ~Preparados() {
            u.loteTarefas_.clear();
            u.preparados_[0].clear();
            u.preparados_[1].clear();
        }
    } preparados{*this};
    // The batched engine reads the rows of many groups with one statement (the record query of
    // kGruposPorLeitura documents), a round trip for them all instead of one per group. The rows
    // are read before the duplicates enqueued since then have run: a group whose rows one of
    // them changes is read again on its own, after that one ran, as the per-call path reads
    // every group.
    std::unique_ptr<Consulta> registrosDeVarios;
    if (lote_ > 0)
        registrosDeVarios = lado.registrosDeVarios(lado.conexao, kGruposPorLeitura);
    std::map<std::string, std::vector<Linha>> lidos;
    size_t lidosAte = 0;
    for (size_t i = 0; i < documentos.size(); ++i) {
        std::vector<Linha> linhas;
        if (const auto especial = especiais_.find(i); especial != especiais_.end()) {
            ExecutaLote(sistema); // its rows are read as the merge left them so far
            linhas = LeGrupoEspecial(sistema, lado, especial->second.grupo);
        } else if (lote_ > 0) {
            if (i >= lidosAte) {
                lidos = LeGrupos(sistema, lado, *registrosDeVarios, documentos, i);
                lidosAte = std::min(i + kGruposPorLeitura, documentos.size());
                escritasDesdeLeitura_ = escritas_;
            }
            linhas = std::move(lidos[SemBrancosFinais(documentos[i])]);
            if (AfetaGrupo(sistema, escritasDesdeLeitura_, linhas)) {
                // A duplicate enqueued since the rows were read may change them: read them
                // again after it ran.
                ExecutaLote(sistema);
                linhas = LeGrupo(sistema, lado, documentos[i]);
            }
        } else {
            linhas = LeGrupo(sistema, lado, documentos[i]);
        }
        linhas = Escolhe(sistema, lado, i, documentos[i], std::move(linhas));
        // The end of a group shows the next group's number; after the last group, the last one again.
        UnificaGrupo(sistema, documentos[i], linhas, documentos[std::min(i + 1, documentos.size() - 1)],
                     resultado);
        if (i + 1 < documentos.size() && progresso_.InterrupcaoPedida()) {
            ExecutaLote(sistema);
            throw Interrompido(resultado.grupos);
        }
    }
    ExecutaLote(sistema);
    if (confirmarNoFim_) {
        // A finished run is made permanent before it is reported as done.
        ConfirmaUsadas(usadas->zirel, usadas->financeiro);
    }
    progresso_.DefineStatus("Processo finalizado com sucesso! - Foram unificados " +
                            std::to_string(progresso_.Maximo()) + " registros");
    progresso_.ProcessaEventos();
    resultado.fim = Resultado::Fim::Concluido;
    resultado.protegidas = protegidas_;
    return resultado;
}

Unificador::Tarefa Unificador::Decide(Sistema sistema, Grupo& grupo, const Linha& linha) {
    const bool integrado = sistema == Sistema::Integrado;
    Tarefa t;
    t.duplicata = true;
    t.documento = grupo.documento;
    t.sobrevivente = grupo.sobrevivente;
    t.sobreviventeFinanceiro = grupo.sobreviventeFinanceiro;
    t.nomeSobrevivente = grupo.nomeSobrevivente;
    t.codigo = linha.codigo;
    t.financeiro = linha.financeiro;
    t.nome = linha.nome;
    t.motivo = SemFinanceiro::SemPessoa;
    if (integrado) {
        const auto compartilhada = vinculosCompartilhados_.find(t.financeiro);
        // The duplicate itself links to its person; the others are the rest of the count.
        const int outros = compartilhada == vinculosCompartilhados_.end() ? 0 : compartilhada->second - 1;
        t.motivo = DecideFinanceiro(grupo.sobreviventeFinanceiro, t.financeiro, outros);
    }
    // Rows outside the plan that point at what this duplicate deletes keep it whole.
    t.protegida = referencias_.Protege(sistema == Sistema::Financeiro, t.codigo);
    if (integrado && t.motivo == SemFinanceiro::Nao) {
        const std::string pessoa = referencias_.Protege(true, t.financeiro);
        t.protegida += (t.protegida.empty() || pessoa.empty() ? "" : ", ") + pessoa;
    }
    if (!t.protegida.empty())
        return t;
    auto valor = [&](Valor v) {
        switch (v) {
        case Valor::Sobrevivente:
            return t.sobrevivente;
        case Valor::Duplicata:
            return t.codigo;
        case Valor::SobreviventeFinanceiro:
            return t.sobreviventeFinanceiro;
        case Valor::DuplicataFinanceiro:
            return t.financeiro;
        }
        return 0;
    };
    for (const Passo& p : plano_) {
        if (!Aplica(p.condicao, t.motivo, comSistemaClientes_))
            continue;
        t.passos.push_back(&p);
        t.valores.emplace_back(valor(p.primeiro), valor(p.segundo));
        (p.rotina->financeiro ? t.fin : t.zirel) = true;
    }

    // What the merged duplicate leaves for the next ones: a refused duplicate ends the run.
    if (!integrado)
        return t;
    if (t.motivo == SemFinanceiro::SobreviventeAssume) {
        // From here on the survivor's person is this one; its link count is unchanged (the
        // survivor replaces the deleted duplicate).
        grupo.sobreviventeFinanceiro = t.financeiro;
        return t;
    }
    if (auto it = vinculosCompartilhados_.find(t.financeiro); it != vinculosCompartilhados_.end()) {
        // The duplicate's row is gone, and with it one link to its person.
        if (--it->second < 2)
            vinculosCompartilhados_.erase(it);
    }
    return t;
}

void Unificador::Executa(Sistema sistema, Tarefa& t, const std::vector<long>* contagens) {
    if (t.fimGrupo) {
        progresso_.DefinePosicao(progresso_.Posicao() + 1);
        progresso_.DefineStatus("Unificando clientes com CNPJ: " + t.documento);
        progresso_.ProcessaEventos();
        return;
    }
    if (t.inicioGrupo)
        progresso_.InicioGrupo(t.documento, t.sobrevivente, t.financeiroInicial);
    if (!t.duplicata)
        return;
    const bool integrado = sistema == Sistema::Integrado;
    const bool pessoas = sistema == Sistema::Financeiro;
    if (!t.protegida.empty()) {
        Protege(sistema, t);
        return;
    }
    progresso_.InicioDuplicata(t.codigo, pessoas ? t.codigo : t.financeiro,
                               integrado ? t.motivo : SemFinanceiro::Nao);
    if (contagens) {
        // The batch has run and the journal holds it: its counts are told as the statements'
        // own would be.
        for (size_t i = 0; i < t.passos.size(); ++i)
            progresso_.ComandoExecutado(t.passos[i]->rotina->nome, t.passos[i]->rotina->tabela,
                                        (*contagens)[i]);
        AnotaExcluidos(t);
    } else {
        ExecutaSozinha(sistema, t);
    }
    for (const Preenchimento& p : t.preenchimentos)
        progresso_.Preenchido(p);
    interrompido_ = progresso_.InterrupcaoPedida() || interrompido_;
}

int64_t Unificador::AnotaInicio(Sistema sistema, const Tarefa& t, std::vector<LinhaImagem> linhas) {
    const bool pessoas = sistema == Sistema::Financeiro;
    DuplicataDiario d;
    d.documento = t.documento;
    d.sobrevivente = t.sobrevivente;
    d.duplicata = t.codigo;
    d.sobreviventeFinanceiro = pessoas ? t.sobrevivente : t.sobreviventeFinanceiro;
    d.duplicataFinanceiro = pessoas ? t.codigo : t.financeiro;
    d.nomeSobrevivente = t.nomeSobrevivente;
    d.nomeDuplicata = t.nome;
    d.passosFinanceiros = sistema == Sistema::Integrado && t.motivo != SemFinanceiro::Nao
                              ? std::string("omitidos: ") + MotivoSemFinanceiro(t.motivo)
                              : "";
    d.linhas = std::move(linhas);
    return c_.diario->InicioDuplicata(d);
}

void Unificador::AnotaComandos(const Tarefa& t, int64_t noDiario, const std::vector<long>& linhas) {
    for (size_t i = 0; i < linhas.size(); ++i)
        c_.diario->Comando(noDiario, static_cast<int>(i + 1), t.passos[i]->rotina->nome,
                           t.passos[i]->rotina->tabela, linhas[i]);
}

std::vector<long> Unificador::LinhasAnotadas(const Tarefa& t, const std::vector<LinhaImagem>& imagens) {
    std::vector<long> linhas(t.passos.size(), 0);
    for (const LinhaImagem& l : imagens)
        if (l.passo >= 1 && static_cast<size_t>(l.passo) <= linhas.size())
            ++linhas[static_cast<size_t>(l.passo - 1)];
    return linhas;
}

std::string Unificador::Diferenca(const Tarefa& t, const std::vector<long>& anotadas,
                                  const std::vector<long>& alteradas) {
    std::string texto;
    for (size_t i = 0; i < t.passos.size() && i < alteradas.size(); ++i)
        if (anotadas[i] != alteradas[i])
            texto += std::string(texto.empty() ? "" : "; ") + t.passos[i]->rotina->tabela + ": " +
                     std::to_string(alteradas[i]) + " linha(s) alterada(s), " + std::to_string(anotadas[i]) +
                     " lida(s) antes";
    return texto;
}

void Unificador::ExecutaSozinha(Sistema sistema, Tarefa& t) {
    // The row counts cost a round trip per statement: asked for only when the journal or the
    // front end keeps them.
    const ContaLinhas conta = c_.diario || progresso_.QuerContagens() ? ContaLinhas::Sim : ContaLinhas::Nao;
    for (int tentativa = 1;; ++tentativa) {
        // The journal holds the duplicate, and every row its statements will delete or change,
        // before the first of them runs.
        int64_t noDiario = 0;
        std::optional<std::vector<long>> anotadas; // rows per statement, as the journal holds them
        if (c_.diario) {
            std::vector<LinhaImagem> imagens;
            if (c_.diario->QuerImagens()) {
                imagens = std::move(leitor_.Le({Chamadas(t)}).front());
                anotadas = LinhasAnotadas(t, imagens);
            }
            noDiario = AnotaInicio(sistema, t, std::move(imagens));
        }
        Unidade unidade(c_, t.zirel, t.fin);
        std::vector<long> linhas;
        std::string diferenca;
        try {
            Completa(sistema, t);
            AnotaPreenchimentos(t, noDiario);
            for (size_t i = 0; i < t.passos.size(); ++i) {
                const Rotina& r = *t.passos[i]->rotina;
                Conexao& conexao = r.financeiro ? c_.DB_Financeiro : c_.DB_Zirel;
                linhas.push_back(ExecutaRotina(conexao, r, t.valores[i].first, t.valores[i].second, conta));
            }
            // A row another program committed between the read and the statement is changed
            // without the journal knowing it: the duplicate is undone and done again.
            if (anotadas && linhas != *anotadas)
                diferenca = Diferenca(t, *anotadas, linhas);
            if (c_.diario) {
                AnotaComandos(t, noDiario, linhas);
                if (diferenca.empty())
                    c_.diario->FimDuplicata(noDiario, EstadoDuplicata::kUnificada);
            }
        } catch (...) {
            if (c_.diario) {
                try {
                    std::string recusa;
                    try {
                        throw;
                    } catch (const std::exception& e) {
                        recusa = e.what();
                    } catch (...) {
                    }
                    c_.diario->FimDuplicata(noDiario, EstadoDuplicata::kDesfeita, recusa);
                } catch (...) {
                    // The journal's own failure keeps the pending work from being committed.
                }
            }
            for (size_t i = 0; i < linhas.size(); ++i)
                progresso_.ComandoExecutado(t.passos[i]->rotina->nome, t.passos[i]->rotina->tabela,
                                            linhas[i]);
            unidade.Desfaz();
            progresso_.DuplicataDesfeita();
            throw;
        }
        if (diferenca.empty()) {
            for (size_t i = 0; i < linhas.size(); ++i)
                progresso_.ComandoExecutado(t.passos[i]->rotina->nome, t.passos[i]->rotina->tabela,
                                            linhas[i]);
            AnotaExcluidos(t);
            return;
        }
        const std::string motivo =
            "outro programa mudou as linhas da duplicata durante a unificação (" + diferenca + ")";
        unidade.Desfaz();
        try {
            if (c_.diario)
                c_.diario->FimDuplicata(noDiario, EstadoDuplicata::kDesfeita, motivo);
        } catch (...) {
            progresso_.DuplicataDesfeita();
            throw;
        }
        const bool ativas =
            (!t.zirel || c_.DB_Zirel.TransacaoAtiva()) && (!t.fin || c_.DB_Financeiro.TransacaoAtiva());
        if (tentativa < kTentativas && ativas && c_.diario)
            continue;
        progresso_.DuplicataDesfeita();
        throw ErroCliente("A duplicata " + std::to_string(t.codigo) + " do documento " + t.documento +
                          " ficou inteira, sem unificar: " + motivo + ", " + std::to_string(tentativa) +
                          " vez(es)");
    }
}

std::vector<ChamadaRotina> Unificador::Chamadas(const Tarefa& t) {
    std::vector<ChamadaRotina> chamadas;
    for (size_t i = 0; i < t.passos.size(); ++i)
        chamadas.push_back(
            {t.passos[i]->rotina, static_cast<int>(i + 1), t.valores[i].first, t.valores[i].second});
    return chamadas;
}

void Unificador::Protege(Sistema sistema, const Tarefa& t) {
    const int32_t financeiro = sistema == Sistema::Financeiro ? t.codigo : t.financeiro;
    protegidas_.push_back({t.documento, t.codigo, financeiro, t.protegida});
    progresso_.Protegida(t.codigo, financeiro, t.protegida);
    if (c_.diario) {
        DuplicataDiario d;
        d.documento = t.documento;
        d.sobrevivente = t.sobrevivente;
        d.duplicata = t.codigo;
        d.sobreviventeFinanceiro = sistema == Sistema::Financeiro ? t.sobrevivente : t.sobreviventeFinanceiro;
        d.duplicataFinanceiro = financeiro;
        d.nomeSobrevivente = t.nomeSobrevivente;
        d.nomeDuplicata = t.nome;
        const int64_t id = c_.diario->InicioDuplicata(d);
        c_.diario->FimDuplicata(id, EstadoDuplicata::kProtegida, "referenciada por " + t.protegida);
    }
}

void Unificador::AnotaExcluidos(const Tarefa& t) {
    for (size_t i = 0; i < t.passos.size(); ++i)
        if (t.passos[i]->rotina->exclusao)
            excluidos_[t.passos[i]->rotina->financeiro ? 1 : 0].push_back(t.valores[i].first);
}

namespace {

// The codes a statement matches and writes, each with its kind: 'C' a client code, 'P' a person
// code (the clients' link to their person is one too; every code column of the financial
// database holds persons).
char Dominio(const Rotina& r) {
    return !r.financeiro && std::string_view(r.coluna) != "cli_codigofinanceiro" ? 'C' : 'P';
}

} // namespace

void Unificador::Chaves(Sistema sistema, const Tarefa& t, std::set<std::pair<char, int32_t>>& lidas,
                        std::set<std::pair<char, int32_t>>* escritas) const {
    auto poe = [](std::set<std::pair<char, int32_t>>& s, char d, int32_t v) {
        if (v != 0 || d == 'C')
            s.emplace(d, v);
    };
    const char propria = sistema == Sistema::Financeiro ? 'P' : 'C';
    poe(lidas, propria, t.codigo);
    if (escritas)
        poe(*escritas, propria, t.codigo);
    if (sistema == Sistema::Integrado) {
        poe(lidas, 'P', t.financeiro);
        if (escritas)
            poe(*escritas, 'P', t.financeiro);
    }
    for (size_t i = 0; i < t.passos.size(); ++i) {
        const Rotina& r = *t.passos[i]->rotina;
        const auto [primeiro, segundo] = t.valores[i];
        const int32_t casa = r.exclusao ? primeiro : segundo;
        poe(lidas, Dominio(r), casa);
        if (!escritas)
            continue;
        poe(*escritas, Dominio(r), casa);
        if (!r.exclusao)
            poe(*escritas, &r == &kAssumePessoa ? 'P' : Dominio(r), primeiro);
    }
}

bool Unificador::AfetaGrupo(Sistema sistema, const std::set<std::pair<char, int32_t>>& escritas,
                            const std::vector<Linha>& linhas) {
    for (const Linha& l : linhas) {
        if (escritas.count({sistema == Sistema::Financeiro ? 'P' : 'C', l.codigo}))
            return true;
        if (l.financeiro != 0 && escritas.count({'P', l.financeiro}))
            return true;
    }
    return false;
}

void Unificador::Envia(Sistema sistema, Tarefa t) {
    if (lote_ <= 0) {
        Executa(sistema, t, nullptr);
        return;
    }
    if (t.duplicata) {
        std::set<std::pair<char, int32_t>> lidas;
        Chaves(sistema, t, lidas, nullptr);
        bool afetada = false;
        for (const auto& chave : lidas)
            afetada = afetada || escritas_.count(chave) > 0;
        int comandos[2] = {0, 0};
        for (const Passo* p : t.passos)
            ++comandos[p->rotina->financeiro ? 1 : 0];
        // A duplicate whose rows an earlier one changes reads them (its journal's images)
        // only after that one ran; a block's list holds a bounded number of statements.
        if (afetada || comandosLote_[0] + comandos[0] > kComandosPorBloco ||
            comandosLote_[1] + comandos[1] > kComandosPorBloco)
            ExecutaLote(sistema);
        std::set<std::pair<char, int32_t>> escritas;
        Chaves(sistema, t, lidas, &escritas);
        escritas_.insert(escritas.begin(), escritas.end());
        escritasDesdeLeitura_.insert(escritas.begin(), escritas.end());
        comandosLote_[0] += comandos[0];
        comandosLote_[1] += comandos[1];
        ++duplicatasLote_;
    }
    loteTarefas_.push_back(std::move(t));
    if (duplicatasLote_ >= lote_)
        ExecutaLote(sistema);
}

void Unificador::ExecutaLote(Sistema sistema) {
    std::vector<Tarefa> tarefas = std::move(loteTarefas_);
    loteTarefas_.clear();
    escritas_.clear();
    comandosLote_[0] = comandosLote_[1] = 0;
    duplicatasLote_ = 0;
    if (tarefas.empty())
        return;
    bool zirel = false, fin = false;
    for (const Tarefa& t : tarefas) {
        zirel = zirel || t.zirel;
        fin = fin || t.fin;
    }
    if (!zirel && !fin) {
        for (Tarefa& t : tarefas)
            Executa(sistema, t, nullptr);
        return;
    }
    // Every before-image is read before any statement of the batch runs: no duplicate of the
    // batch changes rows another one reads (Envia closes a batch before such a duplicate).
    if (c_.diario && c_.diario->QuerImagens()) {
        std::vector<std::vector<ChamadaRotina>> chamadas;
        std::vector<Tarefa*> duplicatas;
        for (Tarefa& t : tarefas)
            if (t.duplicata) {
                chamadas.push_back(Chamadas(t));
                duplicatas.push_back(&t);
            }
        std::vector<std::vector<LinhaImagem>> imagens = leitor_.Le(chamadas);
        for (size_t i = 0; i < duplicatas.size(); ++i)
            duplicatas[i]->imagens = std::move(imagens[i]);
    }

    std::vector<std::vector<long>> contagens(tarefas.size());
    Unidade lote(c_, zirel, fin, kSavepointLote);
    try {
        for (Tarefa& t : tarefas)
            Completa(sistema, t); // before the block deletes the duplicates it reads
        // The financial database first, as each duplicate's own statements would be undone
        // there when the client database refuses one.
        for (const bool financeiro : {true, false}) {
            std::vector<const Rotina*> rotinas;
            std::vector<std::pair<int32_t, int32_t>> valores;
            for (const Tarefa& t : tarefas)
                for (size_t i = 0; i < t.passos.size(); ++i)
                    if (t.passos[i]->rotina->financeiro == financeiro) {
                        rotinas.push_back(t.passos[i]->rotina);
                        valores.push_back(t.valores[i]);
                    }
            if (rotinas.empty())
                continue;
            const std::vector<long> n = ExecutaBloco(sistema, financeiro, rotinas, valores);
            size_t k = 0;
            for (size_t j = 0; j < tarefas.size(); ++j) {
                contagens[j].resize(tarefas[j].passos.size());
                for (size_t i = 0; i < tarefas[j].passos.size(); ++i)
                    if (tarefas[j].passos[i]->rotina->financeiro == financeiro)
                        contagens[j][i] = n[k++];
            }
        }
    } catch (...) {
        lote.Desfaz();
        if ((zirel && !c_.DB_Zirel.TransacaoAtiva()) || (fin && !c_.DB_Financeiro.TransacaoAtiva()))
            throw; // the whole pending work is gone: nothing to run again
        RefazSozinhas(sistema, tarefas);
        return;
    }
    // Each statement changed the rows the journal read before it ran, no more: a row another
    // program committed in between would be changed without the journal knowing it.
    if (c_.diario && c_.diario->QuerImagens())
        for (size_t j = 0; j < tarefas.size(); ++j)
            if (tarefas[j].duplicata && tarefas[j].protegida.empty() &&
                LinhasAnotadas(tarefas[j], tarefas[j].imagens) != contagens[j]) {
                lote.Desfaz();
                if ((zirel && !c_.DB_Zirel.TransacaoAtiva()) || (fin && !c_.DB_Financeiro.TransacaoAtiva()))
                    throw ErroCliente(
                        "A unificação foi desfeita: outro programa mudou as linhas da duplicata " +
                        std::to_string(tarefas[j].codigo) + " durante a unificação");
                RefazSozinhas(sistema, tarefas);
                return;
            }
    // The journal holds the whole batch before anything else is told: a batch it cannot hold
    // is undone on both sides, so that nothing is committed that it does not hold.
    if (c_.diario) {
        std::vector<int64_t> anotadas;
        try {
            for (Tarefa& t : tarefas) {
                if (!t.duplicata || !t.protegida.empty())
                    continue;
                anotadas.push_back(AnotaInicio(sistema, t, std::move(t.imagens)));
                AnotaPreenchimentos(t, anotadas.back());
                const size_t j = static_cast<size_t>(&t - tarefas.data());
                AnotaComandos(t, anotadas.back(), contagens[j]);
                c_.diario->FimDuplicata(anotadas.back(), EstadoDuplicata::kUnificada);
            }
        } catch (const std::exception& e) {
            lote.Desfaz();
            for (const int64_t id : anotadas) {
                try {
                    if (c_.diario)
                        c_.diario->FimDuplicata(id, EstadoDuplicata::kDesfeita, e.what());
                } catch (...) {
                    // The journal's own failure keeps the pending work from being committed.
                }
            }
            throw;
        }
    }
    for (size_t j = 0; j < tarefas.size(); ++j)
        Executa(sistema, tarefas[j], &contagens[j]);
}

void Unificador::RefazSozinhas(Sistema sistema, std::vector<Tarefa>& tarefas) {
    ++lotesRefeitos_;
    // The batch is undone on both sides: its duplicates run again one statement at a time,
    // which stops at the refused one with that statement's own message.
    for (Tarefa& t : tarefas) {
        t.imagens.clear();
        Executa(sistema, t, nullptr);
    }
}

std::vector<long> Unificador::ExecutaBloco(Sistema /*sistema*/, bool financeiro,
                                           const std::vector<const Rotina*>& rotinas,
                                           const std::vector<std::pair<int32_t, int32_t>>& valores) {
    // One block per database and run: it walks a list of statements (which routine, its two
    // values) and runs each with its values, appending its row count to the block's one row.
    const std::vector<const Rotina*> doBanco = RotinasDoBanco(plano_, financeiro);
    Conexao& conexao = financeiro ? c_.DB_Financeiro : c_.DB_Zirel;
    auto& preparados = preparados_[financeiro ? 1 : 0];
    const std::string texto = TextoBloco(doBanco);
    auto it = preparados.find(texto);
    if (it == preparados.end()) {
        Comando comando;
        conexao.Prepara(comando, texto);
        comando.DescreveEntrada();
        const Descritor& entrada = comando.Entrada();
        const Descritor& saida = comando.Saida();
        if (entrada.Quantidade() != 1 || (entrada.Var(0).sqltype & ~1) != SQL_VARYING ||
            entrada.Var(0).sqllen < kTamanhoLista || saida.Quantidade() != 1 ||
            (saida.Var(0).sqltype & ~1) != SQL_VARYING)
            throw ErroCliente("The block's parameters are not the ones it declares");
        it = preparados.emplace(texto, std::move(comando)).first;
    }
    Comando& comando = it->second;

    std::string lista;
    lista.reserve(rotinas.size() * kLarguraItem);
    for (size_t i = 0; i < rotinas.size(); ++i) {
        const auto k = std::find(doBanco.begin(), doBanco.end(), rotinas[i]) - doBanco.begin();
        char item[kLarguraItem + 1];
        std::snprintf(item, sizeof item, "%02d%011d%011d", static_cast<int>(k), valores[i].first,
                      valores[i].second);
        lista += item;
    }
    if (lista.size() > static_cast<size_t>(kTamanhoLista))
        throw ErroCliente("Too many statements for one block");
    XSQLVAR& v = comando.Entrada().Var(0);
    const auto tamanho = static_cast<short>(lista.size());
    std::memcpy(v.sqldata, &tamanho, sizeof tamanho);
    std::memcpy(v.sqldata + sizeof tamanho, lista.data(), lista.size());
    comando.ExecutaComSaida(conexao.Transacao());

    const XSQLVAR& s = comando.Saida().Var(0);
    short bytes = 0;
    if (!s.sqlind || *s.sqlind >= 0)
        std::memcpy(&bytes, s.sqldata, sizeof bytes);
    const std::string contagensTexto(s.sqldata + sizeof bytes,
                                     static_cast<size_t>(std::max<short>(bytes, 0)));
    std::vector<long> contagens;
    contagens.reserve(rotinas.size());
    for (size_t pos = 0; pos < contagensTexto.size();) {
        const size_t virgula = contagensTexto.find(',', pos);
        contagens.push_back(std::stol(contagensTexto.substr(pos, virgula - pos)));
        pos = virgula == std::string::npos ? contagensTexto.size() : virgula + 1;
    }
    if (contagens.size() != rotinas.size())
        throw ErroCliente("The block did not return a count for every statement");
    return contagens;
}

} // namespace vardelo
