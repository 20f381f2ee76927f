#!/usr/bin/env bash
# Cross-builds the three engine programs for x86-64 Windows consoles into
# build-windows/: tavrik-64.exe, tavrik-64-popcnt.exe, tavrik-64-bmi2.exe,
# statically linked. Installs what is missing (Debian): the MinGW-w64
# compiler, dpkg-dev and the Linux build's Fathom prober, whose version the
# Windows prober copies. That prober is built from Debian's own source
# package; apt fetches it through a source list and state of this script's
# own under build-windows/, leaving the machine's apt set-up as it is. JOBS
# sets how many compile at once (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-windows
cross=x86_64-w64-mingw32

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v $cross-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v dpkg-source >/dev/null || need+=(dpkg-dev)
dpkg-query -W libfathom-dev >/dev/null 2>&1 || need+=(libfathom-dev)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# Fathom, once per version.
version=$(dpkg-query -W -f='${source:Version}' libfathom-dev)
fathom=$out/fathom
if [ "$(cat "$fathom/version" 2>/dev/null)" != "$version" ]; then
  rm -rf "$fathom"
  mkdir -p "$fathom"/apt/lists/partial "$fathom"/apt/cache/archives/partial "$fathom"/source "$fathom"/include "$fathom"/lib
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $codename main" \
    >"$fathom/apt/sources.list"
  apt=(-qq -o Dir::Etc::SourceList="$fathom/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$fathom/apt/lists" -o Dir::Cache="$fathom/apt/cache")
  # As root apt would hand the download to its sandbox user, who may not
  # reach this directory; it then warns and downloads as root anyway.
  [ -n "$sudo" ] || apt+=(-o APT::Sandbox::User=root)
  apt-get "${apt[@]}" update
  (cd "$fathom/source" && apt-get "${apt[@]}" source "fathom=$version" >/dev/null)
  src=$(echo "$fathom"/source/fathom-*/src)
  # The flags of Debian's own build: no locking inside the prober (the engine
  # holds one lock around every call) and the portable population count.
  $cross-gcc-posix -std=gnu99 -O2 -Wall -DTB_NO_THREADS -DTB_NO_HW_POP_COUNT -I "$src" \
    -c "$src/tbprobe.c" -o "$fathom/tbprobe.o"
  $cross-ar rcs "$fathom/lib/libfathom.a" "$fathom/tbprobe.o"
  cp "$src/tbprobe.h" "$src/tbconfig.h" "$fathom/include/"
  echo "$version" >"$fathom/version"
fi

cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF \
  -DFATHOM_INCLUDE_DIR="$fathom/include" -DFATHOM_LIBRARY="$fathom/lib/libfathom.a" >/dev/null
cmake --build "$out" -j"${JOBS:-$(nproc)}" --target tavrik-64 tavrik-64-popcnt tavrik-64-bmi2
