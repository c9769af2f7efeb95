#!/usr/bin/env bash
# The Windows terminal front end: vardelo-cli.exe cross-built with mingw-w64 (statically linked),
# packed in a ZIP with LEIA-ME.txt, and run from that ZIP under wine: --help, --version, and the
# message shown when the Firebird client library (gds32.dll) is missing, which it is here.
set -euo pipefail
cd "$(dirname "$0")/.."

ci() { echo "ci/windows: $*" >&2; }
falha() { ci "FAIL: $*"; exit 1; }

# The merge journal needs SQLite, and Debian's archive has none built for mingw-w64: it is built
# here from Debian's source of the same version, once per version (kept in the CI cache).
sqlite=${VARDELO_CI_CACHE:-/var/cache/vardelo-ci}/sqlite-mingw
bash scripts/sqlite-mingw.sh "$sqlite" || falha "could not build SQLite for mingw-w64"

cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DVARDELO_JANELA=OFF -DSQLite3_INCLUDE_DIR="$sqlite/include" \
    -DSQLite3_LIBRARY="$sqlite/lib/libsqlite3.a" >/dev/null
cmake --build build-win -j2
rm -f build-win/vardelo-*-win64.zip
(cd build-win && cpack -G ZIP >/dev/null)
versao=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
zip=build-win/vardelo-$versao-win64.zip
[[ -f $zip ]] || falha "no $zip"

trabalho=$(mktemp -d /var/tmp/vardelo-ci-win.XXXXXX)
export WINEPREFIX=$trabalho/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
encerra() {
    WINEPREFIX=$trabalho/wine /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf -- "$trabalho"
}
trap encerra EXIT
unset DISPLAY

unzip -q "$zip" -d "$trabalho"
exe=$trabalho/vardelo-$versao-win64/vardelo-cli.exe
[[ -f $exe && -f $trabalho/vardelo-$versao-win64/LEIA-ME.txt ]] || falha "the ZIP lacks vardelo-cli.exe or LEIA-ME.txt"

# Only Windows' own DLLs: nothing of MinGW's runtime.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u | tr '\n' ' ')
ci "imports: $dlls"
for dll in $dlls; do
    case $dll in
    kernel32.dll | msvcrt.dll | user32.dll | advapi32.dll | shell32.dll | ws2_32.dll | api-ms-win-*) ;;
    *) falha "vardelo-cli.exe needs $dll" ;;
    esac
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
