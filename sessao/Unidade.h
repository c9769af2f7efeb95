// A whole-duplicate unit: a savepoint on each database the duplicate touches.
#pragma once

#include "sessao/Sessao.h"

#include <vector>

namespace vardelo {

// Sets a savepoint named `nome` on each database asked for. Destroyed without Libera(), or on
// Desfaz(), it rolls every side back to it. When that cannot be done, or when one side of
// linked work has lost its transaction, everything pending is rolled back: both databases are
// then as they were before the run, which still keeps them agreeing.
class Unidade {
public:
    Unidade(Sessao& sessao, bool zirel, bool financeiro, const char* nome);
    ~Unidade();
    Unidade(const Unidade&) = delete;
    Unidade& operator=(const Unidade&) = delete;

    // Undoes the unit now; false when everything pending had to be rolled back.
    bool Desfaz() noexcept;
    // Keeps the unit's work. `solta`: the savepoint is released as well (else the next unit's
    // savepoint of the same name releases it, and the transaction's end the last one, which
    // saves a round trip per database and unit).
    void Libera(bool solta = false);

private:
    Sessao& sessao_;
    const char* nome_;
    std::vector<Conexao*> marcadas_;
    bool aberta_ = true;
};

} // namespace vardelo
