// An XSQLDA with the data buffers of its variables.
#pragma once

#include <ibase.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vardelo {

// Owns an XSQLDA and, once AlocaDados() ran, one data buffer and one null indicator per
// variable. Move-only.
class Descritor {
public:
    explicit Descritor(short capacidade = 1) { Redimensiona(capacidade); }
    Descritor(Descritor&&) noexcept = default;
    Descritor& operator=(Descritor&&) noexcept = default;
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;

    XSQLDA* Ptr() { return reinterpret_cast<XSQLDA*>(memoria_.get()); }
    const XSQLDA* Ptr() const { return reinterpret_cast<const XSQLDA*>(memoria_.get()); }
    // Room for n variables; the contents are lost.
    void Redimensiona(short n);
    short Capacidade() const { return Ptr()->sqln; }
    // The number of variables the last describe reported.
    short Quantidade() const { return Ptr()->sqld; }
    XSQLVAR& Var(int i) { return Ptr()->sqlvar[i]; }
    const XSQLVAR& Var(int i) const { return Ptr()->sqlvar[i]; }
    // Gives every described variable a buffer of its length and a null indicator.
    void AlocaDados();
    // Makes every described variable a 32-bit integer, scale 0, and allocates the buffers.
    void AlocaInteiros();
    // Describes the variables itself, without asking the server: one 32-bit integer per value,
    // scale 0, not null, holding that value. The server converts each to its parameter's type.
    void DefineInteiros(const std::vector<int32_t>& valores);

private:
    std::unique_ptr<std::max_align_t[]> memoria_;
    std::vector<std::unique_ptr<std::max_align_t[]>> dados_;
    std::vector<short> indicadores_;
};

// A fetched 32-bit integer column of scale 0: its value, or nothing when it is null. Any other
// type raises ErroCliente with `tipoInesperado` (a query that does not have the shape the code
// built it for).
std::optional<int32_t> InteiroDaColuna(const XSQLVAR& v, const char* tipoInesperado);

} // namespace vardelo
