// The engine's own backup of a database (what gbak makes), through the Services API.
#pragma once

#include "db/Parametros.h"

#include <ibase.h>

#include <memory>
#include <string>
#include <vector>

namespace vardelo {

// An attachment to a service manager. Move-only; the destructor detaches, ignoring failures.
class Servico {
public:
    Servico() = default;
    ~Servico();
    Servico(Servico&&) noexcept = default;
    Servico& operator=(Servico&&) noexcept = delete;
    Servico(const Servico&) = delete;
    Servico& operator=(const Servico&) = delete;

    // Attaches to "service_mgr" (embedded or local) or "host[/port]:service_mgr"; raises ErroBanco.
    void Anexa(const std::string& nome, const Credenciais& credenciais);
    // Starts an action described by a service parameter buffer; raises ErroBanco.
    void Inicia(const std::vector<char>& spb);
    // The next line of the running action's output; false when the action has ended.
    // Raises ErroBanco when the action failed.
    bool LeLinha(std::string& linha);

private:
    // Until the running action has ended (the destructor's wait before it detaches).
    void EsperaFim() noexcept;

    std::unique_ptr<isc_svc_handle> handle_ = std::make_unique<isc_svc_handle>(0);
};

// A database name split into its server part ("host" or "host/port", empty for a file
// opened by this machine's engine) and the path on that machine.
struct NomeServidor {
    std::string servidor;
    std::string caminho;
    static NomeServidor Separa(const std::string& nomeBanco);
};

struct CopiaFeita {
    std::string servidor;           // where the file was written; empty: on this machine
    std::string arquivo;            // its path there
    std::vector<std::string> saida; // the backup's own report, line by line
    long long bytes = -1;           // the size the backup reported, or found on disk
};

// Backs up the database into `arquivo` (a path on the database's own machine) and waits for
// the end. Raises ErroBanco when the service refused or failed, ErroCliente when the file is
// missing or empty afterwards.
CopiaFeita CopiaSeguranca(const std::string& nomeBanco, const std::string& arquivo,
                          const Credenciais& credenciais);

} // namespace vardelo
