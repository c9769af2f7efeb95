#include "Unificacao.h"

#include "ConectaBase.h"
#include "Consultas.h"
#include "DiarioSqlite.h"
#include "Erros.h"
#include "Rotinas.h"

#include <chrono>
#include <random>

namespace vardelo {

namespace {

constexpr const char* kPastaQuenlo = "Zirel Quenlo";
constexpr const char* kPastaFinanceiro = "Zirel Financeiro";
constexpr const char* kSavepoint = "VARDELO_DUPLICATA";

// A name for one run, unique enough to tell its two-phase records from any other run's.
std::string NovaExecucao() {
    const auto agora = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora).count();
    std::random_device aleatorio;
    return std::to_string(ms) + "-" + std::to_string(aleatorio());
}

// One duplicate's savepoints: set on each database the duplicate changes, released when it is
// done, rolled back to when a statement is refused.
class Unidade {
public:
    Unidade(Componentes& c, bool zirel, bool financeiro) : c_(c) {
        if (zirel)
            Marca(c_.DB_Zirel);
        if (financeiro)
            Marca(c_.DB_Financeiro);
    }

    void Libera() {
        for (Conexao* conexao : marcadas_)
            conexao->ExecutaImediato(std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
    }

    // Undoes the duplicate on every side. When that cannot be done, or when one side of
    // linked work lost its transaction, everything pending is rolled back: both databases are
    // then left as they were before the run, which still keeps them agreeing.
    void Desfaz() noexcept {
        bool inteiro = true;
        for (Conexao* conexao : marcadas_) {
            try {
                if (conexao->TransacaoAtiva())
                    conexao->ExecutaImediato(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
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
        conexao.ExecutaImediato(std::string("SAVEPOINT ") + kSavepoint);
        marcadas_.push_back(&conexao);
    }

    Componentes& c_;
    std::vector<Conexao*> marcadas_;
};

// A name column of the record query's current row; a name is only information.
std::string Nome(const Consulta& registros, const char* coluna) {
    try {
        return registros.Documento(coluna);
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
    } catch (...) {
        // The databases' end has happened; a journal that cannot say so is read as unfinished.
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

bool Unificador::SistemaInstalado(const char* pastaSistema) const {
    std::error_code erro;
    return std::filesystem::is_regular_file(pastaExecutavel_() / pastaSistema / "BaseZirel.ini", erro);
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
        vinculosCompartilhados_[vinculos.Codigo("CLI_CODIGOFINANCEIRO")] = vinculos.Codigo("VINCULOS");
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
    std::vector<std::string> eventos = std::move(eventos_);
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

Resultado Unificador::Unifica(Sistema sistema) {
    Resultado resultado;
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

    const bool pessoas = sistema == Sistema::Financeiro;
    bool usaZirel = !pessoas;
    if (pessoas) {
        if (!Conecta(c_.DB_Financeiro, kPastaFinanceiro)) {
            resultado.sistemaSemConexao = c_.DB_Financeiro.Sistema();
            return resultado;
        }
        // With the client system installed, its clients follow their persons.
        if (SistemaInstalado(kPastaQuenlo)) {
            if (!Conecta(c_.DB_Zirel, kPastaQuenlo)) {
                resultado.sistemaSemConexao = c_.DB_Zirel.Sistema();
                return resultado;
            }
            usaZirel = true;
        }
    } else {
        if (!Conecta(c_.DB_Zirel, kPastaQuenlo)) {
            resultado.sistemaSemConexao = c_.DB_Zirel.Sistema();
            return resultado;
        }
        if (sistema == Sistema::Integrado && !Conecta(c_.DB_Financeiro, kPastaFinanceiro)) {
            resultado.sistemaSemConexao = c_.DB_Financeiro.Sistema();
            return resultado;
        }
    }
    const bool usaFinanceiro = sistema != Sistema::Quenlo;
    comSistemaClientes_ = pessoas && usaZirel;
    c_.EncerraDiario(FimDiario::kDesfeita); // a journal left with nothing pending
    if (!CriaDiario(sistema, usaZirel, usaFinanceiro, resultado))
        return resultado;
    if (usaZirel && usaFinanceiro) {
        // Both transactions run from the start, so that a side found inactive later has lost
        // its work with its connection.
        c_.DB_Zirel.Transacao();
        c_.DB_Financeiro.Transacao();
        c_.vinculadas = true;
        c_.execucao = NovaExecucao();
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
    std::vector<std::string> documentos;
    for (busca.First(); !busca.Eof(); busca.Next()) {
        std::string documento = busca.Documento(colunaDocumento);
        if (!DocumentoGenerico(documento))
            documentos.push_back(std::move(documento));
    }
    if (sistema == Sistema::Integrado)
        LeVinculos();
    progresso_.DefineMaximo(static_cast<int>(documentos.size()));
    for (size_t i = 0; i < documentos.size(); ++i) {
        registros.Close();
        registros.DefineParametro("cnpj", documentos[i]);
        registros.Open();
        if (registros.TemLinhas()) {
            registros.First();
            Grupo grupo;
            grupo.documento = documentos[i];
            grupo.nomeSobrevivente = Nome(registros, pessoas ? "PES_NOME" : "CLI_NOME");
            grupo.sobrevivente = registros.Codigo(colunaCodigo);
            grupo.sobreviventeFinanceiro =
                sistema == Sistema::Integrado ? registros.Codigo("CLI_CODIGOFINANCEIRO") : 0;
            progresso_.InicioGrupo(documentos[i], grupo.sobrevivente, grupo.sobreviventeFinanceiro);
            registros.Next();
            while (!registros.Eof()) {
                MesclaDuplicata(sistema, grupo);
                if (progresso_.InterrupcaoPedida())
                    throw Interrompido(resultado.grupos);
                registros.Next();
            }
        }
        ++resultado.grupos;
        progresso_.DefinePosicao(progresso_.Posicao() + 1);
        // The next group's number; after the last group, the last one again.
        progresso_.DefineStatus("Unificando clientes com CNPJ: " +
                                documentos[std::min(i + 1, documentos.size() - 1)]);
        progresso_.ProcessaEventos();
        if (i + 1 < documentos.size() && progresso_.InterrupcaoPedida())
            throw Interrompido(resultado.grupos);
    }
    if (confirmarNoFim_) {
        // A finished run is made permanent before it is reported as done.
        ConfirmaUsadas(usaZirel, usaFinanceiro);
    }
    progresso_.DefineStatus("Processo finalizado com sucesso! - Foram unificados " +
                            std::to_string(progresso_.Maximo()) + " registros");
    progresso_.ProcessaEventos();
    resultado.fim = Resultado::Fim::Concluido;
    return resultado;
}

void Unificador::MesclaDuplicata(Sistema sistema, Grupo& grupo) {
    Consulta& registros = sistema == Sistema::Financeiro ? *c_.Q_Pessoas : *c_.Q_Clientes;
    const bool integrado = sistema == Sistema::Integrado;
    const int32_t duplicata = registros.Codigo(sistema == Sistema::Financeiro ? "PES_CODIGO" : "CLI_CODIGO");
    const int32_t financeiro = integrado ? registros.Codigo("CLI_CODIGOFINANCEIRO") : 0;
    SemFinanceiro motivo = SemFinanceiro::SemPessoa;
    if (integrado) {
        const auto compartilhada = vinculosCompartilhados_.find(financeiro);
        // The duplicate itself links to its person; the others are the rest of the count.
        const int outros = compartilhada == vinculosCompartilhados_.end() ? 0 : compartilhada->second - 1;
        motivo = DecideFinanceiro(grupo.sobreviventeFinanceiro, financeiro, outros);
    }

    std::vector<const Passo*> passos;
    bool zirel = false;
    bool fin = false;
    for (const Passo& p : Plano(sistema)) {
        if (!Aplica(p.condicao, motivo, comSistemaClientes_))
            continue;
        passos.push_back(&p);
        (p.rotina->financeiro ? fin : zirel) = true;
    }
    auto valor = [&](Valor v) {
        switch (v) {
        case Valor::Sobrevivente:
            return grupo.sobrevivente;
        case Valor::Duplicata:
            return duplicata;
        case Valor::SobreviventeFinanceiro:
            return grupo.sobreviventeFinanceiro;
        case Valor::DuplicataFinanceiro:
            return financeiro;
        }
        return 0;
    };

    progresso_.InicioDuplicata(duplicata, sistema == Sistema::Financeiro ? duplicata : financeiro,
                               integrado ? motivo : SemFinanceiro::Nao);
    // The journal holds the duplicate, and every row its statements will delete or change,
    // before the first of them runs.
    int64_t noDiario = 0;
    if (const std::shared_ptr<Diario> diario = c_.diario) {
        DuplicataDiario d;
        d.documento = grupo.documento;
        d.sobrevivente = grupo.sobrevivente;
        d.duplicata = duplicata;
        d.sobreviventeFinanceiro =
            sistema == Sistema::Financeiro ? grupo.sobrevivente : grupo.sobreviventeFinanceiro;
        d.duplicataFinanceiro = sistema == Sistema::Financeiro ? duplicata : financeiro;
        d.nomeSobrevivente = grupo.nomeSobrevivente;
        d.nomeDuplicata = Nome(registros, sistema == Sistema::Financeiro ? "PES_NOME" : "CLI_NOME");
        d.passosFinanceiros = integrado && motivo != SemFinanceiro::Nao
                                  ? std::string("omitidos: ") + MotivoSemFinanceiro(motivo)
                                  : "";
        if (diario->QuerImagens())
            for (size_t i = 0; i < passos.size(); ++i) {
                const Passo* p = passos[i];
                for (LinhaImagem& l :
                     leitor_.Le(*p->rotina, static_cast<int>(i + 1), valor(p->primeiro), valor(p->segundo)))
                    d.linhas.push_back(std::move(l));
            }
        noDiario = diario->InicioDuplicata(d);
    }
    Unidade unidade(c_, zirel, fin);
    try {
        for (size_t i = 0; i < passos.size(); ++i) {
            const Passo* p = passos[i];
            Conexao& conexao = p->rotina->financeiro ? c_.DB_Financeiro : c_.DB_Zirel;
            const long linhas = ExecutaRotina(conexao, *p->rotina, valor(p->primeiro), valor(p->segundo));
            if (c_.diario)
                c_.diario->Comando(noDiario, static_cast<int>(i + 1), p->rotina->nome, p->rotina->tabela,
                                   linhas);
            progresso_.ComandoExecutado(p->rotina->nome, p->rotina->tabela, linhas);
        }
        unidade.Libera();
        if (c_.diario)
            c_.diario->FimDuplicata(noDiario, EstadoDuplicata::kUnificada);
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
        unidade.Desfaz();
        progresso_.DuplicataDesfeita();
        throw;
    }

    if (!integrado)
        return;
    if (motivo == SemFinanceiro::SobreviventeAssume) {
        // From here on the survivor's person is this one; its link count is unchanged (the
        // survivor replaces the deleted duplicate).
        grupo.sobreviventeFinanceiro = financeiro;
        return;
    }
    if (auto it = vinculosCompartilhados_.find(financeiro); it != vinculosCompartilhados_.end()) {
        // The duplicate's row is gone, and with it one link to its person.
        if (--it->second < 2)
            vinculosCompartilhados_.erase(it);
    }
}

} // namespace vardelo
