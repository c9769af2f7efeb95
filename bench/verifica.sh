#!/usr/bin/env bash
# What the reference check and the discovery of references outside the plan cost: the integrated
# merge of vardelo-cli (batched engine, with its journal) on fresh copies of one generated pair
# (VARDELO_BENCH_TAMANHO clients, default 20000), embedded and through the test server of
# scripts/servidor-teste.sh on loopback (started here, stopped at the end; the machine's own
# server is never touched), side by side:
#   sem-verificacao   --sem-verificacao: discovery only, no check
#   padrao            the default: discovery, then the check of the codes the run deleted
#   completa          --verificacao-completa: every dangling reference counted before and after
#   antes             when VARDELO_BENCH_CLI_ANTES names another vardelo-cli (a build without
#                     the discovery), its merge with --sem-verificacao
#   padrao-antes      that other build's default (its own check)
# VARDELO_BENCH_VARIANTES picks the variants (default: the first three, and antes when given).
# Each variant runs VARDELO_BENCH_REPETICOES times (default 3), variants alternating; prints the
# median wall time and client CPU (user + system: embedded, the engine's too) per mode and
# variant, and their ratios to sem-verificacao. Under load the CPU ratio is the steadier one.
# Then, per mode, on one copy merged with --sem-verificacao, vardelo-bench-verifica splits the
# check's time (attach, discovery, the check read first after the merge and again, detach);
# VARDELO_BENCH_PARTES=0 leaves that out.
set -euo pipefail
cd "$(dirname "$0")/.."
fontes=$PWD

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vardelo-cli vardelo-bench-bancos vardelo-bench-verifica >/dev/null
cli=$PWD/build/cli/vardelo-cli
gera=$PWD/build/bench/vardelo-bench-bancos
partes=$PWD/build/bench/vardelo-bench-verifica
antes=${VARDELO_BENCH_CLI_ANTES:-}
tamanho=${VARDELO_BENCH_TAMANHO:-20000}
repeticoes=${VARDELO_BENCH_REPETICOES:-3}

source "$fontes/scripts/servidor-teste.sh"
trap 'servidor_teste_parar || true' EXIT
servidor_teste_iniciar >&2
export ISC_USER=$VARDELO_TESTE_USUARIO ISC_PASSWORD=$VARDELO_TESTE_SENHA LC_ALL=C.UTF-8
tmp=$(mktemp -d "$VARDELO_TESTE_PASTA_SERVIDOR/verifica.XXXXXX")
chmod 0777 "$tmp"
dono=$(stat -c %U "$VARDELO_TESTE_PASTA_SERVIDOR")

# Points the copy's settings files at its databases, opened directly or through the server.
nomes() {
    local pasta=$1 modo=$2 prefixo=""
    [[ $modo == loopback ]] && prefixo="127.0.0.1/$VARDELO_TESTE_PORTA:"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$prefixo$pasta/Zirel Quenlo/zireldb/ZIRELDB.FDB" \
        >"$pasta/Zirel Quenlo/BaseZirel.ini"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$prefixo$pasta/Zirel Financeiro/zireldb/ZIRELDB.FDB" \
        >"$pasta/Zirel Financeiro/BaseZirel.ini"
}

# One merge of a fresh copy; prints its wall time in seconds.
mede() {
    local modo=$1 variante=$2 run=$tmp/run programa=$cli
    rm -rf "$run"
    cp -a "$tmp/gerada" "$run"
    chown -R "$dono" "$run"
    nomes "$run" "$modo"
    local opcoes=(--pasta "$run")
    case $variante in
    sem-verificacao) opcoes+=(--sem-verificacao) ;;
    completa) opcoes+=(--verificacao-completa) ;;
    antes)
        programa=$antes
        opcoes+=(--sem-verificacao)
        ;;
    padrao-antes) programa=$antes ;;
    esac
    /usr/bin/time -f '%e %U %S' -o "$tmp/tempo.txt" "$programa" "${opcoes[@]}" >"$tmp/saida.txt" \
        2>"$tmp/erros.txt" || {
        cat "$tmp/saida.txt" "$tmp/erros.txt" >&2
        exit 1
    }
    awk '{ printf "%.2f %.2f", $1, $2 + $3 }' "$tmp/tempo.txt"
}

mediana() {
    tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

"$gera" --volume "$tamanho" "$tmp/gerada" >&2
for s in "Zirel Quenlo" "Zirel Financeiro"; do
    servidor_teste_conceder "$tmp/gerada/$s/zireldb/ZIRELDB.FDB"
done
variantes=(sem-verificacao padrao completa)
[[ -n $antes ]] && variantes+=(antes)
[[ -n ${VARDELO_BENCH_VARIANTES:-} ]] && read -ra variantes <<<"$VARDELO_BENCH_VARIANTES"
declare -A tempos cpus
for modo in embutido loopback; do
    for ((i = 0; i < repeticoes; i++)); do
        for variante in "${variantes[@]}"; do
            read -r t c <<<"$(mede "$modo" "$variante")"
            tempos[$modo,$variante]+="$t "
            cpus[$modo,$variante]+="$c "
            echo "$modo $variante run $((i + 1)): $t s wall, $c s CPU" >&2
        done
    done
done
echo "| mode | variant | wall, each run (s) | median (s) | / sem-verificacao | client CPU, median (s) | / sem-verificacao |"
echo "|---|---|---|---:|---:|---:|---:|"
for modo in embutido loopback; do
    base=$(echo "${tempos[$modo,sem-verificacao]}" | mediana)
    basecpu=$(echo "${cpus[$modo,sem-verificacao]}" | mediana)
    for variante in "${variantes[@]}"; do
        m=$(echo "${tempos[$modo,$variante]}" | mediana)
        c=$(echo "${cpus[$modo,$variante]}" | mediana)
        echo "| $modo | $variante | ${tempos[$modo,$variante]% } | $m | $(awk "BEGIN { printf \"%.3f\", $m / $base }") | $c | $(awk "BEGIN { printf \"%.3f\", $c / $basecpu }") |"
    done
done
if [[ ${VARDELO_BENCH_PARTES:-1} != 0 ]]; then
    for modo in embutido loopback; do
        mede "$modo" sem-verificacao >/dev/null
        echo
        echo "$modo, after a merge with --sem-verificacao:"
        "$partes" "$tmp/run"
    done
fi
rm -rf "$tmp"
