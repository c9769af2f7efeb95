#include "db/BibliotecaCliente.h"

#include "db/Erros.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace vardelo {

namespace {

// The process's library: loaded once under the lock and never replaced or released before
// exit. Its functions are published through an atomic pointer, so that Fb() reads them from
// any thread without taking the lock.
std::mutex g_mutex;
std::shared_ptr<BibliotecaCliente> g_biblioteca;
std::atomic<const FuncoesCliente*> g_funcoes{nullptr};

#ifdef _WIN32
std::string TextoErroSistema() {
    const DWORD codigo = GetLastError();
    char* texto = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, codigo, 0, reinterpret_cast<char*>(&texto), 0, nullptr);
    std::string resultado = texto ? texto : "";
    LocalFree(texto);
    while (!resultado.empty() && (resultado.back() == '\n' || resultado.back() == '\r'))
        resultado.pop_back();
    return resultado;
}
void* Abre(const std::string& nome) {
    return LoadLibraryA(nome.c_str());
}
void* Procura(void* h, const char* nome) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(h), nome));
}
void Fecha(void* h) {
    FreeLibrary(static_cast<HMODULE>(h));
}
#else
std::string TextoErroSistema() {
    const char* texto = dlerror();
    return texto ? texto : "";
}
void* Abre(const std::string& nome) {
    return dlopen(nome.c_str(), RTLD_NOW | RTLD_LOCAL);
}
void* Procura(void* h, const char* nome) {
    dlerror();
    return dlsym(h, nome);
}
void Fecha(void* h) {
    dlclose(h);
}
#endif

template <typename F> void Liga(void* h, F& destino, const char* nome) {
    void* p = Procura(h, nome);
    if (!p)
        throw ErroCliente(TextoErroSistema());
    destino = reinterpret_cast<F>(p);
}

} // namespace

std::shared_ptr<BibliotecaCliente> BibliotecaCliente::Carrega(const std::string& nome) {
    void* h = Abre(nome);
    if (!h)
        throw ErroCliente("InterBase library " + nome +
                          " not found in the path. Please install InterBase to use this functionality");
    std::shared_ptr<BibliotecaCliente> b(new BibliotecaCliente(nome, h));
    FuncoesCliente& f = b->funcoes_;
    Liga(h, f.attach_database, "isc_attach_database");
    Liga(h, f.detach_database, "isc_detach_database");
    Liga(h, f.database_info, "isc_database_info");
    Liga(h, f.start_multiple, "isc_start_multiple");
    Liga(h, f.commit_transaction, "isc_commit_transaction");
    Liga(h, f.rollback_transaction, "isc_rollback_transaction");
    Liga(h, f.prepare_transaction2, "isc_prepare_transaction2");
    Liga(h, f.reconnect_transaction, "isc_reconnect_transaction");
    Liga(h, f.dsql_alloc_statement2, "isc_dsql_alloc_statement2");
    Liga(h, f.dsql_prepare, "isc_dsql_prepare");
    Liga(h, f.dsql_prepare_m, "isc_dsql_prepare_m");
    Liga(h, f.dsql_sql_info, "isc_dsql_sql_info");
    Liga(h, f.dsql_describe, "isc_dsql_describe");
    Liga(h, f.dsql_describe_bind, "isc_dsql_describe_bind");
    Liga(h, f.dsql_execute, "isc_dsql_execute");
    Liga(h, f.dsql_execute2, "isc_dsql_execute2");
    Liga(h, f.dsql_fetch, "isc_dsql_fetch");
    Liga(h, f.dsql_free_statement, "isc_dsql_free_statement");
    Liga(h, f.dsql_execute_immediate, "isc_dsql_execute_immediate");
    Liga(h, f.create_database, "isc_create_database");
    Liga(h, f.drop_database, "isc_drop_database");
    Liga(h, f.open_blob2, "isc_open_blob2");
    Liga(h, f.get_segment, "isc_get_segment");
    Liga(h, f.create_blob2, "isc_create_blob2");
    Liga(h, f.put_segment, "isc_put_segment");
    Liga(h, f.close_blob, "isc_close_blob");
    Liga(h, f.cancel_blob, "isc_cancel_blob");
    Liga(h, f.service_attach, "isc_service_attach");
    Liga(h, f.service_detach, "isc_service_detach");
    Liga(h, f.service_start, "isc_service_start");
    Liga(h, f.service_query, "isc_service_query");
    Liga(h, f.shutdown, "fb_shutdown");
    Liga(h, f.sqlcode, "isc_sqlcode");
    Liga(h, f.interpret, "fb_interpret");
    return b;
}

BibliotecaCliente::~BibliotecaCliente() {
    if (handle_)
        Fecha(handle_);
}

std::string NomeBibliotecaPadrao() {
#ifdef _WIN32
    return "gds32.dll";
#else
    return "libfbclient.so.2";
#endif
}

const BibliotecaCliente& CarregaBibliotecaCliente(const std::string& nome) {
    std::lock_guard trava(g_mutex);
    if (!g_biblioteca) {
        g_biblioteca = BibliotecaCliente::Carrega(nome);
        // The embedded engine runs threads of its own (a service such as a backup may still be
        // ending after it reported a failure). Left running while the process exits, they
        // touch the engine's memory as its libraries' destructors free it: a crash on the way
        // out. The engine is shut down first, which waits for them; this handler runs before
        // any static object's destructor, the library's holder included.
        std::atexit([] {
            if (const FuncoesCliente* f = g_funcoes.load(std::memory_order_acquire))
                f->shutdown(10000, fb_shutrsn_app_stopped);
        });
        g_funcoes.store(&g_biblioteca->Funcoes(), std::memory_order_release);
    }
    return *g_biblioteca;
}

const FuncoesCliente& Fb() {
    const FuncoesCliente* funcoes = g_funcoes.load(std::memory_order_acquire);
    if (!funcoes)
        throw ErroCliente("The database client library is not loaded");
    return *funcoes;
}

} // namespace vardelo
