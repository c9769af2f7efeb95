#include "Argumentos.h"

namespace vardelo::cli {

namespace {

Sistema LeSistema(const std::string& valor) {
    if (valor == "quenlo")
        return Sistema::Quenlo;
    if (valor == "financeiro")
        return Sistema::Financeiro;
    if (valor == "integrado")
        return Sistema::Integrado;
    throw ErroUso{"sistema desconhecido: '" + valor + "' (use quenlo, financeiro ou integrado)"};
}

} // namespace

Opcoes LeArgumentos(const std::vector<std::string>& argumentos) {
    Opcoes opcoes;
    for (size_t i = 0; i < argumentos.size(); ++i) {
        std::string nome = argumentos[i];
        std::optional<std::string> valor;
        if (const size_t igual = nome.find('='); nome.rfind("--", 0) == 0 && igual != std::string::npos) {
            valor = nome.substr(igual + 1);
            nome.erase(igual);
        }
        auto pedeValor = [&]() -> std::string {
            if (valor)
                return *valor;
            if (i + 1 >= argumentos.size())
                throw ErroUso{"a opção " + nome + " pede um valor"};
            return argumentos[++i];
        };
        auto semValor = [&] {
            if (valor)
                throw ErroUso{"a opção " + nome + " não aceita valor"};
        };
        if (nome == "--help" || nome == "-h") {
            semValor();
            opcoes.ajuda = true;
        } else if (nome == "--simular") {
            semValor();
            opcoes.simular = true;
        } else if (nome == "--sistema") {
            opcoes.sistema = LeSistema(pedeValor());
        } else if (nome == "--pasta") {
            const std::string pasta = pedeValor();
            if (pasta.empty())
                throw ErroUso{"a opção --pasta pede uma pasta"};
            opcoes.pasta = std::filesystem::path(pasta);
        } else if (nome == "--relatorio") {
            const std::string arquivo = pedeValor();
            if (arquivo.empty())
                throw ErroUso{"a opção --relatorio pede um arquivo"};
            opcoes.relatorio = std::filesystem::path(arquivo);
        } else if (nome.rfind("-", 0) == 0) {
            throw ErroUso{"opção desconhecida: " + nome};
        } else {
            throw ErroUso{"argumento inesperado: " + nome};
        }
    }
    return opcoes;
}

const char* TextoAjuda() {
    return "Uso: vardelo-cli [--sistema quenlo|financeiro|integrado] [--pasta PASTA] [--simular]\n"
           "                 [--relatorio ARQUIVO.csv]\n"
           "\n"
           "Unifica os clientes duplicados (mesmo CNPJ/CPF) das bases do Zirel.\n"
           "\n"
           "  --sistema S          quenlo (base de clientes), financeiro (base financeira) ou\n"
           "                       integrado (as duas, ligadas; padrão)\n"
           "  --pasta PASTA        pasta da suíte, com \"Zirel Quenlo/BaseZirel.ini\" e\n"
           "                       \"Zirel Financeiro/BaseZirel.ini\" (padrão: a pasta do programa)\n"
           "  --simular            mostra o que a unificação faria, linha por linha, e desfaz tudo\n"
           "  --relatorio ARQUIVO  grava as duplicatas em CSV (uma linha por duplicata)\n"
           "  --help               mostra este texto\n"
           "\n"
           "Usuário e senha do banco: variáveis ISC_USER (padrão SYSDBA) e ISC_PASSWORD.\n"
           "Ctrl-C para depois da duplicata em andamento; o que já foi feito é gravado\n"
           "(na simulação, desfeito).\n"
           "Saída: 0 sucesso, 1 falha, 2 uso incorreto, 130 interrompido.\n";
}

} // namespace vardelo::cli
