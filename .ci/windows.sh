#!/usr/bin/env bash
# The Windows programs, cross-built with mingw-w64 (statically linked) and run under wine:
#  1. build: vardelo-cli.exe and the window vardelo.exe, the ZIP and the installer;
#  2. imports, --version, --help, and the missing client library message (no gds32.dll here);
#  3. vardelo-cli.exe against the private test server through the stand-in gds32.dll
#     (tests/wine/gds32, forwarding to Debian's libfbclient.so.2): tests/wine/CliWineTeste.cpp;
#  4. the window under Xvfb with openbox, driven with xdotool (tests/wine/janela.sh);
#  5. the installer, silent, then both programs from C:\Zirel, then the uninstaller.
# Each stage's time is printed. Needs the Linux build of scripts/testa.sh (build/) for the test
# programs; builds it when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

ci() { echo "ci/windows: $*" >&2; }
falha() { ci "FAIL: $*"; exit 1; }
inicio_etapa=$SECONDS
etapa() {
    ci "stage done in $((SECONDS - inicio_etapa)) s: $*"
    inicio_etapa=$SECONDS
}

# The merge journal needs SQLite, and Debian's archive has none built for mingw-w64: it is built
# here from Debian's source of the same version, once per version (kept in the CI cache).
# Runs at the same time take turns at it.
sqlite=${VARDELO_CI_CACHE:-/var/cache/vardelo-ci}/sqlite-mingw
mkdir -p "$(dirname "$sqlite")"
flock "$sqlite.lock" bash scripts/sqlite-mingw.sh "$sqlite" || falha "could not build SQLite for mingw-w64"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVARDELO_JANELA=OFF -DSQLite3_INCLUDE_DIR="$sqlite/include" \
    -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" >/dev/null
cmake --build build-win -j2
rm -f build-win/vardelo-*-win64.zip build-win/vardelo-*-setup.exe
(cd build-win && cpack -G ZIP >/dev/null)
cmake --build build-win --target instalador
versao=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
zip=build-win/vardelo-$versao-win64.zip
[[ -f $zip ]] || falha "no $zip"
instalador=$raiz/build-win/vardelo-$versao-setup.exe
[[ -f $instalador ]] || falha "no $instalador"
if [[ ! -f build/CMakeCache.txt ]]; then
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j2 --target testes_wine vardelo-cli vardelo-demo-bancos vardelo-bench-bancos \
    vardelo-bench-despeja
etapa "cross build, ZIP and installer"

trabalho=$(mktemp -d /var/tmp/vardelo-ci-win.XXXXXX)
export WINEPREFIX=$trabalho/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
servidor_iniciado=0
encerra() {
    ((servidor_iniciado)) && servidor_teste_parar || true
    WINEPREFIX=$trabalho/wine "$wineserver" -k 2>/dev/null || true
    rm -rf -- "$trabalho"
}
trap encerra EXIT
unset DISPLAY
# The prefix is made by the first start (about 15 s); a persistent wineserver then makes each
# later start take a fraction of a second instead of seconds.
mkdir -p "$WINEPREFIX"
"$wineserver" -p >/dev/null 2>&1 </dev/null
"$wine" cmd /c exit 0 >/dev/null 2>&1 || true
etapa "wine prefix"

unzip -q "$zip" -d "$trabalho"
exe=$trabalho/vardelo-$versao-win64/vardelo-cli.exe
janela=$trabalho/vardelo-$versao-win64/vardelo.exe
[[ -f $exe && -f $janela && -f $trabalho/vardelo-$versao-win64/LEIA-ME.txt ]] ||
    falha "the ZIP lacks vardelo-cli.exe, vardelo.exe or LEIA-ME.txt"

# Only Windows' own DLLs: nothing of MinGW's runtime.
for programa in "$exe" "$janela"; do
    dlls=$(x86_64-w64-mingw32-objdump -p "$programa" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
    ci "$(basename "$programa") imports: $dlls"
    for dll in $dlls; do
        case $dll in
        kernel32.dll | msvcrt.dll | user32.dll | gdi32.dll | comctl32.dll | msimg32.dll | advapi32.dll | \
            shell32.dll | ws2_32.dll | api-ms-win-*) ;;
        *) falha "$(basename "$programa") needs $dll" ;;
        esac
    done
done

saida=$("$wine" "$exe" --version 2>/dev/null | tr -d '\r')
[[ "$saida" == "vardelo-cli $versao" ]] || falha "--version printed '$saida'"
ajuda=$("$wine" "$exe" --help 2>/dev/null | tr -d '\r')
[[ "$ajuda" == "Uso: vardelo-cli"* ]] || falha "--help printed '$ajuda'"
grep -q "padrão" <<<"$ajuda" || falha "--help is not UTF-8: $(grep -a 'ISC_USER' <<<"$ajuda")"

# A suite folder beside the program, as on a technician's machine: the client library is
# looked for before anything else and its absence is said plainly.
pasta=$(dirname "$exe")
for sistema in "Zirel Quenlo" "Zirel Financeiro"; do
    mkdir -p "$pasta/$sistema"
    printf '[BANCO]\r\nCAMINHOLOCAL=C:\\Zirel\\Dados\\BASE.FDB\r\n' >"$pasta/$sistema/BaseZirel.ini"
done
status=0
erros=$("$wine" "$exe" --simular 2>&1 >/dev/null | tr -d '\r') || status=$?
esperado="vardelo-cli: InterBase library gds32.dll not found in the path. Please install InterBase to use this functionality."
[[ $status -eq 1 && "$erros" == "$esperado" ]] || falha "without gds32.dll: status $status, '$erros'"
ci "vardelo-cli.exe $versao: --help, --version and the missing client library message under wine"
etapa "imports, --version, --help, no client library"

# The programs beside the stand-in client library, against the private test server.
programas=$trabalho/programas
mkdir -p "$programas"
cp "$exe" "$janela" "$programas/"
bash tests/wine/gds32/constroi.sh "$programas"
source scripts/servidor-teste.sh
servidor_teste_iniciar
servidor_iniciado=1
(cd build && VARDELO_WINE_CLI=$programas/vardelo-cli.exe "${VARDELO_TESTE_PREFIXO[@]}" tests/wine/testes_wine) ||
    falha "vardelo-cli.exe under wine against the test server"
etapa "vardelo-cli.exe against the test server"

# The window under Xvfb and openbox, then the installer; screenshots kept in build-win/telas
# (scripts: VARDELO_TELAS=docs to refresh the committed ones).
VARDELO_WINE_PROGRAMAS=$programas VARDELO_BUILD=$raiz/build VARDELO_TELAS=${VARDELO_TELAS:-$raiz/build-win/telas} \
    VARDELO_WINE_INSTALADOR=$instalador bash tests/wine/janela.sh || falha "the window under wine"
etapa "the window and the installer under wine"
