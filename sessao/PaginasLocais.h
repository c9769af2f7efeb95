// The page caches of a run's two databases when the engine runs in this process.
#pragma once

#include "db/Conexao.h"

namespace vardelo {

// Fewer buffers than this the cache of a database is never given.
inline constexpr long kMinimoPaginasCache = 256;

struct Reparticao {
    long zirel = 0;
    long financeiro = 0;
};

// How `total` page buffers are shared by two databases of `paginasZirel` and `paginasFinanceiro`
// pages: each the same share of its pages, none below kMinimoPaginasCache (halves when there are
// too few buffers or a size is unknown).
Reparticao RepartePaginas(long total, long paginasZirel, long paginasFinanceiro);

// With both databases opened by the engine in this process, their caches are this process's
// memory, one per database: the buffers the engine gave them are shared out again by
// RepartePaginas, so that the larger database, which holds most of a merge's rows, no longer
// waits on the engine writing out pages it reads again soon after. Each is attached again where
// its share differs from its cache by more than an eighth. Nothing changes when either goes
// through a server (whose cache its users share), when both fit in their caches, or when either
// holds a transaction.
void RepartePaginasLocais(Conexao& zirel, Conexao& financeiro);

} // namespace vardelo
