#!/usr/bin/env bash
# Sets up what is missing, configures build/ and builds the given targets
# (everything when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/tools/setup.sh"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build -j"$(nproc)"
else
  cmake --build build -j"$(nproc)" --target "$@"
fi
