/*
 * Carries column values between the client library's XSQLVAR structures and ValorColuna, and
 * renders them for reading. Reading describes the variable first and then copies its raw bytes,
 * fetching a blob's contents in place of its id. Binding goes the other way, in two passes around
 * the allocation of the parameter buffers. The raw bytes stay in the machine's own representation,
 * so a value can be bound again without passing through text; the readable form is for display and
 * does not feed the binding.
 */
#include "db/Valores.h"

#include "db/Blob.h"
#include "db/Erros.h"
#include "db/Texto.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vardelo {

namespace {

// Copies instead of casting the pointer, since a string's buffer need not be aligned for T.
// Missing bytes stay zero and surplus ones are ignored, so an empty string reads as 0.
template <typename T> T Le(const std::string& bytes) {
    T valor{};
    std::memcpy(&valor, bytes.data(), std::min(sizeof valor, bytes.size()));
    return valor;
}

std::string ComEscala(int64_t valor, short escala) {
    // A scale of zero or more appends zeros: 12 with scale 2 becomes "1200", while 0 stays "0".
    if (escala >= 0) {
        std::string texto = std::to_string(valor);
        return valor == 0 ? texto : texto + std::string(static_cast<size_t>(escala), '0');
    }
    const bool negativo = valor < 0;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    std::string digitos =
        std::to_string(negativo ? -static_cast<uint64_t>(valor) : static_cast<uint64_t>(valor));
    const auto casas = static_cast<size_t>(-escala);
    // Pads so that at least one digit stands before the point: -5 with scale -2 becomes "005" and
    // then "-0.05", and 12345 becomes "123.45" with no padding.
    if (digitos.size() <= casas)
        digitos.insert(0, casas + 1 - digitos.size(), '0');
    const size_t inteiros = digitos.size() - casas;
    std::string texto(negativo ? "-" : "");
    texto.append(digitos, 0, inteiros).append(1, '.').append(digitos, inteiros, std::string::npos);
    return texto;
}

// Days since 1858-11-17 (the engine's date) to a civil date.
std::string Data(ISC_DATE dias) {
    // 1858-11-17 is day -40587 from 1970-01-01; then days to civil (H. Hinnant's algorithm).
    const int64_t z = static_cast<int64_t>(dias) - 40587 + 719468;
    // An era is a 400-year cycle of 146097 days. The adjustment for negative `z` makes the
    // division round down, which keeps `doe` within 0 to 146096 for earlier dates.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years are counted from 1 March, so the leap day falls last; January and February therefore
    // get mp 10 and 11 and belong to the next civil year. Day 0 gives era 4, yoe 258 and doy 261,
    // hence mp 8, day 17, month 11 and year 1858.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char texto[64];
    std::snprintf(texto, sizeof texto, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return texto;
}

// The time counts ten-thousandths of a second, 36000000 to the hour: 450305000 is shown as
// "12:30:30.5000".
std::string Hora(ISC_TIME t) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "%02u:%02u:%02u.%04u", t / 36000000u, t / 600000u % 60u,
                  t / 10000u % 60u, t % 10000u);
    return texto;
}

std::string Hex(const std::string& bytes) {
    static const char* digitos = "0123456789ABCDEF";
    std::string texto;
    for (unsigned char c : bytes) {
        texto += digitos[c >> 4];
        texto += digitos[c & 15];
    }
    return texto;
}

} // namespace

ValorColuna Descreve(const XSQLVAR& v, const std::string& coluna) {
    ValorColuna valor;
    valor.coluna = coluna;
    // The lowest bit of sqltype is the null flag. Clearing it lets the type be compared with the
    // SQL_ constants directly. `nulo` keeps its default of true, as no value has been read yet.
    valor.tipo = static_cast<short>(v.sqltype & ~1);
    valor.escala = v.sqlscale;
    valor.subtipo = v.sqlsubtype;
    valor.tamanho = v.sqllen;
    return valor;
}

ValorColuna LeValor(const XSQLVAR& v, const std::string& coluna, isc_db_handle* banco,
                    isc_tr_handle* transacao) {
    ValorColuna valor = Descreve(v, coluna);
    // The indicator counts only when the type carries the null flag. A null returns early, so its
    // data is not read and no blob is opened for it.
    valor.nulo = (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
    if (valor.nulo)
        return valor;
    switch (valor.tipo) {
    case SQL_VARYING: {
        // A varying text starts with a two-byte length. Only that many bytes after it belong to
        // the value; the rest of the buffer is not copied.
        short n = 0;
        std::memcpy(&n, v.sqldata, sizeof n);
        valor.bytes.assign(v.sqldata + sizeof n, static_cast<size_t>(n));
        break;
    }
    case SQL_BLOB: {
        ISC_QUAD id{};
        std::memcpy(&id, v.sqldata, sizeof id);
        valor.bytes = LeBlob(banco, transacao, id);
        break;
    }
    default:
        // The other types take sqllen bytes, so a fixed-length text keeps its trailing blanks.
        valor.bytes.assign(v.sqldata, static_cast<size_t>(v.sqllen));
        break;
    }
    return valor;
}

ValorColuna ValorInteiro(int32_t n) {
    ValorColuna valor;
    valor.tipo = SQL_LONG;
    valor.tamanho = sizeof n;
    // Must be cleared explicitly, since a new ValorColuna starts as null.
    valor.nulo = false;
    valor.bytes.assign(reinterpret_cast<const char*>(&n), sizeof n);
    return valor;
}

// A result of 0 does not tell a stored zero from a null, a scaled number or another type. A caller
// that needs the difference must look at `nulo` and `tipo` itself.
int64_t Inteiro(const ValorColuna& v) {
    if (v.nulo || v.escala != 0)
        return 0;
    if (v.tipo == SQL_LONG && v.bytes.size() == 4)
        return Le<int32_t>(v.bytes);
    if (v.tipo == SQL_SHORT && v.bytes.size() == 2)
        return Le<int16_t>(v.bytes);
    if (v.tipo == SQL_INT64 && v.bytes.size() == 8)
        return Le<int64_t>(v.bytes);
    return 0;
}

void LigaValores(Descritor& entrada, const std::vector<ValorColuna>& valores, isc_db_handle* banco,
                 isc_tr_handle* transacao) {
    if (static_cast<size_t>(entrada.Quantidade()) != valores.size())
        throw UsoIndevido("The statement's parameters do not match the values");
    // The first pass sets types and lengths only. They must be in place before AlocaDados, and the
    // data can be copied only after it.
    for (int i = 0; i < entrada.Quantidade(); ++i) {
        const ValorColuna& valor = valores[static_cast<size_t>(i)];
        XSQLVAR& v = entrada.Var(i);
        // The null flag is set for every parameter, so the indicator written in the second pass is
        // taken into account.
        v.sqltype = static_cast<short>(valor.tipo | 1);
        v.sqlscale = valor.escala;
        if (valor.tipo == SQL_TEXT || valor.tipo == SQL_VARYING) {
            // Both sqllen and the varying prefix are signed 16-bit numbers, so 32767 bytes is the
            // most they can express.
            if (valor.bytes.size() > 0x7FFF)
                throw ErroCliente("Text value too long for column " + valor.coluna);
            // The length of this value; the character set stays the one the server described.
            v.sqllen = static_cast<short>(valor.bytes.size());
        } else if (valor.tipo == SQL_BLOB) {
            // What the parameter carries is the blob's id, whose size is fixed whatever the
            // contents' length.
            v.sqllen = sizeof(ISC_QUAD);
            v.sqlsubtype = valor.subtipo;
        } else {
            // A null keeps its type's length: a remote message is laid out by it, and a zero
            // length shifted the values after it (an undo through a server then put wrong
            // values and blob ids in its statements).
            v.sqllen = valor.nulo ? valor.tamanho : static_cast<short>(valor.bytes.size());
            v.sqlsubtype = valor.subtipo;
        }
    }
    entrada.AlocaDados();
    for (int i = 0; i < entrada.Quantidade(); ++i) {
        const ValorColuna& valor = valores[static_cast<size_t>(i)];
        XSQLVAR& v = entrada.Var(i);
        *v.sqlind = valor.nulo ? -1 : 0;
        // The negative indicator is enough for a null; its data buffer is left as allocated.
        if (valor.nulo)
            continue;
        if (valor.tipo == SQL_VARYING) {
            const auto n = static_cast<short>(valor.bytes.size());
            std::memcpy(v.sqldata, &n, sizeof n);
            std::memcpy(v.sqldata + sizeof n, valor.bytes.data(), valor.bytes.size());
        } else if (valor.tipo == SQL_BLOB) {
            // The contents are written as a new blob in the given transaction, and the statement
            // receives only the new id.
            const ISC_QUAD id = GravaBlob(banco, transacao, valor.bytes);
            std::memcpy(v.sqldata, &id, sizeof id);
        } else {
            std::memcpy(v.sqldata, valor.bytes.data(), valor.bytes.size());
        }
    }
}

// A null and an empty text both give an empty string, so the result alone cannot tell them apart.
std::string TextoLegivel(const ValorColuna& valor) {
    if (valor.nulo)
        return "";
    switch (valor.tipo) {
    case SQL_SHORT:
        return ComEscala(Le<int16_t>(valor.bytes), valor.escala);
    case SQL_LONG:
        return ComEscala(Le<int32_t>(valor.bytes), valor.escala);
    case SQL_INT64:
        return ComEscala(Le<int64_t>(valor.bytes), valor.escala);
    case SQL_FLOAT: {
        char texto[64];
        // Nine significant digits identify any float, as the seventeen used below do any double.
        std::snprintf(texto, sizeof texto, "%.9g", static_cast<double>(Le<float>(valor.bytes)));
        return texto;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        char texto[64];
        const double d = Le<double>(valor.bytes);
        // A double with a negative scale is shown with that many decimals: 1.5 with scale -2
        // becomes "1.50".
        if (valor.escala < 0)
            std::snprintf(texto, sizeof texto, "%.*f", -valor.escala, d);
        else
            std::snprintf(texto, sizeof texto, "%.17g", d);
        return texto;
    }
    case SQL_TYPE_DATE:
        return Data(Le<ISC_DATE>(valor.bytes));
    case SQL_TYPE_TIME:
        return Hora(Le<ISC_TIME>(valor.bytes));
    case SQL_TIMESTAMP: {
        const auto ts = Le<ISC_TIMESTAMP>(valor.bytes);
        return Data(ts.timestamp_date) + " " + Hora(ts.timestamp_time);
    }
    case SQL_BOOLEAN:
        return valor.bytes.empty() || valor.bytes[0] == 0 ? "false" : "true";
    // The low byte of the subtype is the character set and the high byte the collation, so the
    // mask finds OCTETS under any collation.
    case SQL_TEXT:
    case SQL_VARYING:
        // Character set OCTETS (1) holds bytes, not text.
        return (valor.subtipo & 0xFF) == 1 ? Hex(valor.bytes) : DeAnsi(valor.bytes);
    case SQL_BLOB:
        // For a blob the subtype means something else: 1 marks text, and any other is shown as
        // hexadecimal.
        return valor.subtipo == 1 ? DeAnsi(valor.bytes) : Hex(valor.bytes);
    default:
        return Hex(valor.bytes);
    }
}

} // namespace vardelo
