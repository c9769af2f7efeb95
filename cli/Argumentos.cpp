#include "cli/Argumentos.h"

#include "cli/Sugestao.h"

#include <algorithm>
#include <map>

namespace vardelo::cli {

namespace {

const std::vector<std::string> kOpcoes{"--sistema",
                                       "--pasta",
                                       "--simular",
                                       "--relatorio",
                                       "--usuario",
                                       "--senha-arquivo",
                                       "--sem-verificacao",
                                       "--help",
                                       "--version",
                                       "--copia-seguranca",
                                       "--desfazer",
                                       "--documento",
                                       "--aceitar-outras-bases",
                                       "--protocolo-por-comando",
                                       "--unificar-grafias",
                                       "--completar",
                                       "--plano",
                                       "--plano-saida",
                                       "--repontar",
                                       "--repontar-descobertas",
                                       "--verificacao-completa"};

// "; você quis dizer X?" when a known word is close to the typed one.
std::string Sugere(const std::string& digitado, const std::vector<std::string>& conhecidas) {
    const auto sugestao = MaisParecida(digitado, conhecidas);
    return sugestao ? "; você quis dizer " + *sugestao + "?" : "";
}

Sistema LeSistema(const std::string& valor) {
    if (valor == "quenlo")
        return Sistema::Quenlo;
    if (valor == "financeiro")
        return Sistema::Financeiro;
    if (valor == "integrado")
        return Sistema::Integrado;
    const std::string sugestao = Sugere(valor, {"quenlo", "financeiro", "integrado"});
    throw ErroUso{"sistema desconhecido: '" + valor + "'" +
                  (sugestao.empty() ? " (use quenlo, financeiro ou integrado)" : sugestao)};
}

// One option as it was typed: its name, and the value given after "=", if any.
class Argumento {
public:
    Argumento(const std::vector<std::string>& argumentos, size_t& i) : argumentos_(argumentos), i_(i) {
        nome_ = argumentos[i];
        if (const size_t igual = nome_.find('='); nome_.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor_ = nome_.substr(igual + 1);
            nome_.erase(igual);
        }
    }

    const std::string& Nome() const { return nome_; }

    // The option's value: the one after "=", else the next argument, which it then takes.
    std::string Valor() {
        if (valor_)
            return *valor_;
        if (i_ + 1 >= argumentos_.size())
            throw ErroUso{"a opção " + nome_ + " pede um valor"};
        return argumentos_[++i_];
    }

    // The option's value, refused when empty: "a opção NOME pede <oQue>".
    std::string ValorNaoVazio(const char* oQue) {
        std::string valor = Valor();
        if (valor.empty())
            throw ErroUso{"a opção " + nome_ + " pede " + oQue};
        return valor;
    }

    // Refuses a value given after "=" to an option that takes none.
    void SemValor() const {
        if (valor_)
            throw ErroUso{"a opção " + nome_ + " não aceita valor"};
    }

private:
    const std::vector<std::string>& argumentos_;
    size_t& i_;
    std::string nome_;
    std::optional<std::string> valor_;
};

using Trata = void (*)(Argumento&, Opcoes&);

// An option without a value that sets one flag.
template <bool Opcoes::*campo, bool valor = true> void Liga(Argumento& argumento, Opcoes& opcoes) {
    argumento.SemValor();
    opcoes.*campo = valor;
}

// --repontar TABELA.COLUNA[,TABELA.COLUNA...]
void LeColunas(Argumento& argumento, Opcoes& opcoes) {
    const std::string lista = argumento.Valor();
    for (size_t inicio = 0; inicio <= lista.size();) {
        const size_t virgula = std::min(lista.find(',', inicio), lista.size());
        const std::string coluna = lista.substr(inicio, virgula - inicio);
        const size_t ponto = coluna.find('.');
        if (ponto == std::string::npos || ponto == 0 || ponto + 1 == coluna.size() ||
            coluna.find('.', ponto + 1) != std::string::npos)
            throw ErroUso{"a opção --repontar pede TABELA.COLUNA[,TABELA.COLUNA...]: '" + coluna + "'"};
        opcoes.repontar.push_back(coluna);
        inicio = virgula + 1;
    }
}

// Whatever follows is never read: a password on the command line shows in the process list.
void RecusaSenha(Argumento&, Opcoes&) {
    throw ErroUso{"a senha não é aceita na linha de comando (apareceria na lista de processos); "
                  "use --senha-arquivo ARQUIVO ou ISC_PASSWORD, ou digite-a quando pedida"};
}

// Every option the command line takes, with what it does.
const std::map<std::string, Trata> kTratamentos{
    {"--help", Liga<&Opcoes::ajuda>},
    {"-h", Liga<&Opcoes::ajuda>},
    {"--simular", Liga<&Opcoes::simular>},
    {"--protocolo-por-comando", Liga<&Opcoes::protocoloPorComando>},
    {"--sem-verificacao", Liga<&Opcoes::verificar, false>},
    {"--unificar-grafias", Liga<&Opcoes::unificarGrafias>},
    {"--completar", Liga<&Opcoes::completar>},
    {"--verificacao-completa", Liga<&Opcoes::verificacaoCompleta>},
    {"--repontar-descobertas", Liga<&Opcoes::repontarDescobertas>},
    {"--aceitar-outras-bases", [](Argumento&, Opcoes& o) { o.aceitarOutrasBases = true; }},
    {"--plano",
     [](Argumento& a, Opcoes& o) { o.plano = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--plano-saida",
     [](Argumento& a, Opcoes& o) { o.planoSaida = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--repontar", LeColunas},
    {"--sistema",
     [](Argumento& a, Opcoes& o) {
         o.sistema = LeSistema(a.Valor());
         o.sistemaDado = true;
     }},
    {"--pasta",
     [](Argumento& a, Opcoes& o) { o.pasta = std::filesystem::path(a.ValorNaoVazio("uma pasta")); }},
    {"--relatorio",
     [](Argumento& a, Opcoes& o) { o.relatorio = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--usuario", [](Argumento& a, Opcoes& o) { o.usuario = a.ValorNaoVazio("um nome de usuário"); }},
    {"--senha-arquivo",
     [](Argumento& a, Opcoes& o) { o.senhaArquivo = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--senha", RecusaSenha},
    {"--password", RecusaSenha},
    {"--copia-seguranca", [](Argumento& a, Opcoes& o) { o.copiaSeguranca = a.ValorNaoVazio("uma pasta"); }},
    {"--desfazer",
     [](Argumento& a, Opcoes& o) {
         o.desfazer = std::filesystem::path(a.ValorNaoVazio("o arquivo do diário"));
     }},
    {"--documento", [](Argumento& a, Opcoes& o) { o.documento = a.ValorNaoVazio("um CNPJ/CPF"); }},
};

// Options that make sense only together, or never together.
void ConfereCombinacoes(const Opcoes& opcoes) {
    if (opcoes.documento && !opcoes.desfazer)
        throw ErroUso{"a opção --documento só vale com --desfazer"};
    if (opcoes.aceitarOutrasBases && !opcoes.desfazer)
        throw ErroUso{"a opção --aceitar-outras-bases só vale com --desfazer"};
    if (!opcoes.verificar && opcoes.verificacaoCompleta)
        throw ErroUso{"--sem-verificacao não se combina com --verificacao-completa"};
    if (opcoes.desfazer && (opcoes.copiaSeguranca || opcoes.relatorio))
        throw ErroUso{"--desfazer não se combina com --copia-seguranca nem com --relatorio"};
    if (opcoes.planoSaida && !opcoes.simular)
        throw ErroUso{"a opção --plano-saida só vale com --simular"};
    if (opcoes.plano && opcoes.unificarGrafias)
        throw ErroUso{"--plano não se combina com --unificar-grafias (o plano já diz os grupos)"};
    if (opcoes.desfazer && (opcoes.plano || opcoes.planoSaida || opcoes.unificarGrafias))
        throw ErroUso{"--desfazer não se combina com --plano, --plano-saida nem --unificar-grafias"};
    if (opcoes.desfazer && opcoes.completar)
        throw ErroUso{
            "--desfazer não se combina com --completar (o desfazer já devolve os campos completados)"};
}

} // namespace

Opcoes LeArgumentos(const std::vector<std::string>& argumentos) {
    Opcoes opcoes;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        Argumento argumento(argumentos, i);
        const std::string& nome = argumento.Nome();
        if (const auto trata = kTratamentos.find(nome); trata != kTratamentos.end())
            trata->second(argumento, opcoes);
        else if (nome.rfind("-", 0) == 0)
            throw ErroUso{"opção desconhecida: " + nome + Sugere(nome, kOpcoes)};
        else
            throw ErroUso{"argumento inesperado: " + nome + Sugere(nome, kOpcoes)};
    }
    ConfereCombinacoes(opcoes);
    return opcoes;
}

const char* TextoAjuda() {
    return "Uso: vardelo-cli [--sistema quenlo|financeiro|integrado] [--pasta PASTA] [--simular]\n"
           "                 [--relatorio ARQUIVO.csv] [--usuario USUARIO] [--senha-arquivo ARQUIVO]\n"
           "                 [--copia-seguranca PASTA_DAS_COPIAS] [--unificar-grafias]\n"
           "                 [--plano-saida PLANO.csv (com --simular)] [--plano PLANO.csv]\n"
           "                 [--completar]\n"
           "       vardelo-cli --desfazer DIARIO [--documento CNPJ_CPF] [--simular]\n"
           "\n"
           "Unifica os clientes duplicados (mesmo CNPJ/CPF) das bases do Zirel. Em cada grupo fica\n"
           "o registro de MAIOR CÓDIGO; o que apontava para os outros passa a apontar para ele, e os\n"
           "outros são excluídos. O diário de cada unificação permite desfazê-la (--desfazer);\n"
           "ainda assim, antes de unificar, rode a simulação (--simular) e faça uma cópia de\n"
           "segurança das bases com o Zirel fechado (--copia-seguranca, ou o gbak).\n"
           "\n"
           "  --sistema S            quenlo (base de clientes), financeiro (base financeira) ou\n"
           "                         integrado (as duas, ligadas; padrão)\n"
           "  --pasta PASTA          pasta da suíte, com \"Zirel Quenlo/BaseZirel.ini\" e\n"
           "                         \"Zirel Financeiro/BaseZirel.ini\" (padrão: a pasta do programa, ou\n"
           "                         a da instalação quando a do programa não as tem)\n"
           "  --simular              mostra o que a unificação faria, linha por linha, e desfaz tudo\n"
           "  --copia-seguranca P    antes de unificar, faz a cópia de segurança de cada base (a do\n"
           "                         gbak) na pasta P; numa base de servidor, P é uma pasta do\n"
           "                         servidor. Se uma cópia falhar, nada é unificado\n"
           "  --relatorio ARQUIVO    grava, à medida que a unificação anda, uma linha por duplicata\n"
           "                         (CSV em UTF-8, campos separados por \";\"); nunca sobrescreve\n"
           "  --desfazer DIARIO      desfaz a unificação registrada no diário (PASTA/Vardelo/*.sqlite):\n"
           "                         reinsere o que foi excluído e devolve cada linha alterada\n"
           "  --documento N          com --desfazer: só as duplicatas do CNPJ/CPF N\n"
           "  --plano-saida ARQUIVO  com --simular: grava o plano (CSV), uma linha por cadastro de\n"
           "                         cada grupo, com o papel: sobrevivente, duplicata ou fora\n"
           "  --plano ARQUIVO        unifica exatamente o que o plano diz, na sua ordem, depois de\n"
           "                         conferir cada grupo com as bases (se algo mudou, nada é feito)\n"
           "  --unificar-grafias     compara os documentos só pelos dígitos: \"12.345.678/0001-95\"\n"
           "                         e \"12345678000195\" formam um grupo só\n"
           "  --completar            preenche os campos vazios (nulos ou em branco) do sobrevivente\n"
           "                         com os das duplicatas, a de maior código primeiro: só texto,\n"
           "                         nunca códigos, documentos nem ligações; o desfazer os devolve\n"
           "  --aceitar-outras-bases com --desfazer: aceita um diário de outras bases que não as da\n"
           "                         suíte (--pasta); sem ela, esse diário é recusado\n"
           "  --usuario USUARIO      usuário do banco (padrão: ISC_USER, senão SYSDBA)\n"
           "  --senha-arquivo ARQ    lê a senha do banco da primeira linha de ARQ\n"
           "  --repontar T.C[,...]   também reponta estas colunas (inteiras, fora do plano) para o\n"
           "                         sobrevivente, como as do próprio plano\n"
           "  --repontar-descobertas também reponta todas as colunas que apontam para clientes ou\n"
           "                         pessoas fora do plano (sem elas, a duplicata apontada fica)\n"
           "  --verificacao-completa conta todas as referências soltas, antes e depois (padrão: só\n"
           "                         as que apontam para os códigos excluídos por esta execução)\n"
           "  --sem-verificacao      não verifica as referências soltas\n"
           "  --protocolo-por-comando  envia cada comando sozinho, como a janela (mais idas e\n"
           "                         voltas ao servidor; padrão: vários clientes por bloco)\n"
           "  --help                 mostra este texto\n"
           "  --version              mostra a versão\n"
           "\n"
           "Senha do banco: a de --senha-arquivo, senão a variável ISC_PASSWORD, senão é pedida\n"
           "no terminal, sem eco. Ela nunca é aceita na linha de comando.\n"
           "\n"
           "Toda unificação grava antes um diário em PASTA/Vardelo/ (data, hora e sistema no nome).\n"
           "Os documentos listados em PASTA/Vardelo/NaoUnificar.txt (um por linha, # comenta)\n"
           "nunca são unificados, nem pela janela.\n"
           "\n"
           "Exemplos:\n"
           "  1. Ver antes o que seria feito, sem gravar nada:\n"
           "       vardelo-cli --pasta C:\\Zirel --simular --relatorio previa.csv\n"
           "  2. Fazer a cópia de segurança e unificar as duas bases:\n"
           "       vardelo-cli --pasta C:\\Zirel --copia-seguranca C:\\Copias --senha-arquivo senha.txt\n"
           "  3. Desfazer essa unificação, ou só a de um CNPJ/CPF:\n"
           "       vardelo-cli --desfazer C:\\Zirel\\Vardelo\\ARQUIVO.sqlite\n"
           "       vardelo-cli --desfazer C:\\Zirel\\Vardelo\\ARQUIVO.sqlite --documento N\n"
           "  4. Revisar antes: gravar o plano, editar a coluna papel (outro sobrevivente, ou\n"
           "     fora), unificar o plano e, se preciso, desfazer:\n"
           "       vardelo-cli --pasta C:\\Zirel --simular --plano-saida plano.csv\n"
           "       (abra plano.csv na planilha e mude a coluna papel)\n"
           "       vardelo-cli --pasta C:\\Zirel --plano plano.csv --simular\n"
           "       vardelo-cli --pasta C:\\Zirel --plano plano.csv\n"
           "       vardelo-cli --desfazer C:\\Zirel\\Vardelo\\ARQUIVO.sqlite\n"
           "  5. Não perder o telefone ou o e-mail de uma duplicata: completar os campos vazios\n"
           "     do sobrevivente (a prévia e a coluna completar do plano mostram cada campo):\n"
           "       vardelo-cli --pasta C:\\Zirel --simular --completar --plano-saida plano.csv\n"
           "       vardelo-cli --pasta C:\\Zirel --plano plano.csv --completar\n"
           "\n"
           "Ctrl-C para depois da duplicata em andamento; o que já foi feito é gravado\n"
           "(na simulação, desfeito).\n"
           "Saída: 0 sucesso, 1 falha, 2 uso incorreto, 130 interrompido.\n";
}

} // namespace vardelo::cli
