#!/usr/bin/env bash
# A private Firebird 3 server for the tests: its own root folder, security database, lock folder
# and port, on 127.0.0.1 only, with a login made per run. The machine's own Firebird server, its
# configuration and its security database are never touched, so this runs whether or not that
# server is running, and several runs may happen at once.
#
# Use it either sourced:
#     source scripts/servidor-teste.sh
#     servidor_teste_iniciar     # exports the VARDELO_TESTE_* variables below, FIREBIRD_LOCK, FIREBIRD
#     ...
#     servidor_teste_conceder F   # the test login gets every right on database file F's tables
#     servidor_teste_parar
# or called:
#     bash scripts/servidor-teste.sh start        # prints the run's folder R
#     source R/estado/ambiente
#     bash scripts/servidor-teste.sh stop R
#
# Exported to the tests:
#     VARDELO_TESTE_SERVIDOR        host of the server (127.0.0.1)
#     VARDELO_TESTE_PORTA           its port, free when the run started; names are host/port:path
#     VARDELO_TESTE_USUARIO         login (VARDELO_TESTE)
#     VARDELO_TESTE_SENHA           its password, random for every start and never printed
#     VARDELO_TESTE_PASTA_SERVIDOR  empty folder the server may write, for database files created
#                                   through it ("127.0.0.1/<port>:<folder>/x.fdb")
#     VARDELO_TESTE_ESTADO          the run's root folder R (what servidor_teste_parar removes)
#     FIREBIRD_LOCK                 R/lock, the server's lock folder, shared with the tests'
#                                   embedded engine so both see each other's locks
#     FIREBIRD                      R, so the tests' client library reads R/firebird.conf, whose
#                                   providers leave out Loopback: with the installed configuration
#                                   a bare file name the embedded engine fails to open is tried
#                                   again through the server on localhost, the machine's own, and
#                                   that login attempt alone rewrites its security database
# Also set, not exported: the array VARDELO_TESTE_PREFIXO, a command prefix under which the tests'
# client library and embedded engine log to R/log too: exec "${VARDELO_TESTE_PREFIXO[@]}" ctest
#
# The root folder R (under the temporary folder) holds:
#     firebird.conf     RemoteServicePort, RemoteBindAddress = 127.0.0.1, SecurityDatabase,
#                       Providers without Loopback
#     databases.conf    the installed one with its security.db line naming R/security3.fdb
#     security3.fdb     a new, empty security database holding only the test login
#     plugins, intl, lib, UDF, firebird.msg   links to the installed engine
#     lock/  log/  dados/ (VARDELO_TESTE_PASTA_SERVIDOR)  estado/ (pid, environment file)
# The engine writes its log to a fixed folder (/var/log/firebird); when run as root the server
# gets a private mount namespace in which R/log stands in for it.
#
# Run as root, the server runs as user "firebird" (as the installed one does); the tests' embedded
# engine, running as root, hands each lock file it creates over to that user. Run as another user,
# the server runs as that user. A SuperServer keeps its files exclusively open: a database file
# must not be opened both through the server and embedded at once.

_vt_motor=/usr/lib/x86_64-linux-gnu/firebird/3.0
_vt_binario=/usr/sbin/firebird
_vt_databases_conf=/etc/firebird/3.0/databases.conf
_vt_pasta_log_motor=/var/log/firebird

_vt_erro() { echo "servidor-teste: $*" >&2; }

# True while the process exists and is not a zombie.
_vt_vivo() {
    local pid=$1 estado
    [[ -n "$pid" && -r /proc/$pid/stat ]] || return 1
    estado=$(sed -E 's/^[0-9]+ \(.*\) ([A-Za-z]).*/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ -n "$estado" && "$estado" != Z && "$estado" != X ]]
}

# Sends TERM, waits, then KILL; only to the pid this run started.
_vt_encerrar_pid() {
    local pid=$1 i
    _vt_vivo "$pid" || return 0
    if [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$_vt_binario" ]]; then
        _vt_erro "pid $pid is not the test server; left alone"
        return 1
    fi
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 60; i++)); do
        _vt_vivo "$pid" || break
        sleep 0.25
    done
    if _vt_vivo "$pid"; then
        kill -KILL "$pid" 2>/dev/null || true
        for ((i = 0; i < 20; i++)); do
            _vt_vivo "$pid" || break
            sleep 0.25
        done
    fi
    _vt_vivo "$pid" && return 1
    # Reaps it when it is a child of this shell.
    wait "$pid" 2>/dev/null || true
    return 0
}

# Local TCP ports in use (IPv4 and IPv6), in hexadecimal as /proc shows them.
_vt_portas_usadas() {
    local arquivo
    for arquivo in /proc/net/tcp /proc/net/tcp6; do
        [[ -r $arquivo ]] && awk 'NR > 1 { split($2, a, ":"); print a[2] }' "$arquivo"
    done
}

# A port no socket uses now, outside the usual ephemeral range.
_vt_porta_livre() {
    local usadas porta i
    usadas=$(_vt_portas_usadas)
    for ((i = 0; i < 200; i++)); do
        porta=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 12000))
        if ! grep -qx "$(printf '%04X' "$porta")" <<<"$usadas"; then
            echo "$porta"
            return 0
        fi
    done
    return 1
}

# Checks that whatever listens on the port listens on 127.0.0.1 only.
_vt_so_loopback() {
    local porta=$1 porta_hex local_ estado achou=0
    porta_hex=$(printf '%04X' "$porta")
    while read -r _ local_ _ estado _; do
        [[ "$estado" == 0A && "${local_##*:}" == "$porta_hex" ]] || continue
        achou=1
        [[ "${local_%%:*}" == 0100007F ]] || return 1
    done < <(tail -n +2 /proc/net/tcp)
    # The server binds IPv4 only: an IPv6 listener on the port is not ours.
    while read -r _ local_ _ estado _; do
        [[ "$estado" == 0A && "${local_##*:}" == "$porta_hex" ]] && return 1
    done < <(tail -n +2 /proc/net/tcp6 2>/dev/null)
    ((achou == 1))
}

# Embedded isql on the private security database.
_vt_sql_seguranca() {
    local raiz=$1
    FIREBIRD=$raiz FIREBIRD_LOCK=$raiz/lock isql-fb -q -b -user SYSDBA >/dev/null
}

# Writes the root folder R, its security database and the test login.
_vt_montar_raiz() {
    local raiz=$1 senha=$2 usuario_servidor=$3 nome
    mkdir -p "$raiz/lock" "$raiz/log" "$raiz/dados" "$raiz/estado" || return 1
    chmod 0700 "$raiz/estado" || return 1
    for nome in plugins intl lib UDF firebird.msg; do
        ln -s "$_vt_motor/$nome" "$raiz/$nome" || return 1
    done
    [[ -r $_vt_motor/plugins.conf ]] && cp "$_vt_motor/plugins.conf" "$raiz/plugins.conf"
    {
        echo "# Private test server; see scripts/servidor-teste.sh."
        echo "RemoteServicePort = 0"
        echo "RemoteBindAddress = 127.0.0.1"
        echo "SecurityDatabase = $raiz/security3.fdb"
        echo "UdfAccess = None"
        echo "# No Loopback provider: a bare file name the embedded engine cannot open fails as it is,"
        echo "# instead of being tried again through a server on localhost (the machine's own)."
        echo "Providers = Remote, Engine12"
    } >"$raiz/firebird.conf" || return 1
    if [[ -r $_vt_databases_conf ]] && grep -q '^security\.db *=' "$_vt_databases_conf"; then
        sed -E "s|^security\.db *=.*|security.db = $raiz/security3.fdb|" "$_vt_databases_conf" \
            >"$raiz/databases.conf" || return 1
    else
        printf 'security.db = %s/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$raiz" \
            >"$raiz/databases.conf" || return 1
    fi

    _vt_sql_seguranca "$raiz" <<SQL || { _vt_erro "could not create the private security database"; return 1; }
CREATE DATABASE '$raiz/security3.fdb';
CREATE USER VARDELO_TESTE PASSWORD '$senha' USING PLUGIN Srp GRANT ADMIN ROLE;
GRANT CREATE DATABASE TO USER VARDELO_TESTE;
COMMIT;
SQL

    if [[ -n "$usuario_servidor" ]]; then
        # The server's user reaches R and owns what it writes; estado/ stays root's.
        chgrp "$usuario_servidor" "$raiz" && chmod 0750 "$raiz" &&
            chown -R "$usuario_servidor:$usuario_servidor" "$raiz/lock" "$raiz/log" "$raiz/dados" \
                "$raiz/security3.fdb" &&
            chmod 0770 "$raiz/lock" "$raiz/log" "$raiz/dados" &&
            chmod 0660 "$raiz/security3.fdb" || return 1
    fi
}

# Starts the server on a port, as a child of this shell; sets _vt_pid to the server's own pid.
_vt_lancar() {
    local raiz=$1 porta=$2 usuario_servidor=$3
    sed -i -E "s/^RemoteServicePort = .*/RemoteServicePort = $porta/" "$raiz/firebird.conf" || return 1
    if [[ -n "$usuario_servidor" ]]; then
        FIREBIRD=$raiz FIREBIRD_LOCK=$raiz/lock \
            unshare --mount --propagation private -- /bin/sh -c \
            'mount --bind "$1" "$2" || echo "servidor-teste: engine log goes to $2" >&2
             exec setpriv --reuid="$3" --regid="$3" --init-groups "$4"' \
            sh "$raiz/log" "$_vt_pasta_log_motor" "$usuario_servidor" "$_vt_binario" \
            </dev/null >>"$raiz/log/servidor.out" 2>&1 &
    else
        FIREBIRD=$raiz FIREBIRD_LOCK=$raiz/lock "$_vt_binario" </dev/null >>"$raiz/log/servidor.out" 2>&1 &
    fi
    _vt_pid=$!
}

# Waits until the server accepts the login; false when it ended or did not answer in time.
_vt_esperar() {
    local pid=$1 porta=$2 senha=$3 i
    for ((i = 0; i < 120; i++)); do
        _vt_vivo "$pid" || return 1
        if ISC_USER=VARDELO_TESTE ISC_PASSWORD="$senha" \
            fbsvcmgr "127.0.0.1/$porta:service_mgr" info_server_version >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.25
    done
    return 1
}

servidor_teste_iniciar() {
    local raiz senha porta pid usuario_servidor= tentativa

    if [[ -n "${VARDELO_TESTE_ESTADO:-}" && -d "${VARDELO_TESTE_ESTADO}/estado" ]]; then
        _vt_erro "a test server of this shell is running ($VARDELO_TESTE_ESTADO); stop it first"
        return 1
    fi
    if [[ ! -x $_vt_binario || ! -d $_vt_motor/plugins ]]; then
        _vt_erro "Firebird 3 server not installed ($_vt_binario); run scripts/instala.sh"
        return 1
    fi
    if [[ $(id -u) -eq 0 ]] && id -u firebird >/dev/null 2>&1; then
        usuario_servidor=firebird
    fi

    senha=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
    if [[ ${#senha} -ne 36 ]]; then
        _vt_erro "could not read /dev/urandom"
        return 1
    fi
    raiz=$(mktemp -d "${TMPDIR:-/tmp}/vardelo-servidor.XXXXXX") || return 1
    if ! _vt_montar_raiz "$raiz" "$senha" "$usuario_servidor"; then
        rm -rf -- "$raiz"
        return 1
    fi

    # Another process may take the port between the check and the bind: then try another one.
    for ((tentativa = 1; ; tentativa++)); do
        porta=$(_vt_porta_livre) || { _vt_erro "no free port"; rm -rf -- "$raiz"; return 1; }
        _vt_lancar "$raiz" "$porta" "$usuario_servidor" || { rm -rf -- "$raiz"; return 1; }
        pid=$_vt_pid
        echo "$pid" >"$raiz/estado/firebird.pid"
        _vt_esperar "$pid" "$porta" "$senha" && break
        _vt_encerrar_pid "$pid"
        if ((tentativa >= 5)); then
            _vt_erro "server did not accept connections; its log:"
            tail -n 20 "$raiz/log/firebird3.0.log" "$raiz/log/servidor.out" >&2 2>/dev/null || true
            rm -rf -- "$raiz"
            return 1
        fi
    done

    if ! _vt_so_loopback "$porta"; then
        _vt_erro "server listens beyond 127.0.0.1"
        VARDELO_TESTE_ESTADO=$raiz servidor_teste_parar
        return 1
    fi

    _vt_lock_anterior=${FIREBIRD_LOCK-}
    _vt_lock_havia=${FIREBIRD_LOCK+1}
    _vt_raiz_anterior=${FIREBIRD-}
    _vt_raiz_havia=${FIREBIRD+1}
    export VARDELO_TESTE_SERVIDOR=127.0.0.1
    export VARDELO_TESTE_PORTA=$porta
    export VARDELO_TESTE_USUARIO=VARDELO_TESTE
    export VARDELO_TESTE_SENHA="$senha"
    export VARDELO_TESTE_PASTA_SERVIDOR="$raiz/dados"
    export VARDELO_TESTE_ESTADO="$raiz"
    export FIREBIRD_LOCK="$raiz/lock"
    export FIREBIRD="$raiz"
    (
        umask 077
        {
            printf 'export VARDELO_TESTE_SERVIDOR=%q\nexport VARDELO_TESTE_PORTA=%q\n' \
                "$VARDELO_TESTE_SERVIDOR" "$VARDELO_TESTE_PORTA"
            printf 'export VARDELO_TESTE_USUARIO=%q\nexport VARDELO_TESTE_SENHA=%q\n' \
                "$VARDELO_TESTE_USUARIO" "$VARDELO_TESTE_SENHA"
            printf 'export VARDELO_TESTE_PASTA_SERVIDOR=%q\nexport VARDELO_TESTE_ESTADO=%q\n' \
                "$VARDELO_TESTE_PASTA_SERVIDOR" "$VARDELO_TESTE_ESTADO"
            printf 'export FIREBIRD_LOCK=%q\nexport FIREBIRD=%q\n' "$FIREBIRD_LOCK" "$FIREBIRD"
        } >"$raiz/estado/ambiente"
    )
    # What the tests' client library and embedded engine log belongs in the run's folder too.
    VARDELO_TESTE_PREFIXO=()
    if [[ -n "$usuario_servidor" && -d $_vt_pasta_log_motor ]] &&
        unshare --mount --propagation private -- true 2>/dev/null; then
        VARDELO_TESTE_PREFIXO=(unshare --mount --propagation private -- /bin/sh -c
            'mount --bind "$1" "$2" || echo "servidor-teste: engine log goes to $2" >&2
             shift 2; exec "$@"' sh "$raiz/log" "$_vt_pasta_log_motor")
    fi
    echo "servidor-teste: private Firebird on 127.0.0.1/$porta${usuario_servidor:+ as user $usuario_servidor}; folder $raiz"
}

# Gives the test login every right on the tables of database file $1, opened embedded as SYSDBA:
# for databases another login made (the demo installation's, a bench pair), so that the tests'
# login works on them both ways. Needs servidor_teste_iniciar first.
servidor_teste_conceder() {
    local banco=$1 tabelas t
    tabelas=$(isql-fb -q -user SYSDBA "$banco" <<<"SET HEADING OFF; SELECT TRIM(RDB\$RELATION_NAME) FROM RDB\$RELATIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;")
    {
        for t in $tabelas; do
            echo "GRANT ALL ON $t TO USER $VARDELO_TESTE_USUARIO;"
        done
        echo "COMMIT;"
    } | isql-fb -q -b -user SYSDBA "$banco"
}

servidor_teste_parar() {
    local raiz=${VARDELO_TESTE_ESTADO:-} ok=0
    if [[ -z "$raiz" ]]; then
        return 0
    fi
    if [[ "$raiz" != */vardelo-servidor.* || ! -d "$raiz/estado" ]]; then
        _vt_erro "$raiz is not a test server's folder"
        return 1
    fi
    if [[ -r "$raiz/estado/firebird.pid" ]]; then
        _vt_encerrar_pid "$(cat "$raiz/estado/firebird.pid")" || ok=1
    fi
    if ((ok == 0)); then
        rm -rf -- "$raiz"
    else
        _vt_erro "server still running; folder $raiz kept"
    fi
    if [[ "${FIREBIRD_LOCK:-}" == "$raiz/lock" ]]; then
        if [[ -n "${_vt_lock_havia:-}" ]]; then
            export FIREBIRD_LOCK="$_vt_lock_anterior"
        else
            unset FIREBIRD_LOCK
        fi
    fi
    if [[ "${FIREBIRD:-}" == "$raiz" ]]; then
        if [[ -n "${_vt_raiz_havia:-}" ]]; then
            export FIREBIRD="$_vt_raiz_anterior"
        else
            unset FIREBIRD
        fi
    fi
    unset VARDELO_TESTE_SERVIDOR VARDELO_TESTE_PORTA VARDELO_TESTE_USUARIO VARDELO_TESTE_SENHA \
        VARDELO_TESTE_PASTA_SERVIDOR VARDELO_TESTE_ESTADO VARDELO_TESTE_PREFIXO
    return $ok
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    case "${1:-}" in
    start)
        unset VARDELO_TESTE_ESTADO
        servidor_teste_iniciar >&2
        echo "$VARDELO_TESTE_ESTADO"
        ;;
    stop)
        if [[ -n "${2:-}" ]]; then
            VARDELO_TESTE_ESTADO=$2
        fi
        servidor_teste_parar
        ;;
    *)
        echo "usage: $0 start | stop FOLDER   (or source it and call servidor_teste_iniciar / servidor_teste_parar)" >&2
        exit 2
        ;;
    esac
fi
