#!/usr/bin/env bash
# The main job on a fresh machine: installs what is needed, builds, makes a demo installation
# of the suite with two embedded Firebird databases full of duplicates, shows the preview,
# runs the integrated merge and prints the tables' row counts before and after.
#
# The installation goes to $VARDELO_DEMO when set; else to /opt/Zirel (the window's suite
# folder) when running as root and that folder is free or a previous demo; else to
# /tmp/vardelo-demo.
set -euo pipefail
cd "$(dirname "$0")/.."
raiz=$PWD

bash scripts/instala.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target vardelo-cli vardelo-demo-bancos
# The window is optional here: the job needs no display.
janela=0
if cmake --build build -j2 --target vardelo; then
    janela=1
else
    echo "demo.sh: the window did not build; going on with the terminal front end." >&2
fi

marca=.vardelo-demo
if [[ -n "${VARDELO_DEMO:-}" ]]; then
    suite=$VARDELO_DEMO
elif [[ $(id -u) -eq 0 && ( ! -e /opt/Zirel || -e /opt/Zirel/$marca ) ]]; then
    suite=/opt/Zirel
else
    suite=/tmp/vardelo-demo
fi
if [[ -e "$suite" && ! -e "$suite/$marca" && -n "$(ls -A "$suite" 2>/dev/null)" ]]; then
    echo "demo.sh: $suite exists and is not a demo installation; set VARDELO_DEMO to another folder." >&2
    exit 1
fi
rm -rf "$suite"
mkdir -p "$suite"
touch "$suite/$marca"

# Embedded access: the engine opens the files itself and checks no password.
export ISC_USER=SYSDBA
export ISC_PASSWORD=demo

echo
echo "== Demo installation in $suite"
build/tools/vardelo-demo-bancos "$suite"
install -m 755 build/cli/vardelo-cli "$suite/vardelo-cli"
if ((janela)); then
    install -m 755 build/app/vardelo "$suite/vardelo"
fi

echo
echo "== Row counts before"
build/tools/vardelo-demo-bancos --contagens "$suite"

echo
echo "== Preview (nothing is written): $suite/vardelo-cli --simular"
"$suite/vardelo-cli" --simular

echo
echo "== Integrated merge: $suite/vardelo-cli --relatorio $suite/unificacao.csv"
inicio=$(date +%s%N)
"$suite/vardelo-cli" --relatorio "$suite/unificacao.csv"
fim=$(date +%s%N)
echo "Merge took $(( (fim - inicio) / 1000000 )) ms; per-duplicate report: $suite/unificacao.csv"

echo
echo "== Row counts after"
build/tools/vardelo-demo-bancos --contagens "$suite"

if [[ -n "${DISPLAY:-}" ]]; then
    echo
    if ((janela)) && [[ "$suite" == /opt/Zirel ]]; then
        echo "The window works on the same installation. To see it on fresh data, make the"
        echo "installation again without merging and open the window:"
        echo "  $raiz/build/tools/vardelo-demo-bancos $suite && ISC_USER=SYSDBA ISC_PASSWORD=demo $suite/vardelo"
    elif ((janela)); then
        echo "The window only runs from its suite folder /opt/Zirel/: run this script as root"
        echo "(without VARDELO_DEMO) to put the demo installation there, then open $suite/vardelo."
    fi
else
    echo
    echo "No display here, so the window was not opened. To open it on a virtual display, make"
    echo "the installation again and run the window under xvfb-run (a screenshot tool can then"
    echo "capture it):"
    echo "  $raiz/build/tools/vardelo-demo-bancos $suite && ISC_USER=SYSDBA ISC_PASSWORD=demo xvfb-run -a $suite/vardelo"
fi
