#include "Imagens.h"

#include "Comando.h"
#include "Consulta.h"
#include "Erros.h"

#include <cctype>
#include <cstring>

namespace vardelo {

namespace {

std::string Maiusculas(std::string texto) {
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

std::vector<std::string> Nomes(Conexao& conexao, const std::string& nome, const std::vector<std::string>& sql,
                               const std::string& tabela) {
    Consulta consulta(nome, conexao, sql, {{"NOME", TipoCampo::Texto, 63}});
    consulta.DefineParametro("tabela", tabela);
    consulta.Open();
    std::vector<std::string> nomes;
    for (consulta.First(); !consulta.Eof(); consulta.Next())
        nomes.push_back(consulta.Texto("NOME").value_or(""));
    consulta.Close();
    return nomes;
}

} // namespace

TabelaCatalogo LeTabela(Conexao& conexao, const std::string& tabela) {
    TabelaCatalogo t;
    t.nome = Maiusculas(tabela);
    t.colunas =
        Nomes(conexao, "Q_Colunas",
              {"SELECT CAST(TRIM(rf.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_FIELDS rf",
               "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE",
               "WHERE rf.RDB$RELATION_NAME = :tabela AND f.RDB$COMPUTED_BLR IS NULL",
               "ORDER BY rf.RDB$FIELD_POSITION"},
              t.nome);
    t.chave =
        Nomes(conexao, "Q_Chave",
              {"SELECT CAST(TRIM(s.RDB$FIELD_NAME) AS VARCHAR(63)) AS NOME FROM RDB$RELATION_CONSTRAINTS c",
               "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME",
               "WHERE c.RDB$RELATION_NAME = :tabela AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'",
               "ORDER BY s.RDB$FIELD_POSITION"},
              t.nome);
    return t;
}

std::string Identificador(const std::string& nome, unsigned short dialeto) {
    bool simples = !nome.empty() && nome.size() <= 63 && std::isupper(static_cast<unsigned char>(nome[0]));
    for (const char c : nome)
        simples = simples && (std::isupper(static_cast<unsigned char>(c)) ||
                              std::isdigit(static_cast<unsigned char>(c)) || c == '_' || c == '$');
    if (simples)
        return nome;
    if (dialeto < 3 || nome.empty() || nome.size() > 63 || nome.find('\0') != std::string::npos)
        throw ErroCliente("Nome de coluna ou tabela que não pode ser usado: " + nome);
    std::string citado = "\"";
    for (const char c : nome) {
        if (c == '"')
            citado += '"';
        citado += c;
    }
    return citado + "\"";
}

std::string ColunaAlterada(const Rotina& rotina) {
    if (rotina.exclusao)
        return {};
    const std::string sql = Maiusculas(rotina.sql);
    const size_t set = sql.find(" SET ");
    const size_t igual = sql.find('=', set);
    if (set == std::string::npos || igual == std::string::npos)
        throw ErroCliente(std::string("Comando sem coluna alterada: ") + rotina.nome);
    std::string coluna = sql.substr(set + 5, igual - set - 5);
    while (!coluna.empty() && coluna.back() == ' ')
        coluna.pop_back();
    return coluna;
}

struct LeitorImagens::Preparada {
    Conexao* conexao = nullptr;
    TabelaCatalogo tabela;
    std::string colunaAlterada;
    std::vector<std::string> lidas; // the columns the statement reads, in order
    Comando comando;
    bool pronta = false;
};

LeitorImagens::LeitorImagens(Conexao& zirel, Conexao& financeiro) : zirel_(zirel), financeiro_(financeiro) {
    zirel_.Registra(this);
    financeiro_.Registra(this);
}

LeitorImagens::~LeitorImagens() {
    zirel_.Remove(this);
    financeiro_.Remove(this);
}

void LeitorImagens::Reinicia() noexcept {
    preparadas_.clear();
}

void LeitorImagens::FechaPorConexao() noexcept {
    // Statements of a closed attachment are gone with it; the catalog is read again as well.
    for (auto& [rotina, p] : preparadas_)
        if (p->comando.Alocado())
            p->comando.Libera();
    preparadas_.clear();
}

std::vector<LinhaImagem> LeitorImagens::Le(const Rotina& rotina, int passo, int32_t primeiro,
                                           int32_t segundo) {
    Conexao& conexao = rotina.financeiro ? financeiro_ : zirel_;
    std::unique_ptr<Preparada>& p = preparadas_[&rotina];
    if (!p || !p->pronta) {
        p = std::make_unique<Preparada>();
        p->conexao = &conexao;
        p->tabela = LeTabela(conexao, rotina.tabela);
        p->colunaAlterada = ColunaAlterada(rotina);
        if (p->tabela.colunas.empty()) {
            // A table the database lacks: the routine's own statement fails, in the server's
            // words, as it would when run.
            Comando teste;
            conexao.Prepara(teste, MarcaParametros(rotina.sql).texto);
            throw ErroCliente("Tabela " + std::string(rotina.tabela) + " sem colunas no catálogo");
        }
        if (rotina.exclusao || p->tabela.chave.empty()) {
            p->lidas = p->tabela.colunas;
        } else {
            p->lidas = p->tabela.chave;
            p->lidas.push_back(p->colunaAlterada);
        }
        const unsigned short dialeto = conexao.Dialeto();
        std::string sql = "SELECT ";
        for (size_t i = 0; i < p->lidas.size(); ++i)
            sql += (i ? ", " : "") + Identificador(p->lidas[i], dialeto);
        // The same selection as the routine's own statement.
        sql += " FROM " + Identificador(p->tabela.nome, dialeto) + " WHERE " +
               Identificador(Maiusculas(rotina.coluna), dialeto) + " = ?";
        conexao.Prepara(p->comando, sql);
        p->comando.DescreveEntrada();
        Descritor& entrada = p->comando.Entrada();
        XSQLVAR& v = entrada.Var(0);
        v.sqltype = SQL_LONG + 1;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(int32_t);
        entrada.AlocaDados();
        *entrada.Var(0).sqlind = 0;
        p->pronta = true;
    }
    // The routine selects by its last placeholder.
    const int32_t selecao = rotina.parametros[1] ? segundo : primeiro;
    std::memcpy(p->comando.Entrada().Var(0).sqldata, &selecao, sizeof selecao);
    p->comando.Executa(conexao.Transacao());
    std::vector<LinhaImagem> linhas;
    Descritor& saida = p->comando.Saida();
    while (p->comando.Busca()) {
        LinhaImagem l;
        l.passo = passo;
        l.rotina = rotina.nome;
        l.financeiro = rotina.financeiro;
        l.tabela = p->tabela.nome;
        l.excluida = rotina.exclusao;
        l.colunaAlterada = p->colunaAlterada;
        l.valorNovo = rotina.exclusao ? 0 : primeiro;
        l.semChave = p->tabela.chave.empty();
        for (int i = 0; i < saida.Quantidade(); ++i)
            l.valores.push_back(LeValor(saida.Var(i), p->lidas[static_cast<size_t>(i)], conexao.Banco(),
                                        conexao.Transacao()));
        linhas.push_back(std::move(l));
    }
    p->comando.FechaCursor();
    return linhas;
}

} // namespace vardelo
