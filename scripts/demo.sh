#!/usr/bin/env bash
# Builds Vardelo and shows it at work. The window and the demo installation are not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/instala.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2

echo "demo.sh: build done. The window and the demo installation are not built yet."
