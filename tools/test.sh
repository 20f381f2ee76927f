#!/usr/bin/env bash
# Builds everything and runs the whole test suite of the three builds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
