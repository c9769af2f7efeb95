#!/usr/bin/env bash
# Firebird 3 server for the tests, listening on 127.0.0.1 only, with a login made per run.
#
# Use it either sourced:
#     source scripts/servidor-teste.sh
#     servidor_teste_iniciar     # exports the VARDELO_TESTE_* variables below
#     ...
#     servidor_teste_parar
# or called:
#     bash scripts/servidor-teste.sh start   # then: source /run/vardelo-teste/ambiente
#     bash scripts/servidor-teste.sh stop
#
# Exported to the tests:
#     VARDELO_TESTE_SERVIDOR        host of the server (127.0.0.1)
#     VARDELO_TESTE_USUARIO         login (VARDELO_TESTE)
#     VARDELO_TESTE_SENHA           its password, random for every start and never printed
#     VARDELO_TESTE_PASTA_SERVIDOR  empty folder owned by the server's user, for database files
#                                   created through the server ("127.0.0.1:<folder>/x.fdb")
#
# The login may create databases remotely (GRANT CREATE DATABASE) and holds the admin role of
# the security database. Stopping ends the server, drops the login and removes the folder.
#
# Lock directory: the tests also open files with the embedded engine, in-process, as root,
# while this server runs as user "firebird". Both share /tmp/firebird. This works because the
# engine, when running as root, hands every lock file it creates there over to user firebird
# (mode 0660), so neither side locks the other out; no private FIREBIRD_LOCK is set. A private
# one would also hide the two sides' locks from each other. The same database file must not
# be opened both ways at once: the server (SuperServer) keeps its files exclusively open.

VARDELO_TESTE_ESTADO=${VARDELO_TESTE_ESTADO:-/run/vardelo-teste}
_vt_banco_seguranca=/var/lib/firebird/3.0/system/security3.fdb
_vt_binario=/usr/sbin/firebird
_vt_usuario_servidor=firebird
_vt_porta=3050

_vt_erro() { echo "servidor-teste: $*" >&2; }

# True while the process exists and is not a zombie.
_vt_vivo() {
    local pid=$1 estado
    [[ -r /proc/$pid/stat ]] || return 1
    estado=$(sed -E 's/^[0-9]+ \(.*\) ([A-Za-z]).*/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [[ -n "$estado" && "$estado" != Z && "$estado" != X ]]
}

# Pids of live processes running the server binary.
_vt_processos_servidor() {
    local d pid
    for d in /proc/[0-9]*; do
        pid=${d#/proc/}
        if [[ "$(readlink "$d/exe" 2>/dev/null)" == "$_vt_binario" ]] && _vt_vivo "$pid"; then
            echo "$pid"
        fi
    done
}

# Sends TERM, waits, then KILL.
_vt_encerrar_pid() {
    local pid=$1 i
    _vt_vivo "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 60; i++)); do
        _vt_vivo "$pid" || return 0
        sleep 0.25
    done
    kill -KILL "$pid" 2>/dev/null || true
    for ((i = 0; i < 20; i++)); do
        _vt_vivo "$pid" || return 0
        sleep 0.25
    done
    return 1
}

# Embedded access (as root) to the security database; the server must be stopped.
_vt_sql_seguranca() {
    isql-fb -q -b -user SYSDBA "$_vt_banco_seguranca" >/dev/null
}

# Checks that whatever listens on the Firebird port listens on loopback only.
_vt_so_loopback() {
    local porta_hex linha local_ estado achou=0
    porta_hex=$(printf '%04X' "$_vt_porta")
    while read -r _ local_ _ estado _; do
        [[ "$estado" == 0A && "${local_##*:}" == "$porta_hex" ]] || continue
        achou=1
        [[ "${local_%%:*}" == 0100007F ]] || return 1
    done < <(tail -n +2 /proc/net/tcp)
    while read -r linha; do
        read -r _ local_ _ estado _ <<<"$linha"
        [[ "$estado" == 0A && "${local_##*:}" == "$porta_hex" ]] || continue
        # ::1 only
        [[ "${local_%%:*}" == 00000000000000000000000001000000 ]] || return 1
    done < <(tail -n +2 /proc/net/tcp6 2>/dev/null)
    ((achou == 1))
}

_vt_parar_servidores() {
    local pid
    # Leftovers of an earlier start that was never stopped.
    if [[ -e "$VARDELO_TESTE_ESTADO/firebird.pid" || -e "$VARDELO_TESTE_ESTADO/pasta" ]]; then
        servidor_teste_parar || true
    fi
    if [[ -x /etc/init.d/firebird3.0 ]]; then
        /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
    fi
    pid=$(_vt_processos_servidor | head -n 1)
    if [[ -n "$pid" ]]; then
        _vt_erro "a Firebird server (pid $pid) is still running; stop it first"
        return 1
    fi
}

servidor_teste_iniciar() {
    if [[ $(id -u) -ne 0 ]]; then
        _vt_erro "must run as root"
        return 1
    fi
    local senha pasta i

    _vt_parar_servidores || return 1

    # The lock directory normally comes from systemd-tmpfiles, which does not run everywhere.
    install -d -o "$_vt_usuario_servidor" -g "$_vt_usuario_servidor" -m 0770 /tmp/firebird || return 1

    mkdir -p "$VARDELO_TESTE_ESTADO" && chmod 0700 "$VARDELO_TESTE_ESTADO" || return 1

    senha=$(od -An -N18 -tx1 /dev/urandom | tr -d ' \n')
    if [[ ${#senha} -ne 36 ]]; then
        _vt_erro "could not read /dev/urandom"
        return 1
    fi
    _vt_sql_seguranca <<SQL || { _vt_erro "could not create the test login"; return 1; }
CREATE OR ALTER USER VARDELO_TESTE PASSWORD '$senha' USING PLUGIN Srp GRANT ADMIN ROLE;
GRANT CREATE DATABASE TO USER VARDELO_TESTE;
COMMIT;
SQL

    pasta=$(mktemp -d /tmp/vardelo-servidor.XXXXXX) || return 1
    chown "$_vt_usuario_servidor:$_vt_usuario_servidor" "$pasta" && chmod 0770 "$pasta" || return 1
    echo "$pasta" >"$VARDELO_TESTE_ESTADO/pasta"

    start-stop-daemon --start --background --make-pidfile \
        --pidfile "$VARDELO_TESTE_ESTADO/firebird.pid" \
        --chuid "$_vt_usuario_servidor:$_vt_usuario_servidor" \
        --exec "$_vt_binario" || { _vt_erro "could not start $_vt_binario"; return 1; }

    for ((i = 0; ; i++)); do
        if ISC_USER=VARDELO_TESTE ISC_PASSWORD="$senha" \
            fbsvcmgr 127.0.0.1:service_mgr info_server_version >/dev/null 2>&1; then
            break
        fi
        if ! _vt_vivo "$(cat "$VARDELO_TESTE_ESTADO/firebird.pid")" || ((i >= 120)); then
            _vt_erro "server did not accept connections; end of /var/log/firebird/firebird3.0.log:"
            tail -n 20 /var/log/firebird/firebird3.0.log >&2 || true
            servidor_teste_parar
            return 1
        fi
        sleep 0.25
    done

    if ! _vt_so_loopback; then
        _vt_erro "server listens beyond 127.0.0.1; set RemoteBindAddress = localhost in /etc/firebird/3.0/firebird.conf"
        servidor_teste_parar
        return 1
    fi

    export VARDELO_TESTE_SERVIDOR=127.0.0.1
    export VARDELO_TESTE_USUARIO=VARDELO_TESTE
    export VARDELO_TESTE_SENHA="$senha"
    export VARDELO_TESTE_PASTA_SERVIDOR="$pasta"
    rm -f "$VARDELO_TESTE_ESTADO/ambiente"
    (
        umask 077
        {
            printf 'export VARDELO_TESTE_SERVIDOR=%q\nexport VARDELO_TESTE_USUARIO=%q\n' \
                "$VARDELO_TESTE_SERVIDOR" "$VARDELO_TESTE_USUARIO"
            printf 'export VARDELO_TESTE_SENHA=%q\nexport VARDELO_TESTE_PASTA_SERVIDOR=%q\n' \
                "$VARDELO_TESTE_SENHA" "$VARDELO_TESTE_PASTA_SERVIDOR"
        } >"$VARDELO_TESTE_ESTADO/ambiente"
    )
    echo "servidor-teste: Firebird listening on 127.0.0.1:$_vt_porta as user $_vt_usuario_servidor; folder $pasta"
}

servidor_teste_parar() {
    local ok=0 pasta
    if [[ -r "$VARDELO_TESTE_ESTADO/firebird.pid" ]]; then
        _vt_encerrar_pid "$(cat "$VARDELO_TESTE_ESTADO/firebird.pid")" || ok=1
        rm -f "$VARDELO_TESTE_ESTADO/firebird.pid"
    fi
    if ((ok == 0)) && [[ -z "$(_vt_processos_servidor)" ]]; then
        # Separate runs: -b stops a script at its first error, and either part may be gone already.
        _vt_sql_seguranca <<<"REVOKE CREATE DATABASE FROM USER VARDELO_TESTE; COMMIT;" 2>/dev/null || true
        _vt_sql_seguranca <<<"DROP USER VARDELO_TESTE USING PLUGIN Srp; COMMIT;" 2>/dev/null ||
            _vt_erro "could not drop the test login"
    fi
    if [[ -r "$VARDELO_TESTE_ESTADO/pasta" ]]; then
        pasta=$(cat "$VARDELO_TESTE_ESTADO/pasta")
        [[ "$pasta" == /tmp/vardelo-servidor.* ]] && rm -rf -- "$pasta"
        rm -f "$VARDELO_TESTE_ESTADO/pasta"
    fi
    rm -f "$VARDELO_TESTE_ESTADO/ambiente"
    unset VARDELO_TESTE_SERVIDOR VARDELO_TESTE_USUARIO VARDELO_TESTE_SENHA VARDELO_TESTE_PASTA_SERVIDOR
    return $ok
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    set -euo pipefail
    case "${1:-}" in
    start) servidor_teste_iniciar ;;
    stop) servidor_teste_parar ;;
    *)
        echo "usage: $0 start|stop   (or source it and call servidor_teste_iniciar / servidor_teste_parar)" >&2
        exit 2
        ;;
    esac
fi
