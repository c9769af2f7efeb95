/*
 * Turns the command line into an `Opcoes`, or throws `ErroUso` with a message for the user.
 * `LeArgumentos` wraps each word in an `Argumento`, looks its name up in `kTratamentos` and lets
 * the handler found there store the result. A handler that needs a value may take the following
 * word too, which moves the reading loop forward through a shared index. Rules that involve
 * several options are checked once the whole line has been read, so the order of typing does not
 * matter to them. Unknown words are refused with the closest known spelling, when there is one.
 */
#include "cli/Argumentos.h"

#include "cli/Sugestao.h"

#include <algorithm>
#include <map>

namespace vardelo::cli {

namespace {

// Feeds the suggestions alone; what is accepted is decided by `kTratamentos`. An option added
// there but not here works, yet is never suggested. `-h`, `--senha` and `--password` are in that
// table and not in this list.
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
    // Returns an empty string when nothing is close, so callers can append the result as it is or
    // test it for emptiness.
    const auto sugestao = MaisParecida(digitado, conhecidas);
    return sugestao ? "; você quis dizer " + *sugestao + "?" : "";
}

// The match is exact, so "Quenlo" with a capital is refused. The error names the closest system
// or, failing that, lists the three.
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
    // Keeps references to the argument list and to the caller's loop index, so it must not outlive
    // either, and `i` must be a valid position.
    Argumento(const std::vector<std::string>& argumentos, size_t& i) : argumentos_(argumentos), i_(i) {
        nome_ = argumentos[i];
        // Splits at the first "=" and only for names that begin with "--": "--pasta=a=b" becomes
        // "--pasta" with the value "a=b", while "-h=1" stays whole and is reported as unknown.
        // "--pasta=" yields an empty value, which is not the same as none.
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
        // Advancing the shared index makes the loop in `LeArgumentos` skip this word. The word is
        // taken whatever it looks like: in "--pasta --simular" the folder is "--simular". A second
        // call would take yet another word, so a handler asks once.
        return argumentos_[++i_];
    }

    // The option's value, refused when empty: "a opção NOME pede <oQue>".
    std::string ValorNaoVazio(const char* oQue) {
        std::string valor = Valor();
        // Catches both "--pasta=" and an empty word passed after the option.
        if (valor.empty())
            throw ErroUso{"a opção " + nome_ + " pede " + oQue};
        return valor;
    }

    // Refuses a value given after "=" to an option that takes none.
    void SemValor() const {
        // Tests whether a value is present, not what it holds, so "--simular=" is refused as well.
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
    // The field is a template argument, so each use in the table is a plain function that fits
    // `Trata`. `valor` is false for `--sem-verificacao`, whose field `verificar` has the opposite
    // sense. Repeating such an option changes nothing.
    argumento.SemValor();
    opcoes.*campo = valor;
}

// --repontar TABELA.COLUNA[,TABELA.COLUNA...]
void LeColunas(Argumento& argumento, Opcoes& opcoes) {
    const std::string lista = argumento.Valor();
    // For "A.B,C.D" the pieces start at 0 and 4, and `inicio` ends at 8, past the length of 7. The
    // `<=` lets an empty last piece through to the check below, so "A.B," and an empty list are
    // refused instead of being silently accepted.
    for (size_t inicio = 0; inicio <= lista.size();) {
        const size_t virgula = std::min(lista.find(',', inicio), lista.size());
        const std::string coluna = lista.substr(inicio, virgula - inicio);
        const size_t ponto = coluna.find('.');
        // Requires one dot with text on both sides: ".B", "A." and "A.B.C" all fail.
        if (ponto == std::string::npos || ponto == 0 || ponto + 1 == coluna.size() ||
            coluna.find('.', ponto + 1) != std::string::npos)
            throw ErroUso{"a opção --repontar pede TABELA.COLUNA[,TABELA.COLUNA...]: '" + coluna + "'"};
        // Appends, so repeating `--repontar` adds to the earlier columns; duplicates are kept.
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
    {"--aceitar-outras-bases", Liga<&Opcoes::aceitarOutrasBases>},
    {"--plano",
     [](Argumento& a, Opcoes& o) { o.plano = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--plano-saida",
     [](Argumento& a, Opcoes& o) { o.planoSaida = std::filesystem::path(a.ValorNaoVazio("um arquivo")); }},
    {"--repontar", LeColunas},
    {"--sistema",
     [](Argumento& a, Opcoes& o) {
         o.sistema = LeSistema(a.Valor());
         // Records that the system was typed, which `sistema` alone cannot tell from its initial
         // value. It is set after `LeSistema` has accepted the value.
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
    // The first broken rule throws, so the user sees one conflict at a time.
    if (opcoes.documento && !opcoes.desfazer)
        throw ErroUso{"a opção --documento só vale com --desfazer"};
    if (opcoes.aceitarOutrasBases && !opcoes.desfazer)
        throw ErroUso{"a opção --aceitar-outras-bases só vale com --desfazer"};
    // `verificar` is false here because `--sem-verificacao` cleared it.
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

// Expects the arguments without the program's name, since reading starts at index 0 and a plain
// word there is refused. When an option with a single value is repeated, the last one wins.
Opcoes LeArgumentos(const std::vector<std::string>& argumentos) {
    Opcoes opcoes;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        // Made anew for each word, but bound to `i` itself, so a value taken by the handler is not
        // read again as an option.
        Argumento argumento(argumentos, i);
        const std::string& nome = argumento.Nome();
        if (const auto trata = kTratamentos.find(nome); trata != kTratamentos.end())
            trata->second(argumento, opcoes);
        else if (nome.rfind("-", 0) == 0)
            throw ErroUso{"opção desconhecida: " + nome + Sugere(nome, kOpcoes)};
        else
            throw ErroUso{"argumento inesperado: " + nome + Sugere(nome, kOpcoes)};
    }
    // Has to follow the loop: "--documento X --desfazer F" is valid although its first option
    // depends on the second. `--help` gets no exception, so a bad combination is refused even
    // beside it.
    ConfereCombinacoes(opcoes);
    return opcoes;
}

} // namespace vardelo::cli
