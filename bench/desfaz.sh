#!/usr/bin/env bash
# Merge, then undo from the merge's journal, on the demo installation and on a generated pair
# (VARDELO_BENCH_TAMANHO clients, default 20000; VARDELO_BENCH_COMPLETAR=1 adds --completar), for
# each engine of vardelo-cli, embedded and through the test server of scripts/servidor-teste.sh
# (started here and stopped at the end; the machine's own server is never touched). Every table
# the merge touches is dumped in full before and after (bench/Despeja.cpp: every column, blobs by
# contents); the dumps must be equal.
# Prints one line per case and the wall times; exit 1 when a dump differs.
set -euo pipefail
cd "$(dirname "$0")/.."
fontes=$PWD

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vardelo-cli vardelo-bench-bancos vardelo-bench-despeja vardelo-demo-bancos >/dev/null
cli=$PWD/build/cli/vardelo-cli
gera=$PWD/build/bench/vardelo-bench-bancos
despeja=$PWD/build/bench/vardelo-bench-despeja
demo=$PWD/build/tools/vardelo-demo-bancos
tamanho=${VARDELO_BENCH_TAMANHO:-20000}

source "$fontes/scripts/servidor-teste.sh"
trap 'servidor_teste_parar || true' EXIT
servidor_teste_iniciar >&2
export ISC_USER=$VARDELO_TESTE_USUARIO ISC_PASSWORD=$VARDELO_TESTE_SENHA LC_ALL=C.UTF-8
tmp=$(mktemp -d "$VARDELO_TESTE_PASTA_SERVIDOR/desfaz.XXXXXX")
chmod 0777 "$tmp"
dono=$(stat -c %U "$VARDELO_TESTE_PASTA_SERVIDOR")

tabelasZirel=(TB_Clientes TB_Contrato TB_Materiais)
tabelasFinanceiro=(TB_Pessoas TB_Contratos TB_Boletos TB_CarteiraCobranca TB_Cheques TB_ComissionadosContrato
    TB_ContaMensal TB_ContasPagar TB_ContasReceber)

# Points the copy's settings files at its databases, opened directly or through the server.
nomes() {
    local pasta=$1 modo=$2 prefixo=""
    [[ $modo == loopback ]] && prefixo="127.0.0.1/$VARDELO_TESTE_PORTA:"
    zirel="$prefixo$pasta/Zirel Quenlo/zireldb/ZIRELDB.FDB"
    financeiro="$prefixo$pasta/Zirel Financeiro/zireldb/ZIRELDB.FDB"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$zirel" >"$pasta/Zirel Quenlo/BaseZirel.ini"
    printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$financeiro" >"$pasta/Zirel Financeiro/BaseZirel.ini"
}

dump() {
    "$despeja" "$zirel" 1 "${tabelasZirel[@]}"
    "$despeja" "$financeiro" 3 "${tabelasFinanceiro[@]}"
}

falhas=0
# One case: a fresh copy of $1, merged with the engine's options, then undone.
caso() {
    local nome=$1 original=$2 modo=$3 motor=$4 run=$tmp/run
    rm -rf "$run"
    cp -a "$original" "$run"
    chown -R "$dono" "$run"
    nomes "$run" "$modo"
    dump >"$tmp/antes.txt"
    local opcoes=(--sem-verificacao --pasta "$run")
    [[ $motor == por-comando ]] && opcoes+=(--protocolo-por-comando)
    # VARDELO_BENCH_COMPLETAR=1: the survivors' empty fields filled too (--completar).
    [[ ${VARDELO_BENCH_COMPLETAR:-} == 1 ]] && opcoes+=(--completar)
    local t0 t1 t2
    t0=$(date +%s.%N)
    "$cli" "${opcoes[@]}" >"$tmp/unifica.out" 2>"$tmp/unifica.err" || {
        cat "$tmp/unifica.out" "$tmp/unifica.err" >&2
        falhas=$((falhas + 1))
        return
    }
    t1=$(date +%s.%N)
    dump >"$tmp/unificado.txt"
    local diario
    diario=$(ls "$run"/Vardelo/*_integrado.sqlite)
    "$cli" --pasta "$run" --desfazer "$diario" >"$tmp/desfaz.out" 2>"$tmp/desfaz.err" || {
        cat "$tmp/desfaz.out" "$tmp/desfaz.err" >&2
        falhas=$((falhas + 1))
        return
    }
    t2=$(date +%s.%N)
    dump >"$tmp/depois.txt"
    local linhas mudadas resultado=igual
    linhas=$(wc -l <"$tmp/antes.txt")
    mudadas=$(diff "$tmp/antes.txt" "$tmp/unificado.txt" | grep -c '^[<>]' || true)
    if ! cmp -s "$tmp/antes.txt" "$tmp/depois.txt"; then
        resultado=DIFERENTE
        falhas=$((falhas + 1))
        diff "$tmp/antes.txt" "$tmp/depois.txt" | head -20 >&2
    fi
    printf '%-12s %-9s %-12s rows %8d, changed by the merge %7d, merge %6.1f s, undo %6.1f s, after undo: %s\n' \
        "$nome" "$modo" "$motor" "$linhas" "$mudadas" "$(awk "BEGIN { print $t1 - $t0 }")" \
        "$(awk "BEGIN { print $t2 - $t1 }")" \
        "$resultado"
}

"$demo" "$tmp/demo" >/dev/null
"$gera" --volume "$tamanho" "$tmp/gerada" >&2
# The pairs are made embedded, owned by SYSDBA; the server's test login gets every right on
# their tables, so that it works on them both ways.
for suite in "$tmp/demo" "$tmp/gerada"; do
    for s in "Zirel Quenlo" "Zirel Financeiro"; do
        servidor_teste_conceder "$suite/$s/zireldb/ZIRELDB.FDB"
    done
done
for modo in embutido loopback; do
    for motor in lotes por-comando; do
        caso demo "$tmp/demo" "$modo" "$motor"
        caso "n=$tamanho" "$tmp/gerada" "$modo" "$motor"
    done
done
rm -rf "$tmp"
((falhas == 0))
