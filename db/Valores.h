// Column values of any type, read from a result row and bound again as statement parameters.
#pragma once

#include "db/Descritor.h"

#include <ibase.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vardelo {

// One column's value as the database gave it: its type and its bytes, so that it can be
// written back exactly. The bytes are the data of the type (a text without a varying-length
// prefix; a blob's contents, not its id).
struct ValorColuna {
    std::string coluna;
    short tipo = 0; // sqltype without the null flag
    short escala = 0;
    short subtipo = 0;
    short tamanho = 0; // the column's sqllen
    bool nulo = true;
    std::string bytes;

    bool EhBlob() const { return tipo == SQL_BLOB; }
    bool operator==(const ValorColuna&) const = default;
};

// A column's type as the engine describes a variable of it: null, no value.
ValorColuna Descreve(const XSQLVAR& variavel, const std::string& coluna);
// The value of a fetched variable; a blob is read in the transaction.
ValorColuna LeValor(const XSQLVAR& variavel, const std::string& coluna, isc_db_handle* banco,
                    isc_tr_handle* transacao);

// Binds the values to the described parameters, one per position, each with its own type
// (the server converts it to the column's); blobs are written as new blobs in the
// transaction. Raises ErroCliente when the counts differ.
void LigaValores(Descritor& entrada, const std::vector<ValorColuna>& valores, isc_db_handle* banco,
                 isc_tr_handle* transacao);

// A signed 32-bit integer parameter (the statement routines' codes).
ValorColuna ValorInteiro(int32_t valor);
// A whole number of scale 0 (SMALLINT, INTEGER, BIGINT); 0 when null or of another type.
int64_t Inteiro(const ValorColuna& valor);

// The value as a person reads it: digits with the scale's decimal point, dates as
// YYYY-MM-DD, times as HH:MM:SS.ffff, text and text blobs in UTF-8; other blobs as hexadecimal.
std::string TextoLegivel(const ValorColuna& valor);

} // namespace vardelo
