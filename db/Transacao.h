// A transaction handle on one attachment.
#pragma once

#include <ibase.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vardelo {

// What ending an active transaction without an explicit request does.
enum class AcaoPadrao { Commit, Rollback };

// Owns a transaction handle. Move-only; a moved-from object is inactive. Destroying an
// active transaction ends it by its default action, a prepared one excepted (silently, see
// Finaliza).
class Transacao {
public:
    Transacao() = default;
    ~Transacao() { Finaliza(); }
    Transacao(Transacao&& outra) noexcept;
    Transacao& operator=(Transacao&& outra) noexcept;
    Transacao(const Transacao&) = delete;
    Transacao& operator=(const Transacao&) = delete;

    // Starts the transaction on one attachment with the given TPB; raises ErroBanco.
    void Inicia(isc_db_handle* banco, const std::vector<char>& tpb);
    bool Ativa() const { return handle_ && *handle_ != 0; }
    isc_tr_handle* Handle() { return handle_.get(); }

    void DefineAcaoPadrao(AcaoPadrao acao) { acao_ = acao; }
    AcaoPadrao Acao() const { return acao_; }

    // First phase of a two-phase commit: the transaction's commit triggers run and its work is
    // made durable but not yet visible; `descricao` is kept by the database while it is in
    // limbo. Raises ErroBanco and stays active (not prepared) on failure.
    void Prepara(const std::string& descricao);
    // Prepared and not yet ended (in limbo if the process stopped now).
    bool Preparada() const { return Ativa() && preparada_; }
    // Takes over a transaction of this attachment left in limbo, to commit or roll it back.
    void Reconecta(isc_db_handle* banco, uint32_t id);

    // Full commit that ends the transaction; raises ErroBanco and stays active on failure, and
    // UsoIndevido when the transaction is not active.
    void Commit();
    // Rollback that ends the transaction; raises ErroBanco and stays active on failure, and
    // UsoIndevido when the transaction is not active.
    void Rollback();
    // Ends an active transaction by its default action; when that fails, rolls back; when
    // that fails too, drops the handle. A prepared one is never ended here: its handle is
    // dropped and it stays in limbo. Reports nothing.
    void Finaliza() noexcept;

private:
    // Kept on the heap: the client library holds the handle variable's address.
    std::unique_ptr<isc_tr_handle> handle_ = std::make_unique<isc_tr_handle>(0);
    AcaoPadrao acao_ = AcaoPadrao::Commit;
    bool preparada_ = false;
};

} // namespace vardelo
