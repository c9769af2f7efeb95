#!/usr/bin/env bash
# Times the integrated merge of the build from before the merge journal against today's, at N
# clients (default 20000, or $VARDELO_DIARIO_CLIENTES), embedded and through a private loopback
# server, and prints one Markdown table per access.
#
# Variants, each on a fresh copy of one generated pair, all with --sem-verificacao (the check of
# dangling references reads every table twice and is not part of the merge):
#   antes        the build from before the journal (it has only the per-call path)
#   por-comando  today's vardelo-cli --protocolo-por-comando (per-call path, with the journal)
#   blocos       today's vardelo-cli (batches in EXECUTE BLOCKs, with the journal)
# Each round runs every variant once per access, in an order rotated from round to round;
# $VARDELO_DIARIO_RODADAS rounds (default 3). The load average is printed before each round.
#
# The build from before: $VARDELO_DIARIO_CLI_ANTES names one; otherwise commit
# $VARDELO_DIARIO_COMMIT_ANTES (default 00ca156: d9f82ef, the last commit before the journal,
# plus only the --sem-verificacao option) is extracted into a temporary folder under /tmp and
# its vardelo-cli built there (a few minutes on 2 cores).
# $VARDELO_DIARIO_ACESSOS picks the accesses (default "embutido servidor"). The server is the
# private one of scripts/servidor-teste.sh, reached as 127.0.0.1/PORT:path with its test login;
# the machine's own server is never used. Through the server the table adds the server's CPU
# time per run, and (unless VARDELO_DIARIO_IDAS=0, and when strace is installed) one more
# untimed run of each variant counts the client's socket reads, about one per round trip.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

if [[ ! -x /usr/bin/time ]]; then
    echo "mede-diario.sh: /usr/bin/time is missing (apt-get install time)" >&2
    exit 1
fi

clientes=${VARDELO_DIARIO_CLIENTES:-20000}
rodadas=${VARDELO_DIARIO_RODADAS:-3}
acessos=${VARDELO_DIARIO_ACESSOS:-embutido servidor}
tmp=$(mktemp -d /tmp/vardelo-diario.XXXXXX)

# shellcheck source=scripts/servidor-teste.sh
source scripts/servidor-teste.sh
limpa() {
    servidor_teste_parar >/dev/null 2>&1 || true
    rm -rf "$tmp"
}
trap limpa EXIT

echo "== building today's vardelo-cli" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vardelo-cli vardelo-bench-bancos >/dev/null
cli=$raiz/build/cli/vardelo-cli
gera=$raiz/build/bench/vardelo-bench-bancos

antes=${VARDELO_DIARIO_CLI_ANTES:-}
if [[ -z "$antes" ]]; then
    commit=${VARDELO_DIARIO_COMMIT_ANTES:-00ca156}
    echo "== building vardelo-cli of $commit in $tmp/antes" >&2
    mkdir -p "$tmp/antes"
    git archive "$commit" | tar -x -C "$tmp/antes"
    cmake -S "$tmp/antes" -B "$tmp/antes/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$tmp/antes/build" -j2 --target vardelo-cli >/dev/null
    antes=$tmp/antes/build/cli/vardelo-cli
fi

# Every run's client library reads the private server's configuration (no Loopback provider,
# so a failed embedded open is never retried through the machine's server on localhost).
servidor_teste_iniciar >&2
export LC_ALL=C.UTF-8

echo "== N=$clientes: generating" >&2
"$gera" --volume "$clientes" "$tmp/original" >"$tmp/gera.txt"
cat "$tmp/gera.txt" >&2

# The pair is made embedded, owned by SYSDBA; the server's test login gets every right on its
# tables, the same for every variant.
for s in "Zirel Quenlo" "Zirel Financeiro"; do
    servidor_teste_conceder "$tmp/original/$s/zireldb/ZIRELDB.FDB"
done

campo() { grep -F "$2" "$1" | sed 's/.*: //'; }
segundos() {
    awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }' <<<"$1"
}

# A fresh copy of the pair for one run, its settings files naming the copy's databases: a file
# path (embedded) or the private server's name for it (the server's user must own the copy).
copia() {
    local acesso=$1 destino=$2 prefixo='' s
    rm -rf "$destino"
    cp -a "$tmp/original" "$destino"
    if [[ $acesso == servidor ]]; then
        prefixo="$VARDELO_TESTE_SERVIDOR/$VARDELO_TESTE_PORTA:"
        if [[ $(id -u) -eq 0 ]] && id -u firebird >/dev/null 2>&1; then
            chown -R firebird:firebird "$destino"
        fi
    fi
    for s in "Zirel Quenlo" "Zirel Financeiro"; do
        printf '[BANCO]\nCAMINHOLOCAL=%s%s\n' "$prefixo" "$destino/$s/zireldb/ZIRELDB.FDB" >"$destino/$s/BaseZirel.ini"
    done
}

variantes=(antes por-comando blocos)

# Sets pasta and the login for an access.
acesso_de() {
    if [[ $1 == servidor ]]; then
        pasta=$VARDELO_TESTE_PASTA_SERVIDOR/suite
        export ISC_USER=$VARDELO_TESTE_USUARIO ISC_PASSWORD=$VARDELO_TESTE_SENHA
    else
        pasta=$tmp/suite
        # Embedded access: the engine opens the files itself and checks no password.
        export ISC_USER=SYSDBA ISC_PASSWORD=bench
    fi
}

# Sets comando for a variant on the copy in $pasta.
comando_de() {
    case $1 in
    antes) comando=("$antes" --pasta "$pasta" --sem-verificacao) ;;
    por-comando) comando=("$cli" --pasta "$pasta" --sem-verificacao --protocolo-por-comando) ;;
    blocos) comando=("$cli" --pasta "$pasta" --sem-verificacao) ;;
    esac
}

# Stops the script when a run failed or did not finish its merge.
confere() {
    local status=$1 descricao=$2
    if [[ $status -ne 0 ]] || ! grep -q 'Foram unificados' "$tmp/run.out"; then
        echo "mede-diario.sh: $descricao failed (exit $status):" >&2
        tail -n 20 "$tmp/run.out" "$tmp/run.err" >&2
        exit 1
    fi
}

# CPU seconds (user + system) the private server has used so far.
cpu_servidor() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' \
        "/proc/$(cat "$VARDELO_TESTE_ESTADO/estado/firebird.pid")/stat"
}

echo "rodada acesso variante parede usuario sistema rss_kb diario_kb servidor_s" >"$tmp/tempos.txt"
: >"$tmp/cargas.txt"
for ((r = 0; r < rodadas; r++)); do
    echo "rodada $((r + 1)): $(uptime)" | tee -a "$tmp/cargas.txt" >&2
    for acesso in $acessos; do
        acesso_de "$acesso"
        for ((i = 0; i < ${#variantes[@]}; i++)); do
            v=${variantes[$(((i + r) % ${#variantes[@]}))]}
            copia "$acesso" "$pasta"
            comando_de "$v"
            echo "== round $((r + 1)), $acesso, $v" >&2
            antesServidor=$(cpu_servidor)
            status=0
            /usr/bin/time -v -o "$tmp/run.time" "${comando[@]}" >"$tmp/run.out" 2>"$tmp/run.err" || status=$?
            confere "$status" "$acesso $v"
            servidor=-
            if [[ $acesso == servidor ]]; then
                servidor=$(awk -v a="$antesServidor" -v d="$(cpu_servidor)" 'BEGIN { printf "%.2f", d - a }')
            fi
            diario=0 # the build from before writes none
            if compgen -G "$pasta/Vardelo/*.sqlite" >/dev/null; then
                diario=$(du -k "$pasta"/Vardelo/*.sqlite | awk '{ s += $1 } END { print s }')
            fi
            echo "$((r + 1)) $acesso $v $(segundos "$(campo "$tmp/run.time" 'Elapsed (wall clock)')")" \
                "$(campo "$tmp/run.time" 'User time (seconds)') $(campo "$tmp/run.time" 'System time (seconds)')" \
                "$(campo "$tmp/run.time" 'Maximum resident set size') $diario $servidor" >>"$tmp/tempos.txt"
            tail -n 1 "$tmp/tempos.txt" >&2
            rm -rf "$pasta"
        done
    done
done
echo "fim: $(uptime)" | tee -a "$tmp/cargas.txt" >&2

# Round trips through the server, which latency and load do not change: one more run of each
# variant under strace, counting the client's reads from its socket (recvfrom: the client
# waiting for the server's answer, about one per round trip) and its writes (sendto).
idas=()
if [[ " $acessos " == *" servidor "* && ${VARDELO_DIARIO_IDAS:-1} != 0 ]] && command -v strace >/dev/null; then
    acesso_de servidor
    for v in "${variantes[@]}"; do
        copia servidor "$pasta"
        comando_de "$v"
        echo "== round trips, $v (strace)" >&2
        status=0
        strace -f -c -o "$tmp/run.strace" -e trace=sendto,recvfrom "${comando[@]}" >"$tmp/run.out" 2>"$tmp/run.err" ||
            status=$?
        confere "$status" "servidor $v under strace"
        idas+=("$v $(awk '$NF == "recvfrom" { r = $4 } $NF == "sendto" { s = $4 } END { print r + 0, s + 0 }' "$tmp/run.strace")")
        rm -rf "$pasta"
    done
fi

duplicatas=$(grep -o 'duplicatas=[0-9]*' "$tmp/gera.txt" | grep -o '[0-9]*')
echo
echo "Integrated merge of $clientes clients ($(grep -o 'grupos=[0-9]*' "$tmp/gera.txt"), $duplicatas duplicates),"
echo "$rodadas alternating rounds, --sem-verificacao. Load average:"
echo
sed 's/^/    /' "$tmp/cargas.txt"
for acesso in $acessos; do
    echo
    echo "$acesso:"
    echo
    echo "| variante | parede (s) | média (s) | razão (média / antes) | CPU do cliente, user + sys, média (s) | CPU do servidor, média (s) | RSS máx. (MB) | diário (MB) |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    awk -v a="$acesso" '
        NR > 1 && $2 == a {
            n[$3]++; s[$3] += $4; c[$3] += $5 + $6; sv[$3] += $9
            p[$3] = p[$3] (p[$3] == "" ? "" : " / ") sprintf("%.1f", $4)
            if ($7 > m[$3]) m[$3] = $7
            if ($8 > d[$3]) d[$3] = $8
        }
        END {
            base = s["antes"] / n["antes"]
            split("antes por-comando blocos", ordem, " ")
            for (i = 1; i <= 3; i++) {
                v = ordem[i]
                if (!n[v]) continue
                servidor = a == "servidor" ? sprintf("%.1f", sv[v] / n[v]) : "-"
                printf "| %s | %s | %.1f | %.2f | %.1f | %s | %.0f | %.1f |\n", v, p[v], s[v] / n[v],
                    (s[v] / n[v]) / base, c[v] / n[v], servidor, m[v] / 1024, d[v] / 1024
            }
        }' "$tmp/tempos.txt"
done
if ((${#idas[@]} > 0)); then
    echo
    echo "Round trips through the server (one run each under strace):"
    echo
    echo "| variante | recvfrom | por duplicata | sendto |"
    echo "|---|---:|---:|---:|"
    for linha in "${idas[@]}"; do
        read -r v recv send <<<"$linha"
        awk -v v="$v" -v r="$recv" -v s="$send" -v d="$duplicatas" \
            'BEGIN { printf "| %s | %d | %.1f | %d |\n", v, r, r / d, s }'
    done
fi
