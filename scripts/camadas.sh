#!/usr/bin/env bash
# Checks the layers, from the bottom: db/ (the client layer), diario/ (the journal), sessao/ (a
# run's two databases), then merge/ and desfazer/ side by side (the undo includes nothing of the
# merge's run, nor the merge anything of the undo), janela/ (the windows' shared behaviour) and
# the front ends. A layer includes nothing from a layer above it; none of db/, diario/, sessao/,
# merge/, desfazer/ and janela/ includes Qt, and janela/ includes no windows.h either.
# A quoted include is resolved as the compiler does: "layer/File.h"
# from the project root, a bare "File.h" from the includer's own folder first, else from any
# layer folder that has it. Prints each crossing and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

camadas=(db diario sessao merge desfazer janela cli app win32 tools bench tests)
acima="janela cli app win32 tools bench tests"
declare -A proibidas=([db]="diario sessao merge desfazer $acima" [diario]="sessao merge desfazer $acima"
    [sessao]="merge desfazer $acima" [merge]="desfazer $acima" [desfazer]="merge $acima"
    [janela]="cli app win32 tools bench tests" [tools]="janela cli app win32 bench tests"
    [bench]="tests")

# The layer folders that hold the file an include names.
resolve() {
    local pasta=$1 nome=$2
    if [[ $nome == */* ]]; then
        [[ -f $nome ]] && echo "${nome%%/*}"
        return 0
    fi
    if [[ -f $pasta/$nome ]]; then
        echo "$pasta"
        return 0
    fi
    local c
    for c in "${camadas[@]}"; do
        [[ -f $c/$nome ]] && echo "$c"
    done
    return 0
}

falhas=0
for camada in "${!proibidas[@]}"; do
    while IFS= read -r arquivo; do
        pasta=$(dirname "$arquivo")
        while IFS=: read -r linha texto; do
            if [[ $texto =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
                nome=${BASH_REMATCH[1]}
                for origem in $(resolve "$pasta" "$nome"); do
                    for p in ${proibidas[$camada]}; do
                        if [[ $origem == "$p" ]]; then
                            echo "$arquivo:$linha: $camada/ includes \"$nome\" from $p/"
                            falhas=1
                        fi
                    done
                done
            elif [[ $texto =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*)[/\>] ]]; then
                echo "$arquivo:$linha: $camada/ includes Qt (${BASH_REMATCH[1]})"
                falhas=1
            elif [[ $camada == janela && ${texto,,} =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(windows|windowsx|commctrl)\.h\> ]]; then
                echo "$arquivo:$linha: janela/ includes a toolkit (${BASH_REMATCH[1]}.h)"
                falhas=1
            fi
        done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$arquivo" || true)
    done < <(find "$camada" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
done

if [[ $falhas -ne 0 ]]; then
    echo "camadas: layer crossings found" >&2
    exit 1
fi
echo "camadas: db/, diario/, sessao/, merge/, desfazer/, janela/, tools/ and bench/ keep to their layers"
