#include "merge/Completa.h"

#include "db/Comando.h"
#include "db/Consulta.h"
#include "db/Erros.h"
#include "db/Texto.h"
#include "merge/DiarioSqlite.h"
#include "merge/Imagens.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace vardelo {

namespace {

// Codes, documents and links, whatever the catalog says of them.
constexpr const char* kNuncaCompletadas[] = {"CLI_CODIGO", "CLI_CGCCPF", "CLI_CODIGOFINANCEIRO",
                                             "PES_CODIGO", "PES_CGCCPF", "PES_GUID"};
constexpr short kConjuntoOctets = 1;

const char* TabelaDe(bool financeiro) {
    return financeiro ? "TB_Pessoas" : "TB_Clientes";
}
const char* CodigoDe(bool financeiro) {
    return financeiro ? "PES_CODIGO" : "CLI_CODIGO";
}

bool EhTexto(const XSQLVAR& x) {
    const int tipo = x.sqltype & ~1;
    if (tipo == SQL_TEXT || tipo == SQL_VARYING)
        return (x.sqlsubtype & 0xFF) != kConjuntoOctets; // bytes, not characters
    return tipo == SQL_BLOB && x.sqlsubtype == 1;
}

// The columns of any unique index (primary and unique keys included) or foreign key of a table.
std::set<std::string> ColunasDeChaves(Conexao& conexao, const std::string& tabela) {
    Consulta consulta("Q_ColunasDeChaves", conexao,
                      {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$INDICES i",
                       "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME",
                       "WHERE i.RDB$RELATION_NAME = :tabela AND (i.RDB$UNIQUE_FLAG = 1 OR "
                       "i.RDB$FOREIGN_KEY IS NOT NULL)"},
                      {{"NOME", TipoCampo::Texto, 63}});
    consulta.DefineParametro("tabela", tabela);
    consulta.Open();
    std::set<std::string> nomes;
    for (consulta.First(); !consulta.Eof(); consulta.Next())
        nomes.insert(consulta.Texto("NOME").value_or(""));
    consulta.Close();
    return nomes;
}

struct Execucao {
    std::vector<std::vector<ValorColuna>> linhas;
    long alteradas = 0;
};

// One statement with typed parameters in the connection's transaction.
Execucao Roda(Conexao& conexao, const std::string& sql, const std::vector<ValorColuna>& parametros,
              const std::vector<std::string>& colunas = {}) {
    Comando comando;
    conexao.Prepara(comando, sql);
    comando.DescreveEntrada();
    LigaValores(comando.Entrada(), parametros, conexao.Banco(), conexao.Transacao());
    comando.Executa(conexao.Transacao());
    Execucao r;
    Descritor& saida = comando.Saida();
    if (saida.Quantidade() == 0) {
        r.alteradas = comando.LinhasAlteradas();
        return r;
    }
    while (comando.Busca()) {
        std::vector<ValorColuna> linha;
        for (int i = 0; i < saida.Quantidade(); ++i)
            linha.push_back(LeValor(
                saida.Var(i), static_cast<size_t>(i) < colunas.size() ? colunas[static_cast<size_t>(i)] : "",
                conexao.Banco(), conexao.Transacao()));
        r.linhas.push_back(std::move(linha));
    }
    return r;
}

int64_t Inteiro(const ValorColuna& v) {
    if (v.nulo)
        return 0;
    if (v.tipo == SQL_LONG && v.bytes.size() == 4) {
        int32_t n = 0;
        std::memcpy(&n, v.bytes.data(), 4);
        return n;
    }
    if (v.tipo == SQL_SHORT && v.bytes.size() == 2) {
        int16_t n = 0;
        std::memcpy(&n, v.bytes.data(), 2);
        return n;
    }
    return 0;
}

std::string Legivel(const ValorColuna& v) {
    return v.nulo ? "nulo" : "\"" + TextoLegivel(v) + "\"";
}

bool MesmoValor(const ValorColuna& a, const ValorColuna& b) {
    return a.nulo == b.nulo && (a.nulo || a.bytes == b.bytes);
}

} // namespace

bool ValorVazio(const ValorColuna& valor) {
    if (valor.nulo)
        return true;
    return std::all_of(valor.bytes.begin(), valor.bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

CamposCompletaveis LeCamposCompletaveis(Conexao& conexao, bool financeiro) {
    const TabelaCatalogo t = LeTabela(conexao, TabelaDe(financeiro));
    CamposCompletaveis campos;
    campos.tabela = t.nome;
    campos.colunaCodigo = CodigoDe(financeiro);
    if (t.colunas.empty())
        return campos;
    std::set<std::string> fora = ColunasDeChaves(conexao, t.nome);
    fora.insert(std::begin(kNuncaCompletadas), std::end(kNuncaCompletadas));
    fora.insert(t.chave.begin(), t.chave.end());
    std::string lista;
    for (const std::string& coluna : t.colunas)
        lista += (lista.empty() ? "" : ", ") + Identificador(coluna, conexao.Dialeto());
    Comando comando;
    conexao.Prepara(comando, "SELECT " + lista + " FROM " + Identificador(t.nome, conexao.Dialeto()));
    const Descritor& saida = comando.Saida();
    for (int i = 0; i < saida.Quantidade() && static_cast<size_t>(i) < t.colunas.size(); ++i) {
        const std::string& nome = t.colunas[static_cast<size_t>(i)];
        const XSQLVAR& x = saida.Var(i);
        if (fora.count(nome) || !EhTexto(x))
            continue;
        ValorColuna c;
        c.coluna = nome;
        c.tipo = static_cast<short>(x.sqltype & ~1);
        c.escala = x.sqlscale;
        c.subtipo = x.sqlsubtype;
        c.tamanho = x.sqllen;
        campos.colunas.push_back(c);
    }
    return campos;
}

std::vector<Preenchimento> Completador::Completa(bool financeiro, int32_t sobrevivente, int32_t duplicata) {
    Conexao& conexao = financeiro ? financeiro_ : zirel_;
    auto it = campos_.find(financeiro);
    if (it == campos_.end())
        it = campos_.emplace(financeiro, LeCamposCompletaveis(conexao, financeiro)).first;
    const CamposCompletaveis& campos = it->second;
    if (campos.colunas.empty() || sobrevivente == duplicata)
        return {};
    const unsigned short dialeto = conexao.Dialeto();
    const std::string codigo = Identificador(campos.colunaCodigo, dialeto);
    const std::string tabela = Identificador(campos.tabela, dialeto);
    std::vector<std::string> nomes{campos.colunaCodigo};
    std::string lista = codigo;
    for (const ValorColuna& c : campos.colunas) {
        nomes.push_back(c.coluna);
        lista += ", " + Identificador(c.coluna, dialeto);
    }
    // The survivor is locked as it is read: what the journal keeps as the old value is what the
    // update replaces.
    const Execucao lidas = Roda(conexao,
                                "SELECT " + lista + " FROM " + tabela + " WHERE " + codigo + " = ? OR " +
                                    codigo + " = ? WITH LOCK",
                                {ValorInteiro(sobrevivente), ValorInteiro(duplicata)}, nomes);
    const std::vector<ValorColuna>* sob = nullptr;
    const std::vector<ValorColuna>* dup = nullptr;
    for (const auto& linha : lidas.linhas)
        (Inteiro(linha.front()) == sobrevivente ? sob : dup) = &linha;
    if (!sob || !dup)
        throw ErroCliente(std::string("Para completar o sobrevivente ") + std::to_string(sobrevivente) +
                          " com " + std::to_string(duplicata) + ", não foi encontrada a linha de " +
                          std::to_string(!sob ? sobrevivente : duplicata) + " em " + campos.tabela);
    std::vector<Preenchimento> feitos;
    std::string atribuicoes;
    std::vector<ValorColuna> valores;
    for (size_t i = 1; i < sob->size(); ++i) {
        const ValorColuna& antes = (*sob)[i];
        const ValorColuna& depois = (*dup)[i];
        if (!ValorVazio(antes) || ValorVazio(depois))
            continue;
        feitos.push_back(
            {financeiro, campos.tabela, campos.colunaCodigo, sobrevivente, duplicata, antes, depois});
        atribuicoes += (atribuicoes.empty() ? "" : ", ") + Identificador(antes.coluna, dialeto) + " = ?";
        valores.push_back(depois);
    }
    if (feitos.empty())
        return feitos;
    valores.push_back(ValorInteiro(sobrevivente));
    const long alteradas =
        Roda(conexao, "UPDATE " + tabela + " SET " + atribuicoes + " WHERE " + codigo + " = ?", valores)
            .alteradas;
    if (alteradas != 1)
        throw ErroCliente("Completar o sobrevivente " + std::to_string(sobrevivente) + " em " +
                          campos.tabela + " alterou " + std::to_string(alteradas) + " linha(s), não 1");
    return feitos;
}

std::string TextoPreenchimento(const Preenchimento& p) {
    return p.tabela + "." + p.antes.coluna + " = " + Legivel(p.depois) + " (de " + std::to_string(p.origem) +
           ")";
}

void ConferePreenchimentos(Conexao& zirel, Conexao& financeiro,
                           const std::vector<const DuplicataDiario*>& unidades) {
    std::map<bool, CamposCompletaveis> campos;
    for (const DuplicataDiario* d : unidades)
        for (const Preenchimento& p : d->preenchimentos) {
            Conexao& conexao = p.financeiro ? financeiro : zirel;
            std::string problema;
            if (!conexao.Aberta()) {
                problema = "a base de " + p.tabela + " não faz parte do diário";
            } else {
                auto it = campos.find(p.financeiro);
                if (it == campos.end())
                    it = campos.emplace(p.financeiro, LeCamposCompletaveis(conexao, p.financeiro)).first;
                const CamposCompletaveis& c = it->second;
                const auto coluna =
                    std::find_if(c.colunas.begin(), c.colunas.end(),
                                 [&](const ValorColuna& v) { return v.coluna == p.antes.coluna; });
                auto cabe = [&](const ValorColuna& v) {
                    return v.tipo == coluna->tipo && v.escala == coluna->escala &&
                           v.tamanho == coluna->tamanho &&
                           (v.tipo == SQL_BLOB || v.subtipo == coluna->subtipo) &&
                           (v.nulo || v.tipo == SQL_BLOB ||
                            (v.tipo == SQL_VARYING ? v.bytes.size() <= static_cast<size_t>(v.tamanho)
                                                   : v.bytes.size() == static_cast<size_t>(v.tamanho)));
                };
                if (!IguaisSemCaixa(p.tabela, c.tabela) || p.colunaCodigo != c.colunaCodigo ||
                    p.depois.coluna != p.antes.coluna || coluna == c.colunas.end())
                    problema =
                        "a coluna " + p.antes.coluna + " de " + p.tabela + " não é um campo que se completa";
                else if (!ValorVazio(p.antes))
                    problema = "o valor antigo de " + p.antes.coluna + " não é vazio";
                else if (!cabe(p.antes) || !cabe(p.depois))
                    problema = "o tipo de " + p.antes.coluna + " não é o do catálogo";
            }
            if (!problema.empty())
                throw ErroDiario("O diário não confere com as bases: nos campos completados do documento " +
                                 d->documento + ", " + problema + ". Nada foi desfeito");
        }
}

int RestauraPreenchimentos(Conexao& zirel, Conexao& financeiro, const DuplicataDiario& duplicata,
                           std::vector<std::string>& mantidos) {
    int restaurados = 0;
    for (auto it = duplicata.preenchimentos.rbegin(); it != duplicata.preenchimentos.rend(); ++it) {
        const Preenchimento& p = *it;
        Conexao& conexao = p.financeiro ? financeiro : zirel;
        const unsigned short dialeto = conexao.Dialeto();
        const std::string tabela = Identificador(p.tabela, dialeto);
        const std::string coluna = Identificador(p.antes.coluna, dialeto);
        const std::string onde = " WHERE " + Identificador(p.colunaCodigo, dialeto) + " = ?";
        const std::string campo = p.tabela + "." + p.antes.coluna + " de " + std::to_string(p.sobrevivente);
        const Execucao atual = Roda(conexao, "SELECT " + coluna + " FROM " + tabela + onde + " WITH LOCK",
                                    {ValorInteiro(p.sobrevivente)});
        if (atual.linhas.empty()) {
            mantidos.push_back("o campo " + campo + " não voltou a " + Legivel(p.antes) +
                               ": a linha não existe mais");
            continue;
        }
        if (!MesmoValor(atual.linhas.front().front(), p.depois)) {
            mantidos.push_back("o campo " + campo + " ficou como está: mudou depois da unificação (agora " +
                               Legivel(atual.linhas.front().front()) + ", a unificação escreveu " +
                               Legivel(p.depois) + ")");
            continue;
        }
        if (Roda(conexao, "UPDATE " + tabela + " SET " + coluna + " = ?" + onde,
                 {p.antes, ValorInteiro(p.sobrevivente)})
                .alteradas != 1)
            throw ErroCliente("o campo " + campo + " mudou durante o desfazer");
        ++restaurados;
    }
    return restaurados;
}

} // namespace vardelo
