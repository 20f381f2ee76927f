#!/usr/bin/env bash
# Cross-builds the engine for 64-bit ARM Linux into build-arm64/tavrik-arm64:
# the portable code with ARM's own bit count, linked statically (C and C++
# libraries and the Fathom prober that tools/fathom.sh builds from Debian's
# source package), so it runs on any aarch64 Linux. Installs what the build
# needs and Debian's cross compiler when missing. JOBS sets how many compile
# at once (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
if ! command -v aarch64-linux-gnu-g++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends g++-aarch64-linux-gnu
fi

out=$PWD/build-arm64
tools/fathom.sh aarch64-linux-gnu-gcc "$out/fathom"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/aarch64-linux.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTAVRIK_VARIANTS=arm64 -DTAVRIK_STATIC=ON -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF -DTAVRIK_TOOLS=OFF \
  -DFATHOM_INCLUDE_DIR="$out/fathom/include" -DFATHOM_LIBRARY="$out/fathom/lib/libfathom.a" >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target tavrik-arm64
