#!/usr/bin/env bash
# Builds the engine programs and their test programs and runs the whole
# test suite. JOBS sets how many compile and run at once (all cores by
# default).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh tavrik-tests
ctest --test-dir build --output-on-failure -j"${JOBS:-$(nproc)}"
