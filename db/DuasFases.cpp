#include "db/DuasFases.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Parametros.h"
#include "db/Status.h"

#include <cstring>
#include <exception>

namespace vardelo {

namespace {

constexpr const char* kPrefixo = "Vardelo";
constexpr char kSeparador = '|';

// Rows of RDB$TRANSACTIONS: id, state and description, read in a transaction of their own so
// that the connection's transaction is not started.
struct RegistroTransacao {
    uint32_t id;
    int estado; // 1 limbo, 2 committed, 3 rolled back
    std::string descricao;
};

// The id column is INTEGER or BIGINT depending on the on-disk structure.
int64_t LeInteiro(const XSQLVAR& v) {
    if ((v.sqltype & ~1) == SQL_INT64) {
        int64_t valor = 0;
        std::memcpy(&valor, v.sqldata, sizeof valor);
        return valor;
    }
    int32_t valor = 0;
    std::memcpy(&valor, v.sqldata, sizeof valor);
    return static_cast<uint32_t>(valor);
}

std::vector<RegistroTransacao> LeTransacoes(Conexao& conexao) {
    Transacao leitura;
    leitura.Inicia(conexao.Banco(), MontaTpb());
    Comando comando;
    comando.Aloca(conexao.Banco());
    // The description is a binary blob; as octets it arrives as the bytes the prepare stored.
    comando.Prepara(leitura.Handle(),
                    "SELECT RDB$TRANSACTION_ID, CAST(RDB$TRANSACTION_STATE AS INTEGER), "
                    "CAST(RDB$TRANSACTION_DESCRIPTION AS VARCHAR(2000) CHARACTER SET OCTETS) "
                    "FROM RDB$TRANSACTIONS",
                    conexao.Dialeto());
    Descritor& saida = comando.Saida();
    if (saida.Quantidade() != 3)
        throw ErroCliente("Unexpected columns in RDB$TRANSACTIONS");
    saida.AlocaDados();
    comando.Executa(leitura.Handle());
    std::vector<RegistroTransacao> registros;
    while (comando.Busca()) {
        RegistroTransacao r{};
        r.id = static_cast<uint32_t>(LeInteiro(saida.Var(0)));
        int32_t estado = 0;
        std::memcpy(&estado, saida.Var(1).sqldata, sizeof estado);
        r.estado = estado;
        const XSQLVAR& d = saida.Var(2);
        if (!(d.sqlind && *d.sqlind < 0)) {
            short tamanho = 0;
            std::memcpy(&tamanho, d.sqldata, sizeof tamanho);
            r.descricao.assign(d.sqldata + sizeof tamanho, static_cast<size_t>(tamanho));
        }
        registros.push_back(std::move(r));
    }
    comando.Libera();
    leitura.Commit();
    return registros;
}

} // namespace

std::string DescricaoDuasFases::Texto() const {
    return std::string(kPrefixo) + kSeparador + execucao + kSeparador + std::to_string(ordem) + kSeparador +
           banco + kSeparador + parceiro;
}

std::optional<DescricaoDuasFases> DescricaoDuasFases::Le(const std::string& texto) {
    std::vector<std::string> partes;
    size_t inicio = 0;
    // The database names come last and may hold the separator themselves only in the partner.
    for (int i = 0; i < 4; ++i) {
        const size_t fim = texto.find(kSeparador, inicio);
        if (fim == std::string::npos)
            return std::nullopt;
        partes.push_back(texto.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    partes.push_back(texto.substr(inicio));
    if (partes[0] != kPrefixo || (partes[2] != "1" && partes[2] != "2"))
        return std::nullopt;
    return DescricaoDuasFases{partes[1], partes[2] == "1" ? 1 : 2, partes[3], partes[4]};
}

void ConfirmaJuntas(Conexao& primeira, Conexao& segunda, const std::string& execucao,
                    const ObservadorDuasFases& observador) {
    if (primeira.TransacaoPreparada() || segunda.TransacaoPreparada()) {
        // An earlier end prepared both and failed to commit: the decision was to commit. A
        // prepared transaction is never rolled back here, as its partner may be committed
        // already (a commit whose answer was lost); one that cannot be committed stays in limbo
        // for the next connection to complete.
        std::exception_ptr falha;
        for (Conexao* c : {&primeira, &segunda}) {
            if (!c->TransacaoPreparada())
                continue;
            try {
                c->Commit();
            } catch (const ConexaoPerdida&) {
                c->FechaForcado();
                falha = falha ? falha : std::current_exception();
            } catch (...) {
                falha = falha ? falha : std::current_exception();
            }
        }
        if (falha)
            std::rethrow_exception(falha);
        return;
    }
    const bool a = primeira.TransacaoAtiva();
    const bool b = segunda.TransacaoAtiva();
    if (!a || !b) {
        // Work in one database only: its own commit point.
        if (a)
            primeira.Commit();
        if (b)
            segunda.Commit();
        return;
    }
    try {
        primeira.PreparaConfirmacao(
            DescricaoDuasFases{execucao, 1, primeira.NomeBanco(), segunda.NomeBanco()}.Texto());
        if (observador)
            observador(FaseDuasFases::PrimeiraPreparada);
        segunda.PreparaConfirmacao(
            DescricaoDuasFases{execucao, 2, segunda.NomeBanco(), primeira.NomeBanco()}.Texto());
    } catch (...) {
        DesfazJuntas(primeira, segunda);
        throw;
    }
    if (observador)
        observador(FaseDuasFases::Preparadas);
    // Both are prepared: the decision is to commit. A failure from here on leaves the rest in
    // limbo, which the next connection completes (see LimboDaFerramenta).
    primeira.Commit();
    if (observador)
        observador(FaseDuasFases::PrimeiraConfirmada);
    segunda.Commit();
}

void DesfazJuntas(Conexao& primeira, Conexao& segunda) noexcept {
    for (Conexao* c : {&primeira, &segunda}) {
        try {
            c->DesfazSeAtiva();
        } catch (...) {
            // A rollback that fails leaves nothing committed either; the connection goes.
            c->FechaForcado();
        }
    }
}

std::vector<TransacaoEmLimbo> LimboDaFerramenta(Conexao& conexao) {
    std::vector<TransacaoEmLimbo> limbo;
    for (const RegistroTransacao& r : LeTransacoes(conexao)) {
        if (r.estado != 1)
            continue;
        if (auto d = DescricaoDuasFases::Le(r.descricao))
            limbo.push_back({r.id, *d});
    }
    return limbo;
}

bool ParceiroPreparou(Conexao& parceiro, const std::string& execucao) {
    for (const RegistroTransacao& r : LeTransacoes(parceiro)) {
        if (r.estado != 1 && r.estado != 2)
            continue;
        const auto d = DescricaoDuasFases::Le(r.descricao);
        if (d && d->execucao == execucao)
            return true;
    }
    return false;
}

void EncerraLimbo(Conexao& conexao, uint32_t id, bool confirmar) {
    Transacao limbo;
    limbo.Reconecta(conexao.Banco(), id);
    if (confirmar)
        limbo.Commit();
    else
        limbo.Rollback();
}

} // namespace vardelo
