#include "tools/BancoTeste.h"

#include "db/Texto.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace vardelo::teste {

namespace fs = std::filesystem;

PastaTemporaria::PastaTemporaria(const fs::path& base) {
    static std::atomic<int> contador{0};
    const auto agora = std::chrono::steady_clock::now().time_since_epoch().count();
    caminho_ = base / ("vardelo-" + std::to_string(agora) + "-" + std::to_string(contador++));
    fs::create_directories(caminho_);
    // The server process writes here too when the folder is its own.
    fs::permissions(caminho_, fs::perms::all, fs::perm_options::replace);
}

PastaTemporaria::~PastaTemporaria() {
    std::error_code erro;
    fs::remove_all(caminho_, erro);
}

std::optional<ServidorTeste> ServidorTeste::DoAmbiente() {
    const char* servidor = std::getenv("VARDELO_TESTE_SERVIDOR");
    const char* porta = std::getenv("VARDELO_TESTE_PORTA");
    const char* usuario = std::getenv("VARDELO_TESTE_USUARIO");
    const char* senha = std::getenv("VARDELO_TESTE_SENHA");
    const char* pasta = std::getenv("VARDELO_TESTE_PASTA_SERVIDOR");
    if (!servidor || !porta || !usuario || !senha || !pasta)
        return std::nullopt;
    const int numero = std::atoi(porta);
    if (numero <= 0 || numero > 65535)
        throw std::runtime_error(std::string("VARDELO_TESTE_PORTA is not a port: ") + porta);
    return ServidorTeste{servidor, numero, Credenciais{usuario, senha}, pasta};
}

std::string ServidorTeste::Nome(const fs::path& arquivo) const {
    return servidor + "/" + std::to_string(porta) + ":" + arquivo.string();
}

BancoTeste::BancoTeste(std::string nome, const OpcoesBanco& opcoes, Credenciais credenciais)
    : nome_(std::move(nome)), credenciais_(std::move(credenciais)) {
    ferramentas::CriaBanco(nome_, opcoes, credenciais_);
}

BancoTeste::BancoTeste(Existente, std::string nome, Credenciais credenciais)
    : nome_(std::move(nome)), credenciais_(std::move(credenciais)) {}

BancoTeste::~BancoTeste() = default;

void BancoTeste::Desconecta() {
    conexao_.reset();
}

void BancoTeste::ExecutaScript(const std::string& texto) {
    ferramentas::ExecutaScript(Ligada(), texto);
}

Conexao& BancoTeste::Ligada() {
    if (!conexao_)
        conexao_ =
            std::make_unique<Conexao>(ConfiguracaoConexao{"DB_Teste", "Teste", nome_, 3}, credenciais_);
    return *conexao_;
}

void BancoTeste::Executa(const std::string& sql) {
    ferramentas::ExecutaEConfirma(Ligada(), sql);
}

std::vector<std::vector<std::string>> BancoTeste::Linhas(const std::string& sql) {
    Ligada();
    std::vector<std::vector<std::string>> linhas;
    Comando comando;
    conexao_->Prepara(comando, sql);
    Descritor& saida = comando.Saida();
    for (int i = 0; i < saida.Quantidade(); ++i) {
        XSQLVAR& v = saida.Var(i);
        if ((v.sqltype & ~1) != SQL_BLOB) {
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = 400;
        }
    }
    saida.AlocaDados();
    comando.Executa(conexao_->Transacao());
    while (comando.Busca()) {
        std::vector<std::string> linha;
        for (int i = 0; i < saida.Quantidade(); ++i) {
            const XSQLVAR& v = saida.Var(i);
            if (*v.sqlind < 0)
                linha.emplace_back("<null>");
            else if ((v.sqltype & ~1) == SQL_BLOB)
                linha.emplace_back("<blob>");
            else {
                short tam = 0;
                std::memcpy(&tam, v.sqldata, sizeof tam);
                linha.push_back(DeAnsi(std::string_view(v.sqldata + 2, static_cast<size_t>(tam))));
            }
        }
        linhas.push_back(std::move(linha));
    }
    comando.Libera();
    conexao_->Commit();
    return linhas;
}

long long BancoTeste::Inteiro(const std::string& sql) {
    const auto linhas = Linhas(sql);
    if (linhas.empty() || linhas.front().empty())
        throw std::runtime_error("no value from: " + sql);
    return std::stoll(linhas.front().front());
}

} // namespace vardelo::teste
