#!/usr/bin/env bash
# Builds the stand-in gds32.dll for the tests under wine into folder $1: a winelib (ELF) DLL whose
# exports (gds32.def) forward to Debian's libfbclient.so.2. wine finds it beside the .exe or in a
# folder named in WINEPATH (not through WINEDLLPATH).
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
destino=${1:?usage: constroi.sh FOLDER}
mkdir -p "$destino"
trabalho=$(mktemp -d)
trap 'rm -rf -- "$trabalho"' EXIT
# Plain gcc, without Wine's headers: ibase.h keeps its Linux types and calling convention.
gcc -O2 -fPIC -Wall -Wextra -Werror -c "$aqui/gds32.c" -o "$trabalho/gds32.o"
/usr/lib/wine/winegcc -shared "$aqui/gds32.def" "$trabalho/gds32.o" -o "$trabalho/gds32.dll" -lfbclient
# winegcc names the ELF library gds32.dll.so; wine loads it under the DLL's own name.
mv "$trabalho/gds32.dll.so" "$destino/gds32.dll"
