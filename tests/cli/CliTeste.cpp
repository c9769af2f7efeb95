// vardelo-cli run as a process against real databases: embedded, and through the test server
// where only a server shows the behaviour.
#include "tests/cli/Esperado.h"
#include "tests/cli/Processo.h"
#include "tools/BancoTeste.h"
#include "tools/Bancos.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#ifndef VARDELO_CLI
#error "VARDELO_CLI must name the built vardelo-cli"
#endif

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::teste;

namespace {

// A table whose key refers to clients and which the run does not repoint.
const std::string kTabelaVisitas =
    "CREATE TABLE TB_Visitas (VIS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER,"
    " CONSTRAINT FK_VISITAS_CLIENTE FOREIGN KEY (CLI_CODIGO) REFERENCES TB_Clientes (CLI_CODIGO))";

// The same visits through a key that is not the code (a unique column of its own): no column
// at the code's place refers to the client, so the run does not find it, and as the key neither
// deletes nor changes rows its rule leaves the deletion to be refused.
const std::vector<std::string> kVisitasPorOutraChave{
    "ALTER TABLE TB_Clientes ADD CLI_CHAVE INTEGER", "UPDATE TB_Clientes SET CLI_CHAVE = CLI_CODIGO + 1000",
    "ALTER TABLE TB_Clientes ADD CONSTRAINT UQ_CLIENTES_CHAVE UNIQUE (CLI_CHAVE)",
    "CREATE TABLE TB_Visitas (VIS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER,"
    " CONSTRAINT FK_VISITAS_CLIENTE FOREIGN KEY (CLIENTE) REFERENCES TB_Clientes (CLI_CHAVE))",
    "INSERT INTO TB_Visitas (VIS_CODIGO, CLIENTE) VALUES (1, 1017)"};

std::string SenhaDaExecucao() {
    static const std::string senha = [] {
        std::random_device r;
        std::ostringstream s;
        s << std::hex << r() << r();
        return s.str();
    }();
    return senha;
}

std::vector<std::string> Linhas(const std::string& texto) {
    std::vector<std::string> linhas;
    std::istringstream entrada(texto);
    for (std::string l; std::getline(entrada, l);)
        linhas.push_back(l);
    return linhas;
}

std::string LeTexto(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

using Ambiente = std::map<std::string, std::optional<std::string>>;

// A database file's name on the test server, with the port of the run's own server when it has one.
std::string NomeNoServidor(const ServidorTeste& servidor, const fs::path& arquivo) {
    const char* porta = std::getenv("VARDELO_TESTE_PORTA");
    return servidor.servidor + (porta ? std::string("/") + porta : std::string()) + ":" + arquivo.string();
}

// A suite folder with both databases and their settings files; the databases are files of this
// machine opened directly, or, given a server, files of the server reached through it.
class Instalacao {
public:
    explicit Instalacao(const std::vector<std::string>& scriptsZirel = {},
                        const std::vector<std::string>& scriptsFinanceiro = {}, bool sementes = true,
                        const std::optional<ServidorTeste>& servidor = std::nullopt)
        : acesso(servidor ? servidor->credenciais : Credenciais{"SYSDBA", SenhaDaExecucao()}) {
        OpcoesBanco z = EsquemaZirel(), f = EsquemaFinanceiro();
        if (sementes) {
            z.scripts = {teste::ArquivoDemo("sementes-zirel.sql")};
            f.scripts = {teste::ArquivoDemo("sementes-financeiro.sql")};
        }
        if (servidor) {
            pastaServidor.emplace(servidor->pasta);
            zirel = std::make_unique<BancoTeste>(
                NomeNoServidor(*servidor, pastaServidor->Caminho() / "zirel.fdb"), z, acesso);
            financeiro = std::make_unique<BancoTeste>(
                NomeNoServidor(*servidor, pastaServidor->Caminho() / "financeiro.fdb"), f, acesso);
        } else {
            zirel = std::make_unique<BancoTeste>(Banco("Zirel Quenlo"), z);
            financeiro = std::make_unique<BancoTeste>(Banco("Zirel Financeiro"), f);
        }
        for (const std::string& s : scriptsZirel)
            zirel->Executa(s);
        for (const std::string& s : scriptsFinanceiro)
            financeiro->Executa(s);
        EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini", zirel->Nome());
        EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini", financeiro->Nome());
    }

    // Runs vardelo-cli on this suite folder with the credentials in ISC_USER/ISC_PASSWORD, less
    // or more what `ambiente` changes. Every run also checks that no password it knows shows in
    // the output, in a CSV report, in a journal or in the process list.
    Resultado Roda(std::vector<std::string> argumentos,
                   const std::function<void(const std::string&, int)>& aoLerErros = {},
                   const Ambiente& ambiente = {}, int entrada = -1) {
        zirel->Desconecta();
        financeiro->Desconecta();
        argumentos.push_back("--pasta");
        argumentos.push_back(pasta.Caminho().string());
        Ambiente variaveis{{"ISC_USER", acesso.usuario}, {"ISC_PASSWORD", acesso.senha}};
        for (const auto& [nome, valor] : ambiente)
            variaveis[nome] = valor;
        std::vector<std::string> senhas{acesso.senha};
        senhas.insert(senhas.end(), outrasSenhas.begin(), outrasSenhas.end());
        // The arguments as given, and as the process list showed them while it ran.
        std::string linhasDeComando;
        for (const std::string& a : argumentos)
            linhasDeComando += a + " ";
        const Resultado r = ExecutaProcesso(
            VARDELO_CLI, argumentos, variaveis,
            [&](const std::string& erros, int pid) {
                linhasDeComando += LinhaDeComando(pid) + "\n";
                if (aoLerErros)
                    aoLerErros(erros, pid);
            },
            entrada);
        for (const std::string& senha : senhas) {
            EXPECT_EQ(r.saida.find(senha), std::string::npos) << "password in the output";
            EXPECT_EQ(r.erros.find(senha), std::string::npos) << "password in the errors";
            EXPECT_EQ(linhasDeComando.find(senha), std::string::npos) << "password in the process list";
            for (const auto& arquivo : fs::directory_iterator(pasta.Caminho()))
                if (arquivo.path().extension() == ".csv") {
                    EXPECT_EQ(LeTexto(arquivo.path()).find(senha), std::string::npos) << arquivo.path();
                }
            // The journals, whatever SQLite made of them.
            if (fs::is_directory(pasta / "Vardelo")) {
                for (const auto& arquivo : fs::directory_iterator(pasta / "Vardelo")) {
                    if (arquivo.is_regular_file()) {
                        EXPECT_EQ(LeTexto(arquivo.path()).find(senha), std::string::npos) << arquivo.path();
                    }
                }
            }
        }
        return r;
    }

    Foto Fotografa() {
        Foto foto;
        for (const Tabela& t : kTabelas) {
            BancoTeste& banco = t.financeiro ? *financeiro : *zirel;
            auto& linhas = foto[t.nome];
            for (const auto& l :
                 banco.Linhas(std::string("SELECT ") + t.chave + ", " + t.codigo + " FROM " + t.nome))
                linhas[l[0]] = l[1];
        }
        zirel->Desconecta();
        financeiro->Desconecta();
        return foto;
    }

    Credenciais acesso;                    // what the runs get in ISC_USER/ISC_PASSWORD
    std::vector<std::string> outrasSenhas; // passwords a test gives otherwise (a file, a terminal)
    PastaTemporaria pasta;
    std::optional<PastaTemporaria> pastaServidor;
    std::unique_ptr<BancoTeste> zirel, financeiro;

private:
    std::string Banco(const std::string& sistema) {
        fs::create_directories(pasta / sistema / "zireldb");
        return (pasta / sistema / "zireldb" / "ZIRELDB.FDB").string();
    }
};

// Column name -> sum of the column over the CSV's rows (empty cells count as nothing).
// The report's table: its column line and one line per duplicate, between the head (time,
// machine, databases) and the closing line.
std::vector<std::string> TabelaCsv(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    EXPECT_EQ(texto.rfind("\xEF\xBB\xBF", 0), 0u) << "UTF-8 with a byte-order mark";
    std::vector<std::string> tabela;
    bool dentro = false;
    for (std::string l : Linhas(texto)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        if (l.rfind("documento;", 0) == 0)
            dentro = true;
        else if (l.empty())
            dentro = false;
        if (dentro)
            tabela.push_back(l);
    }
    return tabela;
}

// Column name -> sum of the column over the report's rows (empty cells count as nothing).
std::map<std::string, long> SomasCsv(const fs::path& arquivo, int& linhas) {
    auto campos = [](const std::string& l) {
        std::vector<std::string> c;
        std::istringstream s(l);
        for (std::string x; std::getline(s, x, ';');)
            c.push_back(x);
        if (!l.empty() && l.back() == ';')
            c.emplace_back();
        return c;
    };
    const auto todas = TabelaCsv(arquivo);
    std::map<std::string, long> somas;
    linhas = 0;
    if (todas.empty())
        return somas;
    const auto cabecalho = campos(todas[0]);
    for (size_t i = 1; i < todas.size(); ++i) {
        const auto c = campos(todas[i]);
        EXPECT_EQ(c.size(), cabecalho.size()) << todas[i];
        ++linhas;
        for (size_t k = 9; k < c.size() && k < cabecalho.size(); ++k)
            if (!c[k].empty())
                somas[cabecalho[k]] += std::stol(c[k]);
    }
    return somas;
}

} // namespace

// The preview's numbers are what the merge then changes, for every system choice, and the
// preview itself changes nothing.
TEST(Cli, PreviaMostraExatamenteOQueAUnificacaoMuda) {
    for (const CasoDemo& caso : kCasosDemo) {
        SCOPED_TRACE(caso.sistema);
        Instalacao inst;
        const Foto antes = inst.Fotografa();
        const fs::path csvPrevia = inst.pasta / "previa.csv", csvUnificacao = inst.pasta / "unificacao.csv";

        const Resultado previa =
            inst.Roda({"--sistema", caso.sistema, "--simular", "--relatorio", csvPrevia.string()});
        ASSERT_EQ(previa.codigo, 0) << previa.erros;
        EXPECT_NE(previa.saida.find(TotaisDaPrevia(caso)), std::string::npos) << previa.saida;
        // The preview's own closing words, also where the merge's status lines would end.
        const std::string fim = FimDaPrevia(caso);
        EXPECT_NE(previa.saida.find("\n" + fim), std::string::npos) << previa.saida;
        EXPECT_EQ(Linhas(previa.erros).back() + "\n", fim) << previa.erros;
        EXPECT_EQ(previa.erros.find("Processo finalizado"), std::string::npos) << previa.erros;
        EXPECT_EQ(inst.Fotografa(), antes);

        const Resultado unificacao =
            inst.Roda({"--sistema", caso.sistema, "--relatorio", csvUnificacao.string()});
        ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
        // The check of dangling references, what the databases now hold, then the final text.
        EXPECT_EQ(unificacao.saida, SaidaDaUnificacao(caso));
        EXPECT_NE(unificacao.erros.find("Aguarde, unificando clientes...\n"), std::string::npos);
        EXPECT_EQ(unificacao.erros.find("Processo finalizado"), std::string::npos)
            << "the outcome is said once, last" << unificacao.erros;
        const Foto depois = inst.Fotografa();

        // Same groups, codes and rows per statement in the preview and in the merge.
        EXPECT_EQ(TabelaCsv(csvPrevia), TabelaCsv(csvUnificacao));
        int linhasCsv = 0;
        const auto somas = SomasCsv(csvPrevia, linhasCsv);
        EXPECT_EQ(linhasCsv, caso.duplicatas);

        // What the databases show changed: rows gone, rows whose code column moved.
        for (const Tabela& t : kTabelas) {
            long excluidas = 0, repontadas = 0;
            for (const auto& [chave, codigo] : antes.at(t.nome)) {
                const auto& novo = depois.at(t.nome);
                if (auto it = novo.find(chave); it == novo.end())
                    ++excluidas;
                else if (it->second != codigo)
                    ++repontadas;
            }
            const bool exclusao = std::string(t.nome) == "TB_Clientes" || std::string(t.nome) == "TB_Pessoas";
            const long previsto = somas.count(t.nome) ? somas.at(t.nome) : 0;
            EXPECT_EQ(exclusao ? excluidas : repontadas, previsto) << t.nome;
            // Clients follow their person (person run) or take one (integrated run): their
            // person link is counted in a column of its own.
            const std::string vinculo = std::string(t.nome) + ".CLI_CODIGOFINANCEIRO";
            const long previstoVinculo = somas.count(vinculo) ? somas.at(vinculo) : 0;
            EXPECT_EQ(exclusao ? repontadas : excluidas, exclusao ? previstoVinculo : 0) << t.nome;
        }
    }
}

// A merge stopped between the phases of its end leaves limbo transactions, whose rows no read
// gets past. The next run completes them before its reference check reads every table, says
// so, and the databases end as after an uninterrupted merge.
TEST(Cli, ParadaEntreAsFasesSeResolveAntesDaVerificacao) {
    Instalacao inteira;
    ASSERT_EQ(inteira.Roda({"--sistema", "integrado"}).codigo, 0);
    const Foto esperada = inteira.Fotografa();
    for (const char* fase : {"uma-preparada", "preparadas", "primeira"}) {
        SCOPED_TRACE(fase);
        Instalacao inst;
        inst.zirel->Desconecta();
        inst.financeiro->Desconecta();
        const std::string parada = std::string(VARDELO_PARADA) + " \"" + inst.pasta.Caminho().string() +
                                   "\" " + fase + " 2>/dev/null";
        ASSERT_NE(std::system(parada.c_str()), 0) << "the helper must stop, not finish";

        const Resultado r = inst.Roda({"--sistema", "integrado", "--verificacao-completa"});
        EXPECT_EQ(r.codigo, 0) << r.erros;
        EXPECT_NE(r.erros.find("pendente (em limbo)"), std::string::npos) << r.erros;
        EXPECT_NE(r.saida.find("Referências soltas (antes -> depois): 0 -> 0 (verificação completa)\n"),
                  std::string::npos)
            << r.saida;
        EXPECT_EQ(inst.Fotografa(), esperada);
    }
}

// What the preview says will not be merged stays; what it says will be merged goes.
TEST(Cli, PreviaCumpreOQueDiz) {
    Instalacao inst({"INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (901, '000.000.000-00')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (902, '000.000.000-00')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (903, '11222333000100')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (904, '11222333000100')"});
    const Resultado r = inst.Roda({"--simular"});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    // Each code with its name, the client's and the linked person's.
    EXPECT_NE(
        r.saida.find("Grupo 12345678000195: sobrevivente 33 \"Padaria Pão de Mel\" (financeiro 5 \"Padaria "
                     "Pão de Mel\")\n"
                     "  duplicata 17 \"Padaria Pão de Mel\" (financeiro 5 \"Padaria Pão de Mel\") - passos "
                     "financeiros omitidos (mesma pessoa do sobrevivente)\n"),
        std::string::npos)
        << r.saida;
    EXPECT_NE(
        r.saida.find("Grupo 08346271913: sobrevivente 36 \"José Conceição da Silva\" (financeiro 40 \"José "
                     "Conceição da Silva\")\n"
                     "  duplicata 8 \"José Conceição da Silva\" (financeiro 12 \"José C. Silva\")\n"),
        std::string::npos)
        << r.saida;
    auto secao = [&](const std::string& titulo) {
        const size_t inicio = r.saida.find(titulo);
        EXPECT_NE(inicio, std::string::npos) << titulo << "\n" << r.saida;
        return inicio == std::string::npos ? ""
                                           : r.saida.substr(inicio, r.saida.find("\n\n", inicio) - inicio);
    };
    EXPECT_NE(secao("Não unificados")
                  .find("12345678000195 escrito de formas diferentes: \"12345678000195\" "
                        "(clientes 3, 17, 33); \"12.345.678/0001-95\" (cliente 25)"),
              std::string::npos);
    EXPECT_NE(secao("Documentos genéricos").find("\"000.000.000-00\" (clientes 901, 902)"),
              std::string::npos);
    EXPECT_NE(secao("Serão unificados, confira")
                  .find("11222333000100: CNPJ com dígitos verificadores errados "
                        "(clientes 903, 904)"),
              std::string::npos);
    EXPECT_EQ(r.saida.find("Avisos"), std::string::npos)
        << "the demo schema has every index and no other key";

    ASSERT_EQ(inst.Roda({}).codigo, 0);
    const Foto depois = inst.Fotografa();
    for (const char* fica : {"25", "33", "901", "902", "904"})
        EXPECT_EQ(depois.at("TB_Clientes").count(fica), 1u) << fica;
    for (const char* vai : {"3", "17", "903"})
        EXPECT_EQ(depois.at("TB_Clientes").count(vai), 0u) << vai;
    inst.zirel->Desconecta();
    inst.financeiro->Desconecta();
}

// A key the run does not repoint would refuse a duplicate's deletion (or, with a cascade or a set
// null, change other rows): by default that duplicate stays whole. The preview names the key's
// column with its rows and the duplicate, and still warns of the missing index; the merge leaves
// the duplicate and its visit, says so, and exits 0. --repontar merges it, the visit following.
TEST(Cli, ReferenciaForaDoPlanoProtegeOuReponta) {
    Instalacao inst({kTabelaVisitas, "INSERT INTO TB_Visitas (VIS_CODIGO, CLI_CODIGO) VALUES (1, 17)",
                     "DROP INDEX IX_MATERIAIS_CLI"});
    const Foto antes = inst.Fotografa();

    const Resultado previa = inst.Roda({"--simular"});
    EXPECT_EQ(previa.codigo, 0) << previa.erros;
    EXPECT_NE(
        previa.saida.find("  TB_VISITAS.CLI_CODIGO (base de clientes, chave estrangeira FK_VISITAS_CLIENTE "
                          "ON DELETE RESTRICT): 1 linha aponta para 1 duplicata; a duplicata apontada não é "
                          "unificada (--repontar TB_VISITAS.CLI_CODIGO a unificaria)\n"),
        std::string::npos)
        << previa.saida;
    EXPECT_NE(previa.saida.find("  duplicata 17 \""), std::string::npos) << previa.saida;
    EXPECT_NE(previa.saida.find("não unificada, apontada por TB_VISITAS.CLI_CODIGO (1 linha)\n"),
              std::string::npos)
        << previa.saida;
    EXPECT_NE(previa.saida.find("Coluna TB_MATERIAIS.CLI_CODIGO sem índice"), std::string::npos)
        << previa.saida;
    EXPECT_EQ(previa.saida.find("TB_CONTRATO.CLI_CODIGO sem índice"), std::string::npos);
    EXPECT_EQ(inst.Fotografa(), antes);

    const Resultado unificacao = inst.Roda({});
    EXPECT_EQ(unificacao.codigo, 0) << unificacao.erros;
    EXPECT_NE(
        unificacao.saida.find("Não unificadas (tabelas fora do plano apontam para elas; veja --repontar): "
                              "1 duplicata\n  cliente 17"),
        std::string::npos)
        << unificacao.saida;
    EXPECT_NE(unificacao.saida.find("Referências soltas aos códigos excluídos: 0 (verificação rápida)\n"),
              std::string::npos)
        << unificacao.saida;
    EXPECT_EQ(inst.Fotografa().at("TB_Clientes").count("17"), 1u);
    EXPECT_EQ(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Visitas WHERE CLI_CODIGO = 17"), 1);

    const Resultado repontada = inst.Roda({"--repontar", "TB_Visitas.CLI_CODIGO"});
    EXPECT_EQ(repontada.codigo, 0) << repontada.erros;
    EXPECT_EQ(inst.Fotografa().at("TB_Clientes").count("17"), 0u);
    EXPECT_EQ(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Visitas t JOIN TB_Clientes c ON c.CLI_CODIGO = "
                                  "t.CLI_CODIGO"),
              1);

    const Resultado errada = inst.Roda({"--repontar", "TB_Visitas.VIS_NADA"});
    EXPECT_EQ(errada.codigo, 1);
    EXPECT_NE(errada.erros.find("A coluna TB_VISITAS.VIS_NADA, indicada para repontar, não existe"),
              std::string::npos)
        << errada.erros;
}

// The ways vardelo-cli can send a merge: the per-call path, and the block engine with its own
// batch size and with batches of one and three duplicates (so that batches end inside groups).
struct Motor {
    const char* nome;
    std::vector<std::string> argumentos;
    Ambiente ambiente;
};
const Motor kMotores[] = {{"por comando", {"--protocolo-por-comando"}, {}},
                          {"blocos", {}, {}},
                          {"lotes de 1", {}, {{"VARDELO_LOTE", "1"}}},
                          {"lotes de 3", {}, {{"VARDELO_LOTE", "3"}}}};

std::vector<std::string> Com(std::vector<std::string> argumentos, const Motor& motor) {
    argumentos.insert(argumentos.end(), motor.argumentos.begin(), motor.argumentos.end());
    return argumentos;
}

// A text with the installation's folder written as {pasta}.
std::string SemPasta(std::string texto, const Instalacao& inst) {
    const std::string pasta = inst.pasta.Caminho().string();
    for (size_t p = texto.find(pasta); p != std::string::npos; p = texto.find(pasta, p))
        texto.replace(p, pasta.size(), "{pasta}");
    return texto;
}

// Every engine makes the same merge: the same preview, the same report and the same databases.
TEST(Cli, MotoresFazemAMesmaUnificacao) {
    for (const char* sistema : {"quenlo", "financeiro", "integrado"}) {
        std::string previaRef, saidaRef;
        std::vector<std::string> csvPreviaRef, csvRef;
        Foto fotoRef;
        for (const Motor& motor : kMotores) {
            SCOPED_TRACE(std::string(sistema) + ", " + motor.nome);
            Instalacao inst;
            const fs::path csvPrevia = inst.pasta / "previa.csv", csv = inst.pasta / "unificacao.csv";
            const Resultado previa =
                inst.Roda(Com({"--sistema", sistema, "--simular", "--relatorio", csvPrevia.string()}, motor),
                          {}, motor.ambiente);
            ASSERT_EQ(previa.codigo, 0) << previa.erros;
            const Resultado unificacao = inst.Roda(
                Com({"--sistema", sistema, "--relatorio", csv.string()}, motor), {}, motor.ambiente);
            ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
            const Foto foto = inst.Fotografa();
            if (&motor == &kMotores[0]) {
                previaRef = SemPasta(previa.saida, inst);
                saidaRef = SemPasta(unificacao.saida, inst);
                csvPreviaRef = TabelaCsv(csvPrevia);
                csvRef = TabelaCsv(csv);
                fotoRef = foto;
                ASSERT_GT(csvRef.size(), 3u);
                continue;
            }
            EXPECT_EQ(SemPasta(previa.saida, inst), previaRef);
            EXPECT_EQ(SemPasta(unificacao.saida, inst), saidaRef);
            EXPECT_EQ(TabelaCsv(csvPrevia), csvPreviaRef);
            EXPECT_EQ(TabelaCsv(csv), csvRef);
            EXPECT_EQ(foto, fotoRef);
        }
    }
}

// The preview warns of a key the run cannot follow (it refers to another unique column of the
// clients) and not of a key of several columns that passes through the code, which the run
// follows like any other reference.
TEST(Cli, PreviaAvisaDaChaveQueNaoPassaPeloCodigo) {
    std::vector<std::string> sql(kVisitasPorOutraChave.begin(), kVisitasPorOutraChave.end() - 1); // no visit
    sql.insert(sql.end(),
               {"ALTER TABLE TB_Clientes ADD CONSTRAINT UQ_CLIENTES_DOC UNIQUE (CLI_CGCCPF, CLI_CODIGO)",
                "CREATE TABLE TB_Garantias (GAR_CODIGO INTEGER NOT NULL PRIMARY KEY, CLIENTE INTEGER, DOC "
                "VARCHAR(18), CONSTRAINT FK_GARANTIAS FOREIGN KEY (DOC, CLIENTE) REFERENCES TB_Clientes "
                "(CLI_CGCCPF, CLI_CODIGO))"});
    Instalacao inst(sql);
    const Resultado previa = inst.Roda({"--simular"});
    EXPECT_EQ(previa.codigo, 0) << previa.erros;
    EXPECT_NE(previa.saida.find("Chave estrangeira FK_VISITAS_CLIENTE de TB_VISITAS (CLIENTE) referencia "
                                "TB_CLIENTES e não é repontada: a exclusão de uma duplicata referida por ela "
                                "será recusada."),
              std::string::npos)
        << previa.saida;
    EXPECT_EQ(previa.saida.find("Chave estrangeira FK_GARANTIAS"), std::string::npos) << previa.saida;
    EXPECT_NE(previa.saida.find("TB_GARANTIAS.CLIENTE (base de clientes, chave estrangeira FK_GARANTIAS"),
              std::string::npos)
        << previa.saida;
}

// A statement refused inside a batch: the duplicates before it stay merged, the refused one is
// undone in both databases, and the message is the per-call path's.
TEST(Cli, RecusaNoLoteComoPorComando) {
    std::string errosRef, saidaRef;
    Foto fotoRef;
    for (const Motor& motor : kMotores) {
        SCOPED_TRACE(motor.nome);
        Instalacao inst(kVisitasPorOutraChave);
        const Resultado r = inst.Roda(Com({"--sem-verificacao"}, motor), {}, motor.ambiente);
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.erros.find("FK_VISITAS_CLIENTE"), std::string::npos) << r.erros;
        const Foto foto = inst.Fotografa();
        // Client 8's group comes before the refused duplicate 17's, in the same batch.
        EXPECT_EQ(foto.at("TB_Clientes").count("8"), 0u);
        EXPECT_EQ(foto.at("TB_Clientes").count("17"), 1u);
        EXPECT_EQ(foto.at("TB_Pessoas").count("12"), 0u); // client 8's person went with it
        std::string erros = SemPasta(r.erros, inst);
        // The journal's file is named after the time of the run.
        std::string semDiario;
        for (const std::string& l : Linhas(erros))
            if (l.find("Vardelo/") == std::string::npos && l.find("Vardelo\\") == std::string::npos)
                semDiario += l + "\n";
        if (&motor == &kMotores[0]) {
            errosRef = semDiario;
            saidaRef = SemPasta(r.saida, inst);
            fotoRef = foto;
            continue;
        }
        EXPECT_EQ(semDiario, errosRef);
        EXPECT_EQ(SemPasta(r.saida, inst), saidaRef);
        EXPECT_EQ(foto, fotoRef);
    }
}

// What a case changes before its runs.
struct Ajuste {
    std::vector<std::string> argumentos;
    Ambiente ambiente;
    int porta = 0;
    std::unique_ptr<Conexao> outroPrograma; // keeps a change pending while vardelo-cli runs
};

// A failure vardelo-cli must explain: its texts on standard error, in this order, where
// "{pasta}", "{porta}", "{usuario}" and "{parou}" ("parou", "pararia" in a preview) are filled in.
struct CasoDeFalha {
    const char* nome;
    bool servidor; // only a server shows it
    const char* sistema;
    std::vector<std::string> scriptsZirel;
    std::function<void(Instalacao&, Ajuste&)> prepara;
    std::vector<std::string> esperado;
    const char* ausente = nullptr; // never shown (a system that was not tried)
    bool duranteAExecucao = false; // the merge starts and stops part-way
};

void PrintTo(const CasoDeFalha& caso, std::ostream* saida) {
    *saida << caso.nome;
}

// A loopback port nothing listens on.
int PortaLivre() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco);
    getsockname(s, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    close(s);
    return ntohs(endereco.sin_port);
}

std::string Preenche(std::string texto, const std::map<std::string, std::string>& valores) {
    for (const auto& [marca, valor] : valores)
        for (size_t p = texto.find(marca); p != std::string::npos; p = texto.find(marca, p + valor.size()))
            texto.replace(p, marca.size(), valor);
    return texto;
}

const std::string kMensagemQuenlo =
    "vardelo-cli: Não foi possível conectar com a base de dados do Zirel Quenlo\n";
const std::string kMensagemFinanceiro =
    "vardelo-cli: Não foi possível conectar com a base de dados do Zirel Financeiro\n";
const std::string kIniQuenlo = "{pasta}/Zirel Quenlo/BaseZirel.ini";
const std::string kIniFinanceiro = "{pasta}/Zirel Financeiro/BaseZirel.ini";

const CasoDeFalha kFalhas[] = {
    {"SemSenha",
     true,
     "quenlo",
     {},
     [](Instalacao&, Ajuste& a) { a.ambiente["ISC_PASSWORD"] = std::nullopt; },
     {kMensagemQuenlo,
      "  Firebird: ", "  Causa: login recusado: nenhuma senha foi dada para o usuário {usuario}.\n",
      "  O que fazer: defina ISC_PASSWORD, use --senha-arquivo ARQUIVO ou rode o vardelo-cli num terminal "
      "para "
      "digitá-la.\n"}},
    {"SenhaErrada",
     true,
     "financeiro",
     {},
     [](Instalacao& i, Ajuste& a) {
         // The file wins over the right password in ISC_PASSWORD.
         i.outrasSenhas.push_back(SenhaDaExecucao() + "-errada");
         std::ofstream(i.pasta / "senha.txt", std::ios::binary) << i.outrasSenhas.back() << "\n";
         a.argumentos = {"--senha-arquivo", (i.pasta / "senha.txt").string()};
     },
     {kMensagemFinanceiro, "  Firebird: ",
      "  Causa: login recusado: o servidor não aceitou o usuário {usuario} com a senha do arquivo "
      "{pasta}/senha.txt.\n",
      "  O que fazer: confira ISC_USER/ISC_PASSWORD (ou --usuario/--senha-arquivo).\n"}},
    {"ServidorForaDoAr",
     false,
     "integrado",
     {},
     [](Instalacao& i, Ajuste& a) {
         a.porta = PortaLivre();
         EscreveIni(i.pasta / "Zirel Financeiro" / "BaseZirel.ini",
                    "127.0.0.1/" + std::to_string(a.porta) + ":" + (i.pasta / "f.fdb").string());
     },
     {kMensagemFinanceiro,
      "  Banco: 127.0.0.1/{porta}:{pasta}/f.fdb (CAMINHOLOCAL de " + kIniFinanceiro + ")\n",
      "  Firebird: Unable to complete network request to host \"127.0.0.1\"",
      "  Causa: o servidor não responde em 127.0.0.1:{porta}.\n",
      "  O que fazer: confira se o Firebird está rodando nesse computador e se o endereço em CAMINHOLOCAL "
      "de " +
          kIniFinanceiro + " está certo (nome, porta, firewall).\n"},
     "do Zirel Quenlo"},
    {"ArquivoInexistente",
     false,
     "integrado",
     {},
     [](Instalacao& i, Ajuste&) {
         EscreveIni(i.pasta / "Zirel Quenlo" / "BaseZirel.ini", (i.pasta / "nada" / "NADA.FDB").string());
     },
     {kMensagemQuenlo, "  Banco: {pasta}/nada/NADA.FDB (CAMINHOLOCAL de " + kIniQuenlo + ")\n",
      "  Firebird: I/O error during \"open\" operation for file \"{pasta}/nada/NADA.FDB\"\n",
      "  Causa: arquivo não encontrado.\n",
      "  O que fazer: confira o caminho em CAMINHOLOCAL de " + kIniQuenlo + ".\n"},
     "Financeiro"},
    {"ArquivoInexistenteNoServidor",
     true,
     "quenlo",
     {},
     [](Instalacao& i, Ajuste&) {
         const std::string nome = i.zirel->Nome();
         EscreveIni(i.pasta / "Zirel Quenlo" / "BaseZirel.ini",
                    nome.substr(0, nome.rfind('/')) + "/NADA.FDB");
     },
     {kMensagemQuenlo, "  Firebird: I/O error during \"open\" operation",
      "  Causa: arquivo não encontrado no servidor ",
      "  O que fazer: confira o caminho em CAMINHOLOCAL de " + kIniQuenlo + ".\n"}},
    {"ArquivoCsv",
     false,
     "financeiro",
     {},
     [](Instalacao& i, Ajuste&) {
         std::ofstream(i.pasta / "pessoas.csv", std::ios::binary) << "codigo;nome\r\n1;Ana\r\n";
         EscreveIni(i.pasta / "Zirel Financeiro" / "BaseZirel.ini", (i.pasta / "pessoas.csv").string());
     },
     {kMensagemFinanceiro, "  Firebird: ", "  Causa: o arquivo não é um banco de dados do Firebird.\n",
      "  O que fazer: CAMINHOLOCAL de " + kIniFinanceiro +
          " deve apontar para o banco (.FDB) do Zirel Financeiro.\n"}},
    {"SemCaminhoLocal",
     false,
     "quenlo",
     {},
     [](Instalacao& i, Ajuste&) {
         std::ofstream(i.pasta / "Zirel Quenlo" / "BaseZirel.ini", std::ios::binary)
             << "[BANCO]\r\nCAMINHO=x\r\n";
     },
     {kMensagemQuenlo, "  Erro: Database name is missing\n",
      "  Causa: não há CAMINHOLOCAL na seção [BANCO] de " + kIniQuenlo + " (ou ele está vazio).\n",
      "  O que fazer: escreva em CAMINHOLOCAL o caminho do banco do Zirel Quenlo.\n"}},
    {"SemBaseZirelDoQuenlo",
     false,
     "integrado",
     {},
     [](Instalacao& i, Ajuste&) { fs::remove(i.pasta / "Zirel Quenlo" / "BaseZirel.ini"); },
     {"vardelo-cli: Arquivo de configuração não encontrado: " + kIniQuenlo + "\n",
      "  O que fazer: confira a pasta da suíte (--pasta); nela deve haver \"Zirel "
      "Quenlo/BaseZirel.ini\".\n"}},
    {"SemBaseZirelDoFinanceiro",
     false,
     "financeiro",
     {},
     [](Instalacao& i, Ajuste&) { fs::remove(i.pasta / "Zirel Financeiro" / "BaseZirel.ini"); },
     {"vardelo-cli: Arquivo de configuração não encontrado: " + kIniFinanceiro + "\n",
      "  O que fazer: confira a pasta da suíte (--pasta); nela deve haver \"Zirel "
      "Financeiro/BaseZirel.ini\".\n"}},
    {"RegistroEmUso",
     true,
     "integrado",
     {},
     [](Instalacao& i, Ajuste& a) {
         a.outroPrograma = std::make_unique<Conexao>(ConfiguracaoZirel(), i.acesso);
         a.outroPrograma->DefineNomeBanco(i.zirel->Nome());
         ExecutaNaConexao(*a.outroPrograma,
                          "UPDATE TB_Clientes SET CLI_NOME = CLI_NOME WHERE CLI_CODIGO = 17");
     },
     {"vardelo-cli: a unificação {parou} no documento 12345678000195, ao unificar o cliente 17 (pessoa 5) no "
      "sobrevivente cliente 33 (pessoa 5).\n",
      "  Firebird: ",
      "  Causa: registro em uso por outro usuário: um programa do Zirel alterou este cadastro, ou algo "
      "ligado a "
      "ele, e ainda não gravou.\n",
      "  O que fazer: feche o Zirel em todas as estações e rode de novo.\n"},
     nullptr,
     true},
    {"ChaveEstrangeira",
     false,
     "integrado",
     kVisitasPorOutraChave,
     [](Instalacao&, Ajuste&) {},
     {"vardelo-cli: a unificação {parou} no documento 12345678000195, ao unificar o cliente 17 (pessoa 5) no "
      "sobrevivente cliente 33 (pessoa 5).\n",
      "  Firebird: violation of FOREIGN KEY constraint \"FK_VISITAS_CLIENTE\" on table \"TB_VISITAS\"\n",
      "            Problematic key value is (\"CLI_CHAVE\" = 1017)\n",
      "  Causa: a tabela TB_VISITAS (chave FK_VISITAS_CLIENTE) aponta para o cadastro a excluir, e a "
      "unificação "
      "não reponta essa tabela.\n",
      "  O que fazer: veja os avisos da simulação (vardelo-cli --simular); passe à mão as linhas dessa "
      "tabela "
      "para o sobrevivente (ou apague-as) e rode de novo.\n"},
     nullptr,
     true},
};

class FalhaExplicada : public ::testing::TestWithParam<CasoDeFalha> {};

// Each failure is told in Portuguese under its own message: what was tried, the engine's text,
// the cause and what to do; the run exits 1, and only a merge that had started changes anything.
TEST_P(FalhaExplicada, DizACausaEOQueFazer) {
    const CasoDeFalha& caso = GetParam();
    const auto servidor = ServidorTeste::DoAmbiente();
    if (caso.servidor && !servidor)
        GTEST_SKIP() << "no test server (VARDELO_TESTE_SERVIDOR); the test command starts one";
    Instalacao inst(caso.scriptsZirel, {}, true, caso.servidor ? servidor : std::nullopt);
    Ajuste ajuste;
    caso.prepara(inst, ajuste);
    const Foto antes = inst.Fotografa();

    // The preview first: it changes nothing, so the merge meets the same databases.
    for (bool simular : {true, false}) {
        SCOPED_TRACE(simular ? "--simular" : "unificação");
        std::vector<std::string> args{"--sistema", caso.sistema};
        if (simular)
            args.push_back("--simular");
        args.insert(args.end(), ajuste.argumentos.begin(), ajuste.argumentos.end());
        const Resultado r = inst.Roda(args, {}, ajuste.ambiente);
        EXPECT_EQ(r.codigo, 1) << r.erros;
        const std::map<std::string, std::string> valores{{"{pasta}", inst.pasta.Caminho().string()},
                                                         {"{porta}", std::to_string(ajuste.porta)},
                                                         {"{usuario}", inst.acesso.usuario},
                                                         {"{parou}", simular ? "pararia" : "parou"}};
        size_t desde = 0;
        for (const std::string& modelo : caso.esperado) {
            const std::string texto = Preenche(modelo, valores);
            const size_t onde = r.erros.find(texto, desde);
            EXPECT_NE(onde, std::string::npos) << "missing, or out of order: " << texto << "\n" << r.erros;
            if (onde != std::string::npos)
                desde = onde + texto.size();
        }
        if (caso.ausente) {
            EXPECT_EQ(r.erros.find(caso.ausente), std::string::npos) << r.erros;
        }
        EXPECT_EQ(r.erros.find("Processo finalizado"), std::string::npos);
        if (simular && caso.duranteAExecucao) {
            EXPECT_NE(r.erros.find("Simulação: nada foi gravado."), std::string::npos) << r.erros;
        }
        if (!simular && caso.duranteAExecucao) {
            // Only whole duplicates are kept, and the last line says so.
            EXPECT_NE(r.saida.find("Gravado nas bases: "), std::string::npos) << r.saida;
        }
        if (simular || !caso.duranteAExecucao) {
            EXPECT_EQ(inst.Fotografa(), antes);
        }
    }
    if (ajuste.outroPrograma)
        ajuste.outroPrograma->Rollback();
}

INSTANTIATE_TEST_SUITE_P(Cli, FalhaExplicada, ::testing::ValuesIn(kFalhas),
                         [](const ::testing::TestParamInfo<CasoDeFalha>& p) {
                             return std::string(p.param.nome);
                         });

// Usage errors: one line with the program's name, the nearest option for a typo, and never
// the value that followed a password option.
TEST(Cli, OpcoesInvalidas) {
    const struct {
        std::vector<std::string> argumentos;
        const char* texto;
    } casos[] = {
        {{"--sistema", "ambos"}, "sistema desconhecido: 'ambos' (use quenlo, financeiro ou integrado)"},
        {{"--sistema", "integrad"}, "sistema desconhecido: 'integrad'; você quis dizer integrado?"},
        {{"--simulr"}, "opção desconhecida: --simulr; você quis dizer --simular?"},
        {{"--smiular"}, "você quis dizer --simular?"},
        {{"--Simular"}, "você quis dizer --simular?"},
        {{"simular"}, "argumento inesperado: simular; você quis dizer --simular?"},
        {{"--relatoro", "x.csv"}, "você quis dizer --relatorio?"},
        {{"--senha-arq", "f"}, "você quis dizer --senha-arquivo?"},
        {{"--usuaro", "SYSDBA"}, "você quis dizer --usuario?"},
        {{"--xyz"}, "opção desconhecida: --xyz (veja vardelo-cli --help)"},
        {{"--senha", "segredo-da-linha"}, "a senha não é aceita na linha de comando"},
        {{"--senha=segredo-da-linha"}, "a senha não é aceita na linha de comando"},
        {{"--password", "segredo-da-linha"}, "a senha não é aceita na linha de comando"},
        {{"--sistema"}, "a opção --sistema pede um valor"},
        {{"--pasta"}, "a opção --pasta pede um valor"},
        {{"--relatorio"}, "a opção --relatorio pede um valor"},
        {{"--usuario="}, "a opção --usuario pede um nome de usuário"},
        {{"--senha-arquivo"}, "a opção --senha-arquivo pede um valor"},
        {{"--simular=sim"}, "a opção --simular não aceita valor"},
        {{"--desfazer", "d.sqlite", "--aceitar-outras-bases=sim"},
         "a opção --aceitar-outras-bases não aceita valor"},
        {{"extra"}, "argumento inesperado: extra (veja"},
        {{"--pasta="}, "a opção --pasta pede uma pasta"},
        {{"--copia-seguranca="}, "a opção --copia-seguranca pede uma pasta"},
        {{"--desfazer="}, "a opção --desfazer pede o arquivo do diário"},
        {{"--documento", "12345678000195"}, "a opção --documento só vale com --desfazer"},
        {{"--desfazer", "d.sqlite", "--relatorio", "r.csv"},
         "--desfazer não se combina com --copia-seguranca"},
        {{"--desfazer", "d.sqlite", "--copia-seguranca", "c"},
         "--desfazer não se combina com --copia-seguranca"},
        {{"--plano-saida", "p.csv"}, "a opção --plano-saida só vale com --simular"},
        {{"--plano", "p.csv", "--unificar-grafias"}, "--plano não se combina com --unificar-grafias"},
        {{"--plano="}, "a opção --plano pede um arquivo"},
        {{"--desfazer", "d.sqlite", "--plano", "p.csv"}, "--desfazer não se combina com --plano"},
        {{"--unificar-grafia"}, "você quis dizer --unificar-grafias?"},
    };
    for (const auto& caso : casos) {
        const Resultado r = ExecutaProcesso(VARDELO_CLI, caso.argumentos, {});
        SCOPED_TRACE(caso.argumentos.front());
        EXPECT_EQ(r.codigo, 2);
        EXPECT_EQ(Linhas(r.erros).size(), 1u) << r.erros;
        EXPECT_EQ(r.erros.rfind("vardelo-cli: ", 0), 0u) << r.erros;
        EXPECT_NE(r.erros.find(caso.texto), std::string::npos) << r.erros;
        EXPECT_NE(r.erros.find("(veja vardelo-cli --help)"), std::string::npos);
        EXPECT_EQ(r.erros.find("segredo-da-linha"), std::string::npos) << r.erros;
        EXPECT_EQ(r.saida, "");
    }
    const Resultado ajuda = ExecutaProcesso(VARDELO_CLI, {"--help"}, {});
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_EQ(ajuda.saida.rfind("Uso: vardelo-cli", 0), 0u);
    for (const char* texto :
         {"fica\no registro de MAIOR CÓDIGO", "faça uma cópia de\nsegurança das bases",
          "rode a simulação (--simular)", "permite desfazê-la (--desfazer)", "--usuario USUARIO",
          "--senha-arquivo ARQ", "--simular --plano-saida plano.csv", "mude a coluna papel",
          "--plano plano.csv\n", "Vardelo/NaoUnificar.txt", "--unificar-grafias",
          "--completar --plano-saida plano.csv", "--plano plano.csv --completar\n"})
        EXPECT_NE(ajuda.saida.find(texto), std::string::npos) << texto;
    int exemplos = 0;
    for (const std::string& linha : Linhas(ajuda.saida.substr(ajuda.saida.find("Exemplos:"))))
        exemplos += linha.rfind("       vardelo-cli ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(exemplos, 10) << ajuda.saida;
}

// A pseudo-terminal: vardelo-cli reads the slave side as its standard input; the master side
// types and shows what the terminal would display.
struct Terminal {
    int mestre = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int escravo = mestre >= 0 && grantpt(mestre) == 0 && unlockpt(mestre) == 0
                      ? open(ptsname(mestre), O_RDWR | O_NOCTTY | O_CLOEXEC)
                      : -1;
    ~Terminal() {
        if (escravo >= 0)
            close(escravo);
        if (mestre >= 0)
            close(mestre);
    }
    // Everything the terminal has displayed so far.
    std::string Tela() const {
        fcntl(mestre, F_SETFL, O_NONBLOCK);
        std::string tela;
        char buffer[256];
        for (ssize_t n; (n = read(mestre, buffer, sizeof buffer)) > 0;)
            tela.append(buffer, static_cast<size_t>(n));
        return tela;
    }
};

// The password reaches the databases from a file (before ISC_PASSWORD), from ISC_PASSWORD, or
// typed at a terminal with the echo off. Through a server a wrong password would be refused,
// so there a finished run shows the password was the one given.
TEST(Cli, SenhaDeCadaOrigem) {
    Instalacao inst({}, {}, true, ServidorTeste::DoAmbiente());
    const std::string senha = inst.acesso.senha;
    {
        SCOPED_TRACE("arquivo");
        std::ofstream(inst.pasta / "senha.txt", std::ios::binary) << senha << "\r\noutra linha\r\n";
        inst.outrasSenhas.push_back(senha + "-errada");
        const Resultado r = inst.Roda({"--simular", "--senha-arquivo", (inst.pasta / "senha.txt").string()},
                                      {}, {{"ISC_PASSWORD", senha + "-errada"}});
        EXPECT_EQ(r.codigo, 0) << r.erros;
    }
    {
        SCOPED_TRACE("ISC_PASSWORD");
        const Resultado r = inst.Roda({"--simular"});
        EXPECT_EQ(r.codigo, 0) << r.erros;
    }
    // A preview run with ISC_PASSWORD unset and a terminal as standard input; `naPergunta` acts
    // once the password is asked for.
    auto comTerminal = [&](Terminal& terminal, const std::function<void(int pid)>& naPergunta) {
        bool perguntou = false;
        const Resultado r = inst.Roda(
            {"--simular"},
            [&](const std::string& erros, int pid) {
                if (!perguntou && erros.find("Senha do usuário " + inst.acesso.usuario + " no banco: ") !=
                                      std::string::npos) {
                    naPergunta(pid);
                    perguntou = true;
                }
            },
            {{"ISC_PASSWORD", std::nullopt}}, terminal.escravo);
        EXPECT_TRUE(perguntou) << r.erros;
        return r;
    };
    {
        SCOPED_TRACE("terminal");
        Terminal terminal;
        ASSERT_GE(terminal.escravo, 0);
        const Resultado r = comTerminal(terminal, [&](int) {
            const std::string linha = senha + "\n";
            EXPECT_EQ(write(terminal.mestre, linha.data(), linha.size()), static_cast<ssize_t>(linha.size()));
        });
        EXPECT_EQ(r.codigo, 0) << r.erros;
        // What the terminal showed: no echo of what was typed.
        EXPECT_EQ(terminal.Tela().find(senha), std::string::npos) << "the password was echoed";
    }
    {
        SCOPED_TRACE("Ctrl-C na pergunta");
        Terminal terminal;
        ASSERT_GE(terminal.escravo, 0);
        const Resultado r = comTerminal(terminal, [](int pid) { kill(pid, SIGINT); });
        EXPECT_EQ(r.codigo, 130) << r.erros;
        EXPECT_NE(r.erros.find("vardelo-cli: interrompido antes de conectar.\n"), std::string::npos)
            << r.erros;
        // The terminal is left as it was found: echoing.
        termios modo{};
        ASSERT_EQ(tcgetattr(terminal.escravo, &modo), 0);
        EXPECT_TRUE(modo.c_lflag & ECHO);
    }
}

// SIGINT in the middle of an integrated merge: the run stops between duplicates, commits what
// it did, and every duplicate is either wholly merged (both databases) or wholly untouched.
TEST(Cli, InterrupcaoDeixaSoDuplicatasInteiras) {
    constexpr int grupos = 300;
    const std::string n = std::to_string(grupos);
    Instalacao inst({"EXECUTE BLOCK AS DECLARE g INTEGER = 1; DECLARE k INTEGER; DECLARE c INTEGER; BEGIN"
                     " WHILE (g <= " +
                     n +
                     ") DO BEGIN k = 0; WHILE (k < 3) DO BEGIN c = 1000 + g * 3 + k;"
                     " INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO) VALUES (:c, "
                     "'D' || (10000 + :g), :c);"
                     " INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (:c, :c);"
                     " k = k + 1; END g = g + 1; END END"},
                    {"EXECUTE BLOCK AS DECLARE g INTEGER = 1; DECLARE k INTEGER; DECLARE c INTEGER; BEGIN"
                     " WHILE (g <= " +
                     n +
                     ") DO BEGIN k = 0; WHILE (k < 3) DO BEGIN c = 1000 + g * 3 + k;"
                     " INSERT INTO TB_Pessoas (PES_CODIGO, PES_CGCCPF) VALUES (:c, 'D' || (10000 + :g));"
                     " INSERT INTO TB_Boletos (BOL_CODIGO, PES_CODIGO) VALUES (:c, :c);"
                     " k = k + 1; END g = g + 1; END END"},
                    false);

    bool enviado = false;
    const Resultado r = inst.Roda({}, [&](const std::string& erros, int pid) {
        if (!enviado && erros.find("Unificando clientes com CNPJ: ") != std::string::npos) {
            kill(pid, SIGINT);
            enviado = true;
        }
    });
    ASSERT_TRUE(enviado);
    EXPECT_EQ(r.codigo, 130) << r.erros;
    EXPECT_NE(r.erros.find("Uma nova execução unifica o restante."), std::string::npos) << r.erros;

    const Foto foto = inst.Fotografa();
    int unificadas = 0, intactas = 0;
    for (int g = 1; g <= grupos; ++g) {
        const std::string sobrevivente = std::to_string(1000 + g * 3 + 2);
        for (int k = 0; k < 2; ++k) {
            const std::string d = std::to_string(1000 + g * 3 + k);
            const bool cliente = foto.at("TB_Clientes").count(d) > 0;
            const bool pessoa = foto.at("TB_Pessoas").count(d) > 0;
            const std::string alvo = cliente ? d : sobrevivente;
            EXPECT_EQ(cliente, pessoa) << d;
            EXPECT_EQ(foto.at("TB_Contrato").at(d), alvo) << d;
            EXPECT_EQ(foto.at("TB_Boletos").at(d), alvo) << d;
            (cliente ? intactas : unificadas) += 1;
        }
    }
    EXPECT_GT(unificadas, 0);
    EXPECT_GT(intactas, 0) << "the stop came after the run had ended";
    const std::string relato = "(" + std::to_string(unificadas) + " duplicata(s))";
    EXPECT_NE(r.erros.find(relato), std::string::npos) << r.erros;

    // A new run finishes the rest.
    const Resultado resto = inst.Roda({});
    EXPECT_EQ(resto.codigo, 0) << resto.erros;
    EXPECT_EQ(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), grupos);
    EXPECT_EQ(inst.financeiro->Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), grupos);
    inst.zirel->Desconecta();
    inst.financeiro->Desconecta();
}

// A run that cannot write its journal or would overwrite a report changes nothing; a merge's
// journal, given to --desfazer, gives back the databases as they were.
TEST(Cli, DiarioRelatorioEDesfazer) {
    Instalacao inst;
    const Foto antes = inst.Fotografa();
    {
        const fs::path existente = inst.pasta / "antigo.csv";
        std::ofstream(existente) << "relatório de antes\n";
        const Resultado r = inst.Roda({"--relatorio", existente.string()});
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.erros.find("já existe"), std::string::npos) << r.erros;
        EXPECT_EQ(LeTexto(existente), "relatório de antes\n");
        EXPECT_EQ(inst.Fotografa(), antes);
    }
    {
        fs::remove_all(inst.pasta / "Vardelo");
        std::ofstream(inst.pasta / "Vardelo") << "not a folder";
        const Resultado r = inst.Roda({});
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.erros.find("não foi iniciada"), std::string::npos) << r.erros;
        EXPECT_EQ(inst.Fotografa(), antes);
        fs::remove(inst.pasta / "Vardelo");
    }
    const Resultado unificacao = inst.Roda({});
    ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
    const std::string marca = "Diário da unificação: ";
    const size_t onde = unificacao.erros.find(marca);
    ASSERT_NE(onde, std::string::npos) << unificacao.erros;
    const std::string diario =
        unificacao.erros.substr(onde + marca.size(), unificacao.erros.find('\n', onde) - onde - marca.size());
    ASSERT_NE(inst.Fotografa(), antes);

    const Resultado simulado = inst.Roda({"--desfazer", diario, "--simular"});
    EXPECT_EQ(simulado.codigo, 0) << simulado.erros;
    EXPECT_NE(simulado.saida.find("Nada foi gravado"), std::string::npos) << simulado.saida;
    EXPECT_NE(inst.Fotografa(), antes);
    const Resultado desfeito = inst.Roda({"--desfazer", diario});
    EXPECT_EQ(desfeito.codigo, 0) << desfeito.erros << desfeito.saida;
    EXPECT_EQ(inst.Fotografa(), antes);
}

// A backup of each database before the merge; a backup that fails keeps the merge from starting.
TEST(Cli, CopiaDeSegurancaAntesDaUnificacao) {
    Instalacao inst;
    const Foto antes = inst.Fotografa();
    const fs::path arquivo = inst.pasta / "um-arquivo";
    std::ofstream(arquivo) << "not a folder";
    const Resultado recusada = inst.Roda({"--copia-seguranca", (arquivo / "copias").string()});
    EXPECT_EQ(recusada.codigo, 1) << recusada.erros;
    EXPECT_NE(recusada.erros.find("A cópia de segurança da base do Zirel Quenlo"), std::string::npos)
        << recusada.erros;
    EXPECT_NE(recusada.erros.find("Nada foi unificado."), std::string::npos) << recusada.erros;
    EXPECT_EQ(inst.Fotografa(), antes);
    EXPECT_FALSE(fs::exists(inst.pasta / "Vardelo")) << "no journal: the merge never started";

    const fs::path copias = inst.pasta / "copias";
    const Resultado feita = inst.Roda({"--copia-seguranca", copias.string()});
    ASSERT_EQ(feita.codigo, 0) << feita.erros;
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(copias)) {
        nomes.push_back(e.path().filename().string().substr(0, e.path().filename().string().find('-')));
        EXPECT_GT(fs::file_size(e.path()), 0u) << e.path();
        EXPECT_EQ(e.path().extension(), ".fbk");
        EXPECT_NE((feita.saida + feita.erros).find(e.path().string()), std::string::npos) << feita.erros;
    }
    std::sort(nomes.begin(), nomes.end());
    EXPECT_EQ(nomes, (std::vector<std::string>{"financeiro", "quenlo"}));
    EXPECT_NE(inst.Fotografa(), antes);
}

// The preview ends with the commands of the backup and of the undo for this installation.
TEST(Cli, PreviaAconselhaCopiaEDesfazer) {
    Instalacao inst;
    const Resultado r = inst.Roda({"--sistema", "quenlo", "--simular"});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    const std::string pasta = inst.pasta.Caminho().string();
    EXPECT_NE(r.saida.find("vardelo-cli --sistema quenlo --pasta " + pasta +
                           " --copia-seguranca PASTA_DAS_COPIAS\n"),
              std::string::npos)
        << r.saida;
    EXPECT_NE(r.saida.find("vardelo-cli --desfazer " + pasta + "/Vardelo/DIARIO.sqlite"), std::string::npos)
        << r.saida;
}

// A merge that leaves references to deleted clients is reported by both checks, the default one
// (the deleted codes only) and the full one, in the preview and after the merge, and exits 1.
// Here triggers of the installation write them: as each client is deleted, or when the merge
// commits (a merge's check reads what it committed; a preview commits nothing).
TEST(Cli, VerificacaoApontaReferenciasSoltasNovas) {
    const std::vector<std::string> aoExcluir{
        "CREATE TRIGGER TR_CLIENTE_EXCLUIDO FOR TB_Clientes AFTER DELETE AS BEGIN "
        "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (900000 + OLD.CLI_CODIGO, "
        "OLD.CLI_CODIGO); END"};
    const std::vector<std::string> aoConfirmar{
        "CREATE TABLE TB_FilaExcluidos (CODIGO INTEGER)",
        "CREATE TRIGGER TR_CLIENTE_EXCLUIDO FOR TB_Clientes AFTER DELETE AS BEGIN "
        "INSERT INTO TB_FilaExcluidos (CODIGO) VALUES (OLD.CLI_CODIGO); END",
        "CREATE TRIGGER TR_CONFIRMACAO ON TRANSACTION COMMIT AS BEGIN "
        "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) SELECT 900000 + CODIGO, CODIGO "
        "FROM TB_FilaExcluidos; DELETE FROM TB_FilaExcluidos; END"};
    const char* rapida =
        "Referências soltas aos códigos excluídos: 8 (verificação rápida)\n  TB_CONTRATO.CLI_CODIGO: 8\n";
    const char* completa = "Referências soltas (antes -> depois): 0 -> 8 (verificação completa)\n";
    const char* deixaria = "ATENÇÃO: a unificação deixaria referências soltas novas.\n";
    const char* deixou = "ATENÇÃO: a unificação deixou referências soltas novas.\n";
    const struct {
        const std::vector<std::string>* instalacao;
        std::vector<std::string> argumentos;
        const char* contagem;
        const char* aviso;
    } execucoes[] = {
        {&aoExcluir, {"--sistema", "quenlo", "--simular"}, rapida, deixaria},
        {&aoExcluir, {"--sistema", "quenlo", "--simular", "--verificacao-completa"}, completa, deixaria},
        {&aoExcluir, {"--sistema", "quenlo"}, rapida, deixou},
        {&aoExcluir, {"--sistema", "quenlo", "--verificacao-completa"}, completa, deixou},
        {&aoConfirmar, {"--sistema", "quenlo"}, rapida, deixou},
        {&aoConfirmar, {"--sistema", "quenlo", "--verificacao-completa"}, completa, deixou},
        {&aoConfirmar, {"--sistema", "integrado"}, rapida, deixou},
    };
    for (const auto& execucao : execucoes) {
        Instalacao inst(*execucao.instalacao);
        const Resultado r = inst.Roda(execucao.argumentos);
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.saida.find(execucao.contagem), std::string::npos) << r.saida;
        EXPECT_NE(r.saida.find(execucao.aviso), std::string::npos) << r.saida;
        // A run that exits 1 never claims success.
        EXPECT_EQ((r.saida + r.erros).find("Processo finalizado com sucesso"), std::string::npos)
            << r.saida << r.erros;
    }
}

// The undo's check of dangling references runs as after a merge: here a trigger of the
// installation writes, for each client inserted again, a contract of a client that does not exist.
TEST(Cli, DesfazerVerificaReferenciasSoltas) {
    Instalacao inst;
    ASSERT_EQ(inst.Roda({"--sistema", "quenlo"}).codigo, 0);
    inst.zirel->Executa("CREATE TRIGGER TR_CLIENTE_DE_VOLTA FOR TB_Clientes AFTER INSERT AS BEGIN "
                        "INSERT INTO TB_Contrato (CTR_CODIGO, CLI_CODIGO) VALUES (990000 + NEW.CLI_CODIGO, "
                        "777777); END");
    std::vector<fs::path> diarios;
    for (const auto& e : fs::directory_iterator(inst.pasta / "Vardelo"))
        diarios.push_back(e.path());
    ASSERT_EQ(diarios.size(), 1u);
    const Resultado r = inst.Roda({"--desfazer", diarios.front().string()});
    EXPECT_EQ(r.codigo, 1) << r.saida << r.erros;
    EXPECT_NE(r.saida.find("ATENÇÃO: o desfazer deixou referências soltas novas.\n"), std::string::npos)
        << r.saida;
}

// Journals, undo journals, reports and local backups are their owner's alone, in a folder of
// their own; the process makes no core dump (it would hold the password and customers' rows).
TEST(Cli, ArquivosSoDoDonoESemDespejoDeMemoria) {
    Instalacao inst;
    const fs::path relatorio = inst.pasta / "relatorio.csv", copias = inst.pasta / "copias";
    std::string limites;
    const Resultado r = inst.Roda({"--relatorio", relatorio.string(), "--copia-seguranca", copias.string()},
                                  [&](const std::string&, int pid) {
                                      if (limites.empty())
                                          limites = LeTexto("/proc/" + std::to_string(pid) + "/limits");
                                  });
    ASSERT_EQ(r.codigo, 0) << r.erros;
    auto modo = [](const fs::path& p) {
        return static_cast<int>(fs::status(p).permissions() & fs::perms::all);
    };
    std::vector<fs::path> diarios;
    for (const auto& e : fs::directory_iterator(inst.pasta / "Vardelo"))
        diarios.push_back(e.path());
    ASSERT_EQ(diarios.size(), 1u);
    const Resultado desfeito = inst.Roda({"--desfazer", diarios.front().string()});
    ASSERT_EQ(desfeito.codigo, 0) << desfeito.erros;
    EXPECT_EQ(modo(inst.pasta / "Vardelo"), 0700);
    int arquivos = 0;
    for (const fs::path& pasta : {inst.pasta / "Vardelo", copias}) {
        for (const auto& e : fs::directory_iterator(pasta)) {
            EXPECT_EQ(modo(e.path()), 0600) << e.path();
            ++arquivos;
        }
    }
    EXPECT_EQ(arquivos, 4) << "the journal, the undo's journal and two backups";
    EXPECT_EQ(modo(copias), 0700);
    EXPECT_EQ(modo(relatorio), 0600);
    EXPECT_TRUE(std::regex_search(limites, std::regex(R"(Max core file size\s+0\s+0\s)"))) << limites;
}

// A report's field that a spreadsheet would take for a formula starts with an apostrophe.
TEST(Cli, RelatorioNaoLevaFormulas) {
    std::vector<std::string> clientes;
    const char* nomes[] = {"=1+2", "@SUM(A1)", "+55 11", "-2", "Normal"};
    for (int i = 0; i < 5; ++i)
        clientes.push_back("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF) VALUES (" +
                           std::to_string(100 + i) + ", '" + nomes[i] + "', '39053344705')");
    clientes.push_back("INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF) VALUES (99, "
                       "ASCII_CHAR(9) || 'tab', '39053344705')");
    Instalacao inst(clientes, {}, false);
    const fs::path relatorio = inst.pasta / "relatorio.csv";
    const Resultado r = inst.Roda({"--sistema", "quenlo", "--relatorio", relatorio.string()});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    const std::string texto = LeTexto(relatorio);
    for (const char* campo : {";'=1+2;", ";'@SUM(A1);", ";'+55 11;", ";'-2;", ";'\ttab;", ";Normal;"})
        EXPECT_NE(texto.find(campo), std::string::npos) << campo << "\n" << texto;
    for (const char* campo : {";=", ";@", ";+", ";-", ";\t"})
        EXPECT_EQ(texto.find(campo), std::string::npos) << campo << "\n" << texto;
}

// Clients written during the merge (here by a trigger of the installation) that link to a person
// the merge deletes are dangling references too: reported by both checks in the preview and
// after the merge, which exits 1.
TEST(Cli, VerificacaoApontaClientesSemPessoaNovos) {
    const struct {
        std::vector<std::string> argumentos;
        const char* contagem;
        const char* aviso;
    } execucoes[] = {
        {{"--simular"},
         "  TB_CLIENTES.CLI_CODIGOFINANCEIRO: 2\n",
         "ATENÇÃO: a unificação deixaria referências soltas novas.\n"},
        {{"--simular", "--verificacao-completa"},
         "TB_Clientes.CLI_CODIGOFINANCEIRO sem pessoa: 0 -> 2\n",
         "ATENÇÃO: a unificação deixaria referências soltas novas.\n"},
        {{},
         "  TB_CLIENTES.CLI_CODIGOFINANCEIRO: 2\n",
         "ATENÇÃO: a unificação deixou referências soltas novas.\n"},
        {{"--verificacao-completa"},
         "TB_Clientes.CLI_CODIGOFINANCEIRO sem pessoa: 0 -> 2\n",
         "ATENÇÃO: a unificação deixou referências soltas novas.\n"},
    };
    for (const auto& execucao : execucoes) {
        Instalacao inst(
            {"CREATE TRIGGER TR_CLIENTE_EXCLUIDO FOR TB_Clientes AFTER DELETE AS BEGIN "
             "IF (OLD.CLI_CODIGOFINANCEIRO IS NOT NULL) THEN INSERT INTO TB_Clientes (CLI_CODIGO, "
             "CLI_NOME, CLI_CODIGOFINANCEIRO) VALUES (900000 + OLD.CLI_CODIGO, 'Novo', "
             "OLD.CLI_CODIGOFINANCEIRO); END"});
        const Resultado r = inst.Roda(execucao.argumentos);
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.saida.find(execucao.contagem), std::string::npos) << r.saida;
        EXPECT_NE(r.saida.find(execucao.aviso), std::string::npos) << r.saida;
    }
}

// A name holding the separator and quotes stays one field of the report: every line has as many
// fields as the column line, and the name reads back as it was.
TEST(Cli, RelatorioComSeparadorEAspasNoNome) {
    const std::string nome = "Silva; \"Ze\" & Cia";
    Instalacao inst({"UPDATE TB_Clientes SET CLI_NOME = '" + nome + "' WHERE CLI_CODIGO = 17"});
    const fs::path relatorio = inst.pasta / "relatorio.csv";
    const Resultado r = inst.Roda({"--sistema", "quenlo", "--relatorio", relatorio.string()});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    // Fields as a spreadsheet reads them: ";" apart, a quoted field's "" is one quote.
    auto campos = [](const std::string& linha) {
        std::vector<std::string> c(1);
        bool aspas = false;
        for (size_t i = 0; i < linha.size(); ++i) {
            const char x = linha[i];
            if (aspas && x == '"' && i + 1 < linha.size() && linha[i + 1] == '"')
                c.back() += linha[++i];
            else if (x == '"')
                aspas = !aspas;
            else if (x == ';' && !aspas)
                c.emplace_back();
            else
                c.back() += x;
        }
        EXPECT_FALSE(aspas) << linha;
        return c;
    };
    const auto tabela = TabelaCsv(relatorio);
    ASSERT_GT(tabela.size(), 1u);
    const size_t colunas = campos(tabela[0]).size();
    int comONome = 0;
    for (size_t i = 1; i < tabela.size(); ++i) {
        const auto c = campos(tabela[i]);
        EXPECT_EQ(c.size(), colunas) << tabela[i];
        comONome += static_cast<int>(std::count(c.begin(), c.end(), nome));
    }
    EXPECT_EQ(comONome, 1);
}

// Merge then undo with the databases on a server: the deleted rows come back with their blobs,
// written as new blobs through the server.
TEST(Cli, DesfazerPeloServidor) {
    const auto servidor = ServidorTeste::DoAmbiente();
    if (!servidor)
        GTEST_SKIP() << "no test server (VARDELO_TESTE_SERVIDOR); the test command starts one";
    Instalacao inst({}, {}, true, servidor);
    ASSERT_GT(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Clientes WHERE CLI_OBSERVACAO IS NOT NULL"), 0)
        << "the demo rows have blobs";
    const Foto antes = inst.Fotografa();
    const std::string observacoes =
        "SELECT CLI_CODIGO, CAST(CLI_OBSERVACAO AS VARCHAR(2000)) FROM TB_Clientes ORDER BY 1";
    const auto blobsAntes = inst.zirel->Linhas(observacoes);
    inst.zirel->Desconecta();
    const Resultado unificacao = inst.Roda({});
    ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
    std::vector<fs::path> diarios;
    for (const auto& e : fs::directory_iterator(inst.pasta / "Vardelo"))
        diarios.push_back(e.path());
    ASSERT_EQ(diarios.size(), 1u);
    const Resultado desfeito = inst.Roda({"--desfazer", diarios.front().string()});
    EXPECT_EQ(desfeito.codigo, 0) << desfeito.saida << desfeito.erros;
    EXPECT_EQ(inst.Fotografa(), antes);
    EXPECT_EQ(inst.zirel->Linhas(observacoes), blobsAntes);
}

namespace {

// Every row of every table the runs touch, each column's exact bytes (blobs included).
std::map<std::string, std::vector<std::string>> Despejo(Instalacao& inst) {
    std::map<std::string, std::vector<std::string>> despejo;
    inst.zirel->Desconecta();
    inst.financeiro->Desconecta();
    for (const Tabela& t : kTabelas) {
        BancoTeste& banco = t.financeiro ? *inst.financeiro : *inst.zirel;
        Conexao conexao(ConfiguracaoConexao{"DB_Despejo", "", banco.Nome(),
                                            static_cast<unsigned short>(t.financeiro ? 3 : 1)},
                        inst.acesso);
        despejo[t.nome] = ferramentas::LinhasDaTabela(conexao, t.nome);
        conexao.Rollback();
    }
    return despejo;
}

// The line of the plan (the head is line 1) that lists `codigo`, and its fields.
int LinhaDoCodigo(const std::string& plano, int codigo) {
    const auto linhas = Linhas(plano);
    for (size_t i = 0; i < linhas.size(); ++i) {
        std::vector<std::string> c;
        std::istringstream s(linhas[i]);
        for (std::string x; std::getline(s, x, ';');)
            c.push_back(x);
        if (c.size() > 3 && c[3] == std::to_string(codigo))
            return static_cast<int>(i + 1);
    }
    return 0;
}

// The plan with the role of `codigo` changed.
std::string ComPapel(std::string plano, int codigo, const std::string& papel) {
    const int n = LinhaDoCodigo(plano, codigo);
    EXPECT_GT(n, 0) << codigo;
    size_t inicio = 0;
    for (int i = 1; i < n; ++i)
        inicio = plano.find('\n', inicio) + 1;
    const size_t fim = plano.find('\n', inicio);
    std::string linha = plano.substr(inicio, fim - inicio);
    std::vector<std::string> c;
    std::istringstream s(linha);
    for (std::string x; std::getline(s, x, ';');)
        c.push_back(x);
    c.resize(9);
    c[5] = papel;
    std::string nova;
    for (size_t i = 0; i < c.size(); ++i)
        nova += (i ? ";" : "") + c[i];
    if (!linha.empty() && linha.back() == '\r' && (nova.empty() || nova.back() != '\r'))
        nova += '\r';
    return plano.replace(inicio, fim - inicio, nova);
}

void Escreve(const fs::path& arquivo, const std::string& texto) {
    std::ofstream(arquivo, std::ios::binary) << texto;
}

} // namespace

// Documents listed in Vardelo/NaoUnificar.txt are never grouped (whatever their spelling there);
// the preview lists them, and the merge leaves their rows alone.
TEST(Cli, NaoUnificarDeixaOsGruposEmPaz) {
    Instalacao inst;
    fs::create_directories(inst.pasta / "Vardelo");
    Escreve(inst.pasta / "Vardelo" / "NaoUnificar.txt",
            "# A família toda usa o CPF do pai\n51730826407   # Maria Aparecida\n\n  58213947000160\r\n");
    const Resultado previa = inst.Roda({"--simular"});
    ASSERT_EQ(previa.codigo, 0) << previa.erros;
    EXPECT_NE(previa.saida.find("\nDeixados de fora (Vardelo/NaoUnificar.txt):\n"
                                "  \"51730826407\" (clientes 6, 19, 41)\n"
                                "  \"58.213.947/0001-60\" (clientes 10, 22)\n"),
              std::string::npos)
        << previa.saida;
    EXPECT_NE(previa.saida.find("Totais: 4 grupos, 5 duplicatas"), std::string::npos) << previa.saida;
    EXPECT_EQ(previa.saida.find("Documento 51730826407"), std::string::npos) << previa.saida;

    // A list that cannot be read stops the run before anything changes (a folder in its place).
    {
        const fs::path lista = inst.pasta / "Vardelo" / "NaoUnificar.txt";
        fs::rename(lista, inst.pasta / "lista.txt");
        fs::create_directories(lista);
        const auto antes = Despejo(inst);
        const Resultado r = inst.Roda({});
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(
            r.erros.find("Não foi possível ler a lista de documentos que não se unificam " + lista.string()),
            std::string::npos)
            << r.erros;
        EXPECT_EQ(Despejo(inst), antes);
        fs::remove(lista);
        fs::rename(inst.pasta / "lista.txt", lista);
    }
    const Resultado unificacao = inst.Roda({});
    ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
    EXPECT_NE(unificacao.saida.find("Gravado nas bases: 5 duplicatas unificada(s) por inteiro, em 4 grupos."),
              std::string::npos)
        << unificacao.saida;
    EXPECT_EQ(inst.zirel->Linhas("SELECT CLI_CODIGO FROM TB_Clientes WHERE CLI_CODIGO IN (3, 6, 10, 17, 19, "
                                 "22, 33, 41) ORDER BY CLI_CODIGO"),
              (std::vector<std::vector<std::string>>{{"6"}, {"10"}, {"19"}, {"22"}, {"33"}, {"41"}}));
}

// --unificar-grafias joins the demo's "12345678000195" and "12.345.678/0001-95": the highest code
// of the four rows survives, every row keeps its own spelling until merged, and the preview and
// the plan say the group was joined.
TEST(Cli, UnificarGrafiasJuntaAsDuasFormas) {
    Instalacao inst;
    const fs::path plano = inst.pasta / "plano.csv";
    const Resultado previa = inst.Roda(
        {"--sistema", "quenlo", "--simular", "--unificar-grafias", "--plano-saida", plano.string()});
    ASSERT_EQ(previa.codigo, 0) << previa.erros;
    EXPECT_NE(previa.saida.find("Grafias unidas (--unificar-grafias: um só número, cada linha com a sua "
                                "grafia):\n  12345678000195 escrito de formas diferentes: \"12345678000195\" "
                                "(clientes 3, 17, 33); \"12.345.678/0001-95\" (cliente 25)\n"),
              std::string::npos)
        << previa.saida;
    EXPECT_NE(previa.saida.find("Totais: 6 grupos, 9 duplicatas"), std::string::npos) << previa.saida;
    const std::string texto = LeTexto(plano);
    for (const char* linha :
         {"quenlo;2;12345678000195;33;Padaria Pão de Mel;sobrevivente;;unidas;\r\n",
          "quenlo;2;12.345.678/0001-95;25;Padaria Pão de Mel - Filial;duplicata;;unidas;\r\n",
          "quenlo;2;12345678000195;17;Padaria Pão de Mel;duplicata;;unidas;\r\n",
          "quenlo;2;12345678000195;3;Padaria Pão de Mel;duplicata;;unidas;\r\n",
          "quenlo;1;08346271913;36;José Conceição da Silva;sobrevivente;;;\r\n"})
        EXPECT_NE(texto.find(linha), std::string::npos) << linha << texto;

    // Without the option the spellings stay apart, and the preview says how to join them.
    const Resultado semOpcao = inst.Roda({"--sistema", "quenlo", "--simular"});
    EXPECT_NE(semOpcao.saida.find("Não unificados (corrija à mão, ou use --unificar-grafias):"),
              std::string::npos)
        << semOpcao.saida;
    EXPECT_NE(semOpcao.saida.find("Totais: 6 grupos, 8 duplicatas"), std::string::npos) << semOpcao.saida;

    const Resultado unificacao = inst.Roda({"--sistema", "quenlo", "--unificar-grafias"});
    ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
    EXPECT_EQ(
        inst.zirel->Linhas("SELECT CLI_CODIGO, CLI_CGCCPF FROM TB_Clientes WHERE CLI_CODIGO IN (3, 17, 25, "
                           "33) ORDER BY CLI_CODIGO"),
        (std::vector<std::vector<std::string>>{{"33", "12345678000195"}}));
    EXPECT_EQ(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Contrato WHERE CLI_CODIGO IN (3, 17, 25)"), 0);
}

// The technician's plan: another survivor in one group, a whole group and one row left out. The
// merge does exactly that, and the undo gives back every column of every table.
TEST(Cli, PlanoRevisadoUnificaOQueDiz) {
    // Both engines: the batched one and one statement at a time.
    for (const std::vector<std::string>& motor : {std::vector<std::string>{}, {"--protocolo-por-comando"}}) {
        SCOPED_TRACE(motor.empty() ? "lote" : "por comando");
        Instalacao inst;
        const auto antes = Despejo(inst);
        const fs::path plano = inst.pasta / "plano.csv", editado = inst.pasta / "editado.csv";
        const Resultado previa = inst.Roda({"--simular", "--plano-saida", plano.string()});
        ASSERT_EQ(previa.codigo, 0) << previa.erros;
        EXPECT_NE(previa.saida.find("Plano gravado em " + plano.string() + " (6 grupos)"), std::string::npos)
            << previa.saida;
        std::string texto = LeTexto(plano);
        EXPECT_EQ(
            texto.rfind(
                "\xEF\xBB\xBFsistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar\r\n", 0),
            0u)
            << texto;
        EXPECT_NE(texto.find(";12345678000195;33;Padaria Pão de Mel;sobrevivente;5;;\r\n"), std::string::npos)
            << texto;
        EXPECT_NE(texto.find(";12345678000195;17;Padaria Pão de Mel;duplicata;5;;\r\n"), std::string::npos)
            << texto;
        EXPECT_EQ(Despejo(inst), antes);

        // 17 survives instead of 33; G3 (8, 36) stays as it is; in G2 client 6 stays out.
        texto = ComPapel(ComPapel(texto, 33, "duplicata"), 17, "sobrevivente");
        texto = ComPapel(ComPapel(texto, 36, "fora"), 8, "fora");
        texto = ComPapel(texto, 6, "fora");
        Escreve(editado, texto);
        std::vector<std::string> argumentos{"--plano", editado.string()};
        argumentos.insert(argumentos.end(), motor.begin(), motor.end());
        const Resultado unificacao = inst.Roda(argumentos);
        ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros << unificacao.saida;
        EXPECT_NE(
            unificacao.saida.find("Gravado nas bases: 6 duplicatas unificada(s) por inteiro, em 5 grupos."),
            std::string::npos)
            << unificacao.saida;
        EXPECT_EQ(
            inst.zirel->Linhas("SELECT CLI_CODIGO FROM TB_Clientes WHERE CLI_CODIGO IN (3, 6, 8, 17, 19, 33, "
                               "36, 41) ORDER BY CLI_CODIGO"),
            (std::vector<std::vector<std::string>>{{"6"}, {"8"}, {"17"}, {"36"}, {"41"}}));
        EXPECT_EQ(
            inst.zirel->Linhas("SELECT CTR_CODIGO, CLI_CODIGO FROM TB_Contrato WHERE CTR_CODIGO IN (1, 2, 3, "
                               "4, 5, 6, 12, 13) ORDER BY CTR_CODIGO"),
            (std::vector<std::vector<std::string>>{{"1", "17"},
                                                   {"2", "17"},
                                                   {"3", "17"},
                                                   {"4", "17"},
                                                   {"5", "8"},
                                                   {"6", "36"},
                                                   {"12", "6"},
                                                   {"13", "41"}}));

        const std::string marca = "Diário da unificação: ";
        const size_t onde = unificacao.erros.find(marca);
        ASSERT_NE(onde, std::string::npos) << unificacao.erros;
        const std::string diario = unificacao.erros.substr(
            onde + marca.size(), unificacao.erros.find('\n', onde) - onde - marca.size());
        const Resultado desfeito = inst.Roda({"--desfazer", diario});
        EXPECT_EQ(desfeito.codigo, 0) << desfeito.erros << desfeito.saida;
        EXPECT_EQ(Despejo(inst), antes);
    }
}

// A plan the databases no longer agree with changes nothing and lists each difference with its
// line: a new row in a group, a row deleted, a document edited.
TEST(Cli, PlanoVelhoNaoMudaNada) {
    struct Caso {
        const char* nome;
        std::string sql;
        std::function<std::string(const std::string& plano)> diferenca;
    } casos[] = {
        {"novo membro",
         "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF) VALUES (50, 'Maria Nova', "
         "'51730826407')",
         [](const std::string&) {
             return std::string(
                 "documento \"51730826407\": o código 50 (\"Maria Nova\") está no grupo e não no "
                 "plano");
         }},
        {"linha excluída", "DELETE FROM TB_Clientes WHERE CLI_CODIGO = 6",
         [](const std::string& p) {
             return "linha " + std::to_string(LinhaDoCodigo(p, 6)) + ": o código 6 não existe em TB_Clientes";
         }},
        {"documento editado", "UPDATE TB_Clientes SET CLI_CGCCPF = '11144477735' WHERE CLI_CODIGO = 19",
         [](const std::string& p) {
             return "linha " + std::to_string(LinhaDoCodigo(p, 19)) +
                    ": o código 19 tem o documento \"11144477735\", não o do grupo \"51730826407\"";
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Instalacao inst;
        const fs::path plano = inst.pasta / "plano.csv";
        ASSERT_EQ(inst.Roda({"--simular", "--plano-saida", plano.string()}).codigo, 0);
        inst.zirel->Executa(caso.sql);
        const auto antes = Despejo(inst);
        const Resultado r = inst.Roda({"--plano", plano.string()});
        EXPECT_EQ(r.codigo, 1) << r.erros;
        EXPECT_NE(r.erros.find("o plano " + plano.string() + " não confere com as bases de dados"),
                  std::string::npos)
            << r.erros;
        EXPECT_NE(r.erros.find("\n  " + caso.diferenca(LeTexto(plano)) + "\n"), std::string::npos) << r.erros;
        EXPECT_NE(r.saida.find("Nada foi gravado"), std::string::npos) << r.saida;
        EXPECT_FALSE(fs::exists(inst.pasta / "Vardelo")) << "no journal for a plan that was not run";
        EXPECT_EQ(Despejo(inst), antes);
    }
}

// A plan with bad roles or fields is refused before anything connects, each fault with its line.
TEST(Cli, PlanoMalFeitoDizAsLinhas) {
    Instalacao inst;
    const auto antes = Despejo(inst);
    const fs::path plano = inst.pasta / "plano.csv";
    Escreve(plano, "\xEF\xBB\xBFsistema;grupo;documento;codigo;nome;papel;financeiro;grafias;completar\r\n"
                   "integrado;1;12345678000195;33;Padaria;sobrevivente;5;;\r\n"
                   "integrado;1;12345678000195;17;Padaria;sobrevivente;5;;\r\n"
                   "integrado;1;12345678000195;3;Padaria;duplicata;;;\r\n"
                   "integrado;2;51730826407;41;Maria;duplicata;22;;\r\n"
                   "integrado;2;51730826407;19;Maria;duplicata;22;;\r\n"
                   "integrado;3;21938476000148;abc;Floripa;duplicata;31;;\r\n"
                   "integrado;3;21938476000148;14;Floripa;sobrevivente;7;;\r\n"
                   "integrado;3;08346271913;36;José;duplicata;40;;\r\n"
                   "integrado;4;123.456.789-09;30;Antônio;chefe;;;\r\n"
                   "integrado;4;123.456.789-09;17;Antônio;duplicata;;;\r\n");
    const Resultado r = inst.Roda({"--plano", plano.string()});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.erros,
              "vardelo-cli: o plano " + plano.string() +
                  " tem erros; nada foi alterado:\n"
                  "  linha 7: código \"abc\" desconhecido (não é um número)\n"
                  "  linha 9: o código 36 tem o documento \"08346271913\", de outro grupo que não o 3\n"
                  "  linha 10: papel \"chefe\" desconhecido (use sobrevivente, duplicata ou fora)\n"
                  "  linha 11: o código 17 já está na linha 3\n"
                  "  linhas 2 e 3: mais de um sobrevivente no mesmo grupo\n"
                  "  linhas 5 e 6: duplicatas sem sobrevivente no grupo\n");
    EXPECT_EQ(r.saida, "");
    EXPECT_EQ(Despejo(inst), antes);
}

namespace {

// One customer in three rows of each database, highest code 901 (person 801): the survivor's
// empty fields are null or blank, and its duplicates hold values for some of them. A unique
// text column and a text column with a foreign key stay out of the fill.
const std::vector<std::string> kCompletarZirel{
    "CREATE TABLE TB_Estados (EST_SIGLA VARCHAR(2) NOT NULL PRIMARY KEY)",
    "INSERT INTO TB_Estados VALUES ('SP')",
    "ALTER TABLE TB_Clientes ADD CLI_CHAVEWEB VARCHAR(20)",
    "ALTER TABLE TB_Clientes ADD CONSTRAINT UQ_CLIENTES_CHAVEWEB UNIQUE (CLI_CHAVEWEB)",
    "ALTER TABLE TB_Clientes ADD CONSTRAINT FK_CLIENTES_ESTADO FOREIGN KEY (CLI_ESTADO) REFERENCES "
    "TB_Estados "
    "(EST_SIGLA)",
    "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_CELULAR, "
    "CLI_ENDERECO, "
    "CLI_WEB, CLI_CODIGOFINANCEIRO) VALUES (901, 'Ana Souza', '52998224725', NULL, '', '   ', 'Rua A', NULL, "
    "801)",
    "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_FONE, CLI_ENDERECO, CLI_WEB, "
    "CLI_OBSERVACAO, "
    "ATI_CODIGO, CLI_ESTADO, CLI_CHAVEWEB, CLI_CODIGOFINANCEIRO) VALUES (900, 'Ana S.', '52998224725', "
    "'1111-1111', 'Rua B', '  ', 'cliente desde 2001', 5, 'SP', 'k900', 800)",
    "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_NOME, CLI_CGCCPF, CLI_FONE, CLI_EMAIL, CLI_CELULAR, CLI_WEB, "
    "ATI_CODIGO, CLI_CODIGOFINANCEIRO) VALUES (899, 'Ana', '52998224725', '2222-2222', 'ana@exemplo.com', "
    "'99999-0000', 'www.ana.com', 7, 799)"};
const std::vector<std::string> kCompletarFinanceiro{
    "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF, PES_EMAIL) VALUES (801, 'Ana Souza', "
    "'52998224725', 'ana@801')",
    "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF, PES_FONE, PES_EMAIL, PES_COMISSAO, PES_GUID, "
    "PES_CLIENTEDESDE, PES_CODIGOCOM) VALUES (800, 'Ana S.', '52998224725', '3333-3333', 'ana@800', 5, "
    "'guid-800', '2001-05-01', 3)",
    "INSERT INTO TB_Pessoas (PES_CODIGO, PES_NOME, PES_CGCCPF, PES_FONE, PES_CONTATO) VALUES (799, 'Ana', "
    "'52998224725', '4444', 'Rui')"};

const char* const kClienteCompletado =
    "SELECT CLI_FONE, CLI_EMAIL, CLI_CELULAR, CLI_ENDERECO, CLI_WEB, "
    "CAST(CLI_OBSERVACAO AS VARCHAR(200)), "
    "ATI_CODIGO, CLI_CGCCPF, CLI_CODIGOFINANCEIRO, CLI_ESTADO, CLI_CHAVEWEB, "
    "CLI_NOME FROM TB_Clientes WHERE CLI_CODIGO = 901";
const char* const kPessoaCompletada = "SELECT PES_FONE, PES_EMAIL, PES_CONTATO, PES_COMISSAO, PES_GUID, "
                                      "PES_CLIENTEDESDE, PES_CODIGOCOM, PES_CGCCPF, PES_NOME FROM TB_Pessoas "
                                      "WHERE PES_CODIGO = 801";

std::vector<fs::path> Diarios(const fs::path& pasta) {
    std::vector<fs::path> diarios;
    for (const auto& e : fs::directory_iterator(pasta))
        diarios.push_back(e.path());
    return diarios;
}

std::string DiarioDaSaida(const Resultado& r) {
    const std::string marca = "Diário da unificação: ";
    const size_t onde = r.erros.find(marca);
    if (onde == std::string::npos)
        return "";
    return r.erros.substr(onde + marca.size(), r.erros.find('\n', onde) - onde - marca.size());
}

} // namespace

// --completar fills only the survivor's empty fields (null or blank), from the highest code
// first, never a number, key, document or link; the preview and the plan list each field; the
// merge does it in both engines, by a plan as well, and in the person run; the undo gives every
// column of every table back.
TEST(Cli, CompletarPreencheSoOsVazios) {
    const std::vector<std::string> clienteEsperado{
        "1111-1111", "ana@exemplo.com", "99999-0000", "Rua A",  "www.ana.com", "cliente desde 2001",
        "<null>",    "52998224725",     "801",        "<null>", "<null>",      "Ana Souza"};
    const std::vector<std::string> pessoaEsperada{"3333-3333", "ana@801", "Rui",         "<null>",   "<null>",
                                                  "<null>",    "<null>",  "52998224725", "Ana Souza"};
    struct Caso {
        const char* nome;
        std::vector<std::string> argumentos;
        bool plano;
        bool clientes; // the client database's survivor is filled too
    } casos[] = {
        {"integrado, em lote", {}, false, true},
        {"integrado, por comando", {"--protocolo-por-comando"}, false, true},
        {"integrado, pelo plano", {}, true, true},
        {"financeiro", {"--sistema", "financeiro"}, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Instalacao inst(kCompletarZirel, kCompletarFinanceiro, false);
        const auto antes = Despejo(inst);
        const auto clienteAntes = inst.zirel->Linhas(kClienteCompletado);
        const auto pessoaAntes = inst.financeiro->Linhas(kPessoaCompletada);

        const fs::path plano = inst.pasta / "plano.csv";
        std::vector<std::string> previa = caso.argumentos;
        for (const char* a : {"--simular", "--completar", "--plano-saida"})
            previa.push_back(a);
        previa.push_back(plano.string());
        const Resultado p = inst.Roda(previa);
        ASSERT_EQ(p.codigo, 0) << p.erros << p.saida;
        std::vector<std::string> esperadas{"    completa TB_PESSOAS.PES_FONE = \"3333-3333\" (de 800)\n",
                                           "    completa TB_PESSOAS.PES_CONTATO = \"Rui\" (de 799)\n"};
        if (caso.clientes)
            esperadas.insert(esperadas.end(),
                             {"    completa TB_CLIENTES.CLI_FONE = \"1111-1111\" (de 900)\n",
                              "    completa TB_CLIENTES.CLI_OBSERVACAO = \"cliente desde 2001\" (de 900)\n",
                              "    completa TB_CLIENTES.CLI_EMAIL = \"ana@exemplo.com\" (de 899)\n",
                              "    completa TB_CLIENTES.CLI_CELULAR = \"99999-0000\" (de 899)\n",
                              "    completa TB_CLIENTES.CLI_WEB = \"www.ana.com\" (de 899)\n"});
        for (const std::string& linha : esperadas)
            EXPECT_NE(p.saida.find(linha), std::string::npos) << linha << p.saida;
        size_t completas = 0;
        for (size_t i = p.saida.find("    completa "); i != std::string::npos;
             i = p.saida.find("    completa ", i + 1))
            ++completas;
        EXPECT_EQ(completas, esperadas.size()) << p.saida;
        EXPECT_NE(p.saida.find("Campos vazios que --completar preencheria nos sobreviventes: " +
                               std::to_string(esperadas.size()) + "\n"),
                  std::string::npos)
            << p.saida;
        const std::string texto = LeTexto(plano);
        if (caso.clientes) {
            EXPECT_NE(
                texto.find(";900;Ana S.;duplicata;800;;CLI_FONE=1111-1111 | CLI_OBSERVACAO=cliente desde "
                           "2001 | PES_FONE=3333-3333\r\n"),
                std::string::npos)
                << texto;
            EXPECT_NE(texto.find(";899;Ana;duplicata;799;;CLI_EMAIL=ana@exemplo.com | CLI_WEB=www.ana.com | "
                                 "CLI_CELULAR=99999-0000 | PES_CONTATO=Rui\r\n"),
                      std::string::npos)
                << texto;
            EXPECT_NE(texto.find(";901;Ana Souza;sobrevivente;801;;\r\n"), std::string::npos) << texto;
        } else {
            EXPECT_NE(texto.find(";800;Ana S.;duplicata;;;PES_FONE=3333-3333\r\n"), std::string::npos)
                << texto;
        }
        EXPECT_EQ(Despejo(inst), antes);

        std::vector<std::string> argumentos = caso.argumentos;
        argumentos.push_back("--completar");
        if (caso.plano) {
            argumentos.push_back("--plano");
            argumentos.push_back(plano.string());
        }
        const Resultado u = inst.Roda(argumentos);
        ASSERT_EQ(u.codigo, 0) << u.erros << u.saida;
        EXPECT_NE(u.saida.find(
                      "Gravado nas bases: 2 duplicatas unificada(s) por inteiro, em 1 grupo. Campos vazios "
                      "completados nos sobreviventes: " +
                      std::to_string(esperadas.size()) + ".\n"),
                  std::string::npos)
            << u.saida;
        EXPECT_EQ(inst.financeiro->Linhas(kPessoaCompletada),
                  (std::vector<std::vector<std::string>>{pessoaEsperada}));
        EXPECT_EQ(inst.financeiro->Inteiro("SELECT COUNT(*) FROM TB_Pessoas"), 1);
        if (caso.clientes) {
            EXPECT_EQ(inst.zirel->Linhas(kClienteCompletado),
                      (std::vector<std::vector<std::string>>{clienteEsperado}));
            EXPECT_EQ(inst.zirel->Inteiro("SELECT COUNT(*) FROM TB_Clientes"), 1);
        } else {
            EXPECT_EQ(inst.zirel->Linhas(kClienteCompletado), clienteAntes);
        }

        const std::string diario = DiarioDaSaida(u);
        ASSERT_FALSE(diario.empty()) << u.erros;
        const Resultado d = inst.Roda({"--desfazer", diario});
        EXPECT_EQ(d.codigo, 0) << d.erros << d.saida;
        // 899 gave four fields in the integrated run (one to the person), 900 three; in the person
        // run each gave one, and a client's link was pointed back.
        const std::vector<std::string> desfeitas =
            caso.clientes
                ? std::vector<
                      std::string>{"duplicata 899 \"Ana\" (sobrevivente 901): desfeita - 2 linha(s) "
                                   "reinserida(s), 0 linha(s) devolvida(s), 4 campo(s) completado(s) "
                                   "devolvido(s)\n",
                                   "duplicata 900 \"Ana S.\" (sobrevivente 901): desfeita - 2 linha(s) "
                                   "reinserida(s), 0 linha(s) devolvida(s), 3 campo(s) completado(s) "
                                   "devolvido(s)\n"}
                : std::vector<std::string>{
                      "duplicata 799 \"Ana\" (sobrevivente 801): desfeita - 1 linha(s) "
                      "reinserida(s), 1 linha(s) devolvida(s), 1 campo(s) completado(s) "
                      "devolvido(s)\n",
                      "duplicata 800 \"Ana S.\" (sobrevivente 801): desfeita - 1 linha(s) "
                      "reinserida(s), 1 linha(s) devolvida(s), 1 campo(s) completado(s) "
                      "devolvido(s)\n"};
        for (const std::string& linha : desfeitas)
            EXPECT_NE(d.saida.find(linha), std::string::npos) << linha << d.saida;
        EXPECT_EQ(Despejo(inst), antes);
        EXPECT_EQ(inst.zirel->Linhas(kClienteCompletado), clienteAntes);
        EXPECT_EQ(inst.financeiro->Linhas(kPessoaCompletada), pessoaAntes);
    }
}

// A field the merge filled and someone changed afterwards is left as it is by the undo, which
// says so and exits with 1; every other field and row comes back.
TEST(Cli, DesfazerRecusaCampoMudadoDepois) {
    Instalacao inst(kCompletarZirel, kCompletarFinanceiro, false);
    const auto antes = Despejo(inst);
    // With a report, which passes the fields on to the journal.
    const Resultado u = inst.Roda({"--completar", "--relatorio", (inst.pasta / "relatorio.csv").string()});
    ASSERT_EQ(u.codigo, 0) << u.erros << u.saida;
    inst.zirel->Executa("UPDATE TB_Clientes SET CLI_FONE = '5555-5555' WHERE CLI_CODIGO = 901");
    inst.financeiro->Executa("UPDATE TB_Pessoas SET PES_CONTATO = NULL WHERE PES_CODIGO = 801");

    const Resultado d = inst.Roda({"--desfazer", DiarioDaSaida(u)});
    EXPECT_EQ(d.codigo, 1) << d.erros << d.saida;
    for (const char* linha :
         {"  CAMPO RECUSADO: o campo TB_CLIENTES.CLI_FONE de 901 ficou como está: mudou depois da unificação "
          "(agora \"5555-5555\", a unificação escreveu \"1111-1111\")\n",
          "  CAMPO RECUSADO: o campo TB_PESSOAS.PES_CONTATO de 801 ficou como está: mudou depois da "
          "unificação "
          "(agora nulo, a unificação escreveu \"Rui\")\n",
          "2 campo(s) completado(s) pela unificação mudaram depois dela e ficaram como estão.\n"})
        EXPECT_NE(d.saida.find(linha), std::string::npos) << linha << d.saida;
    EXPECT_EQ(
        inst.zirel->Linhas("SELECT CLI_FONE, CLI_EMAIL, CLI_CELULAR FROM TB_Clientes WHERE CLI_CODIGO = 901"),
        (std::vector<std::vector<std::string>>{{"5555-5555", "", "   "}}));
    // With the two changed fields as they were, everything is as before the merge.
    inst.zirel->Executa("UPDATE TB_Clientes SET CLI_FONE = NULL WHERE CLI_CODIGO = 901");
    EXPECT_EQ(Despejo(inst), antes);
}

// The fill is part of its duplicate's unit: a duplicate refused by the database takes its fields
// back with it, in both engines, while the duplicate merged before it keeps its own.
TEST(Cli, CompletarVaiEVoltaComADuplicata) {
    std::vector<std::string> zirel = kCompletarZirel;
    zirel.push_back("CREATE EXCEPTION E_RECUSA 'exclusao recusada'");
    zirel.push_back(
        "CREATE TRIGGER TR_RECUSA FOR TB_Clientes BEFORE DELETE AS BEGIN IF (OLD.CLI_CODIGO = 899) "
        "THEN EXCEPTION E_RECUSA; END");
    for (const std::vector<std::string>& motor : {std::vector<std::string>{}, {"--protocolo-por-comando"}}) {
        SCOPED_TRACE(motor.empty() ? "lote" : "por comando");
        Instalacao inst(zirel, kCompletarFinanceiro, false);
        const auto antes = Despejo(inst);
        std::vector<std::string> argumentos{"--completar"};
        argumentos.insert(argumentos.end(), motor.begin(), motor.end());
        const Resultado u = inst.Roda(argumentos);
        EXPECT_EQ(u.codigo, 1) << u.erros << u.saida;
        EXPECT_NE(u.erros.find("exclusao recusada"), std::string::npos) << u.erros;
        EXPECT_EQ(inst.zirel->Linhas(kClienteCompletado),
                  (std::vector<std::vector<std::string>>{{"1111-1111", "", "   ", "Rua A", "<null>",
                                                          "cliente desde 2001", "<null>", "52998224725",
                                                          "801", "<null>", "<null>", "Ana Souza"}}));
        EXPECT_EQ(
            inst.financeiro->Linhas("SELECT PES_FONE, PES_CONTATO FROM TB_Pessoas WHERE PES_CODIGO = 801"),
            (std::vector<std::vector<std::string>>{{"3333-3333", "<null>"}}));
        EXPECT_EQ(inst.zirel->Linhas("SELECT CLI_CODIGO FROM TB_Clientes ORDER BY CLI_CODIGO"),
                  (std::vector<std::vector<std::string>>{{"899"}, {"901"}}));

        // A failed run names no journal: it is the only one in the folder.
        const std::vector<fs::path> diarios = Diarios(inst.pasta / "Vardelo");
        ASSERT_EQ(diarios.size(), 1u);
        const Resultado d = inst.Roda({"--desfazer", diarios.front().string()});
        EXPECT_EQ(d.codigo, 0) << d.erros << d.saida;
        EXPECT_EQ(Despejo(inst), antes);
    }
}

// A journal whose fills were edited by hand to write a document, or a value that was not empty,
// is refused whole before the undo changes anything.
TEST(Cli, DesfazerConfereOsCamposCompletados) {
    struct Caso {
        const char* sql;
        const char* erro;
    } casos[] = {
        {"UPDATE preenchimento SET coluna = 'CLI_CGCCPF' WHERE coluna = 'CLI_FONE'",
         "a coluna CLI_CGCCPF de TB_CLIENTES não é um campo que se completa. Nada foi desfeito"},
        {"UPDATE preenchimento SET nulo_antes = 0, bytes_antes = CAST('outro' AS BLOB) WHERE coluna = "
         "'CLI_FONE'",
         "o valor antigo de CLI_FONE não é vazio. Nada foi desfeito"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sql);
        Instalacao inst(kCompletarZirel, kCompletarFinanceiro, false);
        const Resultado u = inst.Roda({"--completar"});
        ASSERT_EQ(u.codigo, 0) << u.erros << u.saida;
        const std::string diario = DiarioDaSaida(u);
        sqlite3* banco = nullptr;
        ASSERT_EQ(sqlite3_open(diario.c_str(), &banco), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(banco, caso.sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(banco);
        EXPECT_EQ(sqlite3_changes(banco), 1);
        sqlite3_close(banco);
        const auto depois = Despejo(inst);
        const Resultado d = inst.Roda({"--desfazer", diario});
        EXPECT_EQ(d.codigo, 1) << d.erros << d.saida;
        EXPECT_NE(d.erros.find(caso.erro), std::string::npos) << d.erros;
        EXPECT_EQ(Despejo(inst), depois);
    }
}

// A commit the database refuses at its end (a commit trigger) leaves both databases as they were:
// the check that follows says nothing of dangling references the run did not leave.
TEST(Cli, ConfirmacaoRecusadaNaoAcusaReferenciasSoltas) {
    std::vector<std::string> financeiro = kCompletarFinanceiro;
    financeiro.push_back("CREATE EXCEPTION E_FIM 'fim recusado'");
    financeiro.push_back("CREATE TRIGGER TR_FIM ON TRANSACTION COMMIT AS BEGIN IF ((SELECT COUNT(*) FROM "
                         "TB_Pessoas) < 3) THEN EXCEPTION E_FIM; END");
    Instalacao inst(kCompletarZirel, financeiro, false);
    const auto antes = Despejo(inst);
    const Resultado u = inst.Roda({});
    EXPECT_EQ(u.codigo, 1) << u.erros << u.saida;
    EXPECT_NE(u.erros.find("fim recusado"), std::string::npos) << u.erros;
    EXPECT_EQ(Despejo(inst), antes);
    EXPECT_EQ(u.saida.find("referências soltas novas"), std::string::npos) << u.saida;
    EXPECT_NE(u.saida.find("Referências soltas aos códigos excluídos: 0 (verificação rápida)\n"),
              std::string::npos)
        << u.saida;
    EXPECT_NE(u.saida.find("Nada foi gravado"), std::string::npos) << u.saida;
}
