/*
 * Runs a backup inside the server's service manager and then checks that it produced something.
 * CopiaSeguranca() splits the database name, attaches, starts the action and reads its report to
 * the end, which is also how it waits. Only then does it look at the result: the file on disk if
 * the server is this machine, otherwise the byte count in the report. A Servico has to be attached
 * before an action starts, and started before lines are read.
 */
#include "db/Copia.h"

#include "db/BibliotecaCliente.h"
#include "db/Erros.h"
#include "db/Status.h"
#include "db/Texto.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

namespace vardelo {

namespace {

// Writes one parameter as tag, length, bytes. The attach parameters use a one-byte length, the
// backup's names a two-byte one, low byte first: 300 is written as 0x2C 0x01.
void Acrescenta(std::vector<char>& spb, char item, const std::string& valor, bool doisBytes) {
    spb.push_back(item);
    if (doisBytes) {
        if (valor.size() > 0xFFFF)
            throw ErroCliente("Service parameter too long");
        spb.push_back(static_cast<char>(valor.size() & 0xFF));
        spb.push_back(static_cast<char>(valor.size() >> 8));
    } else {
        if (valor.size() > 0xFF)
            throw ErroCliente("Service parameter too long");
        spb.push_back(static_cast<char>(valor.size()));
    }
    spb.insert(spb.end(), valor.begin(), valor.end());
}

// Decides whether the backup file can be looked up on this disk. A port is cut off first, so
// "localhost/3050" counts as local; the comparison is exact, with case.
bool Local(const std::string& servidor) {
    const std::string host = servidor.substr(0, servidor.find('/'));
    return servidor.empty() || host == "localhost" || host == "127.0.0.1" || host == "::1";
}

// A path built from a plain std::string is read in the system's narrow encoding on Windows;
// char8_t text is taken as UTF-8.
std::filesystem::path CaminhoUtf8(const std::string& texto) {
    return std::filesystem::path(std::u8string(texto.begin(), texto.end()));
}

} // namespace

Servico::~Servico() {
    // handle_ is null after a move, and *handle_ is 0 when no attach succeeded; neither leaves
    // anything to detach.
    if (handle_ && *handle_) {
        EsperaFim();
        ISC_STATUS_ARRAY status{};
        Fb().service_detach(status, handle_.get());
    }
}

void Servico::EsperaFim() noexcept {
    // An embedded engine runs the action in a thread of this process, which may still be ending
    // after the action reported its failure: a process that exits under it crashes. Waits, at
    // most 30 s, until the service says it no longer runs.
    for (int i = 0; i < 3000; ++i) {
        const char pedido = isc_info_svc_running;
        char buffer[16]{};
        ISC_STATUS_ARRAY status{};
        // The reply is the tag and a four-byte number, 0 once the action has ended. A failed query
        // or another tag also ends the wait, since neither can tell more.
        if (Fb().service_query(status, handle_.get(), nullptr, 0, nullptr, 1, &pedido, sizeof buffer,
                               buffer) ||
            buffer[0] != isc_info_svc_running || LeInteiroInfo(buffer + 1, 4) == 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Servico::Anexa(const std::string& nome, const Credenciais& credenciais) {
    std::vector<char> spb{isc_spb_version, isc_spb_current_version};
    Acrescenta(spb, isc_spb_user_name, ParaAnsi(credenciais.usuario), false);
    Acrescenta(spb, isc_spb_password, ParaAnsi(credenciais.senha), false);
    ISC_STATUS_ARRAY status{};
    Fb().service_attach(status, static_cast<unsigned short>(nome.size()), nome.c_str(), handle_.get(),
                        static_cast<unsigned short>(spb.size()), spb.data());
    // Comes before Verifica(), which raises on a failed attach and would skip the wipe.
    std::fill(spb.begin(), spb.end(), '\0'); // it holds the password
    Verifica(status);
}

// Returns once the action has started, not when it is done; LeLinha() follows it from there.
void Servico::Inicia(const std::vector<char>& spb) {
    ISC_STATUS_ARRAY status{};
    Fb().service_start(status, handle_.get(), nullptr, static_cast<unsigned short>(spb.size()), spb.data());
    Verifica(status);
}

bool Servico::LeLinha(std::string& linha) {
    const char pedido = isc_info_svc_line;
    char buffer[16384];
    ISC_STATUS_ARRAY status{};
    Fb().service_query(status, handle_.get(), nullptr, 0, nullptr, 1, &pedido, sizeof buffer, buffer);
    Verifica(status);
    if (buffer[0] != isc_info_svc_line)
        return false;
    // The reply is a tag byte, a two-byte length and the text, hence the offsets 1 and 3. Length 0
    // marks the end of the output.
    const auto tamanho = static_cast<size_t>(LeInteiroInfo(buffer + 1, 2));
    if (tamanho == 0)
        return false;
    linha = DeAnsi(std::string_view(buffer + 3, std::min(tamanho, sizeof buffer - 3)));
    return true;
}

// Splits at the first colon: "srv/3051:C:\x.fdb" gives "srv/3051" and "C:\x.fdb". A server name of
// one letter is taken for a drive.
NomeServidor NomeServidor::Separa(const std::string& nomeBanco) {
    const size_t doisPontos = nomeBanco.find(':');
    // "C:\..." is a drive letter, not a server; so is a name without a colon.
    if (doisPontos == std::string::npos || doisPontos <= 1)
        return {"", nomeBanco};
    return {nomeBanco.substr(0, doisPontos), nomeBanco.substr(doisPontos + 1)};
}

CopiaFeita CopiaSeguranca(const std::string& nomeBanco, const std::string& arquivo,
                          const Credenciais& credenciais) {
    const NomeServidor nome = NomeServidor::Separa(nomeBanco);
    Servico servico;
    servico.Anexa(nome.servidor.empty() ? "service_mgr" : nome.servidor + ":service_mgr", credenciais);
    std::vector<char> spb{isc_action_svc_backup};
    Acrescenta(spb, isc_spb_dbname, ParaAnsi(nome.caminho), true);
    Acrescenta(spb, isc_spb_bkp_file, ParaAnsi(arquivo), true);
    // Asks for the progress lines; the byte count searched for below comes from them.
    spb.push_back(isc_spb_verbose);
    servico.Inicia(spb);

    CopiaFeita copia{nome.servidor, arquivo, {}, -1};
    std::string linha;
    while (servico.LeLinha(linha))
        copia.saida.push_back(linha);
    // gbak's last line: "closing file, committing, and finishing. N bytes written".
    static const std::regex fim(R"(finishing\.\s*(\d+)\s*bytes)");
    for (const std::string& l : copia.saida) {
        std::smatch m;
        // "finishing. 4096 bytes written" gives 4096. Without a match bytes stays -1, which the
        // remote branch below treats as failure.
        if (std::regex_search(l, m, fim))
            copia.bytes = std::stoll(m[1].str());
    }
    // The size on disk replaces the reported one. A remote file cannot be seen from here, so there
    // the report has to show a count above 0.
    if (Local(nome.servidor)) {
        std::error_code erro;
        const auto tamanho = std::filesystem::file_size(CaminhoUtf8(arquivo), erro);
        if (erro || tamanho == 0)
            throw ErroCliente("A cópia de segurança não gerou o arquivo " + arquivo +
                              (erro ? "" : " (vazio)"));
        copia.bytes = static_cast<long long>(tamanho);
    } else if (copia.bytes <= 0) {
        throw ErroCliente("O servidor " + nome.servidor + " não informou o fim da cópia de segurança em " +
                          arquivo);
    }
    return copia;
}

} // namespace vardelo
