/*
 * Turns named placeholders into "?" markers, runs the statement and keeps the rows read as raw
 * column bytes, which the getters decode on demand. Open() drives the path: drop the old rows,
 * prepare if needed, check the declared fields against the described columns, send the parameters
 * as text, execute, read the first row. Rows pile up in linhas_ with atual_ as the current one, so
 * First() goes back without executing again. Parameter names, their values and the "?" markers
 * share one index, and values have to be set before Open().
 */
#include "db/Consulta.h"

#include "db/Erros.h"
#include "db/Texto.h"

#include <cctype>
#include <cstring>

namespace vardelo {

namespace {

// The kind name of a described column, in the words of the field-binding messages. A numeric
// of more than 4 decimal places reports "Float" when statements run in dialect 1.
std::string NomeTipo(short tipo, short escala, unsigned short dialeto) {
    // The low bit of a described type only says that the column may be null, so it is cleared
    // before comparing.
    switch (tipo & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // The scale is minus the number of decimal places: NUMERIC(9,2) comes as SQL_LONG with
        // scale -2 and gives "BCD"; scale -6 gives "FMTBcd" in dialect 3.
        if (escala < 0)
            return escala >= -4 ? "BCD" : dialeto < 3 ? "Float" : "FMTBcd";
        return (tipo & ~1) == SQL_SHORT ? "SmallInt" : (tipo & ~1) == SQL_LONG ? "Integer" : "LargeInt";
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return "Float";
    case SQL_TEXT:
    case SQL_VARYING:
        return "WideString";
    case SQL_TYPE_DATE:
        return "Date";
    case SQL_TYPE_TIME:
        return "Time";
    case SQL_TIMESTAMP:
        return "DateTime";
    case SQL_BLOB:
        return "Blob";
    case SQL_ARRAY:
        return "Array";
    case SQL_BOOLEAN:
        return "Boolean";
    default:
        return "Unknown";
    }
}

std::string NomeTipoColuna(short tipo, short escala, short subtipo, unsigned short dialeto) {
    if ((tipo & ~1) == SQL_BLOB && subtipo == 1)
        return "WideMemo";
    return NomeTipo(tipo, escala, dialeto);
}

const char* NomeTipoCampo(TipoCampo tipo) {
    switch (tipo) {
    case TipoCampo::Inteiro:
        return "Integer";
    case TipoCampo::Texto:
        return "WideString";
    case TipoCampo::Memo:
        return "WideMemo";
    case TipoCampo::Decimal:
        return "BCD";
    case TipoCampo::Data:
        return "Date";
    }
    return "";
}

// The strings must match those of NomeTipoColuna() exactly. "LargeInt", "Float" and "FMTBcd" fit
// no field kind, so a field bound to such a column makes Open() fail.
bool Aceita(TipoCampo campo, const std::string& coluna) {
    switch (campo) {
    case TipoCampo::Inteiro:
        return coluna == "Integer" || coluna == "SmallInt";
    case TipoCampo::Texto:
        return coluna == "WideString";
    case TipoCampo::Memo:
        return coluna == "WideMemo" || coluna == "Blob";
    case TipoCampo::Decimal:
        return coluna == "BCD";
    case TipoCampo::Data:
        return coluna == "Date" || coluna == "Time" || coluna == "DateTime";
    }
    return false;
}

std::string Formata(const char* modelo, const std::string& a, const std::string& b = {},
                    const std::string& c = {}) {
    std::string saida;
    const std::string* args[] = {&a, &b, &c};
    int n = 0;
    for (const char* p = modelo; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // Arguments are used in order and not scanned again, so a "%s" inside a column name is
            // copied as it is. A model may hold at most three.
            saida += *args[n++];
            ++p;
        } else {
            saida += *p;
        }
    }
    return saida;
}

} // namespace

// "A = :ID AND B = ':X'" becomes "A = ? AND B = ':X'" with nomes {"ID"}. A name used twice is
// listed twice, which keeps nomes[k] in step with the k-th marker.
SqlMarcado MarcaParametros(const std::string& sql) {
    SqlMarcado r;
    char aspa = 0;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (aspa) {
            // A doubled quote inside a literal closes it here and reopens it at the next
            // character, so 'it''s :X' still counts as quoted throughout.
            if (c == aspa)
                aspa = 0;
            r.texto += c;
        } else if (c == '\'' || c == '"') {
            aspa = c;
            r.texto += c;
        } else if (c == ':' && i + 1 < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_')) {
            size_t fim = i + 1;
            while (fim < sql.size() &&
                   (std::isalnum(static_cast<unsigned char>(sql[fim])) || sql[fim] == '_' || sql[fim] == '$'))
                ++fim;
            r.nomes.push_back(sql.substr(i + 1, fim - i - 1));
            r.texto += '?';
            i = fim - 1;
        } else {
            r.texto += c;
        }
    }
    return r;
}

Consulta::Consulta(std::string nome, Conexao& conexao, const std::vector<std::string>& linhasSql,
                   std::vector<Campo> campos)
    : nome_(std::move(nome)), conexao_(conexao), campos_(std::move(campos)) {
    // The statement as stored: its lines joined by CR LF.
    std::string sql;
    for (size_t i = 0; i < linhasSql.size(); ++i)
        sql += (i ? "\r\n" : "") + linhasSql[i];
    SqlMarcado marcado = MarcaParametros(sql);
    sqlMarcado_ = std::move(marcado.texto);
    nomesParametros_ = std::move(marcado.nomes);
    // Values start as nullopt: a parameter that is not set goes to the server as null.
    valoresParametros_.resize(nomesParametros_.size());
    // Registers last: if an earlier step threw, the destructor would not run and the connection
    // would keep a pointer to a dead object.
    conexao_.Registra(this);
}

Consulta::~Consulta() {
    conexao_.Remove(this);
    FechaPorConexao();
}

// The columns describe the released statement, so they go with it, and clearing preparada_ makes
// the next Open() prepare again. Parameter values survive.
void Consulta::FechaPorConexao() noexcept {
    Close();
    comando_.Libera();
    preparada_ = false;
    colunas_.clear();
}

// Can be called repeatedly: aberta_ guards the cursor. The statement stays prepared, and
// cursorFim_ set to true keeps a later Next() or FetchAll() from fetching on the closed cursor.
void Consulta::Close() {
    if (aberta_)
        comando_.FechaCursor();
    aberta_ = false;
    linhas_.clear();
    atual_ = 0;
    eof_ = true;
    cursorFim_ = true;
}

// Fills each occurrence of the name. The value stays for later opens too, until it is set again.
void Consulta::DefineParametro(const std::string& nome, const std::string& valor) {
    bool achou = false;
    for (size_t i = 0; i < nomesParametros_.size(); ++i)
        if (IguaisSemCaixa(nomesParametros_[i], nome)) {
            valoresParametros_[i] = valor;
            achou = true;
        }
    if (!achou)
        throw ErroCliente(nome_ + ": Parameter '" + nome + "' not found");
}

void Consulta::Prepara() {
    conexao_.Prepara(comando_, sqlMarcado_);
    comando_.DescreveEntrada();
    colunas_.clear();
    Descritor& saida = comando_.Saida();
    for (int i = 0; i < saida.Quantidade(); ++i) {
        const XSQLVAR& v = saida.Var(i);
        // aliasname carries its own length and need not be terminated. The alias is the name that
        // fields and getters look up.
        colunas_.push_back({std::string(v.aliasname, static_cast<size_t>(v.aliasname_length)), v.sqltype,
                            v.sqlscale, v.sqlsubtype, v.sqllen});
    }
    // Set last, so a failure above leaves the query unprepared and the next Open() starts over.
    preparada_ = true;
}

// Only checks, storing nothing: the getters look their column up again. Names are compared with
// case, and the first of two equal names counts.
void Consulta::LigaCampos() const {
    for (const Campo& campo : campos_) {
        const Coluna* coluna = nullptr;
        for (const Coluna& c : colunas_)
            if (c.nome == campo.coluna) {
                coluna = &c;
                break;
            }
        if (!coluna)
            throw ErroCliente(nome_ + ": " + Formata("Field '%s' not found", campo.coluna));
        const std::string tipo =
            NomeTipoColuna(coluna->tipo, coluna->escala, coluna->subtipo, conexao_.Dialeto());
        if (!Aceita(campo.tipo, tipo))
            throw ErroCliente(nome_ + ": " +
                              Formata("Type mismatch for field '%s', expecting: %s actual: %s", campo.coluna,
                                      NomeTipoCampo(campo.tipo), tipo));
        // NUMERIC(9,2) has scale -2, so tamanho must be 2. Since only scales -1 to -4 pass as
        // "BCD", a decimal field left at the default 0 never matches.
        if (campo.tipo == TipoCampo::Decimal && -coluna->escala != campo.tamanho)
            throw ErroCliente(nome_ + ": " +
                              Formata("Size mismatch for field '%s', expecting: %s actual: %s", campo.coluna,
                                      std::to_string(campo.tamanho), std::to_string(-coluna->escala)));
    }
}

void Consulta::Open() {
    Close();
    conexao_.Transacao();
    if (!preparada_)
        Prepara();
    // Runs before the execute, so a mismatch fails with no cursor open.
    LigaCampos();

    // Each parameter goes as text in the databases' code page.
    Descritor& entrada = comando_.Entrada();
    std::vector<std::string> bytes(static_cast<size_t>(entrada.Quantidade()));
    for (int i = 0; i < entrada.Quantidade(); ++i) {
        const size_t k = static_cast<size_t>(i);
        if (k < valoresParametros_.size() && valoresParametros_[k])
            bytes[k] = ParaAnsi(*valoresParametros_[k]);
        // sqllen is a signed 16-bit number, so 32767 bytes is the most it can carry.
        if (bytes[k].size() > 0x7FFF)
            throw ErroCliente(nome_ + ": parameter value is too long");
        XSQLVAR& v = entrada.Var(i);
        // Replaces the described type with nullable text and leaves the conversion to the server;
        // without the low bit the null indicator set below would not count.
        v.sqltype = SQL_TEXT | 1;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        v.sqllen = static_cast<ISC_SHORT>(bytes[k].size());
    }
    // Needs the lengths set above to size the buffers, and gives sqldata and sqlind their targets,
    // so the copy takes a second loop. An empty text goes with length 0 and indicator 0, a null
    // with indicator -1.
    entrada.AlocaDados();
    for (int i = 0; i < entrada.Quantidade(); ++i) {
        const size_t k = static_cast<size_t>(i);
        XSQLVAR& v = entrada.Var(i);
        std::memcpy(v.sqldata, bytes[k].data(), bytes[k].size());
        *v.sqlind = (k < valoresParametros_.size() && valoresParametros_[k]) ? 0 : -1;
    }
    comando_.Executa(conexao_.Transacao());
    // Set only once the execute succeeded, so that Close() does not close a cursor that was never
    // opened.
    aberta_ = true;
    cursorFim_ = false;
    eof_ = !BuscaLinha();
    atual_ = 0;
}

// Appends one row to linhas_ without moving atual_; false means the end. The end is remembered in
// cursorFim_, so the server is not asked again.
bool Consulta::BuscaLinha() {
    if (cursorFim_)
        return false;
    if (!comando_.Busca()) {
        cursorFim_ = true;
        return false;
    }
    Descritor& saida = comando_.Saida();
    std::vector<std::optional<std::string>> linha;
    linha.reserve(static_cast<size_t>(saida.Quantidade()));
    for (int i = 0; i < saida.Quantidade(); ++i) {
        const XSQLVAR& v = saida.Var(i);
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            linha.emplace_back(std::nullopt);
        } else if ((v.sqltype & ~1) == SQL_VARYING) {
            // A VARCHAR buffer starts with a two-byte length, followed by that many bytes of text.
            short tam = 0;
            std::memcpy(&tam, v.sqldata, sizeof tam);
            linha.emplace_back(std::string(v.sqldata + 2, static_cast<size_t>(tam)));
        } else {
            // Other types keep all sqllen bytes: a CHAR with its padding, a number in binary form,
            // which Inteiro() copies out.
            linha.emplace_back(std::string(v.sqldata, static_cast<size_t>(v.sqllen)));
        }
    }
    linhas_.push_back(std::move(linha));
    return true;
}

void Consulta::FetchAll() {
    while (BuscaLinha()) {
    }
}

void Consulta::First() {
    atual_ = 0;
    eof_ = linhas_.empty();
}

void Consulta::Next() {
    // A kept row is used before a new one is fetched. With 2 rows kept and atual_ at 1, 2 < 2 is
    // false, so a row is fetched and atual_ becomes 2.
    if (atual_ + 1 < linhas_.size() || BuscaLinha()) {
        ++atual_;
        eof_ = false;
    } else {
        eof_ = true; // the current row stays the last one
    }
}

size_t Consulta::Indice(const std::string& coluna) const {
    for (size_t i = 0; i < colunas_.size(); ++i)
        if (colunas_[i].nome == coluna)
            return i;
    throw ErroCliente(nome_ + ": " + Formata("Field '%s' not found", coluna));
}

// The reference points into linhas_, so Close() and Open() invalidate it. An open query without
// rows raises the same error as a closed one; past the end, the last row is still read.
const std::optional<std::string>& Consulta::Valor(const std::string& coluna) const {
    const size_t indice = Indice(coluna);
    if (linhas_.empty())
        throw ErroCliente(nome_ + ": Cannot perform this operation on a closed dataset");
    return linhas_[atual_][indice];
}

std::optional<std::string> Consulta::Texto(const std::string& coluna) const {
    const auto& valor = Valor(coluna);
    if (!valor)
        return std::nullopt;
    const Coluna& c = colunas_[Indice(coluna)];
    const bool fixo = (c.tipo & ~1) == SQL_TEXT;
    int tamanhoCampo = 0;
    for (const Campo& campo : campos_)
        if (campo.coluna == coluna && campo.tamanho > 0)
            tamanhoCampo = campo.tamanho;
    // A CHAR value is as long as its column, trailing blanks included.
    const size_t tamanho = fixo ? static_cast<size_t>(c.tamanho) : valor->size();
    // Checked before trimming: a CHAR(10) column of a single-byte character set holding "AB" fails
    // against a field of size 5.
    if (tamanhoCampo > 0 && tamanho > static_cast<size_t>(tamanhoCampo))
        throw ErroCliente(Formata("Size Mismatch - Field %s size is too small for data", coluna));
    std::string texto = *valor;
    if (fixo)
        while (!texto.empty() && static_cast<unsigned char>(texto.back()) <= 32)
            texto.pop_back();
    return DeAnsi(texto);
}

std::optional<int32_t> Consulta::Inteiro(const std::string& coluna) const {
    const auto& valor = Valor(coluna);
    if (!valor)
        return std::nullopt;
    const Coluna& c = colunas_[Indice(coluna)];
    if ((c.tipo & ~1) == SQL_SHORT) {
        int16_t v = 0;
        std::memcpy(&v, valor->data(), sizeof v);
        return v;
    }
    // A scaled INTEGER is a decimal without its point: 123.45 in a NUMERIC(9,2) is held as 12345,
    // so it is refused rather than returned a hundred times too large.
    if ((c.tipo & ~1) != SQL_LONG || c.escala != 0)
        throw ErroCliente(nome_ + ": " +
                          Formata("Type mismatch for field '%s', expecting: %s actual: %s", coluna, "Integer",
                                  NomeTipo(c.tipo, c.escala, conexao_.Dialeto())));
    int32_t v = 0;
    std::memcpy(&v, valor->data(), sizeof v);
    return v;
}

} // namespace vardelo
