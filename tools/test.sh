#!/usr/bin/env bash
# Builds the three engine programs and their test programs and runs the
# whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh tavrik-tests
ctest --test-dir build --output-on-failure -j"$(nproc)"
