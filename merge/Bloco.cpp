#include "merge/Bloco.h"

#include "db/Erros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vardelo {

namespace {

// A block's list of statements: per statement the routine's number (2 characters) and its two
// values (11 characters each, sign included), in a VARCHAR parameter of kTamanhoLista bytes.
// Its counts come back in a VARCHAR of at most 11 characters per statement ("n,").
constexpr int kLarguraItem = 24;
constexpr int kTamanhoLista = 32000;
constexpr int kComandosPorBloco = kTamanhoLista / kLarguraItem;

// The routines of a run's steps that run on one database, in plan order: a block's routine numbers.
std::vector<const Rotina*> RotinasDoBanco(const std::vector<Passo>& plano, bool financeiro) {
    std::vector<const Rotina*> rotinas;
    for (const Passo& p : plano)
        if (p.rotina->financeiro == financeiro &&
            std::find(rotinas.begin(), rotinas.end(), p.rotina) == rotinas.end())
            rotinas.push_back(p.rotina);
    return rotinas;
}

// The block of a database: for each item of its list, the routine's own statement with the
// item's values in place of its placeholders, then that statement's row count appended to the
// output. The text is the same for every batch, so it is prepared once per run. Each routine's
// statement appears once, so the block stays far under the 256 contexts (tables read or
// changed) a request may hold, however long the list.
std::string TextoBloco(const std::vector<const Rotina*>& rotinas) {
    std::string texto = "EXECUTE BLOCK (lista VARCHAR(" + std::to_string(kTamanhoLista) +
                        ") CHARACTER SET NONE = ?)\nRETURNS (contagens VARCHAR(" +
                        std::to_string(kComandosPorBloco * 11) +
                        ") CHARACTER SET NONE)\nAS\n"
                        "  DECLARE i INTEGER = 1;\n  DECLARE k INTEGER;\n  DECLARE a INTEGER;\n"
                        "  DECLARE b INTEGER;\n  DECLARE n INTEGER;\nBEGIN\n  contagens = '';\n"
                        "  WHILE (i < CHAR_LENGTH(lista)) DO\n  BEGIN\n"
                        "    k = CAST(SUBSTRING(lista FROM i FOR 2) AS INTEGER);\n"
                        "    a = CAST(SUBSTRING(lista FROM i + 2 FOR 11) AS INTEGER);\n"
                        "    b = CAST(SUBSTRING(lista FROM i + 13 FOR 11) AS INTEGER);\n";
    for (size_t k = 0; k < rotinas.size(); ++k) {
        std::string sql = rotinas[k]->sql;
        for (int i = 0; i < 2; ++i) {
            if (!rotinas[k]->parametros[i])
                continue;
            const std::string marca = std::string(":") + rotinas[k]->parametros[i];
            for (size_t pos = sql.find(marca); pos != std::string::npos; pos = sql.find(marca, pos + 2))
                sql.replace(pos, marca.size(), i == 0 ? ":a" : ":b");
        }
        texto += std::string(k ? "    ELSE IF" : "    IF") + " (k = " + std::to_string(k) +
                 ") THEN\n    BEGIN\n      " + sql + ";\n      n = ROW_COUNT;\n    END\n";
    }
    return texto + "    contagens = contagens || n || ',';\n    i = i + " + std::to_string(kLarguraItem) +
           ";\n  END\n  SUSPEND;\nEND";
}

} // namespace

int ComandosPorBloco() {
    return kComandosPorBloco;
}

std::vector<long> Blocos::Executa(Conexao& conexao, bool financeiro, const std::vector<Passo>& plano,
                                  const std::vector<const Rotina*>& rotinas,
                                  const std::vector<std::pair<int32_t, int32_t>>& valores) {
    // One block per database and run: it walks a list of statements (which routine, its two
    // values) and runs each with its values, appending its row count to the block's one row.
    const std::vector<const Rotina*> doBanco = RotinasDoBanco(plano, financeiro);
    auto& preparados = preparados_[financeiro ? 1 : 0];
    const std::string texto = TextoBloco(doBanco);
    auto it = preparados.find(texto);
    if (it == preparados.end()) {
        Comando comando;
        conexao.Prepara(comando, texto);
        comando.DescreveEntrada();
        const Descritor& entrada = comando.Entrada();
        const Descritor& saida = comando.Saida();
        if (entrada.Quantidade() != 1 || (entrada.Var(0).sqltype & ~1) != SQL_VARYING ||
            entrada.Var(0).sqllen < kTamanhoLista || saida.Quantidade() != 1 ||
            (saida.Var(0).sqltype & ~1) != SQL_VARYING)
            throw UsoIndevido("The block's parameters are not the ones it declares");
        it = preparados.emplace(texto, std::move(comando)).first;
    }
    Comando& comando = it->second;

    std::string lista;
    lista.reserve(rotinas.size() * kLarguraItem);
    for (size_t i = 0; i < rotinas.size(); ++i) {
        const auto k = std::find(doBanco.begin(), doBanco.end(), rotinas[i]) - doBanco.begin();
        char item[kLarguraItem + 1];
        std::snprintf(item, sizeof item, "%02d%011d%011d", static_cast<int>(k), valores[i].first,
                      valores[i].second);
        lista += item;
    }
    if (lista.size() > static_cast<size_t>(kTamanhoLista))
        throw UsoIndevido("Too many statements for one block");
    XSQLVAR& v = comando.Entrada().Var(0);
    const auto tamanho = static_cast<short>(lista.size());
    std::memcpy(v.sqldata, &tamanho, sizeof tamanho);
    std::memcpy(v.sqldata + sizeof tamanho, lista.data(), lista.size());
    comando.ExecutaComSaida(conexao.Transacao());

    const XSQLVAR& s = comando.Saida().Var(0);
    short bytes = 0;
    if (!s.sqlind || *s.sqlind >= 0)
        std::memcpy(&bytes, s.sqldata, sizeof bytes);
    const std::string contagensTexto(s.sqldata + sizeof bytes,
                                     static_cast<size_t>(std::max<short>(bytes, 0)));
    std::vector<long> contagens;
    contagens.reserve(rotinas.size());
    for (size_t pos = 0; pos < contagensTexto.size();) {
        const size_t virgula = contagensTexto.find(',', pos);
        contagens.push_back(std::stol(contagensTexto.substr(pos, virgula - pos)));
        pos = virgula == std::string::npos ? contagensTexto.size() : virgula + 1;
    }
    if (contagens.size() != rotinas.size())
        throw ErroCliente("The block did not return a count for every statement");
    return contagens;
}

} // namespace vardelo
