/*
 * Keeps the memory behind an XSQLDA: one block for the descriptor itself, then a data buffer and a
 * null indicator per variable, with the raw pointers of each XSQLVAR aimed at them. The variable
 * count must be set first, by a describe or by DefineInteiros, because AlocaDados sizes the
 * buffers from it. Resizing drops everything, so pointers taken earlier no longer hold.
 */
#include "db/Descritor.h"

#include "db/Erros.h"

#include <cstring>

namespace vardelo {

namespace {

// Room past sqllen in every field buffer, whatever the type: the two-byte length prefix of a
// VARCHAR and a terminator, rounded up.
constexpr size_t kFolgaPorCampo = 4;

} // namespace

void Descritor::Redimensiona(short n) {
    if (n < 1)
        n = 1;
    const size_t bytes = XSQLDA_LENGTH(static_cast<size_t>(n));
    // Rounded up to whole max_align_t units, which keeps the block aligned for every XSQLDA field;
    // with 16-byte units, 100 bytes take 7.
    const size_t blocos = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    memoria_ = std::make_unique<std::max_align_t[]>(blocos);
    std::memset(memoria_.get(), 0, blocos * sizeof(std::max_align_t));
    Ptr()->version = SQLDA_VERSION1;
    Ptr()->sqln = n;
    dados_.clear();
    indicadores_.clear();
}

void Descritor::AlocaDados() {
    const int n = Quantidade();
    dados_.clear();
    // Sized in full before the loop, since sqlind keeps addresses into this vector and later
    // growth would move them.
    indicadores_.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = Var(i);
        const size_t bytes = static_cast<size_t>(v.sqllen) + kFolgaPorCampo;
        const size_t blocos = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        dados_.push_back(std::make_unique<std::max_align_t[]>(blocos));
        v.sqldata = reinterpret_cast<ISC_SCHAR*>(dados_.back().get());
        v.sqlind = &indicadores_[static_cast<size_t>(i)];
    }
}

void Descritor::AlocaInteiros() {
    for (int i = 0; i < Quantidade(); ++i) {
        XSQLVAR& v = Var(i);
        v.sqltype = SQL_LONG;
        v.sqlscale = 0;
        v.sqlsubtype = 0;
        v.sqllen = sizeof(int32_t);
    }
    AlocaDados();
}

void Descritor::DefineInteiros(const std::vector<int32_t>& valores) {
    const auto n = static_cast<short>(valores.size());
    if (Capacidade() < n)
        Redimensiona(n);
    Ptr()->sqld = n;
    AlocaInteiros();
    for (int i = 0; i < n; ++i)
        std::memcpy(Var(i).sqldata, &valores[static_cast<size_t>(i)], sizeof(int32_t));
}

std::optional<int32_t> InteiroDaColuna(const XSQLVAR& v, const char* tipoInesperado) {
    // The low bit of sqltype only marks the column as nullable, so it is masked off before
    // comparing.
    if ((v.sqltype & ~1) != SQL_LONG || v.sqlscale != 0)
        throw ErroCliente(tipoInesperado);
    if ((v.sqltype & 1) && v.sqlind && *v.sqlind < 0)
        return std::nullopt;
    int32_t n = 0;
    std::memcpy(&n, v.sqldata, sizeof n);
    return n;
}

} // namespace vardelo
