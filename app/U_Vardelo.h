// The main window: warning line, system choice, start button, status line and gauge.
#pragma once

#include "app/Medidor.h"
#include "janela/Comportamento.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QPushButton;

// Draws the window and forwards its events to the behaviour it shares with the Win32 window
// (vardelo::janela::Comportamento).
class TFrmUnifica : public QWidget, public vardelo::janela::Vista {
    Q_OBJECT

public:
    // `caminhoExecutavel`: the running executable's full path as the system reports it;
    // `pastaSuite`: the folder the merge must run from, with its final separator.
    TFrmUnifica(QString caminhoExecutavel, QString pastaSuite, QWidget* pai = nullptr);
    ~TFrmUnifica() override;

    // The kinds of box the window shows: a message, the error box, and the information after a
    // merge that left duplicates alone.
    using TipoCaixa = vardelo::janela::TipoCaixa;
    // When set, boxes go here instead of the screen (for tests): kind, caption, text.
    static inline std::function<void(TipoCaixa, const QString&, const QString&)> InterceptaCaixas;

    // The system choice: 0 "Zirel Quenlo", 1 "Zirel Financeiro", 2 "Ambos (Integrados)";
    // -1 when no item is selected.
    int ItemIndex() const;
    void DefineItemIndex(int indice);

    // Shows the window centred on the screen.
    void MostraCentralizada();

    // The gauge, set directly.
    void DefineMaximo(int maximo);
    int Maximo() const;
    void DefinePosicao(int posicao);
    int Posicao() const;

    // vardelo::Progresso
    void DefineStatus(const std::string& texto) override;
    void InicioExecucao(int grupos) override { DefineMaximo(grupos); }
    void GrupoConcluido() override;
    void ProcessaEventos() override;
    void Mensagem(const std::string& texto) override;
    // vardelo::janela::Vista
    void MostraCaixa(TipoCaixa tipo, const std::string& titulo, const std::string& texto) override;
    std::optional<vardelo::janela::Login> PedeLogin(const std::string& titulo,
                                                    const std::string& usuario) override;
    void HabilitaInicio(bool habilitado) override;
    void FechaJanela() override;

    // The start button's handler: folder guard, then the run of the system choice.
    // Raises vardelo::Abortar when the guard refuses; every other failure passes through.
    void SBProcessaClick();

    QLabel* Label1 = nullptr;
    QGroupBox* RGSistemas = nullptr;
    QPushButton* SBProcessa = nullptr;
    QLabel* LStatus = nullptr;
    Medidor* progress = nullptr;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    // The system choice as one tab stop: the checked item (the first when none is) takes the
    // focus; the arrow keys move the choice, round from the last item to the first.
    void AtualizaParadaTab();
    void MoveEscolha(int passo);
    // SIGINT, SIGTERM, SIGHUP: a close request; a box waiting for its button is closed first.
    void FechaPorSinal();

    QString caminhoExecutavel_;
    QButtonGroup* itens_ = nullptr;
    std::array<QRadioButton*, 3> botoesItens_{};

    std::unique_ptr<vardelo::janela::Comportamento> comportamento_;
};
