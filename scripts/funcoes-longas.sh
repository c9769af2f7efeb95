#!/usr/bin/env bash
# Lists the longest functions (lines from signature to closing brace) in the program's folders.
# Uses Universal Ctags. Usage: scripts/funcoes-longas.sh [N] (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10}
if ! ctags --version 2>/dev/null | grep -q "Universal Ctags"; then
    echo "funcoes-longas: needs Universal Ctags (apt-get install universal-ctags)" >&2
    exit 1
fi
ctags -f - --sort=no --languages=C++ --kinds-C++=f --fields=+neS --extras=+q -R app cli db diario sessao merge desfazer janela win32 tools |
    awk -F'\t' '
        {
            linha = 0; fim = 0; escopo = ""
            for (i = 4; i <= NF; i++) {
                if ($i ~ /^line:/) linha = substr($i, 6)
                else if ($i ~ /^end:/) fim = substr($i, 5)
                else if ($i ~ /^(class|struct|namespace):/) { escopo = $i; sub(/^[a-z]+:/, "", escopo) }
            }
            if (!fim) next
            nome = $1
            if (escopo != "" && index(nome, "::") == 0) nome = escopo "::" nome
            chave = $2 ":" linha
            if (chave in vistos) next
            vistos[chave] = 1
            gsub(/__anon[0-9a-f]+::|vardelo::(cli::|ferramentas::)?/, "", nome)
            printf "%d\t%s:%d\t%s\n", fim - linha + 1, $2, linha, nome
        }' |
    sort -t$'\t' -k1,1nr | head -n "$n"
