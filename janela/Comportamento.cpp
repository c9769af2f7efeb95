/*
 * Turns a click into one merge run and its outcome into boxes on the view. Clique holds the run
 * flag and catches failures, Processa checks the folder and picks the run, and AntesDeAnexar
 * supplies the login when a connection of the session attaches. A close asked for during a run is
 * only recorded, and Clique carries it out at its end.
 */
#include "janela/Comportamento.h"

#include "db/Erros.h"
#include "db/Parametros.h"
#include "merge/Referencias.h"

#include <cstdio>
#include <exception>

namespace vardelo::janela {

// Going through char8_t makes the path read the bytes as UTF-8; plain chars would be taken in the
// system's narrow encoding on Windows.
std::filesystem::path CaminhoDaPasta(const std::string& caminhoExecutavel) {
    const std::string pasta = PastaDoExecutavel(caminhoExecutavel);
    return std::filesystem::path(std::u8string(pasta.begin(), pasta.end()));
}

// Members initialise in the header's order: titulo_ must read the member path, since the parameter
// is already moved from, and sessao_ must exist before unificador_ receives it.
Comportamento::Comportamento(Vista& vista, std::string caminhoExecutavel, std::string pastaSuite,
                             bool senhaInformada, std::function<void()> depoisDeAnexar)
    : vista_(vista), caminhoExecutavel_(std::move(caminhoExecutavel)), pastaSuite_(std::move(pastaSuite)),
      titulo_(TituloAplicacao(caminhoExecutavel_)), senhaInformada_(senhaInformada),
      sessao_(Credenciais::DoAmbiente()),
      unificador_(sessao_, vista_, [this] { return CaminhoDaPasta(caminhoExecutavel_); }) {
    for (Conexao* conexao : {&sessao_.Zirel(), &sessao_.Financeiro()})
        conexao->DefineGanchosAnexacao([this](Conexao& c) { AntesDeAnexar(c); }, depoisDeAnexar);
}

Comportamento::~Comportamento() = default;

void Comportamento::Processa(int escolha) {
    // An exact comparison: letter case and the final separator count.
    if (PastaDoExecutavel(caminhoExecutavel_) != pastaSuite_) {
        Mensagem(TextoGuarda(pastaSuite_));
        throw Abortar();
    }
    Resultado resultado;
    switch (escolha) {
    case 0:
        resultado = unificador_.UnificaClientes();
        break;
    case 1:
        resultado = unificador_.UnificaPessoas();
        break;
    case 2:
        resultado = unificador_.UnificaIntegrado();
        break;
    default:
        return;
    }
    // After the final message: the duplicates the run left whole, and why.
    if (resultado.fim == Resultado::Fim::Concluido) {
        const std::string texto = TextoProtegidas(resultado.protegidas, resultado.diario);
        if (!texto.empty())
            MostraCaixa(TipoCaixa::Informacao, texto);
    }
}

void Comportamento::Clique(int escolha) {
    // The view pumps events during a run, so a second click can arrive before the first returns.
    if (executando_)
        return;
    executando_ = true;
    vista_.HabilitaInicio(false);
    try {
        // Abortar gets no box here; the folder guard has already shown its own.
        Processa(escolha);
    } catch (const Abortar&) {
    } catch (const std::exception& erro) {
        MostraCaixa(TipoCaixa::Erro, TextoCaixaErro(MensagemMaisInterna(erro)));
    } catch (...) {
        MostraCaixa(TipoCaixa::Erro, TextoCaixaErro("Erro desconhecido"));
    }
    // Reached after success and failure alike, since every exception is caught above.
    vista_.HabilitaInicio(true);
    executando_ = false;
    if (fechamentoPedido_)
        vista_.FechaJanela(); // closed during the run: now the program ends
}

bool Comportamento::PedeFechamento() {
    if (!executando_)
        return true;
    // The run goes on to its end; the window closes when the click returns.
    fechamentoPedido_ = true;
    return false;
}

void Comportamento::MostraCaixa(TipoCaixa tipo, const std::string& texto) {
    if (fechamentoPorSinal_) {
        std::fprintf(stderr, "%s: %s\n", titulo_.c_str(), texto.c_str());
        return;
    }
    vista_.MostraCaixa(tipo, titulo_, texto);
}

void Comportamento::AntesDeAnexar(Conexao& /*conexao*/) {
    if (senhaInformada_)
        return;
    std::optional<Login> login;
    if (!fechamentoPorSinal_)
        login = vista_.PedeLogin(titulo_, Credenciais::DoAmbiente().usuario);
    // Refused, the opening fails and the connect step shows its own message.
    if (!login)
        throw ErroCliente(kLoginCancelado);
    Credenciais credenciais;
    if (!login->usuario.empty())
        credenciais.usuario = std::move(login->usuario);
    credenciais.senha = std::move(login->senha);
    sessao_.DefineCredenciais(credenciais);
    // Set before the attach itself, so the other database's attach opens no second box.
    senhaInformada_ = true;
}

int Comportamento::ParadaTab(int marcado) {
    return marcado >= 0 && marcado < kNumeroItens ? marcado : 0;
}

int Comportamento::MoveEscolha(int atual, int passo) {
    if (atual < 0 || atual >= kNumeroItens)
        atual = 0;
    // The added kNumeroItens corrects C++'s negative remainder: from 0 with step -1, -1 + 3 gives
    // 2, the last item.
    return ((atual + passo) % kNumeroItens + kNumeroItens) % kNumeroItens;
}

} // namespace vardelo::janela
