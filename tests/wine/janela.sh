#!/usr/bin/env bash
# The Windows window (vardelo.exe) under wine, on a virtual display with openbox, driven with
# xdotool against the private test server (through the stand-in gds32.dll). Run by
# .ci/windows.sh after servidor_teste_iniciar, with:
#   WINEPREFIX (a persistent wineserver running), VARDELO_WINE_PROGRAMAS (vardelo.exe,
#   vardelo-cli.exe and gds32.dll), VARDELO_BUILD (the Linux build: the demo maker and the table
#   dump), VARDELO_TELAS (where the screenshots go; docs/ to refresh the committed ones),
#   VARDELO_WINE_INSTALADOR (vardelo-<version>-setup.exe; optional).
# The boxes' and the status line's texts are read from wine's traces (WINEDEBUG trace+msgbox for
# the boxes, trace+win for the texts set with SetWindowTextW).
set -uo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
source "$aqui/tela.sh"
# Its functions (servidor_teste_conceder); the server itself runs already.
source "$aqui/../../scripts/servidor-teste.sh"

wine=/usr/lib/wine/wine64
programas=$VARDELO_WINE_PROGRAMAS
telas=$VARDELO_TELAS
mkdir -p "$telas"
trabalho=$(mktemp -d)
suite=$WINEPREFIX/drive_c/Zirel
falhas=0
titulo_janela="Unifica Clientes Duplicados"

teste() { echo "janela: $*" >&2; }
falha() {
    teste "FAIL: $*"
    falhas=$((falhas + 1))
}

# The demo installation made once (embedded), then copied for each run into the server's folder,
# where the test login has every right on its tables; settings files with server names.
dono=$(stat -c %U "$VARDELO_TESTE_PASTA_SERVIDOR")
base=$(mktemp -d "$VARDELO_TESTE_PASTA_SERVIDOR/janela.XXXXXX")
chmod 0777 "$base"
"$VARDELO_BUILD/tools/vardelo-demo-bancos" "$base/demo" >/dev/null
for s in "Zirel Quenlo" "Zirel Financeiro"; do
    servidor_teste_conceder "$base/demo/$s/zireldb/ZIRELDB.FDB"
done
export ISC_USER=$VARDELO_TESTE_USUARIO ISC_PASSWORD=$VARDELO_TESTE_SENHA

tabelas_zirel=(TB_Clientes TB_Contrato TB_Materiais)
tabelas_financeiro=(TB_Pessoas TB_Contratos TB_Boletos TB_CarteiraCobranca TB_Cheques TB_ComissionadosContrato
    TB_ContaMensal TB_ContasPagar TB_ContasReceber)

# copia NAME SUITE [PORT]: a fresh copy of the demo databases for the suite folder SUITE.
copia() {
    copia_de demo "$@"
}
# copia_de ORIGINAL NAME SUITE [PORT]: the same from another installation in $base.
copia_de() {
    local original=$1 nome=$2 pasta=$3 porta=${4:-$VARDELO_TESTE_PORTA} s
    rm -rf "${base:?}/$nome"
    cp -a "$base/$original" "$base/$nome"
    chown -R "$dono" "$base/$nome"
    for s in "Zirel Quenlo" "Zirel Financeiro"; do
        mkdir -p "$pasta/$s"
        printf '[BANCO]\r\nCAMINHOLOCAL=127.0.0.1/%s:%s\r\n' "$porta" "$base/$nome/$s/zireldb/ZIRELDB.FDB" \
            >"$pasta/$s/BaseZirel.ini"
    done
}

# Every row of every table of a copy, through the server.
despeja() {
    local nome=$1 prefixo="127.0.0.1/$VARDELO_TESTE_PORTA:$base/$1"
    "$VARDELO_BUILD/bench/vardelo-bench-despeja" "$prefixo/Zirel Quenlo/zireldb/ZIRELDB.FDB" 1 "${tabelas_zirel[@]}"
    "$VARDELO_BUILD/bench/vardelo-bench-despeja" "$prefixo/Zirel Financeiro/zireldb/ZIRELDB.FDB" 3 \
        "${tabelas_financeiro[@]}"
}

# abre EXE [VAR=VALUE...]: starts the window under wine with those settings; its pid in $pid.
abre() {
    local exe=$1
    shift
    : >"$trabalho/wine.log"
    env "$@" WINEDEBUG=-all,trace+msgbox,trace+win "$wine" "$exe" >"$trabalho/saida.log" 2>"$trabalho/wine.log" &
    pid=$!
}

# Waits for the main window; its X window in $principal.
espera_principal() {
    espera 60 existe_janela "$titulo_janela" || {
        falha "no main window"
        return 1
    }
    principal=$(janela "$titulo_janela")
    sleep 0.5
}

# The last message box's text, as wine traced it (its \XXXX, \n and \\ escapes decoded).
ultima_caixa() {
    grep -a 'MSGBOX_OnInit' "$trabalho/wine.log" | tail -n 1 | sed -E 's/^[^"]*L"//; s/"$//' | decodifica
}
decodifica() {
    perl -CS -pe 's/\\([0-9a-fA-F]{4}|x[0-9a-fA-F]{2}|.)/length($1) > 1 ? chr(hex($1 =~ s|^x||r)) : $1 eq "n" ? "\n" : $1/ge'
}

# True when the status line was given a text starting with $1.
status_foi() {
    grep -a 'set_window_text' "$trabalho/wine.log" | decodifica | grep -qF -- "$1"
}

# espera_caixa CAPTION: waits for a box with that caption; its X window in $caixa.
espera_caixa() {
    espera "${2:-120}" existe_janela "$1" || {
        falha "no box '$1'"
        return 1
    }
    caixa=$(janela "$1")
    sleep 0.5
}

fecha_caixa() {
    xdotool windowactivate "$caixa" 2>/dev/null
    sleep 0.2
    xdotool key Return
    espera 10 sem_janela "$1" || falha "the box '$1' did not close"
}

# The start button's centre, in client coordinates at the DPI ($1, default 96).
clica_botao() {
    local dpi=${1:-96}
    xdotool mousemove --window "$principal" $((356 * dpi / 96)) $((85 * dpi / 96)) click 1
}

# disposicao DPI LINES: the client area is 525 x 194 scaled to DPI, and the red line, in a
# picture of it, lies inside it clear of its right edge, above the group, on LINES lines (the
# bounding box of its red pixels).
disposicao() {
    local dpi=$1 linhas=$2 tamanho largura altura caixa w h x y
    tamanho=$(xdotool getwindowgeometry "$principal" | sed -n 's/.*Geometry: //p')
    largura=${tamanho%x*} altura=${tamanho#*x}
    [[ $tamanho == "$(((525 * dpi + 48) / 96))x$(((194 * dpi + 48) / 96))" ]] ||
        falha "$dpi DPI: client area $tamanho"
    import -window "$principal" "$trabalho/cliente.png"
    caixa=$(convert "$trabalho/cliente.png" -alpha off -fuzz 25% -fill black +opaque red -fill white -opaque red \
        -format '%@' info:)
    [[ $caixa =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || {
        falha "$dpi DPI: no red line in the window ($caixa)"
        return
    }
    w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
    # The group's top, moved down as much as the client area grew.
    local grupo=$((40 * dpi / 96 + altura - (194 * dpi + 48) / 96))
    ((x >= 8 * dpi / 96 - 1 && x + w <= largura - 4 * dpi / 96)) ||
        falha "$dpi DPI: the red line spans x $x to $((x + w)) in a client area $largura wide"
    ((y + h <= grupo)) || falha "$dpi DPI: the red line reaches y $((y + h)), the group starts at $grupo"
    local uma=$((18 * dpi / 96))
    if ((linhas == 1 && h > uma || linhas == 2 && (h <= uma || h > 3 * uma))); then
        falha "$dpi DPI: the red line is $h pixels high, not $linhas line(s)"
    fi
    teste "$dpi DPI: the red line in ${w}x$h+$x+$y of ${largura}x$altura"
}

# espera_fim SECONDS MESSAGE: waits at most SECONDS for the program ($pid) to end, else fails
# with MESSAGE and ends it; its exit status in $status.
espera_fim() {
    local i
    for ((i = 0; i < $1 * 10; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        falha "$2"
        kill "$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
}

# Closes the window with Alt+F4 and checks the process ends with status $1.
fecha_principal() {
    xdotool windowactivate "$principal" 2>/dev/null
    sleep 0.2
    xdotool key alt+F4
    espera_fim 10 "Alt+F4 did not end the program"
    [[ $status -eq ${1:-0} ]] || falha "the program ended with status $status, not ${1:-0}"
}

tela_iniciar "$trabalho" || exit 1
teste "display $DISPLAY"

# Debian's wine does not find the fonts it ships (fonts-wine, /usr/share/wine/fonts) and draws
# Tahoma in a substitute, DejaVu Sans, a good deal wider: the red line takes two lines there.
# Step 8 puts wine's own Tahoma into the prefix for the one-line look.

# 1. No client library beside it: the box of the failed start, exit status 1.
sem=$trabalho/sem-biblioteca
mkdir -p "$sem"
cp "$programas/vardelo.exe" "$sem/"
abre "$sem/vardelo.exe"
if espera_caixa "Application Error" 60; then
    esperado=$'Exception EIBClientError in module vardelo.exe.\nInterBase library gds32.dll not found in the path. Please install InterBase to use this functionality.'
    [[ "$(ultima_caixa)" == "$esperado" ]] || falha "no client library: '$(ultima_caixa)'"
    foto "$telas/win32-sem-biblioteca.png"
    xdotool windowactivate "$caixa" 2>/dev/null
    sleep 0.2
    xdotool key Return
fi
wait "$pid"
status=$?
[[ $status -eq 1 ]] || falha "no client library: exit status $status, not 1"
teste "no client library: box and status 1"

# 2. Outside the suite folder: the guard's box; the keyboard starts nothing.
fora=$trabalho/fora
mkdir -p "$fora"
cp "$programas/vardelo.exe" "$programas/gds32.dll" "$fora/"
copia fora "$fora"
abre "$fora/vardelo.exe"
if espera_principal; then
    disposicao 96 2
    foto "$telas/win32-janela.png"
    xdotool windowactivate "$principal" 2>/dev/null
    sleep 0.2
    # Enter, space and the arrows: no run starts (no box comes), the choice moves.
    xdotool key Return space Up Up
    sleep 1
    existe_janela Vardelo && falha "a key started a run"
    clica_botao
    if espera_caixa Vardelo 30; then
        [[ "$(ultima_caixa)" == "É necessário executar este aplicativo dentro da pasta C:\\Zirel" ]] ||
            falha "guard: '$(ultima_caixa)'"
        foto "$telas/win32-guarda.png"
        fecha_caixa Vardelo
    fi
    fecha_principal 0
fi
teste "guard outside C:\\Zirel"

# 3. A connect failure: the server's port answers nothing.
rm -rf "$suite"
mkdir -p "$suite"
cp "$programas/vardelo.exe" "$programas/gds32.dll" "$suite/"
copia falha "$suite" 9
abre "$suite/vardelo.exe"
if espera_principal; then
    clica_botao
    if espera_caixa Vardelo 60; then
        [[ "$(ultima_caixa)" == "Não foi possível conectar com a base de dados do Zirel Quenlo"* ]] ||
            falha "connect failure: '$(ultima_caixa)'"
        foto "$telas/win32-conexao.png"
        fecha_caixa Vardelo
    fi
    fecha_principal 0
fi
teste "connect failure"

# 4. The integrated merge of the demo installation, to the final message with the gauge at 100%;
# the databases then hold what the Linux vardelo-cli makes of the same installation.
copia janela "$suite"
despeja janela >"$trabalho/antes.txt"
abre "$suite/vardelo.exe"
if espera_principal; then
    inicio=$(date +%s%N)
    clica_botao
    if espera 300 status_foi "Processo finalizado com sucesso! - Foram unificados 6 registros"; then
        fim=$(date +%s%N)
        teste "merge through the window: $(((fim - inicio) / 1000000)) ms from the click to the final status"
        sleep 0.5
        foto "$telas/win32-fim.png"
    else
        falha "merge: no final status; boxes: '$(ultima_caixa)'"
    fi
    existe_janela Vardelo && falha "a box after the merge: '$(ultima_caixa)'"
    fecha_principal 0
fi
referencia=$trabalho/referencia
copia referencia "$referencia"
inicio=$(date +%s%N)
"$VARDELO_BUILD/cli/vardelo-cli" --pasta "$referencia" >/dev/null 2>&1 || falha "the Linux merge of the copy"
teste "the same merge by the Linux vardelo-cli: $((($(date +%s%N) - inicio) / 1000000)) ms"
# And by vardelo-cli.exe under wine, for the time beside it.
pela_cli=$trabalho/pela-cli
copia pela-cli "$pela_cli"
inicio=$(date +%s%N)
WINEDEBUG=-all "$wine" "$programas/vardelo-cli.exe" --pasta "$pela_cli" >/dev/null 2>&1 ||
    falha "vardelo-cli.exe's merge of the copy"
teste "the same merge by vardelo-cli.exe under wine: $((($(date +%s%N) - inicio) / 1000000)) ms"
despeja janela >"$trabalho/janela.txt"
despeja referencia >"$trabalho/referencia.txt"
despeja pela-cli >"$trabalho/pela-cli.txt"
cmp -s "$trabalho/pela-cli.txt" "$trabalho/referencia.txt" || falha "vardelo-cli.exe's merge differs from vardelo-cli's"
cmp -s "$trabalho/antes.txt" "$trabalho/janela.txt" && falha "the window's merge changed nothing"
cmp -s "$trabalho/janela.txt" "$trabalho/referencia.txt" ||
    falha "the window's merge differs from vardelo-cli's: $(diff "$trabalho/janela.txt" "$trabalho/referencia.txt" | head -5)"
ls "$suite"/Vardelo/*_integrado.sqlite >/dev/null 2>&1 || falha "no journal in C:\\Zirel\\Vardelo"
teste "integrated merge, databases as vardelo-cli leaves them"

# 5. The login box when ISC_PASSWORD is unset: a user and a password with accented letters typed,
# the user read back from its field; the server refuses them and the connect step says so.
copia login "$suite"
abre "$suite/vardelo.exe" -u ISC_PASSWORD
if espera_principal; then
    clica_botao
    if espera_caixa Vardelo 60; then
        xdotool windowactivate "$caixa" 2>/dev/null
        sleep 0.3
        # The password field has the focus: the user first (Shift+Tab), then the password.
        xdotool key shift+Tab ctrl+a
        xdotool type --delay 60 "João Técnico"
        xdotool key ctrl+a ctrl+c
        sleep 0.3
        usuario=$(xclip -o -selection clipboard 2>/dev/null)
        [[ $usuario == "João Técnico" ]] || falha "login box: the user field holds '$usuario'"
        xdotool key Tab
        xdotool type --delay 60 "sênha-çã"
        sleep 0.3
        foto "$telas/win32-login.png"
        xdotool key Return
        if espera 60 bash -c "grep -aq MSGBOX_OnInit '$trabalho/wine.log'"; then
            espera_caixa Vardelo 10
            [[ "$(ultima_caixa)" == "Não foi possível conectar com a base de dados do Zirel Quenlo"* ]] ||
                falha "refused login: '$(ultima_caixa)'"
            fecha_caixa Vardelo
        else
            falha "no box after the refused login"
        fi
    fi
    fecha_principal 0
fi
grep -aqF "sênha" "$trabalho/wine.log" "$trabalho/saida.log" && falha "the password shows in the program's output"
teste "login box with accented letters"

# 6. At 144 DPI (wine's LogPixels): everything 1.5 times the 96-DPI size; the login box too.
dpi() {
    "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
dpi 144
abre "$suite/vardelo.exe" -u ISC_PASSWORD
if espera_principal; then
    disposicao 144 2
    foto "$telas/win32-144dpi.png"
    clica_botao 144
    if espera_caixa Vardelo 60; then
        xdotool windowactivate "$caixa" 2>/dev/null
        sleep 0.3
        foto "$telas/win32-login-144dpi.png"
        # Cancelled: the connect step's message follows.
        xdotool key Escape
        if espera 30 bash -c "grep -aq MSGBOX_OnInit '$trabalho/wine.log'" && espera_caixa Vardelo 10; then
            [[ "$(ultima_caixa)" == "Não foi possível conectar com a base de dados do Zirel Quenlo"* ]] ||
                falha "cancelled login: '$(ultima_caixa)'"
            fecha_caixa Vardelo
        else
            falha "no box after the cancelled login"
        fi
    fi
    fecha_principal 0
fi
dpi 96
teste "144 DPI"

# 7. Closed during a run (Alt+F4): the window stays and the run goes on to its final status, then
# the program ends by itself, with no box; the databases then hold what vardelo-cli makes of the
# same installation. An installation large enough for the run to last a few seconds.
clientes=${VARDELO_JANELA_CLIENTES:-20000}
ISC_USER=$VARDELO_TESTE_USUARIO "$VARDELO_BUILD/bench/vardelo-bench-bancos" --volume "$clientes" "$base/grande" \
    >/dev/null 2>&1 || falha "no installation of $clientes clients"
copia_de grande fecho "$suite"
abre "$suite/vardelo.exe"
if espera_principal; then
    inicio=$(date +%s%N)
    clica_botao
    if espera 120 status_foi "Unificando clientes com CNPJ: "; then
        xdotool windowactivate "$principal" 2>/dev/null
        sleep 0.2
        xdotool key alt+F4
        sleep 1
        if status_foi "Processo finalizado"; then
            falha "closing during a run: the run had ended before the close (more clients needed)"
        else
            existe_janela "$titulo_janela" || falha "closing during a run: the window went before the run's end"
            foto "$telas/win32-fechando.png"
        fi
        espera_fim 300 "closing during a run: the program did not end after the run"
        teste "closed during a run of $clientes clients: ended $((($(date +%s%N) - inicio) / 1000000)) ms after the click"
        [[ $status -eq 0 ]] || falha "closing during a run: status $status, not 0"
        status_foi "Processo finalizado com sucesso! - Foram unificados " ||
            falha "closing during a run: no final status"
        grep -aq MSGBOX_OnInit "$trabalho/wine.log" && falha "closing during a run: a box: '$(ultima_caixa)'"
    else
        falha "closing during a run: the run did not start; boxes: '$(ultima_caixa)'"
        kill "$pid" 2>/dev/null
        wait "$pid"
    fi
fi
copia_de grande fecho-referencia "$trabalho/fecho-referencia"
inicio=$(date +%s%N)
"$VARDELO_BUILD/cli/vardelo-cli" --pasta "$trabalho/fecho-referencia" >/dev/null 2>&1 ||
    falha "the Linux merge of the large installation"
teste "the same merge by the Linux vardelo-cli: $((($(date +%s%N) - inicio) / 1000000)) ms"
despeja fecho >"$trabalho/fecho.txt"
despeja fecho-referencia >"$trabalho/fecho-referencia.txt"
cmp -s "$trabalho/fecho.txt" "$trabalho/fecho-referencia.txt" ||
    falha "closing during a run: the databases differ from vardelo-cli's merge: $(diff "$trabalho/fecho.txt" \
        "$trabalho/fecho-referencia.txt" | head -5)"
rm -f "$trabalho"/fecho*.txt
rm -rf "${base:?}/fecho" "${base:?}/fecho-referencia" "${base:?}/grande"
teste "closing during a run"

# 8. With wine's own Tahoma, within a few pixels as wide as Windows': the red line on one line,
# every control where the 96-DPI layout puts it. (At 144 DPI this wine draws that font wrongly:
# its bold comes out regular and the gauge's unsmoothed digits in another face.)
fontes=$WINEPREFIX/drive_c/windows/Fonts
cp /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf "$fontes/" || falha "no Tahoma in fonts-wine"
abre "$suite/vardelo.exe"
if espera_principal; then
    disposicao 96 1
    foto "$telas/win32-tahoma.png"
    fecha_principal 0
fi
rm -f "$fontes/tahoma.ttf" "$fontes/tahomabd.ttf"
teste "wine's Tahoma"

# 9. The installer, silent: both programs in C:\Zirel, the shortcut and the uninstall entry; the
# programs run from there; the uninstaller leaves nothing of them.
if [[ -n ${VARDELO_WINE_INSTALADOR:-} ]]; then
    rm -rf "$suite"
    # Started by hand on this machine, without a Firebird client: it says so first.
    abre "$VARDELO_WINE_INSTALADOR"
    if espera 60 bash -c "grep -aq MSGBOX_OnInit '$trabalho/wine.log'"; then
        [[ "$(ultima_caixa)" == "O Vardelo precisa do cliente do Firebird 3 (64 bits), e nem gds32.dll nem fbclient.dll"* ]] ||
            falha "installer without a client library: '$(ultima_caixa)'"
        sleep 0.5
        foto "$telas/win32-instalador-sem-cliente.png"
    else
        falha "the installer did not say that the Firebird client is missing"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    chave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardelo'
    atalho="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Vardelo/Vardelo.lnk"
    "$wine" "$VARDELO_WINE_INSTALADOR" /S >/dev/null 2>&1 || falha "the installer ended with status $?"
    for arquivo in vardelo.exe vardelo-cli.exe LEIA-ME.txt desinstala-vardelo.exe; do
        [[ -f $suite/$arquivo ]] || falha "installed: no C:\\Zirel\\$arquivo"
    done
    [[ -f $atalho ]] || falha "installed: no Start-menu shortcut"
    "$wine" reg query "$chave" /v DisplayName 2>/dev/null | grep -q "Vardelo" ||
        falha "installed: no uninstall entry"
    versao=$("$wine" 'C:\Zirel\vardelo-cli.exe' --version 2>/dev/null | tr -d '\r')
    [[ $versao == "vardelo-cli "* ]] || falha "installed vardelo-cli.exe --version: '$versao'"
    # No client library on this machine: the window says so and ends with status 1.
    abre 'C:\Zirel\vardelo.exe'
    if espera_caixa "Application Error" 60; then
        xdotool windowactivate "$caixa" 2>/dev/null
        sleep 0.2
        xdotool key Return
    fi
    wait "$pid" || true
    # With the client library beside it, the window opens from C:\Zirel and closes with Alt+F4.
    cp "$programas/gds32.dll" "$suite/"
    abre 'C:\Zirel\vardelo.exe'
    espera_principal && fecha_principal 0
    rm -f "$suite/gds32.dll"
    "$wine" 'C:\Zirel\desinstala-vardelo.exe' /S >/dev/null 2>&1 || falha "the uninstaller ended with status $?"
    # The uninstaller runs as a copy of itself in the temporary folder, and returns at once.
    espera 60 test ! -e "$suite/desinstala-vardelo.exe" || falha "the uninstaller left itself"
    espera 10 test ! -e "$suite" || falha "left in C:\\Zirel: $(ls -A "$suite")"
    [[ -e $atalho || -e $(dirname "$atalho") ]] && falha "the Start-menu shortcut is left"
    "$wine" reg query "$chave" >/dev/null 2>&1 && falha "the uninstall entry is left"
    teste "installer: installed, both programs run from C:\\Zirel, uninstalled"
fi

tela_parar
rm -rf "$trabalho" "$base"
((falhas == 0))
