#include "merge/Bloco.h"

#include "db/Descritor.h"
#include "db/Erros.h"
#include "db/TabelaCatalogo.h"
#include "db/Texto.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace vardelo {

namespace {

// A block's list of statements: per statement the routine's number (2 characters) and its two
// values (11 characters each, sign included), in a VARCHAR parameter of kTamanhoLista bytes.
constexpr int kLarguraItem = 24;
constexpr int kTamanhoLista = 32000;
constexpr int kComandosPorBloco = kTamanhoLista / kLarguraItem;
// Each statement's row count taken before any of them runs, in 11 characters.
constexpr int kLarguraContagem = 11;
// The rows of a routine whose columns read are all integers go back as text, many in one output
// row ("item,value,value;"; an empty value is a null), instead of one output row each.
constexpr int kTamanhoPacote = 8000;
constexpr int kLarguraInteiro = 21; // a 64-bit integer and its comma

// The routines of a run's steps that run on one database, in plan order: a block's routine numbers.
std::vector<const Rotina*> RotinasDoBanco(const std::vector<Passo>& plano, bool financeiro) {
    std::vector<const Rotina*> rotinas;
    for (const Passo& p : plano)
        if (p.rotina->financeiro == financeiro &&
            std::find(rotinas.begin(), rotinas.end(), p.rotina) == rotinas.end())
            rotinas.push_back(p.rotina);
    return rotinas;
}

// The routine's statement with the block's variables in place of its placeholders: `primeiro`
// for the first one, `segundo` for the second.
std::string ComVariaveis(const Rotina& r, const std::string& primeiro, const std::string& segundo) {
    std::string sql = r.sql;
    for (int i = 0; i < 2; ++i) {
        if (!r.parametros[i])
            continue;
        const std::string marca = std::string(":") + r.parametros[i];
        const std::string& variavel = i == 0 ? primeiro : segundo;
        for (size_t pos = sql.find(marca); pos != std::string::npos;
             pos = sql.find(marca, pos + variavel.size()))
            sql.replace(pos, marca.size(), variavel);
    }
    return sql;
}

// The selection of a statement ("cli_codigo = :b"), what follows its WHERE.
std::string Selecao(const std::string& sql) {
    const size_t onde = Maiusculas(sql).find(" WHERE ");
    if (onde == std::string::npos)
        throw ErroCliente("Comando sem seleção: " + sql);
    return sql.substr(onde + 7);
}

// The block's output column for the i-th column read of routine k.
std::string Saida(size_t k, size_t i) {
    std::string nome = "o";
    nome += std::to_string(k);
    nome += '_';
    nome += std::to_string(i);
    return nome;
}

// Appends a walked row of routine k (`colunas` integers) to the block's text of rows, sent on
// when it is nearly full.
std::string Empacota(size_t k, size_t colunas) {
    std::string texto = "        acc = acc || CAST(j AS VARCHAR(11) CHARACTER SET NONE)";
    for (size_t i = 0; i < colunas; ++i)
        texto += " || ',' || COALESCE(CAST(" + Saida(k, i) + " AS VARCHAR(20) CHARACTER SET NONE), '')";
    const size_t limite = static_cast<size_t>(kTamanhoPacote) - (12 + kLarguraInteiro * colunas + 1);
    return texto + " || ';';\n        IF (CHAR_LENGTH(acc) > " + std::to_string(limite) +
           ") THEN\n        BEGIN\n          item = -1;\n          pacote = acc;\n          SUSPEND;\n"
           "          pacote = NULL;\n          acc = '';\n          item = j;\n        END\n";
}

// The block of a database. It first counts the rows each repointing statement of the list
// selects, before any runs; then it runs each statement: a repointing one walks its rows with a
// positioned update and returns each row's key and old value (the journal's image of it); a
// deletion first makes sure that no row of the plan's tables on this database still points at
// the code it deletes, then returns its row count. When a walk meets another number of rows
// than were counted, or a row still points at a code about to be deleted, another program wrote
// meanwhile: the block returns the statement's number with -1 and stops. Output rows: `item`
// (the statement's place in the list), `n` (null for a row's image, else the count or -1), then
// each repointing routine's columns, filled only in its own rows. The text is the same for every
// batch of a run, so it is prepared once; each routine's table appears a few times, far under
// the 256 contexts (tables read or changed) a request may hold, however long the list.
std::string TextoBloco(const std::vector<const Rotina*>& rotinas, LeitorImagens& leitor,
                       unsigned short dialeto, const std::vector<bool>& empacotadas,
                       std::vector<int>& primeiras) {
    std::string saidas =
        "item INTEGER, n INTEGER, pacote VARCHAR(" + std::to_string(kTamanhoPacote) + ") CHARACTER SET NONE";
    primeiras.assign(rotinas.size(), -1);
    int coluna = 3;
    for (size_t k = 0; k < rotinas.size(); ++k) {
        if (rotinas[k]->exclusao)
            continue;
        const TabelaLida& t = leitor.TabelaDe(*rotinas[k]);
        primeiras[k] = coluna;
        for (size_t i = 0; i < t.lidas.size(); ++i, ++coluna)
            saidas += ", " + Saida(k, i) + " TYPE OF COLUMN " + Identificador(t.catalogo.nome, dialeto) +
                      "." + Identificador(t.lidas[i], dialeto);
    }
    const std::string leItem = "    k = CAST(SUBSTRING(lista FROM i FOR 2) AS INTEGER);\n"
                               "    a = CAST(SUBSTRING(lista FROM i + 2 FOR 11) AS INTEGER);\n"
                               "    b = CAST(SUBSTRING(lista FROM i + 13 FOR 11) AS INTEGER);\n";
    std::string texto = "EXECUTE BLOCK (lista VARCHAR(" + std::to_string(kTamanhoLista) +
                        ") CHARACTER SET NONE = ?)\nRETURNS (" + saidas +
                        ")\nAS\n"
                        "  DECLARE i INTEGER = 1;\n  DECLARE j INTEGER = 0;\n  DECLARE k INTEGER;\n"
                        "  DECLARE a INTEGER;\n  DECLARE b INTEGER;\n  DECLARE m INTEGER;\n"
                        "  DECLARE c INTEGER;\n  DECLARE acc VARCHAR(" +
                        std::to_string(kTamanhoPacote) +
                        ") CHARACTER SET NONE = '';\n  DECLARE antes VARCHAR(" +
                        std::to_string(kComandosPorBloco * kLarguraContagem) +
                        ") CHARACTER SET NONE = '';\nBEGIN\n"
                        "  WHILE (i < CHAR_LENGTH(lista)) DO\n  BEGIN\n" +
                        leItem + "    m = -1;\n";
    for (size_t k = 0, n = 0; k < rotinas.size(); ++k) {
        if (rotinas[k]->exclusao)
            continue;
        const TabelaLida& t = leitor.TabelaDe(*rotinas[k]);
        texto += std::string(n++ ? "    ELSE IF" : "    IF") + " (k = " + std::to_string(k) +
                 ") THEN\n      SELECT COUNT(*) FROM " + Identificador(t.catalogo.nome, dialeto) + " WHERE " +
                 Selecao(ComVariaveis(*rotinas[k], ":a", ":b")) + " INTO :m;\n";
    }
    texto += "    antes = antes || LPAD(m, " + std::to_string(kLarguraContagem) + ");\n    i = i + " +
             std::to_string(kLarguraItem) +
             ";\n  END\n  i = 1;\n  WHILE (i < CHAR_LENGTH(lista)) DO\n  BEGIN\n" + leItem +
             "    m = CAST(SUBSTRING(antes FROM j * " + std::to_string(kLarguraContagem) + " + 1 FOR " +
             std::to_string(kLarguraContagem) + ") AS INTEGER);\n    item = j;\n";
    for (size_t k = 0; k < rotinas.size(); ++k) {
        const Rotina& r = *rotinas[k];
        texto +=
            std::string(k ? "    ELSE IF" : "    IF") + " (k = " + std::to_string(k) + ") THEN\n    BEGIN\n";
        if (r.exclusao) {
            std::string pendentes;
            for (const Rotina* outra : rotinas)
                if (Repontamento(*outra) && IguaisSemCaixa(outra->coluna, r.coluna))
                    pendentes += std::string(pendentes.empty() ? "" : " OR ") + "EXISTS (SELECT 1 FROM " +
                                 Identificador(leitor.TabelaDe(*outra).catalogo.nome, dialeto) + " WHERE " +
                                 Selecao(ComVariaveis(*outra, ":b", ":a")) + ")";
            if (!pendentes.empty())
                texto += "      IF (" + pendentes +
                         ") THEN\n      BEGIN\n        n = -1;\n        SUSPEND;\n"
                         "        EXIT;\n      END\n";
            texto += "      " + ComVariaveis(r, ":a", ":b") + ";\n      n = ROW_COUNT;\n      SUSPEND;\n";
        } else {
            const TabelaLida& t = leitor.TabelaDe(r);
            const std::string tabela = Identificador(t.catalogo.nome, dialeto);
            std::string cursor = "c";
            cursor += std::to_string(k);
            std::string colunas, variaveis, limpa;
            for (size_t i = 0; i < t.lidas.size(); ++i) {
                const std::string saida = Saida(k, i);
                colunas += (i ? ", " : "") + Identificador(t.lidas[i], dialeto);
                variaveis += (i ? ", :" : ":") + saida;
                limpa += "      " + saida + " = NULL;\n";
            }
            texto += "      c = 0;\n      n = NULL;\n      FOR SELECT " + colunas + " FROM " + tabela +
                     " WHERE " + Selecao(ComVariaveis(r, ":a", ":b")) + " INTO " + variaveis + " AS CURSOR " +
                     cursor + " DO\n      BEGIN\n        UPDATE " + tabela + " SET " +
                     Identificador(t.colunaAlterada, dialeto) + " = :a WHERE CURRENT OF " + cursor +
                     ";\n        c = c + 1;\n" +
                     (empacotadas[k] ? Empacota(k, t.lidas.size()) : "        SUSPEND;\n") + "      END\n" +
                     limpa +
                     "      IF (c <> m) THEN\n      BEGIN\n        n = -1;\n        SUSPEND;\n        EXIT;\n"
                     "      END\n";
        }
        texto += "    END\n";
    }
    return texto + "    n = NULL;\n    j = j + 1;\n    i = i + " + std::to_string(kLarguraItem) +
           ";\n  END\n  IF (acc <> '') THEN\n  BEGIN\n    item = -1;\n    pacote = acc;\n    SUSPEND;\n  "
           "END\nEND";
}

int32_t Inteiro(const XSQLVAR& v, bool& nulo) {
    const std::optional<int32_t> n = InteiroDaColuna(v, "The block returned an unexpected control column");
    nulo = !n;
    return n.value_or(0);
}

// Reads a text of walked rows ("item,value,value;"), each value of the type of its declared
// output column, whose raw bytes a fetched integer has.
void LePacote(const Descritor& saida, const std::vector<const Rotina*>& rotinas,
              const std::vector<size_t>& numeros, const std::vector<int>& primeiras,
              const std::vector<std::pair<int32_t, int32_t>>& valores, LeitorImagens& leitor,
              ResultadoBloco& r) {
    const XSQLVAR& v = saida.Var(2);
    if ((v.sqltype & ~1) != SQL_VARYING || ((v.sqltype & 1) && v.sqlind && *v.sqlind < 0))
        throw ErroCliente("The block returned an empty text of rows");
    short tamanho = 0;
    std::memcpy(&tamanho, v.sqldata, sizeof tamanho);
    const std::string texto(v.sqldata + sizeof tamanho, static_cast<size_t>(std::max<short>(tamanho, 0)));
    for (size_t pos = 0; pos < texto.size();) {
        const size_t fim = texto.find(';', pos);
        if (fim == std::string::npos)
            throw ErroCliente("The block returned a text of rows cut short");
        std::vector<std::string> campos(1);
        for (size_t c = pos; c < fim; ++c)
            if (texto[c] == ',')
                campos.emplace_back();
            else
                campos.back() += texto[c];
        pos = fim + 1;
        const long long item = std::stoll(campos.front());
        if (item < 0 || static_cast<size_t>(item) >= rotinas.size())
            throw ErroCliente("The block returned a row of no statement");
        const size_t i = static_cast<size_t>(item);
        const Rotina& rotina = *rotinas[i];
        const TabelaLida& t = leitor.TabelaDe(rotina);
        if (rotina.exclusao || campos.size() != t.lidas.size() + 1)
            throw ErroCliente("The block returned a row that does not match its table");
        std::vector<ValorColuna> lidos;
        for (size_t c = 0; c < t.lidas.size(); ++c) {
            ValorColuna valor = Descreve(saida.Var(primeiras[numeros[i]] + static_cast<int>(c)), t.lidas[c]);
            const std::string& campo = campos[c + 1];
            valor.nulo = campo.empty();
            if (!valor.nulo) {
                const long long numero = std::stoll(campo);
                char bytes[8];
                if (valor.tipo == SQL_SHORT && valor.tamanho == 2) {
                    const auto x = static_cast<int16_t>(numero);
                    std::memcpy(bytes, &x, sizeof x);
                } else if (valor.tipo == SQL_LONG && valor.tamanho == 4) {
                    const auto x = static_cast<int32_t>(numero);
                    std::memcpy(bytes, &x, sizeof x);
                } else if (valor.tipo == SQL_INT64 && valor.tamanho == 8) {
                    const auto x = static_cast<int64_t>(numero);
                    std::memcpy(bytes, &x, sizeof x);
                } else {
                    throw ErroCliente("The block returned as text a column that is no integer");
                }
                valor.bytes.assign(bytes, static_cast<size_t>(valor.tamanho));
            }
            lidos.push_back(std::move(valor));
        }
        r.linhas[i].push_back(ImagemDe(rotina, t, 0, valores[i].first, std::move(lidos)));
        ++r.contagens[i];
    }
}

} // namespace

int ComandosPorBloco() {
    return kComandosPorBloco;
}

Blocos::Preparado& Blocos::Prepara(Conexao& conexao, bool financeiro, LeitorImagens& leitor,
                                   const std::vector<const Rotina*>& doBanco) {
    auto& preparados = preparados_[financeiro ? 1 : 0];
    std::vector<int> primeiras;
    const std::string texto =
        TextoBloco(doBanco, leitor, conexao.Dialeto(), std::vector<bool>(doBanco.size(), false), primeiras);
    if (auto it = preparados.find(texto); it != preparados.end())
        return it->second;
    // Prepared once as it is, to learn the types of the columns read (declared after the
    // table's); then again with the routines whose columns are all integers sending their
    // rows as text.
    auto prepara = [&](const std::string& sql) {
        Comando comando;
        conexao.Prepara(comando, sql);
        comando.DescreveEntrada();
        const Descritor& entrada = comando.Entrada();
        if (entrada.Quantidade() != 1 || (entrada.Var(0).sqltype & ~1) != SQL_VARYING ||
            entrada.Var(0).sqllen < kTamanhoLista || comando.Saida().Quantidade() < 3)
            throw UsoIndevido("The block's parameters are not the ones it declares");
        return comando;
    };
    Preparado p{prepara(texto), std::vector<bool>(doBanco.size(), false), primeiras};
    bool algum = false;
    for (size_t k = 0; k < doBanco.size(); ++k) {
        if (doBanco[k]->exclusao)
            continue;
        const size_t colunas = leitor.TabelaDe(*doBanco[k]).lidas.size();
        bool inteiros = 12 + kLarguraInteiro * colunas + 1 <= static_cast<size_t>(kTamanhoPacote) / 4;
        for (size_t i = 0; i < colunas && inteiros; ++i) {
            const XSQLVAR& v = p.comando.Saida().Var(primeiras[k] + static_cast<int>(i));
            const int tipo = v.sqltype & ~1;
            inteiros = (tipo == SQL_SHORT || tipo == SQL_LONG || tipo == SQL_INT64) && v.sqlscale == 0;
        }
        p.empacotadas[k] = inteiros;
        algum = algum || inteiros;
    }
    if (algum)
        p.comando = prepara(TextoBloco(doBanco, leitor, conexao.Dialeto(), p.empacotadas, p.primeiras));
    return preparados.emplace(texto, std::move(p)).first->second;
}

namespace {

// Binds the block's list: per statement its routine's number among the database's and its two
// values. Returns those numbers.
std::vector<size_t> LigaLista(Comando& comando, const std::vector<const Rotina*>& doBanco,
                              const std::vector<const Rotina*>& rotinas,
                              const std::vector<std::pair<int32_t, int32_t>>& valores) {
    std::string lista;
    lista.reserve(rotinas.size() * kLarguraItem);
    std::vector<size_t> numeros;
    for (size_t i = 0; i < rotinas.size(); ++i) {
        numeros.push_back(
            static_cast<size_t>(std::find(doBanco.begin(), doBanco.end(), rotinas[i]) - doBanco.begin()));
        char item[kLarguraItem + 1];
        std::snprintf(item, sizeof item, "%02d%011d%011d", static_cast<int>(numeros.back()), valores[i].first,
                      valores[i].second);
        lista += item;
    }
    if (lista.size() > static_cast<size_t>(kTamanhoLista))
        throw UsoIndevido("Too many statements for one block");
    XSQLVAR& v = comando.Entrada().Var(0);
    const auto tamanho = static_cast<short>(lista.size());
    std::memcpy(v.sqldata, &tamanho, sizeof tamanho);
    std::memcpy(v.sqldata + sizeof tamanho, lista.data(), lista.size());
    return numeros;
}

} // namespace

ResultadoBloco Blocos::Executa(Conexao& conexao, bool financeiro, const std::vector<Passo>& plano,
                               LeitorImagens& leitor, const std::vector<const Rotina*>& rotinas,
                               const std::vector<std::pair<int32_t, int32_t>>& valores) {
    const std::vector<const Rotina*> doBanco = RotinasDoBanco(plano, financeiro);
    Preparado& preparado = Prepara(conexao, financeiro, leitor, doBanco);
    Comando& comando = preparado.comando;
    const std::vector<int>& primeiras = preparado.primeiras;
    const std::vector<size_t> numeros = LigaLista(comando, doBanco, rotinas, valores);

    ResultadoBloco r;
    r.contagens.assign(rotinas.size(), 0);
    r.linhas.resize(rotinas.size());
    comando.Executa(conexao.Transacao());
    while (comando.Busca()) {
        bool semItem = false, semContagem = false;
        const int32_t item = Inteiro(comando.Saida().Var(0), semItem);
        const int32_t n = Inteiro(comando.Saida().Var(1), semContagem);
        if (!semItem && item == -1) {
            LePacote(comando.Saida(), rotinas, numeros, primeiras, valores, leitor, r);
            continue;
        }
        if (semItem || item < 0 || static_cast<size_t>(item) >= rotinas.size())
            throw ErroCliente("The block returned a row of no statement");
        const size_t i = static_cast<size_t>(item);
        const Rotina& rotina = *rotinas[i];
        if (!semContagem) {
            if (n >= 0)
                r.contagens[i] = n;
            else if (rotina.exclusao)
                r.mudanca = std::string(rotina.tabela) + ": linhas que ainda apontam para " +
                            std::to_string(valores[i].first);
            else
                r.mudanca = std::string(rotina.tabela) + ": outras linhas que as contadas antes";
            continue;
        }
        if (rotina.exclusao || preparado.empacotadas[numeros[i]])
            throw ErroCliente("The block returned a row's image where it sends none");
        r.linhas[i].push_back(ImagemLida(rotina, leitor.TabelaDe(rotina), 0, valores[i].first,
                                         comando.Saida(), primeiras[numeros[i]], conexao));
        ++r.contagens[i];
    }
    comando.FechaCursor();
    return r;
}

} // namespace vardelo
