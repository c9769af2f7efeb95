#!/usr/bin/env bash
# Times vardelo-cli on large generated installations and prints a Markdown table.
# For each size N (default "5000 20000", or $VARDELO_BENCH_TAMANHOS): makes the two databases
# with N clients (vardelo-bench-bancos), runs the preview (--simular) and the integrated merge
# under /usr/bin/time -v, and checks that a second preview finds no group left.
# Then, unless VARDELO_BENCH_CALLGRIND=0, counts the merge's instructions with callgrind on
# $VARDELO_BENCH_CALLGRIND clients (default 1000) and splits them by Firebird API call.
# The databases are embedded files in a temporary folder (forced writes on, as created).
# With VARDELO_BENCH_CLI_ANTES naming another build of vardelo-cli (say, one from before the
# merge journal), its merge is timed on a copy of the same pair and the ratio printed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ ! -x /usr/bin/time ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends time >/dev/null
    else
        echo "mede.sh: /usr/bin/time is missing (apt-get install time)" >&2
        exit 1
    fi
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vardelo-cli vardelo-bench-bancos >/dev/null
cli=$PWD/build/cli/vardelo-cli
gera=$PWD/build/bench/vardelo-bench-bancos

tamanhos=${VARDELO_BENCH_TAMANHOS:-5000 20000}
nCallgrind=${VARDELO_BENCH_CALLGRIND:-1000}
tmp=$(mktemp -d /tmp/vardelo-bench.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

# Embedded access: the engine opens the files itself and checks no password.
export ISC_USER=SYSDBA ISC_PASSWORD=bench LC_ALL=C.UTF-8

# Value of a /usr/bin/time -v line.
campo() { grep -F "$2" "$1" | sed 's/.*: //'; }
# Wall time in seconds from "h:mm:ss" or "m:ss.cc".
segundos() {
    awk -F: '{ if (NF == 3) print $1 * 3600 + $2 * 60 + $3; else print $1 * 60 + $2 }' <<<"$1"
}
mb() { awk '{ printf "%.0f", $1 / 1024 }' <<<"$1"; }

linhas=()
for n in $tamanhos; do
    suite=$tmp/n$n
    mkdir -p "$suite"
    echo "== N=$n: generating" >&2
    /usr/bin/time -v -o "$tmp/gera$n.time" "$gera" --volume "$n" "$suite" >"$tmp/gera$n.txt"
    cat "$tmp/gera$n.txt" >&2
    cp -a "$suite" "$tmp/n$n.original"

    echo "== N=$n: preview" >&2
    /usr/bin/time -v -o "$tmp/previa$n.time" "$cli" --simular --pasta "$suite" \
        >"$tmp/previa$n.txt" 2>"$tmp/previa$n.err"
    echo "== N=$n: merge" >&2
    /usr/bin/time -v -o "$tmp/merge$n.time" "$cli" --pasta "$suite" >"$tmp/merge$n.txt" 2>"$tmp/merge$n.err"
    cat "$tmp/merge$n.txt" >&2
    "$cli" --simular --pasta "$suite" >"$tmp/depois$n.txt" 2>/dev/null
    antes="-"
    if [[ -n "${VARDELO_BENCH_CLI_ANTES:-}" ]]; then
        echo "== N=$n: merge with $VARDELO_BENCH_CLI_ANTES" >&2
        cp -a "$tmp/n$n.original" "$tmp/n$n.antes"
        # The settings files of the copy must name the copy's databases.
        for s in "Zirel Quenlo" "Zirel Financeiro"; do
            printf '[BANCO]\nCAMINHOLOCAL=%s\n' "$tmp/n$n.antes/$s/zireldb/ZIRELDB.FDB" >"$tmp/n$n.antes/$s/BaseZirel.ini"
        done
        /usr/bin/time -v -o "$tmp/antes$n.time" "$VARDELO_BENCH_CLI_ANTES" --pasta "$tmp/n$n.antes" >/dev/null 2>&1
        antes=$(segundos "$(campo "$tmp/antes$n.time" 'Elapsed (wall clock)')")
        rm -rf "$tmp/n$n.antes"
    fi
    restantes=$(grep -o 'Simulação concluída: [0-9]*' "$tmp/depois$n.txt" | grep -o '[0-9]*$')

    grupos=$(grep -o 'Totais: [0-9]* grupos' "$tmp/previa$n.txt" | grep -o '[0-9]*')
    duplicatas=$(grep -o '[0-9]* duplicatas$' "$tmp/previa$n.txt" | grep -o '^[0-9]*')
    # Every statement the merge runs is listed once in the preview, and each is prepared anew.
    comandos=$(grep -cE '^    [A-Za-z]+ TB_[A-Za-z]+: ' "$tmp/previa$n.txt")
    alteradas=$(grep -E '^  TB_[A-Za-z]+: [0-9]+ linhas' "$tmp/previa$n.txt" | awk '{ s += $2 } END { print s }')
    unificados=$(grep -o 'Foram unificados [0-9]*' "$tmp/merge$n.txt" | grep -o '[0-9]*$')

    g=$(segundos "$(campo "$tmp/gera$n.time" 'Elapsed (wall clock)')")
    p=$(segundos "$(campo "$tmp/previa$n.time" 'Elapsed (wall clock)')")
    pm=$(mb "$(campo "$tmp/previa$n.time" 'Maximum resident set size')")
    m=$(segundos "$(campo "$tmp/merge$n.time" 'Elapsed (wall clock)')")
    mu=$(campo "$tmp/merge$n.time" 'User time (seconds)')
    ms=$(campo "$tmp/merge$n.time" 'System time (seconds)')
    mm=$(mb "$(campo "$tmp/merge$n.time" 'Maximum resident set size')")
    linhasPorSegundo=$(awk -v a="$alteradas" -v t="$m" 'BEGIN { printf "%.0f", a / t }')
    duplicatasPorSegundo=$(awk -v a="$duplicatas" -v t="$m" 'BEGIN { printf "%.0f", a / t }')
    comandosPorSegundo=$(awk -v a="$comandos" -v t="$m" 'BEGIN { printf "%.0f", a / t }')
    diario=$(du -k "$suite"/Vardelo/*.sqlite 2>/dev/null | awk '{ s += $1 } END { printf "%.1f", s / 1024 }')
    razao=$(awk -v a="$antes" -v m="$m" 'BEGIN { if (a == "-") print "-"; else printf "%.2f", m / a }')
    linhas+=("| $n | $unificados | $duplicatas | $comandos | $alteradas | $g | $p | $pm | $m | $mu + $ms | $mm | $linhasPorSegundo | $duplicatasPorSegundo | $comandosPorSegundo | $restantes | $diario | $antes | $razao |")
done

echo
echo "| clientes | grupos unificados | duplicatas | comandos (= preparos) | linhas alteradas | geração (s) | prévia (s) | prévia RSS (MB) | unificação (s) | CPU user + sys (s) | RSS máx. (MB) | linhas/s | duplicatas/s | comandos/s | grupos restantes | diário (MB) | unificação, CLI_ANTES (s) | razão |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${linhas[@]}"

if [[ "$nCallgrind" != 0 ]] && command -v valgrind >/dev/null; then
    suite=$tmp/callgrind
    mkdir -p "$suite"
    echo "== callgrind: N=$nCallgrind" >&2
    "$gera" --volume "$nCallgrind" "$suite" >&2
    inicio=$(date +%s)
    timeout 600 valgrind --tool=callgrind --callgrind-out-file="$tmp/callgrind.out" \
        "$cli" --pasta "$suite" >"$tmp/callgrind.txt" 2>"$tmp/callgrind.err" || true
    echo "== callgrind took $(($(date +%s) - inicio)) s" >&2
    if [[ -s "$tmp/callgrind.out" ]]; then
        callgrind_annotate --inclusive=yes --threshold=100 --auto=no "$tmp/callgrind.out" >"$tmp/callgrind.ann" 2>/dev/null
        total=$(grep -m1 -E 'PROGRAM TOTALS' "$tmp/callgrind.ann" | awk '{ gsub(",", "", $1); print $1 }')
        echo
        echo "callgrind, integrated merge of $nCallgrind clients: $total instructions in total"
        echo
        echo "| função (inclusiva) | instruções | % |"
        echo "|---|---:|---:|"
        for f in 'cli/main.cpp:main [' 'Unificador::Unifica(vardelo' 'vardelo::Consulta::Open() [' \
            'Unificador::MesclaDuplicata(' 'vardelo::ExecutaRotina(' '???:isc_attach_database [' \
            '???:isc_dsql_prepare [' '???:isc_dsql_describe_bind [' '???:isc_dsql_execute [' '???:isc_dsql_fetch [' \
            '???:isc_dsql_sql_info [' '???:isc_dsql_free_statement [' '???:isc_commit_transaction [' \
            '???:isc_detach_database ['; do
            linha=$(grep -F "$f" "$tmp/callgrind.ann" | grep -v '=>' | head -1 || true)
            [[ -z "$linha" ]] && continue
            ir=$(awk '{ gsub(",", "", $1); print $1 }' <<<"$linha")
            nome=$(sed -E 's/^ *[0-9,]+ +(\([^)]*\) +)?//; s/ \[.*//; s/^[^:]*:(vardelo::)?//; s/\(.*//' <<<"$linha")
            awk -v f="$nome" -v i="$ir" -v t="$total" 'BEGIN { printf "| `%s` | %.0f | %.1f |\n", f, i, 100 * i / t }'
        done
        cp "$tmp/callgrind.ann" "${VARDELO_BENCH_ANOTACAO:-/tmp/vardelo-callgrind.txt}"
        echo
        echo "Full annotation: ${VARDELO_BENCH_ANOTACAO:-/tmp/vardelo-callgrind.txt}"
    fi
fi
