#include "merge/Unificacao.h"

#include "db/Erros.h"
#include "diario/DiarioSqlite.h"
#include "merge/Consultas.h"
#include "merge/MotorEmLote.h"
#include "merge/MotorPorChamada.h"
#include "sessao/Conecta.h"

#include <algorithm>

namespace vardelo {

namespace {

// Groups whose rows the batched engine reads with one statement.
constexpr int kGruposPorLeitura = 64;

// A document as the database compares it: trailing blanks do not count.
std::string SemBrancosFinais(std::string documento) {
    while (!documento.empty() && documento.back() == ' ')
        documento.pop_back();
    return documento;
}

// A name column of the record query's current row; a name is only information.
std::string Nome(const Consulta& registros, const std::string& coluna) {
    try {
        return registros.Texto(coluna).value_or("");
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

Unificador::Unificador(Sessao& sessao, Progresso& progresso,
                       std::function<std::filesystem::path()> pastaExecutavel)
    : sessao_(sessao), progresso_(progresso), pastaExecutavel_(std::move(pastaExecutavel)),
      Q_Clientes(CriaQ_Clientes(sessao.Zirel())), Q_Pessoas(CriaQ_Pessoas(sessao.Financeiro())),
      Q_Busca(CriaQ_Busca(sessao.Zirel())), Q_BuscaFinanceiro(CriaQ_BuscaFinanceiro(sessao.Financeiro())),
      leitor_(sessao.Zirel(), sessao.Financeiro()), duplicatas_(sessao, progresso, leitor_) {}

Unificador::~Unificador() = default;

Resultado Unificador::UnificaClientes() {
    return Unifica(Sistema::Quenlo);
}
Resultado Unificador::UnificaPessoas() {
    return Unifica(Sistema::Financeiro);
}
Resultado Unificador::UnificaIntegrado() {
    return Unifica(Sistema::Integrado);
}

bool Unificador::CriaDiario(const Escolha& escolha, const Conectadas& conectadas, Resultado& resultado) {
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
                                    NomeSistema(escolha.sistema),
                                    conectadas.zirel ? sessao_.Zirel().NomeBanco() : "",
                                    conectadas.financeiro ? sessao_.Financeiro().NomeBanco() : "",
                                    ""};
    try {
        resultado.diario = sessao_.AbreDiario(fabrica, cabecalho, eventos);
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
    if (sessao_.Vinculadas() || (sessao_.Zirel().TransacaoAtiva() && sessao_.Financeiro().TransacaoAtiva()) ||
        (sessao_.DiarioAtual() && sessao_.Pendente())) {
        if (confirmarNoFim_)
            sessao_.ConfirmaPendentes(observador_);
        else
            sessao_.DesfazPendentes();
    }
}

Lado Unificador::LadoDa(Sistema sistema) {
    if (sistema == Sistema::Financeiro)
        return {.sistema = sistema,
                .pessoas = true,
                .integrado = false,
                .conexao = sessao_.Financeiro(),
                .busca = *Q_BuscaFinanceiro,
                .registros = *Q_Pessoas,
                .registrosDeVarios = CriaQ_PessoasDeVarios,
                .documento = "PES_CGCCPF",
                .codigo = "PES_CODIGO",
                .nome = "PES_NOME"};
    return {.sistema = sistema,
            .pessoas = false,
            .integrado = sistema == Sistema::Integrado,
            .conexao = sessao_.Zirel(),
            .busca = *Q_Busca,
            .registros = *Q_Clientes,
            .registrosDeVarios = CriaQ_ClientesDeVarios,
            .documento = "CLI_CGCCPF",
            .codigo = "CLI_CODIGO",
            .nome = "CLI_NOME"};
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

Linha Unificador::LinhaAtual(const Lado& lado, const Consulta& registros) {
    return {Codigo(registros, lado.codigo), lado.integrado ? Codigo(registros, "CLI_CODIGOFINANCEIRO") : 0,
            Nome(registros, lado.nome), SemBrancosFinais(Documento(registros, lado.documento))};
}

std::vector<Linha> Unificador::LeGrupo(const Lado& lado, const std::string& documento) {
    Consulta& registros = lado.registros;
    std::vector<Linha> linhas;
    registros.Close();
    registros.DefineParametro("cnpj", documento);
    registros.Open();
    if (registros.TemLinhas())
        for (registros.First(); !registros.Eof(); registros.Next())
            linhas.push_back(LinhaAtual(lado, registros));
    return linhas;
}

std::map<std::string, std::vector<Linha>> Unificador::LeGrupos(const Lado& lado, Consulta& registros,
                                                               const std::vector<std::string>& documentos,
                                                               size_t primeiro) {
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
                LinhaAtual(lado, registros));
    return lidos;
}

void Unificador::UnificaGrupo(Motor& motor, const std::string& documento, const std::vector<Linha>& linhas,
                              const std::string& proximo, int& grupos, int total) {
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
            motor.Envia(std::move(inicio));
        }
        for (size_t k = 1; k < linhas.size(); ++k) {
            Tarefa t = decisor_.Decide(grupo, linhas[k]);
            t.inicioGrupo = k == 1;
            t.financeiroInicial = linhas[0].financeiro;
            motor.Envia(std::move(t));
            if (duplicatas_.Interrompido()) {
                // Whatever waits is sent: every duplicate decided so far is merged whole.
                motor.Esvazia();
                throw Interrompido(grupos, total);
            }
        }
    }
    ++grupos;
    Tarefa fim;
    fim.fimGrupo = true;
    fim.documento = proximo;
    motor.Envia(std::move(fim));
}

int Unificador::UnificaGrupos(const Lado& lado, Motor& motor, const std::vector<std::string>& documentos) {
    const int total = static_cast<int>(documentos.size());
    int grupos = 0;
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
            motor.Esvazia(); // its rows are read as the merge left them so far
            linhas = LeGrupoEspecial(lado, especial->second.grupo);
        } else if (registrosDeVarios) {
            if (i >= lidosAte) {
                lidos = LeGrupos(lado, *registrosDeVarios, documentos, i);
                lidosAte = std::min(i + kGruposPorLeitura, documentos.size());
                motor.Leu();
            }
            linhas = std::move(lidos[SemBrancosFinais(documentos[i])]);
            if (motor.AfetaLidas(linhas)) {
                // A duplicate enqueued since the rows were read may change them: read them
                // again after it ran.
                motor.Esvazia();
                linhas = LeGrupo(lado, documentos[i]);
            }
        } else {
            linhas = LeGrupo(lado, documentos[i]);
        }
        linhas = Escolhe(lado, i, documentos[i], std::move(linhas));
        // The end of a group shows the next group's number; after the last group, the last one again.
        UnificaGrupo(motor, documentos[i], linhas, documentos[std::min(i + 1, documentos.size() - 1)], grupos,
                     total);
        if (i + 1 < documentos.size() && progresso_.InterrupcaoPedida()) {
            motor.Esvazia();
            throw Interrompido(grupos, total);
        }
    }
    motor.Esvazia();
    return grupos;
}

Resultado Unificador::Unifica(Sistema sistema) {
    return Unifica(Escolha::Resolve(sistema, pastaExecutavel_()));
}

Resultado Unificador::Unifica(const Escolha& escolha) {
    const Sistema sistema = escolha.sistema;
    Resultado resultado;
    decididos_.clear();
    naoUnificar_ = NaoUnificar::Le(PastaDiarios() / kArquivoNaoUnificar);
    EncerraRunAnterior();
    const Conectadas conectadas = Conecta(sessao_, escolha, &progresso_);
    eventos_ = conectadas.limbo;
    if (!conectadas.conectadas) {
        resultado.sistemaSemConexao = conectadas.sistemaSemConexao;
        return resultado;
    }
    const Lado lado = LadoDa(sistema);
    if (escolhas_.plano)
        ConferePlano(lado); // before the journal and before anything changes
    // References outside the plan are read before the journal and any change: a column named
    // wrongly for repointing stops the run here.
    referencias_.Prepara(sistema, conectadas.zirel ? &sessao_.Zirel() : nullptr,
                         conectadas.financeiro ? &sessao_.Financeiro() : nullptr, pastaExecutavel_());
    plano_ = referencias_.Passos();
    plano_.insert(plano_.end(), Plano(sistema).begin(), Plano(sistema).end());
    duplicatas_.Inicia(lado, escolhas_.completar);
    decisor_.Inicia(lado, &plano_, &referencias_, sistema == Sistema::Financeiro && conectadas.zirel);
    sessao_.EncerraDiario(FimDiario::kDesfeita); // a journal left with nothing pending
    if (!CriaDiario(escolha, conectadas, resultado))
        return resultado;
    if (conectadas.zirel && conectadas.financeiro)
        sessao_.Vincula();

    progresso_.DefineStatus("Aguarde, unificando clientes...");
    progresso_.ProcessaEventos();
    const std::vector<std::string> documentos = LeDocumentos(lado);
    if (lado.integrado)
        decisor_.LeVinculos(sessao_.Zirel());
    const int total = static_cast<int>(documentos.size());
    progresso_.InicioExecucao(total);
    lotesRefeitos_ = 0;
    std::unique_ptr<Motor> motor;
    if (lote_ > 0)
        motor =
            std::make_unique<MotorEmLote>(sessao_, duplicatas_, leitor_, lado, plano_, lote_, lotesRefeitos_);
    else
        motor = std::make_unique<MotorPorChamada>(duplicatas_);
    resultado.grupos = UnificaGrupos(lado, *motor, documentos);
    if (antesDoFim_)
        antesDoFim_();
    if (confirmarNoFim_) {
        // A finished run is made permanent before it is reported as done.
        const std::shared_ptr<void> guarda = guardaFim_ ? guardaFim_() : nullptr;
        sessao_.ConfirmaUsadas(conectadas.zirel, conectadas.financeiro, observador_);
    }
    resultado.conclusao = {resultado.grupos, "Processo finalizado com sucesso! - Foram unificados " +
                                                 std::to_string(total) + " registros"};
    progresso_.Concluida(resultado.conclusao);
    progresso_.ProcessaEventos();
    resultado.fim = Resultado::Fim::Concluido;
    resultado.protegidas = duplicatas_.Protegidas();
    return resultado;
}

} // namespace vardelo
