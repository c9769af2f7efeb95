// vardelo-cli run as a process against real embedded databases.
#include "BancoTeste.h"
#include "Processo.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifndef VARDELO_CLI
#error "VARDELO_CLI must name the built vardelo-cli"
#endif

namespace fs = std::filesystem;
using namespace vardelo;
using namespace vardelo::teste;

namespace {

// Every table the runs touch: its key and its code column.
struct Tabela {
    const char* nome;
    const char* chave;
    const char* codigo;
    bool financeiro;
};
const Tabela kTabelas[] = {
    {"TB_Clientes", "CLI_CODIGO", "CLI_CODIGOFINANCEIRO", false},
    {"TB_Contrato", "CTR_CODIGO", "CLI_CODIGO", false},
    {"TB_Materiais", "MAT_CODIGO", "CLI_CODIGO", false},
    {"TB_Pessoas", "PES_CODIGO", "PES_CGCCPF", true},
    {"TB_Contratos", "CON_CODIGO", "PES_CODIGO", true},
    {"TB_Boletos", "BOL_CODIGO", "PES_CODIGO", true},
    {"TB_CarteiraCobranca", "CAR_CODIGO", "PES_CODIGO", true},
    {"TB_Cheques", "CHQ_CODIGO", "PES_CODIGO", true},
    {"TB_ComissionadosContrato", "CMC_CODIGO", "PES_CODIGO", true},
    {"TB_ContaMensal", "CTM_CODIGO", "PES_CODIGO", true},
    {"TB_ContasPagar", "CPG_CODIGO", "PES_CODIGO", true},
    {"TB_ContasReceber", "CRC_CODIGO", "PES_CODIGO", true},
};

// Table name -> key -> code column, as committed.
using Foto = std::map<std::string, std::map<std::string, std::string>>;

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

// A suite folder with both databases and their settings files.
class Instalacao {
public:
    explicit Instalacao(const std::vector<std::string>& scriptsZirel = {},
                        const std::vector<std::string>& scriptsFinanceiro = {}, bool sementes = true) {
        OpcoesBanco z = EsquemaZirel(), f = EsquemaFinanceiro();
        if (sementes) {
            z.scripts = {fs::path(VARDELO_DIR_FONTES) / "demo" / "sementes-zirel.sql"};
            f.scripts = {fs::path(VARDELO_DIR_FONTES) / "demo" / "sementes-financeiro.sql"};
        }
        zirel = std::make_unique<BancoTeste>(Banco("Zirel Quenlo"), z);
        financeiro = std::make_unique<BancoTeste>(Banco("Zirel Financeiro"), f);
        for (const std::string& s : scriptsZirel)
            zirel->Executa(s);
        for (const std::string& s : scriptsFinanceiro)
            financeiro->Executa(s);
        EscreveIni(pasta / "Zirel Quenlo" / "BaseZirel.ini", zirel->Nome());
        EscreveIni(pasta / "Zirel Financeiro" / "BaseZirel.ini", financeiro->Nome());
    }

    Resultado Roda(std::vector<std::string> argumentos,
                   const std::function<void(const std::string&, int)>& aoLerErros = {}) {
        zirel->Desconecta();
        financeiro->Desconecta();
        argumentos.push_back("--pasta");
        argumentos.push_back(pasta.Caminho().string());
        return ExecutaProcesso(VARDELO_CLI, argumentos,
                               {{"ISC_USER", "SYSDBA"}, {"ISC_PASSWORD", SenhaDaExecucao()}}, aoLerErros);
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

    PastaTemporaria pasta;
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

std::string LeTexto(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

} // namespace

// The preview's numbers are what the merge then changes, for every system choice, and the
// preview itself changes nothing.
TEST(Cli, PreviaMostraExatamenteOQueAUnificacaoMuda) {
    struct Caso {
        const char* sistema;
        int grupos;
        int duplicatas;
    } casos[] = {{"quenlo", 6, 8}, {"financeiro", 5, 6}, {"integrado", 6, 8}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.sistema);
        Instalacao inst;
        const Foto antes = inst.Fotografa();
        const fs::path csvPrevia = inst.pasta / "previa.csv", csvUnificacao = inst.pasta / "unificacao.csv";

        const Resultado previa =
            inst.Roda({"--sistema", caso.sistema, "--simular", "--relatorio", csvPrevia.string()});
        ASSERT_EQ(previa.codigo, 0) << previa.erros;
        EXPECT_NE(previa.saida.find("Totais: " + std::to_string(caso.grupos) + " grupos, " +
                                    std::to_string(caso.duplicatas) + " duplicatas"),
                  std::string::npos)
            << previa.saida;
        EXPECT_NE(previa.saida.find("Nada foi gravado"), std::string::npos);
        EXPECT_EQ(inst.Fotografa(), antes);

        const Resultado unificacao =
            inst.Roda({"--sistema", caso.sistema, "--relatorio", csvUnificacao.string()});
        ASSERT_EQ(unificacao.codigo, 0) << unificacao.erros;
        // The check of dangling references, what the databases now hold, then the final text.
        EXPECT_EQ(unificacao.saida, "Referências soltas (antes -> depois): 0 -> 0\nGravado nas bases: " +
                                        std::to_string(caso.duplicatas) +
                                        " duplicatas unificada(s) por inteiro, em " +
                                        std::to_string(caso.grupos) +
                                        " grupos.\nProcesso finalizado com sucesso! - Foram unificados " +
                                        std::to_string(caso.grupos) + " registros\n");
        EXPECT_NE(unificacao.erros.find("Aguarde, unificando clientes...\n"), std::string::npos);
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

// What the preview says will not be merged stays; what it says will be merged goes.
TEST(Cli, PreviaCumpreOQueDiz) {
    Instalacao inst({"INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (901, '000.000.000-00')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (902, '000.000.000-00')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (903, '11222333000100')",
                     "INSERT INTO TB_Clientes (CLI_CODIGO, CLI_CGCCPF) VALUES (904, '11222333000100')"});
    const Resultado r = inst.Roda({"--simular"});
    ASSERT_EQ(r.codigo, 0) << r.erros;
    EXPECT_NE(
        r.saida.find(
            "Grupo 12345678000195: sobrevivente 33 (financeiro 5)\n"
            "  duplicata 17 (financeiro 5) - passos financeiros omitidos (mesma pessoa do sobrevivente)\n"),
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

// A key the run does not repoint refuses a duplicate's deletion: the preview meets the refusal
// as the merge would, names the key and the missing index, and leaves nothing behind.
TEST(Cli, ComandoRecusado) {
    const std::vector<std::string> extras{
        "CREATE TABLE TB_Visitas (VIS_CODIGO INTEGER NOT NULL PRIMARY KEY, CLI_CODIGO INTEGER,"
        " CONSTRAINT FK_VISITAS_CLIENTE FOREIGN KEY (CLI_CODIGO) REFERENCES TB_Clientes (CLI_CODIGO))",
        "INSERT INTO TB_Visitas (VIS_CODIGO, CLI_CODIGO) VALUES (1, 17)", "DROP INDEX IX_MATERIAIS_CLI"};
    Instalacao inst(extras);
    const Foto antes = inst.Fotografa();

    const Resultado previa = inst.Roda({"--simular"});
    EXPECT_EQ(previa.codigo, 1);
    EXPECT_NE(previa.erros.find("FK_VISITAS_CLIENTE"), std::string::npos) << previa.erros;
    EXPECT_NE(previa.erros.find("Simulação: nada foi gravado."), std::string::npos) << previa.erros;
    EXPECT_NE(previa.saida.find("Chave estrangeira FK_VISITAS_CLIENTE de TB_VISITAS (CLI_CODIGO) referencia "
                                "TB_CLIENTES e não é repontada"),
              std::string::npos)
        << previa.saida;
    EXPECT_NE(previa.saida.find("Coluna TB_MATERIAIS.CLI_CODIGO sem índice"), std::string::npos)
        << previa.saida;
    EXPECT_EQ(previa.saida.find("TB_CONTRATO.CLI_CODIGO sem índice"), std::string::npos);
    EXPECT_EQ(inst.Fotografa(), antes);

    const Resultado unificacao = inst.Roda({});
    EXPECT_EQ(unificacao.codigo, 1);
    const auto linhas = Linhas(unificacao.erros);
    ASSERT_FALSE(linhas.empty());
    EXPECT_NE(unificacao.erros.find("violation of FOREIGN KEY constraint \"FK_VISITAS_CLIENTE\""),
              std::string::npos)
        << unificacao.erros;
    // The database's own text; no "." added after a ")".
    EXPECT_EQ(linhas.back(), "Problematic key value is (\"CLI_CODIGO\" = 17)");
    // The duplicate before the refused one is kept whole; the refused one is undone.
    EXPECT_NE(unificacao.saida.find("Gravado nas bases: "), std::string::npos) << unificacao.saida;
}

TEST(Cli, ConfiguracaoAusenteOuConexaoFalha) {
    struct Caso {
        const char* nome;
        const char* sistema;
        std::function<void(Instalacao&)> prepara;
        const char* mensagem;
    } casos[] = {
        {"sem BaseZirel.ini do Quenlo", "integrado",
         [](Instalacao& i) { fs::remove(i.pasta / "Zirel Quenlo" / "BaseZirel.ini"); },
         "Arquivo de configuração não encontrado: "},
        {"sem BaseZirel.ini do Financeiro", "financeiro",
         [](Instalacao& i) { fs::remove(i.pasta / "Zirel Financeiro" / "BaseZirel.ini"); },
         "Arquivo de configuração não encontrado: "},
        {"banco financeiro inexistente", "integrado",
         [](Instalacao& i) {
             EscreveIni(i.pasta / "Zirel Financeiro" / "BaseZirel.ini",
                        (i.pasta / "nada" / "NADA.FDB").string());
         },
         "Não foi possível conectar com a base de dados do Zirel Financeiro\n"},
        {"banco do Quenlo inexistente", "quenlo",
         [](Instalacao& i) {
             EscreveIni(i.pasta / "Zirel Quenlo" / "BaseZirel.ini", (i.pasta / "nada" / "NADA.FDB").string());
         },
         "Não foi possível conectar com a base de dados do Zirel Quenlo\n"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Instalacao inst;
        caso.prepara(inst);
        const Foto antes = inst.Fotografa();
        for (bool simular : {false, true}) {
            std::vector<std::string> args{"--sistema", caso.sistema};
            if (simular)
                args.push_back("--simular");
            const Resultado r = inst.Roda(args);
            EXPECT_EQ(r.codigo, 1);
            EXPECT_NE(r.erros.find(caso.mensagem), std::string::npos) << r.erros;
            EXPECT_EQ(r.erros.find("Processo finalizado"), std::string::npos);
        }
        EXPECT_EQ(inst.Fotografa(), antes);
    }
}

TEST(Cli, OpcoesInvalidas) {
    const std::vector<std::vector<std::string>> casos{
        {"--sistema", "ambos"}, {"--sistema"}, {"--pasta"}, {"--relatorio"},
        {"--simular=sim"},      {"--xyz"},     {"extra"},   {"--pasta="}};
    for (const auto& args : casos) {
        const Resultado r = ExecutaProcesso(VARDELO_CLI, args, {});
        SCOPED_TRACE(args.front());
        EXPECT_EQ(r.codigo, 2);
        EXPECT_EQ(Linhas(r.erros).size(), 1u) << r.erros;
        EXPECT_NE(r.erros.find("--help"), std::string::npos);
        EXPECT_EQ(r.saida, "");
    }
    const Resultado ajuda = ExecutaProcesso(VARDELO_CLI, {"--help"}, {});
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_EQ(ajuda.saida.rfind("Uso: vardelo-cli", 0), 0u);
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
