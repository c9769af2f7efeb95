// The main window: warning line, system choice, start button, status line and gauge.
#pragma once

#include "app/Medidor.h"
#include "merge/Progresso.h"
#include "merge/Unificacao.h"

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;
class QPushButton;

namespace vardelo {
class Conexao;
}

class TFrmUnifica : public QWidget, public vardelo::Progresso {
    Q_OBJECT

public:
    // `caminhoExecutavel`: the running executable's full path as the system reports it;
    // `pastaSuite`: the folder the merge must run from, with its final separator.
    TFrmUnifica(QString caminhoExecutavel, QString pastaSuite, QWidget* pai = nullptr);
    ~TFrmUnifica() override;

    // The kinds of box the window shows: a message, the error box, and the information after a
    // merge that left duplicates alone.
    enum class TipoCaixa { Mensagem, Erro, Informacao };
    // When set, boxes go here instead of the screen (for tests): kind, caption, text.
    static inline std::function<void(TipoCaixa, const QString&, const QString&)> InterceptaCaixas;

    // The system choice: 0 "Zirel Quenlo", 1 "Zirel Financeiro", 2 "Ambos (Integrados)";
    // -1 when no item is selected.
    int ItemIndex() const;
    void DefineItemIndex(int indice);

    // Shows the window centred on the screen.
    void MostraCentralizada();

    // vardelo::Progresso
    void DefineStatus(const std::string& texto) override;
    void DefineMaximo(int maximo) override;
    int Maximo() const override;
    void DefinePosicao(int posicao) override;
    int Posicao() const override;
    void ProcessaEventos() override;
    void Mensagem(const std::string& texto) override;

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
    // What a click of the start button runs: the handler, the error box for what escapes it.
    void Clique();
    void MostraCaixa(TipoCaixa tipo, const QString& texto);
    // The system choice as one tab stop: the checked item (the first when none is) takes the
    // focus; the arrow keys move the choice, round from the last item to the first.
    void AtualizaParadaTab();
    void MoveEscolha(int passo);
    // Before an attach: asks for the login once, when the environment gave no password.
    void AntesDeAnexar(vardelo::Conexao& conexao);
    // SIGINT, SIGTERM, SIGHUP: a close request; a box waiting for its button is closed first.
    void FechaPorSinal();

    QString caminhoExecutavel_;
    QString pastaSuite_;
    QButtonGroup* itens_ = nullptr;
    std::array<QRadioButton*, 3> botoesItens_{};
    bool executando_ = false;
    bool fechamentoPedido_ = false;
    bool fechamentoPorSinal_ = false;
    bool senhaInformada_ = false;

    vardelo::Componentes componentes_;
    vardelo::Unificador unificador_;
};

// The folder without its final separator, as the window's texts name it.
QString PastaSemSeparador(const QString& pasta);
