#!/usr/bin/env bash
# Cross-builds the three engine programs for x86-64 Windows consoles into
# build-windows/: tavrik-64.exe, tavrik-64-popcnt.exe, tavrik-64-bmi2.exe,
# statically linked, with the Fathom prober that tools/fathom.sh builds from
# Debian's source package. Installs the MinGW-w64 compiler and CMake when
# missing (Debian). With --pgo the programs are built with profile-guided
# optimisation, trained under Wine (the release programs). JOBS sets how
# many compile at once (all cores by default).
# Usage: build-windows.sh [--pgo]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-windows
cross=x86_64-w64-mingw32
pgo=OFF
[ "${1:-}" != --pgo ] || pgo=ON

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v $cross-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

tools/fathom.sh $cross-gcc-posix "$out/fathom"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTAVRIK_PGO=$pgo -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF \
  -DFATHOM_INCLUDE_DIR="$out/fathom/include" -DFATHOM_LIBRARY="$out/fathom/lib/libfathom.a" >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target tavrik tavrik-64 tavrik-64-popcnt tavrik-64-bmi2
