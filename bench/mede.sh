#!/usr/bin/env bash
# Measures the integrated merge, made in several ways on fresh copies of the same generated
# installation, by embedded access and through a private Firebird server on loopback (the test
# server of scripts/servidor-teste.sh, started here and stopped at the end; the machine's own
# server is never touched), and prints Markdown tables.
#
# Ways (VARDELO_BENCH_MANEIRAS, default all but cli-antes):
#   cli                   vardelo-cli's merge (batched engine), with its journal
#   cli-por-comando       vardelo-cli --protocolo-por-comando: the window's per-call path, with
#                         its journal
#   lotes-sem-imagens     the same merge as cli without the journal's reads (bench/Unifica.cpp:
#                         the same Unificador; its journal keeps the row counts and reads no
#                         before-images)
#   por-comando-sem-imagens   the same for the per-call path
#   por-comando-sem-diario    the per-call path with no journal: no row counts asked for
#   rotinas               the statement routines alone over the plan (bench/ExecutaPlano.cpp):
#                         the group reads and the statements, no savepoints, no counts
#   isql                  an isql script, one statement per line (bench/GeraRoteiros.cpp)
#   blocos                an isql script of server-side EXECUTE BLOCKs, per database
#   cli-antes             only when VARDELO_BENCH_CLI_ANTES names another vardelo-cli: its merge
# Every vardelo-cli run has --sem-verificacao (the dangling-reference check reads whole tables
# twice and is not part of what the other ways do). All make the same merge: the plan comes from
# vardelo-cli's preview report of the same databases. After the first run of each way the tables'
# row counts and checksums (bench/soma-*.sql) must equal those of the first way.
#
# Per size N (VARDELO_BENCH_TAMANHOS, default 20000), mode (VARDELO_BENCH_MODOS, default
# "embutido loopback") and way, the run is repeated VARDELO_BENCH_REPETICOES times (default 3;
# modes and ways alternate, the ways' order rotating) and the medians are shown: wall time, the
# client's CPU (user + sys), the server's CPU (loopback), the client's peak memory. Round trips
# come from one more run of each way through a counting relay (bench/Relay.cpp) in front of the
# server (VARDELO_BENCH_IDAS=0 skips it); they do not depend on the machine's load.
# With VARDELO_BENCH_SONDA=1 the round-trip probe (bench/Idas.cpp) runs first.
# Every measured value, with the load average at each run's start, is also written to
# $VARDELO_BENCH_SAIDA (default /tmp/vardelo-bench.tsv).
# VARDELO_BENCH_ESCRITA=async turns forced writes off in the generated databases (gfix -write
# async): on a busy or slow disk the synchronous page writes otherwise weigh on every way alike.
# VARDELO_BENCH_CALLGRIND=N (default 0: off) also counts the instructions of the integrated
# merge of N clients with callgrind, split by Firebird API call.
set -euo pipefail
cd "$(dirname "$0")/.."
fontes=$PWD

if [[ ! -x /usr/bin/time ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null
    else
        echo "mede.sh: /usr/bin/time is missing (apt-get install time)" >&2
        exit 1
    fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vardelo-cli vardelo-bench-bancos vardelo-bench-relay vardelo-bench-roteiros \
    vardelo-bench-rotinas vardelo-bench-unifica vardelo-bench-idas >/dev/null
cli=$PWD/build/cli/vardelo-cli
gera=$PWD/build/bench/vardelo-bench-bancos
relay=$PWD/build/bench/vardelo-bench-relay
roteiros=$PWD/build/bench/vardelo-bench-roteiros
rotinas=$PWD/build/bench/vardelo-bench-rotinas
unifica=$PWD/build/bench/vardelo-bench-unifica
idas=$PWD/build/bench/vardelo-bench-idas

tamanhos=${VARDELO_BENCH_TAMANHOS:-20000}
repeticoes=${VARDELO_BENCH_REPETICOES:-3}
modos=${VARDELO_BENCH_MODOS:-embutido loopback}
cliAntes=${VARDELO_BENCH_CLI_ANTES:-}
padrao="cli cli-por-comando lotes-sem-imagens por-comando-sem-imagens por-comando-sem-diario rotinas isql blocos"
[[ -n "$cliAntes" ]] && padrao="cli-antes $padrao"
read -r -a maneiras <<<"${VARDELO_BENCH_MANEIRAS:-$padrao}"
nCallgrind=${VARDELO_BENCH_CALLGRIND:-0}
saida=${VARDELO_BENCH_SAIDA:-/tmp/vardelo-bench.tsv}

# The test server: its own root (FIREBIRD, whose providers leave out Loopback, so a failed
# embedded open never reaches the machine's server), lock folder, login and port.
source "$fontes/scripts/servidor-teste.sh"
trap 'servidor_teste_parar || true' EXIT
servidor_teste_iniciar >&2
pidServidor=$(cat "$VARDELO_TESTE_ESTADO/estado/firebird.pid")
# The test login makes and owns the databases (embedded access checks no password) and works on
# them both ways.
export ISC_USER=$VARDELO_TESTE_USUARIO ISC_PASSWORD=$VARDELO_TESTE_SENHA LC_ALL=C.UTF-8
# The copies live where the server (its own user) may write.
tmp=$(mktemp -d "$VARDELO_TESTE_PASTA_SERVIDOR/bench.XXXXXX")
chmod 0777 "$tmp"
dono=$(stat -c %U "$VARDELO_TESTE_PASTA_SERVIDOR")

# Value of a /usr/bin/time -v line.
campo() { grep -F "$2" "$1" | sed 's/.*: //'; }
# Wall time in seconds from "h:mm:ss" or "m:ss.cc".
segundos() {
    awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }' <<<"$1"
}
# CPU seconds (user + sys) of the server so far.
cpuServidor() {
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); print ($12 + $13) / hz }' "/proc/$pidServidor/stat"
}
carga() { cut -d' ' -f1 /proc/loadavg; }
mediana() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
faixa() { sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { if (NR > 1) printf "%s–%s", a, b }'; }

# The database names of a copy of the installation, for a mode (and a relay's port), also
# written into its settings files.
nomes() {
    local pasta=$1 modo=$2 porta=${3:-$VARDELO_TESTE_PORTA} prefixo=""
    [[ "$modo" == loopback ]] && prefixo="127.0.0.1/$porta:"
    zirel="$prefixo$pasta/Zirel Quenlo/zireldb/ZIRELDB.FDB"
    financeiro="$prefixo$pasta/Zirel Financeiro/zireldb/ZIRELDB.FDB"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$zirel" >"$pasta/Zirel Quenlo/BaseZirel.ini"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$financeiro" >"$pasta/Zirel Financeiro/BaseZirel.ini"
}

# Row counts and checksums of both databases of a copy.
somas() {
    isql-fb -q "$zirel" -i "$fontes/bench/soma-zirel.sql" 2>&1
    isql-fb -q "$financeiro" -i "$fontes/bench/soma-financeiro.sql" 2>&1
}

# Runs one way on a fresh copy of $original. Arguments: way, mode, relay port ("" for none).
# Sets: parede, cpu, cpuSrv, rss (MB); idas when through the relay.
executa() {
    local maneira=$1 modo=$2 portaRelay=$3 run=$tmp/run comando=() relayPid=""
    rm -rf "$run"
    cp -a "$original" "$run"
    chown -R "$dono" "$run"
    nomes "$run" "$modo" "${portaRelay:-$VARDELO_TESTE_PORTA}"
    case $maneira in
    cli) comando=("$cli" --sem-verificacao --pasta "$run") ;;
    cli-por-comando) comando=("$cli" --sem-verificacao --protocolo-por-comando --pasta "$run") ;;
    cli-antes) comando=("$cliAntes" --sem-verificacao --pasta "$run") ;;
    lotes-sem-imagens) comando=("$unifica" "$run") ;;
    por-comando-sem-imagens) comando=("$unifica" "$run" --protocolo-por-comando) ;;
    por-comando-sem-diario) comando=("$unifica" "$run" --protocolo-por-comando --sem-diario) ;;
    rotinas) comando=("$rotinas" "$plano" "$zirel" "$financeiro") ;;
    isql | blocos)
        "$roteiros" "$plano" "$zirel" "$financeiro" "$run/roteiros" >/dev/null
        comando=(isql-fb -q -i "$run/roteiros/$maneira.sql")
        ;;
    *) echo "mede.sh: unknown way $maneira" >&2; exit 1 ;;
    esac
    if [[ -n "$portaRelay" ]]; then
        rm -f "$tmp/relay.out"
        "$relay" --destino "$VARDELO_TESTE_PORTA" --porta "$portaRelay" >"$tmp/relay.out" &
        relayPid=$!
        until grep -q '^porta=' "$tmp/relay.out" 2>/dev/null; do sleep 0.05; done
    fi
    local srv0 srv1
    cargaInicio=$(carga)
    srv0=$(cpuServidor)
    if ! /usr/bin/time -v -o "$tmp/time" "${comando[@]}" >"$tmp/out" 2>"$tmp/err"; then
        echo "mede.sh: $maneira ($modo) failed:" >&2
        tail -5 "$tmp/err" "$tmp/out" >&2
        exit 1
    fi
    srv1=$(cpuServidor)
    if [[ -n "$relayPid" ]]; then
        kill -TERM "$relayPid"
        wait "$relayPid" || true
        idas=$(grep -o 'idas_e_voltas=[0-9]*' "$tmp/relay.out" | cut -d= -f2)
    fi
    # isql does not fail its exit status on every refused statement: look at its output too.
    if grep -qiE 'Statement failed|SQLSTATE' "$tmp/out" "$tmp/err"; then
        echo "mede.sh: $maneira ($modo) reported an error:" >&2
        grep -iE -m5 'Statement failed|SQLSTATE' "$tmp/out" "$tmp/err" >&2
        exit 1
    fi
    parede=$(segundos "$(campo "$tmp/time" 'Elapsed (wall clock)')")
    cpu=$(awk -v u="$(campo "$tmp/time" 'User time (seconds)')" -v s="$(campo "$tmp/time" 'System time (seconds)')" \
        'BEGIN { print u + s }')
    cpuSrv=$(awk -v a="$srv0" -v b="$srv1" 'BEGIN { print b - a }')
    [[ "$modo" == loopback ]] || cpuSrv=""
    rss=$(awk '{ printf "%.0f", $1 / 1024 }' <<<"$(campo "$tmp/time" 'Maximum resident set size')")
}

# A TCP port nobody listens on, for the relay.
portaLivre() {
    local p usadas
    usadas=$(awk 'NR > 1 { split($2, a, ":"); print a[2] }' /proc/net/tcp /proc/net/tcp6)
    for ((p = 41000; p < 42000; p++)); do
        grep -qx "$(printf '%04X' "$p")" <<<"$usadas" || { echo "$p"; return 0; }
    done
    return 1
}

: >"$saida"
echo -e "clientes\tmodo\tmaneira\trepeticao\tparede\tcpu\tcpu_servidor\trss_mb\tidas\tcarga" >>"$saida"
echo "Machine: $(nproc) cores, load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)."

if [[ "${VARDELO_BENCH_SONDA:-0}" != 0 ]]; then
    echo "== probe: embedded" >&2
    echo
    echo "Embedded: one update run many times in each way (two rounds)."
    "$idas" --embutido
    echo "== probe: loopback" >&2
    echo
    echo "Loopback: what each client call costs, then one update run many times in each way."
    "$idas"
fi

for n in $tamanhos; do
    original=$tmp/n$n/original
    mkdir -p "$original"
    echo "== N=$n: generating" >&2
    "$gera" --volume "$n" "$original" >&2
    if [[ "${VARDELO_BENCH_ESCRITA:-sync}" == async ]]; then
        for banco in "$original"/*/zireldb/ZIRELDB.FDB; do
            gfix -write async "$banco"
        done
    fi
    echo "== N=$n: plan (preview)" >&2
    cp -a "$original" "$tmp/previa"
    nomes "$tmp/previa" embutido
    plano=$tmp/n$n/plano.csv
    "$cli" --simular --sem-verificacao --pasta "$tmp/previa" --relatorio "$plano" >"$tmp/n$n/previa.txt" 2>/dev/null
    rm -rf "$tmp/previa"
    grupos=$(grep -o 'Totais: [0-9]* grupos' "$tmp/n$n/previa.txt" | grep -o '[0-9]*')
    contas=$("$roteiros" "$plano" z f "$tmp/n$n/roteiros")
    duplicatas=$(grep -o 'duplicatas=[0-9]*' <<<"$contas" | cut -d= -f2)
    comandos=$(grep -o 'comandos=[0-9]*' <<<"$contas" | cut -d= -f2)
    echo "== N=$n: $grupos groups, $duplicatas duplicates, $comandos statements ($contas)" >&2

    referencia=""
    cargas=()
    for ((r = 1; r <= repeticoes; r++)); do
        for modo in $modos; do
            k=${#maneiras[@]}
            for ((i = 0; i < k; i++)); do
                maneira=${maneiras[$(((i + r - 1) % k))]}
                echo "== N=$n $modo $maneira: run $r (load $(carga))" >&2
                executa "$maneira" "$modo" ""
                cargas+=("$cargaInicio")
                echo -e "$n\t$modo\t$maneira\t$r\t$parede\t$cpu\t$cpuSrv\t$rss\t\t$cargaInicio" >>"$saida"
                if [[ $r == 1 && "$maneira" != cli-antes ]]; then
                    somas >"$tmp/soma"
                    if [[ -z "$referencia" ]]; then
                        referencia=$(cat "$tmp/soma")
                    elif [[ "$(cat "$tmp/soma")" != "$referencia" ]]; then
                        echo "mede.sh: $maneira ($modo) left different databases:" >&2
                        diff <(echo "$referencia") "$tmp/soma" >&2 || true
                        exit 1
                    fi
                fi
            done
        done
    done
    if [[ "${VARDELO_BENCH_IDAS:-1}" != 0 ]]; then
        portaRelay=$(portaLivre)
        for maneira in "${maneiras[@]}"; do
            echo "== N=$n loopback $maneira: through the counting relay" >&2
            executa "$maneira" loopback "$portaRelay"
            echo -e "$n\tloopback-relay\t$maneira\t0\t$parede\t$cpu\t$cpuSrv\t$rss\t$idas\t$cargaInicio" >>"$saida"
        done
    fi

    echo
    echo "N = $n clients: $grupos groups, $duplicatas duplicates, $comandos statements ($contas);" \
        "medians of $repeticoes runs; forced writes ${VARDELO_BENCH_ESCRITA:-sync};" \
        "load average at the runs' starts $(printf '%s\n' "${cargas[@]}" | faixa)."
    echo "Every way left the same row counts and checksums in every table."
    echo
    echo "| mode | way | wall (s) | range (s) | client CPU (s) | server CPU (s) | client peak RSS (MB) | round trips | per statement | wall ÷ isql | wall ÷ blocks |"
    echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for modo in $modos; do
        m() { awk -F'\t' -v n="$n" -v mo="$modo" -v ma="$1" -v c="$2" '$1 == n && $2 == mo && $3 == ma { print $c }' "$saida" | "${3:-mediana}"; }
        isqlParede=$(m isql 5)
        blocosParede=$(m blocos 5)
        for maneira in "${maneiras[@]}"; do
            p=$(m "$maneira" 5)
            idasTotal=""
            [[ "$modo" == loopback ]] &&
                idasTotal=$(awk -F'\t' -v n="$n" -v ma="$maneira" '$1 == n && $2 == "loopback-relay" && $3 == ma { print $9 }' "$saida")
            porComando=""
            [[ -n "$idasTotal" ]] && porComando=$(awk -v a="$idasTotal" -v c="$comandos" 'BEGIN { printf "%.3f", a / c }')
            srv=""
            [[ "$modo" == loopback ]] && srv=$(m "$maneira" 7)
            r1=$(awk -v a="$p" -v b="$isqlParede" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
            r2=$(awk -v a="$p" -v b="$blocosParede" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
            echo "| $modo | $maneira | $p | $(m "$maneira" 5 faixa) | $(m "$maneira" 6) | $srv | $(m "$maneira" 8) | $idasTotal | $porComando | $r1 | $r2 |"
        done
    done
    rm -rf "$tmp/n$n" "$tmp/run"
done

if [[ "$nCallgrind" != 0 ]] && command -v valgrind >/dev/null; then
    suite=$tmp/callgrind
    mkdir -p "$suite"
    echo "== callgrind: N=$nCallgrind" >&2
    "$gera" --volume "$nCallgrind" "$suite" >&2
    for variante in "" --protocolo-por-comando; do
        inicio=$(date +%s)
        rm -rf "$suite.copia" && cp -a "$suite" "$suite.copia"
        nomes "$suite.copia" embutido
        timeout 900 valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" \
            "$cli" --sem-verificacao $variante --pasta "$suite.copia" >"$tmp/callgrind.txt" 2>"$tmp/callgrind.err" || true
        echo "== callgrind ${variante:-(batched)} took $(($(date +%s) - inicio)) s" >&2
        [[ -s "$tmp/callgrind.out" ]] || continue
        callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$tmp/callgrind.out" >"$tmp/callgrind.ann" 2>/dev/null
        total=$(grep -m1 -E 'PROGRAM TOTALS' "$tmp/callgrind.ann" | awk '{ gsub(",", "", $1); print $1 }')
        echo
        echo "callgrind, vardelo-cli --sem-verificacao ${variante} on $nCallgrind clients: $total instructions in total"
        echo
        echo "| function (inclusive) | instructions | % |"
        echo "|---|---:|---:|"
        for f in 'Unificador::Unifica(vardelo' 'Unificador::LeImagens(' 'Unificador::ExecutaBloco(' \
            'vardelo::ExecutaRotina(' 'vardelo::Consulta::Open() [' '???:isc_attach_database [' \
            '???:isc_dsql_prepare [' '???:isc_dsql_prepare_m [' '???:isc_dsql_execute [' '???:isc_dsql_execute2 [' \
            '???:isc_dsql_execute_immediate [' '???:isc_dsql_fetch [' '???:isc_dsql_sql_info [' \
            '???:isc_dsql_free_statement [' '???:isc_commit_transaction ['; do
            linha=$(grep -F "$f" "$tmp/callgrind.ann" | grep -v '=>' | head -1 || true)
            [[ -z "$linha" ]] && continue
            ir=$(awk '{ gsub(",", "", $1); print $1 }' <<<"$linha")
            nome=$(sed -E 's/^ *[0-9,]+ +(\([^)]*\) +)?//; s/ \[.*//; s/^[^:]*:(vardelo::)?//; s/\(.*//' <<<"$linha")
            awk -v f="$nome" -v i="$ir" -v t="$total" 'BEGIN { printf "| `%s` | %.0f | %.1f |\n", f, i, 100 * i / t }'
        done
    done
fi
rm -rf "$tmp"
