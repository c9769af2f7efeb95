#!/usr/bin/env bash
# Installs, builds and runs every test against a real Firebird 3 server started for this run.
# Exit status: ctest's.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/instala.sh

# The layers before the build: a crossing fails the run at once.
bash scripts/camadas.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2

source scripts/servidor-teste.sh
ctest_pid=
# On a signal, end ctest first, then the EXIT trap stops the server.
interromper() {
    [[ -n "$ctest_pid" ]] && kill -TERM "$ctest_pid" 2>/dev/null
    exit "$1"
}
trap 'servidor_teste_parar || true' EXIT
trap 'interromper 130' INT
trap 'interromper 143' TERM
servidor_teste_iniciar

export QT_QPA_PLATFORM=offscreen
status=0
# ctest runs in the background so that the traps fire at once instead of after it ends.
# What the tests' engine logs stays in the run's folder (VARDELO_TESTE_PREFIXO).
(cd build && exec "${VARDELO_TESTE_PREFIXO[@]}" ctest --output-on-failure) &
ctest_pid=$!
wait "$ctest_pid" || status=$?
ctest_pid=
exit "$status"
