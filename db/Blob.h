// Blob handles: reading a blob's contents and writing a new blob.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>

namespace vardelo {

// Owns an open blob handle. Move-only; a moved-from object holds none. The destructor closes
// a blob being read and cancels one being written, ignoring failures.
class Blob {
public:
    Blob() = default;
    ~Blob() { Descarta(); }
    Blob(Blob&& outro) noexcept = default;
    Blob& operator=(Blob&& outro) noexcept;
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // Opens an existing blob for reading; raises ErroBanco.
    void Abre(isc_db_handle* banco, isc_tr_handle* transacao, ISC_QUAD id);
    // Creates a new blob for writing; raises ErroBanco.
    void Cria(isc_db_handle* banco, isc_tr_handle* transacao);
    // The whole contents, segment by segment; raises ErroBanco.
    std::string LeTudo();
    // Appends the bytes in segments; raises ErroBanco.
    void Escreve(const std::string& bytes);
    // Closes the blob (a new one is then stored, its id is Id()); raises ErroBanco.
    void Fecha();
    ISC_QUAD Id() const { return id_; }

private:
    void Descarta() noexcept;

    // The client library keeps the handle variable's address: it lives on the heap.
    std::unique_ptr<isc_blob_handle> handle_ = std::make_unique<isc_blob_handle>(0);
    ISC_QUAD id_{};
    bool escrita_ = false;
};

// The contents of the blob `id`, read in the transaction.
std::string LeBlob(isc_db_handle* banco, isc_tr_handle* transacao, ISC_QUAD id);
// Stores the bytes as a new blob in the transaction and returns its id.
ISC_QUAD GravaBlob(isc_db_handle* banco, isc_tr_handle* transacao, const std::string& bytes);

} // namespace vardelo
