/*
 * Turns a failure to connect or to merge into lines a user can act on: the engine's own text, a
 * probable cause and what to do about it. ExplicaConexao takes the stored exception of a
 * connection and has CausaDaConexao choose the cause by exception type and engine code, with
 * EnderecoServidor telling which computer the database name points to. ExplicaFalha uses the
 * report as it stood when the merge stopped to say where that was. Nothing here raises the failure
 * again to the caller.
 */
#include "cli/Diagnostico.h"

#include "cli/Painel.h"
#include "db/Erros.h"

#include <ibase.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace vardelo::cli {

namespace {

bool ComecaSemCaixa(const std::string& texto, const std::string& prefixo) {
    if (texto.size() < prefixo.size())
        return false;
    for (size_t i = 0; i < prefixo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(texto[i])) != prefixo[i])
            return false;
    return true;
}

// "host", "host:port", "[v6]" or "[v6]:port" of an inet:// name; the port separator given.
std::string ComPorta(const std::string& hospedeiro, char separador) {
    // For a bracketed IPv6 address the search starts at "]", so the colons inside it are not taken
    // for the port separator: "[::1]" becomes "[::1]:3050".
    size_t fim = 0;
    if (!hospedeiro.empty() && hospedeiro[0] == '[')
        fim = hospedeiro.find(']');
    const size_t sep = hospedeiro.find(separador, fim == std::string::npos ? 0 : fim);
    // Without a port, Firebird's default one is shown.
    if (sep == std::string::npos)
        return hospedeiro + ":3050";
    // Whatever the separator was, the result uses a colon: "srv/3051" becomes "srv:3051".
    return hospedeiro.substr(0, sep) + ":" + hospedeiro.substr(sep + 1);
}

// The engine's text under a label, its further lines aligned with the first.
void Rotulado(std::vector<std::string>& linhas, const std::string& rotulo, const std::string& texto) {
    std::istringstream entrada(ParaTerminal(texto));
    std::string linha;
    bool primeira = true;
    while (std::getline(entrada, linha)) {
        // The indent is the two leading spaces, the label and the space after it: "Firebird:" has
        // 9 characters, so further lines begin with 12 spaces. An empty text adds no line.
        linhas.push_back((primeira ? "  " + rotulo + " " : std::string(rotulo.size() + 3, ' ')) + linha);
        primeira = false;
    }
}

// The operating system's error, by its code here or, from a server, by its words (a Linux
// server's, a Windows server's in English or in Portuguese).
bool ErroDoSistemaE(const ErroBanco& e, long posix, std::initializer_list<long> windows,
                    std::initializer_list<const char*> textos) {
    if (!e.Sistema())
        return false;
    const ErroDoSistema& s = *e.Sistema();
    // The same number means different errors on each system, so the code is compared within its
    // own type. When the error carries neither type, its words are all there is to go by, and the
    // match is case-sensitive.
    if (s.tipo == isc_arg_unix)
        return s.codigo == posix;
    if (s.tipo == isc_arg_win32)
        return std::find(windows.begin(), windows.end(), s.codigo) != windows.end();
    for (const char* texto : textos)
        if (s.texto.find(texto) != std::string::npos)
            return true;
    return false;
}

// The open error alone also covers denied permissions and files in use; the system's error narrows
// it to a missing file or folder.
bool ArquivoInexistente(const ErroBanco& e) {
    // ENOENT; ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND.
    return e.Contem(isc_io_open_err) &&
           ErroDoSistemaE(e, 2, {2, 3},
                          {"No such file or directory", "cannot find the file", "cannot find the path",
                           "não pode encontrar o arquivo", "não pode encontrar o caminho"});
}

// Recognizes a path that leads to something other than a database, by the format error or by the
// way reading its start fails.
bool NaoEhBanco(const ErroBanco& e) {
    if (e.Contem(isc_bad_db_format))
        return true;
    // A file shorter than a database's first page, or a folder (EISDIR).
    if (e.Contem(isc_io_error) && e.Contem(isc_random))
        return true;
    return e.Contem(isc_io_read_err) && ErroDoSistemaE(e, 21, {}, {"Is a directory"});
}

// Names where the password came from, for the message about a refused login, without showing the
// password itself.
std::string DeOndeVeioASenha(const Acesso& acesso) {
    switch (acesso.origem) {
    case OrigemSenha::Arquivo:
        return "a senha do arquivo " + acesso.arquivo.string();
    case OrigemSenha::Ambiente:
        return "a senha de ISC_PASSWORD";
    case OrigemSenha::Terminal:
        return "a senha digitada";
    case OrigemSenha::Nenhuma:
        break;
    }
    return "senha vazia";
}

// The cause is written without its final period, which ExplicaConexao adds; the action brings its
// own.
struct CausaEAcao {
    std::string causa;
    std::string acao;
};

// The tests go from the most specific to the most general and the first match wins, so their order
// is part of the result.
CausaEAcao CausaDaConexao(const std::exception& falha, const Conexao& conexao, const std::string& ini,
                          const Acesso& acesso) {
    const std::string& nome = conexao.NomeBanco();
    const std::string noCaminho = "CAMINHOLOCAL de " + ini;
    const auto* e = dynamic_cast<const ErroBanco*>(&falha);
    // An error that is not the engine's, with no database name, means the ini gave no path. With a
    // name there is no code to examine, so the advice stays general.
    if (!e) {
        if (nome.empty())
            return {"não há CAMINHOLOCAL na seção [BANCO] de " + ini + " (ou ele está vazio)",
                    "escreva em CAMINHOLOCAL o caminho do banco do " + conexao.Sistema() + "."};
        return {"a conexão não pôde ser feita", "confira " + noCaminho + "."};
    }
    const std::string usuario = acesso.credenciais.usuario;
    // An empty password gets its own advice, on the ways to supply one; otherwise the message
    // tells which user and which source of password were refused.
    if (dynamic_cast<const LoginRecusado*>(e)) {
        if (acesso.credenciais.senha.empty())
            return {"login recusado: nenhuma senha foi dada para o usuário " + usuario,
                    "defina ISC_PASSWORD, use --senha-arquivo ARQUIVO ou rode o vardelo-cli num "
                    "terminal para digitá-la."};
        return {"login recusado: o servidor não aceitou o usuário " + usuario + " com " +
                    DeOndeVeioASenha(acesso),
                "confira ISC_USER/ISC_PASSWORD (ou --usuario/--senha-arquivo)."};
    }
    // For a name with no recognizable server the message shows the whole database name.
    const auto servidor = EnderecoServidor(nome);
    if (e->Contem(isc_network_error))
        return {"o servidor não responde em " + (servidor ? *servidor : nome),
                "confira se o Firebird está rodando nesse computador e se o endereço em " + noCaminho +
                    " está certo (nome, porta, firewall)."};
    const std::string onde = servidor ? " no servidor " + *servidor : "";
    // Must come before the general test for isc_io_open_err further down: a missing file carries
    // that code too and would get the advice about permissions.
    if (ArquivoInexistente(*e))
        return {"arquivo não encontrado" + onde, "confira o caminho em " + noCaminho + "."};
    if (NaoEhBanco(*e))
        return {"o arquivo não é um banco de dados do Firebird",
                noCaminho + " deve apontar para o banco (.FDB) do " + conexao.Sistema() + "."};
    if (e->Contem(isc_wrong_ods))
        return {"o banco é de outra versão do Firebird",
                "abra-o com o servidor da versão dele, ou converta-o com gbak."};
    if (e->Contem(isc_io_open_err))
        return {"o arquivo não pôde ser aberto" + onde,
                "confira o caminho em " + noCaminho +
                    ", as permissões do arquivo e se outro programa o "
                    "mantém aberto."};
    return {"o banco recusou a conexão", "confira " + noCaminho + " e se o banco abre com o isql."};
}

// "cliente 17", "pessoa 5", "cliente 17 (pessoa 5)".
std::string Codigos(Sistema sistema, int32_t codigo, int32_t financeiro) {
    switch (sistema) {
    case Sistema::Quenlo:
        return "cliente " + std::to_string(codigo);
    case Sistema::Financeiro:
        return "pessoa " + std::to_string(codigo);
    case Sistema::Integrado:
        break;
    }
    // In an integrated merge a financial code of 0 stands for a client with no person: (17, 5)
    // gives "cliente 17 (pessoa 5)" and (17, 0) gives "cliente 17 (sem pessoa)".
    return "cliente " + std::to_string(codigo) +
           (financeiro ? " (pessoa " + std::to_string(financeiro) + ")" : " (sem pessoa)");
}

// Relies on the report growing as the merge runs, so its last group and last duplicate are where
// it stopped.
std::string Onde(const Relatorio& relatorio, Sistema sistema) {
    const auto& grupos = relatorio.Grupos();
    if (grupos.empty())
        return "antes do primeiro grupo";
    const GrupoFeito& g = grupos.back();
    // If the last duplicate was completed, or the group has none yet, the failure fell between
    // duplicates and just the document is named. Otherwise the duplicate in progress and its
    // survivor are given.
    if (g.duplicatas.empty() || g.duplicatas.back().completa)
        return "depois do documento " + g.documento;
    const DuplicataFeita& d = g.duplicatas.back();
    return "no documento " + g.documento + ", ao unificar o " +
           Codigos(sistema, d.duplicata, d.duplicataFinanceiro) + " no sobrevivente " +
           Codigos(sistema, g.sobrevivente, g.sobreviventeFinanceiro);
}

} // namespace

// Returns the server part of a database name, or nothing when the name is local or has no
// recognizable host. URL forms are tried first, because their "://" would otherwise be read as the
// colon between host and path.
std::optional<std::string> EnderecoServidor(const std::string& nome) {
    for (const char* protocolo : {"inet://", "inet4://", "inet6://"})
        if (ComecaSemCaixa(nome, protocolo)) {
            const std::string resto = nome.substr(std::string(protocolo).size());
            return ComPorta(resto.substr(0, resto.find('/')), ':');
        }
    if (ComecaSemCaixa(nome, "wnet://"))
        return nome.substr(7, nome.find_first_of("/\\", 7) - 7);
    // XNET is the local protocol of Windows, so there is no server to name.
    if (ComecaSemCaixa(nome, "xnet://"))
        return std::nullopt;
    // A network path, with two leading backslashes, has its server up to the next one.
    if (nome.rfind("\\\\", 0) == 0)
        return nome.substr(2, nome.find('\\', 2) - 2);
    // host:path, host/port:path, [v6]:path, [v6]/port:path
    size_t inicio = 0;
    // Starts the search for the colon after the bracketed address, whose own colons are not
    // separators. An unclosed bracket is taken as no server.
    if (!nome.empty() && nome[0] == '[') {
        inicio = nome.find(']');
        if (inicio == std::string::npos)
            return std::nullopt;
    }
    const size_t doisPontos = nome.find(':', inicio);
    // No colon means a local path or an alias.
    if (doisPontos == std::string::npos || doisPontos == 0)
        return std::nullopt;
#ifdef _WIN32
    if (doisPontos == 1 && std::isalpha(static_cast<unsigned char>(nome[0])))
        return std::nullopt; // a drive letter
#endif
    const std::string hospedeiro = nome.substr(0, doisPontos);
    // A colon can also belong to a local path. A backslash before it, or a slash at the very start
    // as in "/dados/a:b.fdb", shows that; a slash further on, as in "srv/3051:/dados/b.fdb",
    // introduces the port.
    if (hospedeiro.find('\\') != std::string::npos || hospedeiro.find('/', inicio) == 0)
        return std::nullopt;
    return ComPorta(hospedeiro, '/');
}

std::vector<std::string> ExplicaConexao(const Conexao& conexao, const std::filesystem::path& ini,
                                        const Acesso& acesso) {
    std::vector<std::string> linhas;
    const std::exception_ptr falha = conexao.FalhaAoAbrir();
    // A connection with no stored failure gives an empty list.
    if (!falha)
        return linhas;
    // Rethrowing is the way to reach the object behind an exception_ptr, and its dynamic type is
    // what the cause is chosen by. Something not derived from std::exception has no text to show
    // and gives an empty list.
    try {
        std::rethrow_exception(falha);
    } catch (const std::exception& e) {
        if (!conexao.NomeBanco().empty())
            linhas.push_back("  Banco: " + conexao.NomeBanco() + " (CAMINHOLOCAL de " + ini.string() + ")");
        Rotulado(linhas, dynamic_cast<const ErroBanco*>(&e) ? "Firebird:" : "Erro:", e.what());
        const CausaEAcao c = CausaDaConexao(e, conexao, ini.string(), acesso);
        linhas.push_back("  Causa: " + c.causa + ".");
        linhas.push_back("  O que fazer: " + c.acao);
    } catch (...) {
    }
    return linhas;
}

std::vector<std::string> ExplicaFalha(const std::exception& falha, const Relatorio& relatorio,
                                      Sistema sistema, bool simulacao) {
    std::vector<std::string> linhas{std::string(simulacao ? "a unificação pararia " : "a unificação parou ") +
                                    Onde(relatorio, sistema) + "."};
    const auto* e = dynamic_cast<const ErroBanco*>(&falha);
    Rotulado(linhas, e ? "Firebird:" : "Erro:", falha.what());
    // The causes below rest on the engine's error types; for other errors the place and the text
    // are all that is said.
    if (!e)
        return linhas;
    if (dynamic_cast<const ConflitoBloqueio*>(e)) {
        linhas.push_back("  Causa: registro em uso por outro usuário: um programa do Zirel alterou este "
                         "cadastro, ou algo ligado a ele, e ainda não gravou.");
        linhas.push_back("  O que fazer: feche o Zirel em todas as estações e rode de novo.");
    } else if (dynamic_cast<const ChaveEstrangeira*>(e)) {
        // The engine names the key and the table that holds it.
        std::smatch m;
        // Must be a named string that lives as long as m, because the match holds iterators into
        // it. From constraint "FK_A" on table "TB_B" the message gets "a tabela TB_B (chave
        // FK_A)"; a text of another form keeps "uma tabela".
        const std::string texto = e->what();
        std::string tabela = "uma tabela";
        if (std::regex_search(texto, m, std::regex("constraint \"([^\"]+)\" on table \"([^\"]+)\"")))
            tabela = "a tabela " + m[2].str() + " (chave " + m[1].str() + ")";
        linhas.push_back("  Causa: " + tabela +
                         " aponta para o cadastro a excluir, e a unificação não reponta essa tabela.");
        linhas.push_back("  O que fazer: veja os avisos da simulação (vardelo-cli --simular); passe à mão as "
                         "linhas dessa tabela para o sobrevivente (ou apague-as) e rode de novo.");
    }
    return linhas;
}

} // namespace vardelo::cli
