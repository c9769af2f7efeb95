// The windows' shared behaviour without a window: a recording view stands in for the toolkit.
#include "db/Erros.h"
#include "janela/Comportamento.h"
#include "janela/EstadoMedidor.h"
#include "janela/Textos.h"
#include "tools/BancoTeste.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::janela;

namespace {

struct Caixa {
    TipoCaixa tipo;
    std::string titulo;
    std::string texto;
};

// Records what the behaviour asks of the window; hooks let a test act in the middle of a run.
class VistaGravada : public Vista {
public:
    std::vector<Caixa> caixas;
    std::vector<bool> inicioHabilitado;
    std::vector<std::string> loginsPedidos;
    std::optional<Login> login;
    int fechamentos = 0;
    std::function<void()> aoMostrarCaixa; // run at the next box, once
    Comportamento* comportamento = nullptr;

    void DefineStatus(const std::string& texto) override { status = texto; }
    void InicioExecucao(int grupos) override { medidor.DefineMaximo(grupos); }
    void GrupoConcluido() override { medidor.Avanca(); }
    void ProcessaEventos() override {}
    void Mensagem(const std::string& texto) override { comportamento->Mensagem(texto); }
    void MostraCaixa(TipoCaixa tipo, const std::string& titulo, const std::string& texto) override {
        caixas.push_back({tipo, titulo, texto});
        if (aoMostrarCaixa)
            std::exchange(aoMostrarCaixa, nullptr)(); // once
    }
    std::optional<Login> PedeLogin(const std::string&, const std::string& usuario) override {
        loginsPedidos.push_back(usuario);
        return login;
    }
    void HabilitaInicio(bool habilitado) override { inicioHabilitado.push_back(habilitado); }
    void FechaJanela() override { ++fechamentos; }

    std::string status;
    EstadoMedidor medidor;
};

// A suite folder whose databases cannot be opened: named on a port of this machine where nothing
// listens (a bare file name the engine cannot open would be tried on the machine's own server).
struct SuiteSemBanco {
    teste::PastaTemporaria pasta;
    SuiteSemBanco() {
        teste::EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini",
                          "127.0.0.1/9:" + (pasta / "z.fdb").string());
        teste::EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini",
                          "127.0.0.1/9:" + (pasta / "f.fdb").string());
    }
    std::string Executavel() const { return (pasta / "Vardelo").string(); }
    std::string Pasta() const { return pasta.Caminho().string() + "/"; }
};

const std::string kFalhaConexao = "Não foi possível conectar com a base de dados do Zirel Quenlo";

} // namespace

// The guard compares the executable's folder with the suite folder exactly, before the choice is
// looked at; refused, one message box and the silent abort.
TEST(Comportamento, GuardaDaPasta) {
    const struct {
        const char* executavel;
        bool passa;
    } casos[] = {
        {"/opt/Zirel/Vardelo", true},     {"/opt/ZIREL/Vardelo", false}, {"/opt/Zirel/bin/Vardelo", false},
        {"/opt/Zirel//Vardelo", false},   {"opt/Zirel/Vardelo", false},  {"Vardelo", false},
        {"/opt/Zirel/Vardelo.exe", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.executavel);
        VistaGravada vista;
        Comportamento c(vista, caso.executavel, "/opt/Zirel/", true);
        vista.comportamento = &c;
        if (caso.passa) {
            EXPECT_NO_THROW(c.Processa(-1)); // no item checked: nothing runs
            EXPECT_TRUE(vista.caixas.empty());
        } else {
            EXPECT_THROW(c.Processa(-1), Abortar);
            ASSERT_EQ(vista.caixas.size(), 1u);
            EXPECT_EQ(vista.caixas[0].tipo, TipoCaixa::Mensagem);
            EXPECT_EQ(vista.caixas[0].titulo, "Vardelo");
            EXPECT_EQ(vista.caixas[0].texto,
                      "É necessário executar este aplicativo dentro da pasta /opt/Zirel");
        }
        EXPECT_EQ(vista.status, "");
    }
}

// A click: the button off during the run and on after it; a click and a close during the run:
// the click ignored, the window closed once the run has ended.
TEST(Comportamento, CliqueEFechamentoDuranteAExecucao) {
    SuiteSemBanco suite;
    VistaGravada vista;
    Comportamento c(vista, suite.Executavel(), suite.Pasta(), true);
    vista.comportamento = &c;
    bool podiaFechar = true;
    vista.aoMostrarCaixa = [&] {
        EXPECT_TRUE(c.Executando());
        c.Clique(2);
        podiaFechar = c.PedeFechamento();
        EXPECT_EQ(vista.fechamentos, 0);
    };
    c.Clique(0);
    ASSERT_EQ(vista.caixas.size(), 1u) << "the second click ran nothing";
    EXPECT_EQ(vista.caixas[0].tipo, TipoCaixa::Mensagem);
    EXPECT_EQ(vista.caixas[0].texto, kFalhaConexao);
    EXPECT_FALSE(podiaFechar);
    EXPECT_EQ(vista.fechamentos, 1);
    EXPECT_EQ(vista.inicioHabilitado, (std::vector<bool>{false, true}));
    EXPECT_FALSE(c.Executando());
    EXPECT_TRUE(c.PedeFechamento());
}

// Without a password in the environment the login box comes before the first attach, the user
// filled in from ISC_USER; cancelled, the connect step's own box follows. After a signal no box
// is asked for and the texts go to the standard error.
TEST(Comportamento, LoginAntesDaAnexacao) {
    SuiteSemBanco suite;
    ::setenv("ISC_USER", "tecnico", 1);
    {
        VistaGravada vista;
        Comportamento c(vista, suite.Executavel(), suite.Pasta(), false);
        vista.comportamento = &c;
        c.Clique(2);
        EXPECT_EQ(vista.loginsPedidos, (std::vector<std::string>{"tecnico"}));
        ASSERT_EQ(vista.caixas.size(), 1u);
        EXPECT_EQ(vista.caixas[0].texto, kFalhaConexao);
        // Given, the login is used and not asked again.
        vista.login = Login{"outro", "segredo"};
        vista.loginsPedidos.clear();
        c.Clique(2);
        c.Clique(2);
        EXPECT_EQ(vista.loginsPedidos.size(), 1u);
    }
    {
        VistaGravada vista;
        Comportamento c(vista, suite.Executavel(), suite.Pasta(), false);
        vista.comportamento = &c;
        c.FechaPorSinal();
        testing::internal::CaptureStderr();
        c.Clique(2);
        const std::string erros = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(vista.loginsPedidos.empty());
        EXPECT_TRUE(vista.caixas.empty());
        EXPECT_EQ(erros, "Vardelo: " + kFalhaConexao + "\n");
    }
    ::unsetenv("ISC_USER");
}

// A failure that escapes the run: the error box with the innermost message and a final ".".
TEST(Comportamento, CaixaDeErro) {
    SuiteSemBanco suite;
    VistaGravada vista;
    Comportamento c(vista, suite.Executavel(), suite.Pasta(), true);
    vista.comportamento = &c;
    vista.aoMostrarCaixa = [&] {
        try {
            throw std::runtime_error("por fora");
        } catch (...) {
            std::throw_with_nested(std::runtime_error("Falha de dentro"));
        }
    };
    c.Clique(0);
    ASSERT_EQ(vista.caixas.size(), 2u);
    EXPECT_EQ(vista.caixas[1].tipo, TipoCaixa::Erro);
    EXPECT_EQ(vista.caixas[1].titulo, "Vardelo");
    EXPECT_EQ(vista.caixas[1].texto, "por fora.");
    EXPECT_EQ(vista.inicioHabilitado.back(), true);
}

TEST(Comportamento, TecladoDaEscolha) {
    EXPECT_EQ(Comportamento::ParadaTab(2), 2);
    EXPECT_EQ(Comportamento::ParadaTab(-1), 0);
    const struct {
        int atual, passo, esperado;
    } casos[] = {{2, 1, 0}, {0, -1, 2}, {1, 1, 2}, {1, -1, 0}, {-1, 1, 1}};
    for (const auto& caso : casos)
        EXPECT_EQ(Comportamento::MoveEscolha(caso.atual, caso.passo), caso.esperado)
            << caso.atual << " " << caso.passo;
}

TEST(Textos, TituloAvisoEPastas) {
    EXPECT_EQ(TituloAplicacao("C:\\Zirel\\VÁRDELO.EXE"), "Várdelo");
    EXPECT_EQ(TituloAplicacao("/opt/Zirel/ÉDITO"), "Édito");
    EXPECT_EQ(TextoAviso("C:\\Zirel\\"),
              "Atenção: Este aplicativo deve ser executado dentro da pasta C:\\Zirel da maquina do QZ");
    EXPECT_EQ(PastaSemSeparador("/opt/Zirel/"), "/opt/Zirel");
}

// Where the gauge's parts go: the done part's right edge and the centred text.
TEST(EstadoMedidor, Desenho) {
    const struct {
        int percentual, largura, altura, larguraTexto, alturaTexto;
        int direita, esquerdaTexto, topoTexto;
    } casos[] = {
        {0, 465, 20, 14, 13, 0, 225, 3},
        {100, 465, 20, 28, 13, 464, 218, 3},
        {50, 465, 20, 21, 13, 232, 221, 3},
        {37, 698, 30, 30, 20, 257, 333, 4},
    };
    for (const auto& c : casos) {
        const DesenhoMedidor d = Desenha(c.percentual, c.largura, c.altura, c.larguraTexto, c.alturaTexto);
        EXPECT_EQ(d.direitaFeita, c.direita) << c.percentual;
        EXPECT_EQ(d.textoEsquerda, c.esquerdaTexto) << c.percentual;
        EXPECT_EQ(d.textoTopo, c.topoTexto) << c.percentual;
        EXPECT_EQ(d.texto, std::to_string(c.percentual) + "%");
    }
    EstadoMedidor m;
    EXPECT_TRUE(m.DefineMaximo(1000));
    for (int v = 1; v < 10; ++v)
        EXPECT_FALSE(m.DefinePosicao(v)) << v;
    EXPECT_TRUE(m.DefinePosicao(10));
    EXPECT_FALSE(m.DefineMaximo(1000));
}
