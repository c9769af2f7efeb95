#!/usr/bin/env bash
# Screenshots of the window under Xvfb with the openbox window manager, into docs/: the window
# at start and after a merge, and each kind of box over it (folder guard, failed connection,
# error box, login). For every box it checks what the window manager did with it: the box must
# be transient for the main window (WM_TRANSIENT_FOR) and on top of the stacking order
# (_NET_CLIENT_LIST_STACKING lists the windows bottom to top). docs/telas.md records the checks.
#
# Needs the window and the demo databases built (cmake --build build --target vardelo
# vardelo-demo-bancos). The demo installation goes to the build's suite folder (/opt/Zirel/ in
# a Linux build) when that folder is free or holds an earlier demo; it is removed afterwards
# when this script made it. Each program run ends with SIGTERM, which the window takes as a
# close request: the script checks that it then exits with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD
build=${VARDELO_BUILD:-build}
vardelo=$raiz/$build/app/vardelo
bancos=$raiz/$build/tools/vardelo-demo-bancos
for f in "$vardelo" "$bancos"; do
    [[ -x $f ]] || { echo "telas.sh: $f is missing; build it first." >&2; exit 1; }
done
for p in Xvfb openbox xdotool xprop import isql-fb; do
    command -v $p >/dev/null || { echo "telas.sh: $p is missing (scripts/instala.sh)." >&2; exit 1; }
done

suite=$(sed -n 's/^VARDELO_PASTA_SUITE:STRING=//p' "$build/CMakeCache.txt")
suite=${suite%/}
marca=.vardelo-demo
if [[ -e $suite && ! -e $suite/$marca ]]; then
    echo "telas.sh: $suite exists and is not a demo installation." >&2
    exit 1
fi
criada=0
[[ -e $suite ]] || criada=1

trabalho=$(mktemp -d)
relatorio=$trabalho/telas.md
programa=
encerra() {
    [[ -n $programa ]] && kill "$programa" 2>/dev/null || true
    [[ -n ${ob:-} ]] && kill "$ob" 2>/dev/null || true
    [[ -n ${xvfb:-} ]] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$trabalho"
    if ((criada)); then rm -rf "$suite"; fi
}
trap encerra EXIT

instala() {
    rm -rf "$suite"
    mkdir -p "$suite"
    touch "$suite/$marca"
    "$bancos" "$suite" >/dev/null
    install -m 755 "$vardelo" "$suite/vardelo"
}

# A free display, a virtual screen on it and the window manager.
n=90
while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xprop -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
ob=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

# Embedded access: the engine checks no password; a made-up one per run, never on a command line.
export ISC_USER=SYSDBA
senha=$(head -c 12 /dev/urandom | base64 | tr -d '/+=')

# abre EXECUTABLE [sem-senha]: starts the window and waits until the window manager shows it.
abre() {
    if [[ ${2:-} == sem-senha ]]; then
        (unset ISC_PASSWORD; exec "$1") &
    else
        (export ISC_PASSWORD=$senha; exec "$1") &
    fi
    programa=$!
    janela=$(xdotool search --sync --onlyvisible --name '^Unifica Clientes Duplicados$' | head -1)
    sleep 0.5
}

# The start button, at the middle of its place in the window.
clica() {
    xdotool mousemove --window "$janela" 356 85 click 1
}

# espera_caixa TITLE: the box's window, once shown.
espera_caixa() {
    caixa=$(xdotool search --sync --onlyvisible --name "^$1\$" | head -1)
    sleep 0.5
}

hex() { printf '0x%x' "$1"; }

# The box must be transient for the main window and the top of the stacking order.
verifica() {
    local pilha transiente topo
    pilha=$(xprop -root _NET_CLIENT_LIST_STACKING)
    transiente=$(xprop -id "$caixa" WM_TRANSIENT_FOR)
    topo=${pilha##*, }
    topo=${topo##*# }
    {
        echo '```'
        echo "main window $(hex "$janela"), box $(hex "$caixa")"
        echo "$pilha"
        echo "$transiente"
        echo '```'
    } >>"$relatorio"
    if [[ $(hex "$topo") != $(hex "$caixa") || $transiente != *"# $(hex "$janela")" ]]; then
        echo "telas.sh: the box is not transient for the window or not on top:" >&2
        echo "$pilha" >&2
        echo "$transiente" >&2
        exit 1
    fi
}

# foto NAME: the part of the screen around the window and its box.
foto() {
    local x y w h X1=100000 Y1=100000 X2=0 Y2=0
    for id in "$janela" ${caixa:-}; do
        eval "$(xdotool getwindowgeometry --shell "$id")"
        x=$X y=$Y w=$WIDTH h=$HEIGHT
        ((x < X1)) && X1=$x
        ((y < Y1)) && Y1=$y
        ((x + w > X2)) && X2=$((x + w))
        ((y + h > Y2)) && Y2=$((y + h))
    done
    X1=$((X1 > 16 ? X1 - 16 : 0))
    Y1=$((Y1 > 40 ? Y1 - 40 : 0))
    X2=$((X2 + 16))
    Y2=$((Y2 + 16))
    import -window root -crop "$((X2 - X1))x$((Y2 - Y1))+$X1+$Y1" +repage "docs/$1.png"
    echo "- \`docs/$1.png\`: $2" >>"$relatorio"
    echo "telas.sh: docs/$1.png"
}

# A close request by signal: the program must end by itself, with status 0.
termina() {
    kill -TERM "$programa"
    local status=0
    wait "$programa" || status=$?
    programa=
    caixa=
    if ((status != 0)); then
        echo "telas.sh: the window ended with status $status after SIGTERM." >&2
        exit 1
    fi
}

{
    echo "# Screenshots under openbox"
    echo
    echo "Made by scripts/telas.sh under Xvfb with the openbox window manager. For each box, the"
    echo "stacking order as the window manager reports it (bottom to top) and the box's"
    echo "WM_TRANSIENT_FOR: the box is the last, above the main window, and transient for it."
    echo
} >"$relatorio"

instala

abre "$suite/vardelo"
caixa=
foto janela-inicio "the window at start, centred on the screen, on top."
termina

cp "$vardelo" "$trabalho/vardelo"
abre "$trabalho/vardelo"
clica
espera_caixa vardelo
foto janela-caixa-guarda "the folder guard's message, the executable being outside $suite."
verifica
termina

cp "$suite/Zirel Quenlo/BaseZirel.ini" "$trabalho/BaseZirel.ini"
printf '[BANCO]\r\nCAMINHOLOCAL=%s\r\n' "$suite/Zirel Quenlo/zireldb/AUSENTE.FDB" >"$suite/Zirel Quenlo/BaseZirel.ini"
abre "$suite/vardelo"
clica
espera_caixa vardelo
foto janela-caixa-conexao "the connect step's message: the client database does not exist."
verifica
termina
cp "$trabalho/BaseZirel.ini" "$suite/Zirel Quenlo/BaseZirel.ini"

# A table the merge does not repoint, with a foreign key to a duplicate client: deleting that
# client is refused.
banco="$suite/Zirel Quenlo/zireldb/ZIRELDB.FDB"
cat >"$trabalho/fk.sql" <<'SQL'
CREATE TABLE TB_Visitas (VIS_CODIGO INTEGER NOT NULL PRIMARY KEY,
  CLI_CODIGO INTEGER REFERENCES TB_Clientes (CLI_CODIGO));
COMMIT;
INSERT INTO TB_Visitas (VIS_CODIGO, CLI_CODIGO)
  SELECT 1, MIN(CLI_CODIGO) FROM TB_Clientes WHERE CLI_CGCCPF IN
    (SELECT CLI_CGCCPF FROM TB_Clientes GROUP BY CLI_CGCCPF HAVING COUNT(*) > 1);
COMMIT;
SQL
(export ISC_PASSWORD=$senha; isql-fb -q -i "$trabalho/fk.sql" "$banco")
abre "$suite/vardelo"
clica
espera_caixa vardelo
foto janela-caixa-erro "the error box: the database refused to delete a client that another table still points at."
verifica
termina

instala
abre "$suite/vardelo" sem-senha
clica
espera_caixa vardelo
# Typed where the focus is, in the box (a key sent to the box itself would outlive it).
printf '%s' "$senha" | xdotool type --file -
sleep 0.3
foto janela-caixa-login "the login box (no ISC_PASSWORD): user filled in, password masked."
verifica
xdotool key Return
caixa=
sleep 3
foto janela-fim "the window after the integrated merge of the demo data, the login given."
termina

cp "$relatorio" docs/telas.md
echo "telas.sh: docs/telas.md"
