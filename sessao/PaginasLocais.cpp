/*
 * Divides the combined page cache of two local databases in proportion to their sizes, then
 * reopens the connections whose share changes enough to matter.
 */
#include "sessao/PaginasLocais.h"

#include <algorithm>
#include <cstdlib>

namespace vardelo {

namespace {

// A share that is worth attaching again for.
bool Difere(long parte, long atual) {
    // True when the change exceeds an eighth of the current size: from 800 pages, 900 is not
    // enough (100 * 8 = 800) but 901 is.
    return std::labs(parte - atual) * 8 > atual;
}

} // namespace

Reparticao RepartePaginas(long total, long paginasZirel, long paginasFinanceiro) {
    Reparticao r;
    // Below twice the minimum, the clamp's lower bound would exceed its upper one, which
    // std::clamp does not allow.
    if (total < 2 * kMinimoPaginasCache || paginasZirel <= 0 || paginasFinanceiro <= 0) {
        r.zirel = total / 2;
    } else {
        const long long soma = static_cast<long long>(paginasZirel) + paginasFinanceiro;
        // The product is taken in long long because long may have 32 bits. A total of 10000 for
        // sizes 3000 and 1000 gives 7500 before clamping.
        r.zirel = std::clamp(static_cast<long>(static_cast<long long>(total) * paginasZirel / soma),
                             kMinimoPaginasCache, total - kMinimoPaginasCache);
    }
    r.financeiro = total - r.zirel;
    return r;
}

void RepartePaginasLocais(Conexao& zirel, Conexao& financeiro) {
    for (const Conexao* c : {&zirel, &financeiro})
        if (!c->Aberta() || c->Remota() || c->TransacaoAtiva() || c->PaginasCache() <= 0)
            return;
    // When both databases already fit in their caches, a new division would gain nothing.
    if (zirel.Paginas() <= zirel.PaginasCache() && financeiro.Paginas() <= financeiro.PaginasCache())
        return;
    const Reparticao r = RepartePaginas(zirel.PaginasCache() + financeiro.PaginasCache(), zirel.Paginas(),
                                        financeiro.Paginas());
    // The cache that shrinks first: the process never holds more than both did.
    std::pair<Conexao*, long> ordem[2] = {{&zirel, r.zirel}, {&financeiro, r.financeiro}};
    if (r.financeiro < financeiro.PaginasCache())
        std::swap(ordem[0], ordem[1]);
    for (auto& [conexao, parte] : ordem)
        if (Difere(parte, conexao->PaginasCache()))
            conexao->ReabreComCache(static_cast<uint32_t>(parte));
}

} // namespace vardelo
