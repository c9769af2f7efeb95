#include "db/Transacao.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Status.h"

#include <utility>

namespace vardelo {

// The handle variable changes owner but not address. The source is left with none, which Ativa()
// reads as inactive.
Transacao::Transacao(Transacao&& outra) noexcept
    : handle_(std::move(outra.handle_)), acao_(outra.acao_),
      preparada_(std::exchange(outra.preparada_, false)) {}

Transacao& Transacao::operator=(Transacao&& outra) noexcept {
    if (this != &outra) {
        // Must come before the move, which frees the old handle variable and would lose a
        // transaction still open in it.
        Finaliza();
        handle_ = std::move(outra.handle_);
        acao_ = outra.acao_;
        preparada_ = std::exchange(outra.preparada_, false);
    }
    return *this;
}

void Transacao::Inicia(isc_db_handle* banco, const std::vector<char>& tpb) {
    ISC_STATUS_ARRAY status{};
    // The transaction existence block of isc_start_multiple, one entry.
    struct {
        isc_db_handle* banco;
        int tamanho;
        const char* tpb;
    } teb{banco, static_cast<int>(tpb.size()), tpb.data()};
    // A transaction still active here is ended by its default action, a commit unless
    // DefineAcaoPadrao chose otherwise.
    Finaliza();
    if (!handle_)
        handle_ = std::make_unique<isc_tr_handle>(0);
    Fb().start_multiple(status, handle_.get(), 1, &teb);
    Verifica(status);
    preparada_ = false;
}

void Transacao::Prepara(const std::string& descricao) {
    if (!Ativa())
        throw UsoIndevido("No active transaction to prepare");
    if (descricao.size() > 0xFFFF)
        throw ErroCliente("Transaction description is too long");
    ISC_STATUS_ARRAY status{};
    Fb().prepare_transaction2(status, handle_.get(), static_cast<unsigned short>(descricao.size()),
                              reinterpret_cast<const ISC_UCHAR*>(descricao.data()));
    Verifica(status);
    preparada_ = true;
}

void Transacao::Reconecta(isc_db_handle* banco, uint32_t id) {
    Finaliza();
    if (!handle_)
        handle_ = std::make_unique<isc_tr_handle>(0);
    ISC_STATUS_ARRAY status{};
    Fb().reconnect_transaction(status, banco, handle_.get(), static_cast<short>(sizeof id),
                               reinterpret_cast<const ISC_SCHAR*>(&id));
    Verifica(status);
    // A limbo transaction has already passed its first phase.
    preparada_ = true;
}

void Transacao::Commit() {
    if (!Ativa())
        throw UsoIndevido("No active transaction to commit");
    ISC_STATUS_ARRAY status{};
    Fb().commit_transaction(status, handle_.get());
    Verifica(status);
    *handle_ = 0;
}

void Transacao::Rollback() {
    if (!Ativa())
        throw UsoIndevido("No active transaction to roll back");
    ISC_STATUS_ARRAY status{};
    Fb().rollback_transaction(status, handle_.get());
    Verifica(status);
    *handle_ = 0;
}

void Transacao::Finaliza() noexcept {
    if (!Ativa())
        return;
    // A prepared transaction belongs to its two-phase end, whose partner may be committed or
    // rolled back already: it is neither here, but left in limbo for the tool's next connection
    // to complete as its partner was.
    if (!preparada_) {
        ISC_STATUS_ARRAY status{};
        if (acao_ == AcaoPadrao::Commit) {
            Fb().commit_transaction(status, handle_.get());
            if (!Falhou(status)) {
                *handle_ = 0;
                return;
            }
        }
        Fb().rollback_transaction(status, handle_.get());
        if (!Falhou(status)) {
            *handle_ = 0;
            return;
        }
    }
    // Dropped: the library may still clear this variable later (at the detach), so it is left to it.
    (void)handle_.release();
    handle_ = std::make_unique<isc_tr_handle>(0);
    preparada_ = false;
}

} // namespace vardelo
