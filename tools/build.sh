#!/usr/bin/env bash
# Configures and builds the three engine programs (and tests) in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/tools/setup.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
