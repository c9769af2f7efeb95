// The Firebird client library, loaded at run time by file name.
#pragma once

#include <ibase.h>

#include <memory>
#include <string>

namespace vardelo {

// The client functions the tool calls, looked up once when the library is loaded.
struct FuncoesCliente {
    decltype(&::isc_attach_database) attach_database;
    decltype(&::isc_detach_database) detach_database;
    decltype(&::isc_database_info) database_info;
    decltype(&::isc_start_multiple) start_multiple;
    decltype(&::isc_commit_transaction) commit_transaction;
    decltype(&::isc_rollback_transaction) rollback_transaction;
    decltype(&::isc_prepare_transaction2) prepare_transaction2;
    decltype(&::isc_reconnect_transaction) reconnect_transaction;
    decltype(&::isc_dsql_alloc_statement2) dsql_alloc_statement2;
    decltype(&::isc_dsql_prepare) dsql_prepare;
    decltype(&::isc_dsql_prepare_m) dsql_prepare_m;
    decltype(&::isc_dsql_sql_info) dsql_sql_info;
    decltype(&::isc_dsql_describe) dsql_describe;
    decltype(&::isc_dsql_describe_bind) dsql_describe_bind;
    decltype(&::isc_dsql_execute) dsql_execute;
    decltype(&::isc_dsql_execute2) dsql_execute2;
    decltype(&::isc_dsql_fetch) dsql_fetch;
    decltype(&::isc_dsql_free_statement) dsql_free_statement;
    decltype(&::isc_dsql_execute_immediate) dsql_execute_immediate;
    decltype(&::isc_create_database) create_database;
    decltype(&::isc_drop_database) drop_database;
    decltype(&::isc_open_blob2) open_blob2;
    decltype(&::isc_get_segment) get_segment;
    decltype(&::isc_create_blob2) create_blob2;
    decltype(&::isc_put_segment) put_segment;
    decltype(&::isc_close_blob) close_blob;
    decltype(&::isc_cancel_blob) cancel_blob;
    decltype(&::isc_service_attach) service_attach;
    decltype(&::isc_service_detach) service_detach;
    decltype(&::isc_service_start) service_start;
    decltype(&::isc_service_query) service_query;
    decltype(&::fb_shutdown) shutdown;
    decltype(&::isc_sqlcode) sqlcode;
    decltype(&::fb_interpret) interpret;
};

// A loaded client library; the handle is released with the object.
class BibliotecaCliente {
public:
    // Loads the library through the system's ordinary search. A missing library raises
    // "InterBase library <nome> not found in the path. ..."; a missing function the
    // system's own text for it. Both as ErroCliente.
    static std::shared_ptr<BibliotecaCliente> Carrega(const std::string& nome);

    ~BibliotecaCliente();
    BibliotecaCliente(const BibliotecaCliente&) = delete;
    BibliotecaCliente& operator=(const BibliotecaCliente&) = delete;

    const FuncoesCliente& Funcoes() const { return funcoes_; }
    const std::string& Nome() const { return nome_; }

private:
    BibliotecaCliente(std::string nome, void* handle) : nome_(std::move(nome)), handle_(handle) {}

    std::string nome_;
    void* handle_;
    FuncoesCliente funcoes_{};
};

// The library's file name on this system ("gds32.dll" on the suite's Windows machines).
std::string NomeBibliotecaPadrao();

// Loads the process's one client library (the first call loads; later calls reuse it). Safe
// from any thread; the library then stays loaded until the process ends.
const BibliotecaCliente& CarregaBibliotecaCliente(const std::string& nome = NomeBibliotecaPadrao());

// The process's client library; raises ErroCliente when none has been loaded.
const FuncoesCliente& Fb();

} // namespace vardelo
