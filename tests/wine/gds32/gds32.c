/* A Firebird client for Windows programs run under wine in the tests (never shipped): each export
   has the Windows x64 calling convention and calls the same function of the Linux client library,
   libfbclient.so.2. Built as plain Linux C (no Wine headers), so ibase.h keeps its Linux types;
   ISC_LONG, ISC_STATUS, the handles and XSQLVAR have the same sizes on both sides, so XSQLDA and
   the status vector pass unchanged. Database names must be server names ("127.0.0.1/PORT:/path"):
   the Linux client reads "C:\..." as the host "C". */
#include <ibase.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

/* Windows x64 passes the first four arguments in rcx, rdx, r8 and r9 and leaves shadow space on
   the stack, while Linux starts with rdi, rsi, rdx and rcx. Without the attribute a wrapper would
   read its caller's arguments from the wrong registers. */
#define WIN __attribute__((ms_abi))
/* `parametros` and `argumentos` each carry their own parentheses, so the commas inside them do not
   split the macro's arguments. ENCAMINHA(ISC_LONG, isc_sqlcode, (const ISC_STATUS* s), (s))
   becomes w_isc_sqlcode(const ISC_STATUS* s) { return isc_sqlcode(s); }. The w_ prefix keeps the
   wrapper apart from the library function it calls, whose prototype in ibase.h makes the compiler
   switch back to the Linux convention for the inner call. */
#define ENCAMINHA(tipo, nome, parametros, argumentos)                                                        \
    WIN tipo w_##nome parametros {                                                                           \
        return nome argumentos;                                                                              \
    }

/* Pointers go through untouched, so the library writes handles, status and output buffers straight
   into the caller's memory. short, int and pointers have the same width on both sides; plain long
   does not (4 bytes on Windows, 8 on Linux), so a new forward must not use it. The argument list
   has to keep the library's order: two swapped lengths of the same type, such as `n` and `m` in
   isc_database_info, would still compile. */
ENCAMINHA(ISC_STATUS, isc_attach_database,
          (ISC_STATUS * s, short n, const ISC_SCHAR* nome, isc_db_handle* db, short dpbn,
           const ISC_SCHAR* dpb),
          (s, n, nome, db, dpbn, dpb))
ENCAMINHA(ISC_STATUS, isc_detach_database, (ISC_STATUS * s, isc_db_handle* db), (s, db))
ENCAMINHA(ISC_STATUS, isc_database_info,
          (ISC_STATUS * s, isc_db_handle* db, short n, const ISC_SCHAR* itens, short m, ISC_SCHAR* saida),
          (s, db, n, itens, m, saida))
ENCAMINHA(ISC_STATUS, isc_start_multiple, (ISC_STATUS * s, isc_tr_handle* tr, short n, void* tebs),
          (s, tr, n, tebs))
ENCAMINHA(ISC_STATUS, isc_commit_transaction, (ISC_STATUS * s, isc_tr_handle* tr), (s, tr))
ENCAMINHA(ISC_STATUS, isc_commit_retaining, (ISC_STATUS * s, isc_tr_handle* tr), (s, tr))
ENCAMINHA(ISC_STATUS, isc_rollback_transaction, (ISC_STATUS * s, isc_tr_handle* tr), (s, tr))
ENCAMINHA(ISC_STATUS, isc_rollback_retaining, (ISC_STATUS * s, isc_tr_handle* tr), (s, tr))
ENCAMINHA(ISC_STATUS, isc_prepare_transaction, (ISC_STATUS * s, isc_tr_handle* tr), (s, tr))
ENCAMINHA(ISC_STATUS, isc_prepare_transaction2,
          (ISC_STATUS * s, isc_tr_handle* tr, ISC_USHORT n, const ISC_UCHAR* msg), (s, tr, n, msg))
ENCAMINHA(ISC_STATUS, isc_reconnect_transaction,
          (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* tr, short n, const ISC_SCHAR* id),
          (s, db, tr, n, id))
ENCAMINHA(ISC_STATUS, isc_dsql_alloc_statement2, (ISC_STATUS * s, isc_db_handle* db, isc_stmt_handle* st),
          (s, db, st))
ENCAMINHA(ISC_STATUS, isc_dsql_prepare,
          (ISC_STATUS * s, isc_tr_handle* tr, isc_stmt_handle* st, unsigned short n, const ISC_SCHAR* sql,
           unsigned short dialeto, XSQLDA* da),
          (s, tr, st, n, sql, dialeto, da))
ENCAMINHA(ISC_STATUS, isc_dsql_prepare_m,
          (ISC_STATUS * s, isc_tr_handle* tr, isc_stmt_handle* st, unsigned short n, const ISC_SCHAR* sql,
           unsigned short dialeto, unsigned short m, const ISC_SCHAR* itens, unsigned short k,
           ISC_SCHAR* saida),
          (s, tr, st, n, sql, dialeto, m, itens, k, saida))
ENCAMINHA(ISC_STATUS, isc_dsql_sql_info,
          (ISC_STATUS * s, isc_stmt_handle* st, short n, const ISC_SCHAR* itens, short m, ISC_SCHAR* saida),
          (s, st, n, itens, m, saida))
ENCAMINHA(ISC_STATUS, isc_dsql_describe, (ISC_STATUS * s, isc_stmt_handle* st, unsigned short v, XSQLDA* da),
          (s, st, v, da))
ENCAMINHA(ISC_STATUS, isc_dsql_describe_bind,
          (ISC_STATUS * s, isc_stmt_handle* st, unsigned short v, XSQLDA* da), (s, st, v, da))
ENCAMINHA(ISC_STATUS, isc_dsql_execute,
          (ISC_STATUS * s, isc_tr_handle* tr, isc_stmt_handle* st, unsigned short v, const XSQLDA* da),
          (s, tr, st, v, da))
ENCAMINHA(ISC_STATUS, isc_dsql_execute2,
          (ISC_STATUS * s, isc_tr_handle* tr, isc_stmt_handle* st, unsigned short v, const XSQLDA* entra,
           const XSQLDA* sai),
          (s, tr, st, v, entra, sai))
ENCAMINHA(ISC_STATUS, isc_dsql_fetch,
          (ISC_STATUS * s, isc_stmt_handle* st, unsigned short v, const XSQLDA* da), (s, st, v, da))
ENCAMINHA(ISC_STATUS, isc_dsql_free_statement, (ISC_STATUS * s, isc_stmt_handle* st, unsigned short opcao),
          (s, st, opcao))
ENCAMINHA(ISC_STATUS, isc_dsql_execute_immediate,
          (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* tr, unsigned short n, const ISC_SCHAR* sql,
           unsigned short dialeto, const XSQLDA* da),
          (s, db, tr, n, sql, dialeto, da))
ENCAMINHA(ISC_STATUS, isc_create_database,
          (ISC_STATUS * s, short n, const ISC_SCHAR* nome, isc_db_handle* db, short dpbn,
           const ISC_SCHAR* dpb, short tipo),
          (s, n, nome, db, dpbn, dpb, tipo))
ENCAMINHA(ISC_STATUS, isc_drop_database, (ISC_STATUS * s, isc_db_handle* db), (s, db))
ENCAMINHA(ISC_STATUS, isc_open_blob2,
          (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* b, ISC_QUAD* id,
           ISC_USHORT n, const ISC_UCHAR* bpb),
          (s, db, tr, b, id, n, bpb))
ENCAMINHA(ISC_STATUS, isc_get_segment,
          (ISC_STATUS * s, isc_blob_handle* b, unsigned short* lido, unsigned short n, ISC_SCHAR* buffer),
          (s, b, lido, n, buffer))
ENCAMINHA(ISC_STATUS, isc_create_blob2,
          (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* b, ISC_QUAD* id, short n,
           const ISC_SCHAR* bpb),
          (s, db, tr, b, id, n, bpb))
ENCAMINHA(ISC_STATUS, isc_put_segment,
          (ISC_STATUS * s, isc_blob_handle* b, unsigned short n, const ISC_SCHAR* dados), (s, b, n, dados))
ENCAMINHA(ISC_STATUS, isc_close_blob, (ISC_STATUS * s, isc_blob_handle* b), (s, b))
ENCAMINHA(ISC_STATUS, isc_cancel_blob, (ISC_STATUS * s, isc_blob_handle* b), (s, b))
ENCAMINHA(ISC_STATUS, isc_service_attach,
          (ISC_STATUS * s, unsigned short n, const ISC_SCHAR* nome, isc_svc_handle* svc, unsigned short spbn,
           const ISC_SCHAR* spb),
          (s, n, nome, svc, spbn, spb))
ENCAMINHA(ISC_STATUS, isc_service_detach, (ISC_STATUS * s, isc_svc_handle* svc), (s, svc))
ENCAMINHA(ISC_STATUS, isc_service_start,
          (ISC_STATUS * s, isc_svc_handle* svc, isc_resv_handle* r, unsigned short n, const ISC_SCHAR* spb),
          (s, svc, r, n, spb))
ENCAMINHA(ISC_STATUS, isc_service_query,
          (ISC_STATUS * s, isc_svc_handle* svc, isc_resv_handle* r, unsigned short n, const ISC_SCHAR* envio,
           unsigned short m, const ISC_SCHAR* pedido, unsigned short k, ISC_SCHAR* saida),
          (s, svc, r, n, envio, m, pedido, k, saida))
ENCAMINHA(ISC_LONG, isc_sqlcode, (const ISC_STATUS* s), (s))
ENCAMINHA(ISC_LONG, fb_interpret, (ISC_SCHAR * texto, unsigned int n, const ISC_STATUS** s), (texto, n, s))
ENCAMINHA(int, fb_shutdown, (unsigned int espera, const int motivo), (espera, motivo))
ENCAMINHA(ISC_LONG, isc_vax_integer, (const ISC_SCHAR* p, short n), (p, n))
ENCAMINHA(ISC_INT64, isc_portable_integer, (const ISC_UCHAR* p, short n), (p, n))

/* isc_start_transaction is variadic (database, TPB length, TPB for each database): the Windows
   caller's arguments are read as such and handed to isc_start_multiple, whose block has the same
   layout on both sides. */
struct Bloco {
    /* Points at the caller's handle variable; the handle itself is not copied into the block. */
    isc_db_handle* db;
    /* Four bytes at offset 8, followed by four of padding, so `tpb` starts at offset 16 and a
       block takes 24 bytes. Reordering or resizing a field would make isc_start_multiple misread
       every block after the first as well. */
    int n;
    /* Borrowed from the caller and measured by `n`, not by a terminating zero. */
    const ISC_SCHAR* tpb;
};
/* An enum because a const int is not a constant expression in C, and the array below would then
   become a variable-length one. */
enum { kMaxBases = 16 };

/* ENCAMINHA cannot serve here: C has no way to pass a `...` list on to another variadic function,
   and the two conventions lay the list out differently. The arguments are therefore unpacked into
   an array and go to the library's non-variadic call. */
WIN ISC_STATUS w_isc_start_transaction(ISC_STATUS* s, isc_tr_handle* tr, short n, ...) {
    struct Bloco blocos[kMaxBases];
    /* Checked before any variable argument is read, since `n` is the sole guide to how many there
       are and the array holds 16 blocks. A count of 0 or 17 is refused, 1 and 16 are accepted. */
    if (n < 1 || n > kMaxBases) {
        /* A minimal status vector: the error tag, its code, then the end mark. The code is also
           returned, so the caller sees the refusal in the same form as an error from the client
           library, and fb_interpret can turn it into text. */
        s[0] = isc_arg_gds;
        s[1] = isc_bad_teb_form;
        s[2] = isc_arg_end;
        return s[1];
    }
    /* The Microsoft list is a plain pointer that moves through 8-byte slots. An ordinary va_list
       would look for the arguments in the Linux register save area, where this function's caller
       put nothing. */
    __builtin_ms_va_list argumentos;
    __builtin_ms_va_start(argumentos, n);
    /* Each database takes three slots, in the order handle pointer, TPB length, TPB; with `n` = 2
       that is six reads. The order of the three statements is the order of the caller's arguments
       and cannot change. */
    for (int i = 0; i < n; ++i) {
        blocos[i].db = __builtin_va_arg(argumentos, isc_db_handle*);
        /* The slot is 8 bytes wide, but a Windows caller passing a 4-byte int or long defines just
           the low half. Reading the whole slot and casting to int drops the rest: a low half of 4
           gives 4, whatever the upper half holds. */
        blocos[i].n = (int)__builtin_va_arg(argumentos, long long);
        blocos[i].tpb = __builtin_va_arg(argumentos, const ISC_SCHAR*);
    }
    __builtin_ms_va_end(argumentos);
    return isc_start_multiple(s, tr, n, blocos);
}

/* struct tm is 9 ints (36 bytes) on Windows and 56 bytes on Linux (tm_gmtoff, tm_zone). */
typedef struct {
    /* Copied as raw bytes, so the fields must stay in the order of the Windows struct tm, with no
       padding: `sec` at offset 0, `isdst` at offset 32. */
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
} TmWindows;

/* Writes exactly 36 bytes to `w`. Copying a whole Linux struct tm there would run 20 bytes past
   the end of the caller's structure. */
static void ParaWindows(const struct tm* l, void* w) {
    const TmWindows t = {l->tm_sec,  l->tm_min,  l->tm_hour, l->tm_mday, l->tm_mon,
                         l->tm_year, l->tm_wday, l->tm_yday, l->tm_isdst};
    memcpy(w, &t, sizeof t);
}

/* Reads no more than the 36 bytes the Windows caller owns, then fills the larger Linux structure
   field by field. */
static void ParaLinux(const void* w, struct tm* l) {
    TmWindows t;
    memcpy(&t, w, sizeof t);
    /* Gives tm_gmtoff and tm_zone a defined value, since the Windows structure has nothing to copy
       into them. */
    memset(l, 0, sizeof *l);
    l->tm_sec = t.sec;
    l->tm_min = t.min;
    l->tm_hour = t.hour;
    l->tm_mday = t.mday;
    l->tm_mon = t.mon;
    l->tm_year = t.year;
    l->tm_wday = t.wday;
    l->tm_yday = t.yday;
    l->tm_isdst = t.isdst;
}

/* The library fills a local Linux structure and ParaWindows shortens it into the caller's. The
   parameter may be called `tm` because C keeps structure tags in a separate name space, so `struct
   tm l` still means the type. */
#define DECODIFICA(nome, T)                                                                                  \
    WIN void w_##nome(const T* valor, void* tm) {                                                            \
        struct tm l;                                                                                         \
        nome(valor, &l);                                                                                     \
        ParaWindows(&l, tm);                                                                                 \
    }
/* The reverse path: the caller's structure is widened first, then the library writes the encoded
   result directly to `valor`, which needs no conversion because these date types are built from
   4-byte integers on both sides. */
#define CODIFICA(nome, T)                                                                                    \
    WIN void w_##nome(const void* tm, T* valor) {                                                            \
        struct tm l;                                                                                         \
        ParaLinux(tm, &l);                                                                                   \
        nome(&l, valor);                                                                                     \
    }
/* Only the structure's size differs between the two systems, not the meaning of its fields: 5
   March 2024 is year 124, month 2, day 5 on both, so the values are copied without arithmetic. */
DECODIFICA(isc_decode_date, ISC_QUAD)
DECODIFICA(isc_decode_sql_date, ISC_DATE)
DECODIFICA(isc_decode_sql_time, ISC_TIME)
DECODIFICA(isc_decode_timestamp, ISC_TIMESTAMP)
CODIFICA(isc_encode_date, ISC_QUAD)
CODIFICA(isc_encode_sql_date, ISC_DATE)
CODIFICA(isc_encode_sql_time, ISC_TIME)
CODIFICA(isc_encode_timestamp, ISC_TIMESTAMP)
