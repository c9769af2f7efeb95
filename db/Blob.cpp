/*
 * Moves blob contents between the database and a std::string, one segment at a time. LeBlob opens,
 * reads to the end and closes; GravaBlob creates, writes, closes and then hands back the id. An
 * object holds one handle at a time, so Abre and Cria first discard whatever is open. They also
 * set escrita_, from which Descarta chooses between cancelling and closing.
 */
#include "db/Blob.h"

#include "db/BibliotecaCliente.h"
#include "db/Status.h"

#include <algorithm>
#include <utility>

namespace vardelo {

namespace {
constexpr unsigned short kSegmento = 32768;
}

Blob& Blob::operator=(Blob&& outro) noexcept {
    if (this != &outro) {
        Descarta();
        handle_ = std::move(outro.handle_);
        id_ = outro.id_;
        escrita_ = outro.escrita_;
    }
    return *this;
}

void Blob::Abre(isc_db_handle* banco, isc_tr_handle* transacao, ISC_QUAD id) {
    Descarta();
    // handle_ is null after a move, so a reused object needs a new variable.
    if (!handle_)
        handle_ = std::make_unique<isc_blob_handle>(0);
    id_ = id;
    escrita_ = false;
    ISC_STATUS_ARRAY status{};
    Fb().open_blob2(status, banco, transacao, handle_.get(), &id_, 0, nullptr);
    Verifica(status);
}

void Blob::Cria(isc_db_handle* banco, isc_tr_handle* transacao) {
    Descarta();
    if (!handle_)
        handle_ = std::make_unique<isc_blob_handle>(0);
    id_ = ISC_QUAD{};
    escrita_ = true;
    ISC_STATUS_ARRAY status{};
    Fb().create_blob2(status, banco, transacao, handle_.get(), &id_, 0, nullptr);
    Verifica(status);
}

std::string Blob::LeTudo() {
    std::string conteudo;
    char buffer[kSegmento];
    for (;;) {
        ISC_STATUS_ARRAY status{};
        unsigned short lidos = 0;
        const ISC_STATUS r = Fb().get_segment(status, handle_.get(), &lidos, kSegmento, buffer);
        // isc_segment: a part of a longer segment, more follows; isc_segstr_eof: the end.
        if (r == isc_segstr_eof)
            break;
        if (r != 0 && r != isc_segment)
            Verifica(status);
        // Only the first lidos bytes belong to this call; an empty segment adds nothing and the
        // loop goes on.
        conteudo.append(buffer, lidos);
    }
    return conteudo;
}

void Blob::Escreve(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i += kSegmento) {
        // 70000 bytes go out as segments of 32768, 32768 and 4464; an empty string writes none.
        const auto n = static_cast<unsigned short>(std::min<size_t>(kSegmento, bytes.size() - i));
        ISC_STATUS_ARRAY status{};
        Fb().put_segment(status, handle_.get(), n, bytes.data() + i);
        Verifica(status);
    }
}

void Blob::Fecha() {
    if (!handle_ || *handle_ == 0)
        return;
    ISC_STATUS_ARRAY status{};
    Fb().close_blob(status, handle_.get());
    // A failed close raises before the handle is zeroed, so the destructor still tries to release
    // it.
    Verifica(status);
    *handle_ = 0;
}

void Blob::Descarta() noexcept {
    if (!handle_ || *handle_ == 0)
        return;
    ISC_STATUS_ARRAY status{};
    if (escrita_)
        Fb().cancel_blob(status, handle_.get());
    else
        Fb().close_blob(status, handle_.get());
    *handle_ = 0;
}

std::string LeBlob(isc_db_handle* banco, isc_tr_handle* transacao, ISC_QUAD id) {
    Blob blob;
    blob.Abre(banco, transacao, id);
    std::string conteudo = blob.LeTudo();
    blob.Fecha();
    return conteudo;
}

ISC_QUAD GravaBlob(isc_db_handle* banco, isc_tr_handle* transacao, const std::string& bytes) {
    Blob blob;
    blob.Cria(banco, transacao);
    blob.Escreve(bytes);
    // Without this close the destructor would cancel the new blob.
    blob.Fecha();
    return blob.Id();
}

} // namespace vardelo
