#!/usr/bin/env bash
# Sets up what is missing, configures build/ and builds the given targets
# (everything when none is named). JOBS sets how many compile at once (all
# cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/tools/setup.sh"
jobs=${JOBS:-$(nproc)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ $# -eq 0 ]; then
  cmake --build build -j"$jobs"
else
  cmake --build build -j"$jobs" --target "$@"
fi
