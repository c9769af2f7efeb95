# Sourced: a virtual display for the Windows window under wine, with a window manager (openbox),
# and helpers to drive it with xdotool.
#   tela_iniciar FOLDER   starts Xvfb and openbox (logs and pids in FOLDER), exports DISPLAY
#   tela_parar            stops them
# Accented letters get keycodes of their own with xmodmap before wine starts: wine reads the keymap
# once, and xdotool type's temporary remapping would go unseen (the letters dropped).

_tela_pids=()

tela_iniciar() {
    local pasta=$1 n="" i
    # Xvfb takes the first free display itself and writes its number once it accepts clients, so
    # that runs at the same time never share one.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$pasta/xvfb.log" 2>&1 3>"$pasta/display" &
    _tela_pids+=($!)
    for ((i = 0; i < 100; i++)); do
        n=$(tr -dc 0-9 <"$pasta/display")
        [[ -n $n ]] && break
        sleep 0.1
    done
    [[ -n $n ]] || {
        echo "tela: Xvfb did not start: $(cat "$pasta/xvfb.log")" >&2
        return 1
    }
    export DISPLAY=:$n
    openbox >"$pasta/openbox.log" 2>&1 &
    _tela_pids+=($!)
    local livres letras par
    i=0
    livres=($(xmodmap -pke | awk 'NF == 3 && $1 == "keycode" { print $2 }' | head -16))
    letras=(atilde:Atilde eacute:Eacute ccedilla:Ccedilla otilde:Otilde aacute:Aacute acircumflex:Acircumflex
        ecircumflex:Ecircumflex oacute:Oacute iacute:Iacute uacute:Uacute ocircumflex:Ocircumflex agrave:Agrave)
    for par in "${letras[@]}"; do
        xmodmap -e "keycode ${livres[$i]} = ${par%:*} ${par#*:}"
        i=$((i + 1))
    done
    sleep 0.5
}

tela_parar() {
    local pid
    for pid in "${_tela_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${_tela_pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    _tela_pids=()
}

# espera SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds.
espera() {
    local limite=$((SECONDS + $1))
    shift
    while ((SECONDS < limite)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# The X window of a top-level Win32 window, by its exact caption (the newest when several).
janela() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -n 1
}
existe_janela() {
    [[ -n "$(janela "$1")" ]]
}
sem_janela() {
    [[ -z "$(janela "$1")" ]]
}

# The text of the message box in front: a Win32 message box copies it with Ctrl+C.
texto_da_caixa() {
    local caixa=$1
    printf '' | xclip -selection clipboard
    xdotool windowactivate --sync "$caixa" key ctrl+c
    sleep 0.3
    xclip -o -selection clipboard 2>/dev/null | tr -d '\r'
}

# A screenshot of the whole screen, cut to the windows: docs/<name>.png.
foto() {
    import -window root -trim "$1"
}
