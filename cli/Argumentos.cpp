#include "cli/Argumentos.h"

#include "cli/Sugestao.h"

#include <algorithm>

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
        } else if (nome == "--protocolo-por-comando") {
            semValor();
            opcoes.protocoloPorComando = true;
        } else if (nome == "--sem-verificacao") {
            semValor();
            opcoes.verificar = false;
        } else if (nome == "--unificar-grafias") {
            semValor();
            opcoes.unificarGrafias = true;
        } else if (nome == "--completar") {
            semValor();
            opcoes.completar = true;
        } else if (nome == "--plano" || nome == "--plano-saida") {
            const std::string arquivo = pedeValor();
            if (arquivo.empty())
                throw ErroUso{"a opção " + nome + " pede um arquivo"};
            (nome == "--plano" ? opcoes.plano : opcoes.planoSaida) = std::filesystem::path(arquivo);
        } else if (nome == "--verificacao-completa") {
            semValor();
            opcoes.verificacaoCompleta = true;
        } else if (nome == "--repontar-descobertas") {
            semValor();
            opcoes.repontarDescobertas = true;
        } else if (nome == "--repontar") {
            const std::string lista = pedeValor();
            for (size_t inicio = 0; inicio <= lista.size();) {
                const size_t virgula = std::min(lista.find(',', inicio), lista.size());
                const std::string coluna = lista.substr(inicio, virgula - inicio);
                const size_t ponto = coluna.find('.');
                if (ponto == std::string::npos || ponto == 0 || ponto + 1 == coluna.size() ||
                    coluna.find('.', ponto + 1) != std::string::npos)
                    throw ErroUso{"a opção --repontar pede TABELA.COLUNA[,TABELA.COLUNA...]: '" + coluna +
                                  "'"};
                opcoes.repontar.push_back(coluna);
                inicio = virgula + 1;
            }
        } else if (nome == "--sistema") {
            opcoes.sistema = LeSistema(pedeValor());
            opcoes.sistemaDado = true;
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
        } else if (nome == "--usuario") {
            const std::string usuario = pedeValor();
            if (usuario.empty())
                throw ErroUso{"a opção --usuario pede um nome de usuário"};
            opcoes.usuario = usuario;
        } else if (nome == "--senha-arquivo") {
            const std::string arquivo = pedeValor();
            if (arquivo.empty())
                throw ErroUso{"a opção --senha-arquivo pede um arquivo"};
            opcoes.senhaArquivo = std::filesystem::path(arquivo);
        } else if (nome == "--senha" || nome == "--password") {
            // Whatever follows is never read: a password on the command line shows in the
            // process list.
            throw ErroUso{"a senha não é aceita na linha de comando (apareceria na lista de processos); "
                          "use --senha-arquivo ARQUIVO ou ISC_PASSWORD, ou digite-a quando pedida"};
        } else if (nome == "--copia-seguranca") {
            const std::string pasta = pedeValor();
            if (pasta.empty())
                throw ErroUso{"a opção --copia-seguranca pede uma pasta"};
            opcoes.copiaSeguranca = pasta;
        } else if (nome == "--desfazer") {
            const std::string arquivo = pedeValor();
            if (arquivo.empty())
                throw ErroUso{"a opção --desfazer pede o arquivo do diário"};
            opcoes.desfazer = std::filesystem::path(arquivo);
        } else if (nome == "--documento") {
            const std::string documento = pedeValor();
            if (documento.empty())
                throw ErroUso{"a opção --documento pede um CNPJ/CPF"};
            opcoes.documento = documento;
        } else if (nome == "--aceitar-outras-bases") {
            opcoes.aceitarOutrasBases = true;
        } else if (nome.rfind("-", 0) == 0) {
            throw ErroUso{"opção desconhecida: " + nome + Sugere(nome, kOpcoes)};
        } else {
            throw ErroUso{"argumento inesperado: " + nome + Sugere(nome, kOpcoes)};
        }
    }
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
