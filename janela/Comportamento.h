// What the main window decides, for every toolkit: the folder guard, when a run may start, which
// box comes with which text, the login before an attach, the status and gauge values, and what a
// close does. A window (the view) only draws and forwards its events here.
#pragma once

#include "janela/Textos.h"
#include "merge/Progresso.h"
#include "merge/Unificacao.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vardelo {
class Conexao;
}

namespace vardelo::janela {

// A message (no icon), the error box, and the information after a merge that left duplicates
// alone.
enum class TipoCaixa { Mensagem, Erro, Informacao };

struct Login {
    std::string usuario;
    std::string senha;
};

// What the behaviour needs of a window, beyond the progress display the runs report to (the
// status line, the gauge with EstadoMedidor's rules, the event pump; its Mensagem goes to
// Comportamento::Mensagem). Texts are UTF-8.
class Vista : public Progresso {
public:
    // A modal box owned by the window, with one "OK"; returns when it is closed. A message box
    // has no icon, an error box the error icon.
    virtual void MostraCaixa(TipoCaixa tipo, const std::string& titulo, const std::string& texto) = 0;
    // The login box, the user filled in; nothing when it was cancelled.
    virtual std::optional<Login> PedeLogin(const std::string& titulo, const std::string& usuario) = 0;
    // The start button, off for the length of a run.
    virtual void HabilitaInicio(bool habilitado) = 0;
    // Ends the window now (the program ends with it).
    virtual void FechaJanela() = 0;
};

class Comportamento {
public:
    // `caminhoExecutavel`: the running executable's full path as the system reports it;
    // `pastaSuite`: the folder the merge must run from, with its final separator;
    // `senhaInformada`: the environment gives the password (ISC_PASSWORD), so no login box;
    // `depoisDeAnexar`: what the window does after every attach attempt.
    Comportamento(Vista& vista, std::string caminhoExecutavel, std::string pastaSuite, bool senhaInformada,
                  std::function<void()> depoisDeAnexar = {});
    ~Comportamento();
    Comportamento(const Comportamento&) = delete;
    Comportamento& operator=(const Comportamento&) = delete;

    // The boxes' caption, and the red line's text.
    const std::string& Titulo() const { return titulo_; }
    std::string Aviso() const { return TextoAviso(pastaSuite_); }

    // A click on the start button with the system choice of that moment (-1: none): ignored
    // during a run; else the button goes off, the guard and the run, the error box for a
    // failure, the button back on, and the window closed when that was asked during the run.
    void Clique(int escolha);
    // The guard, then the run of the choice. Raises Abortar when the guard refuses (after its
    // box); every other failure passes through.
    void Processa(int escolha);
    bool Executando() const { return executando_; }

    // A request to close the window: true when it may close now; during a run false, and the
    // window closes when the run ends.
    bool PedeFechamento();
    // The program ends on a signal: nobody may be there to press OK, so boxes go to the standard
    // error, and the login is refused.
    void FechaPorSinal() { fechamentoPorSinal_ = true; }
    bool FechamentoPorSinal() const { return fechamentoPorSinal_; }

    // Before each attach: the login box once, when the environment gave no password.
    void AntesDeAnexar(Conexao& conexao);

    // The keyboard of the system choice: the one tab stop is the checked item (the first when
    // none is); an arrow moves the choice `passo` items, round from the last to the first.
    static int ParadaTab(int marcado);
    static int MoveEscolha(int atual, int passo);

    // The message box (or, on a signal, the standard error).
    void Mensagem(const std::string& texto) { MostraCaixa(TipoCaixa::Mensagem, texto); }

    Sessao& Bases() { return sessao_; }

private:
    void MostraCaixa(TipoCaixa tipo, const std::string& texto);

    Vista& vista_;
    std::string caminhoExecutavel_;
    std::string pastaSuite_;
    std::string titulo_;
    bool senhaInformada_;
    bool executando_ = false;
    bool fechamentoPedido_ = false;
    bool fechamentoPorSinal_ = false;

    Sessao sessao_;
    Unificador unificador_;
};

// The executable's folder as a path, from its path as the system reports it.
std::filesystem::path CaminhoDaPasta(const std::string& caminhoExecutavel);

} // namespace vardelo::janela
