#!/usr/bin/env bash
# Builds the release programs and makes the release archives in dist/:
#   tavrik-VERSION-linux-x86-64.tar.gz  tavrik, which runs the fastest
#                                       build the CPU supports, the three
#                                       programs of one build each and
#                                       README.md
#   tavrik-VERSION-linux-arm64.tar.gz   tavrik-arm64 and README.md
#   tavrik-VERSION-windows-x86-64.zip   the same four programs as .exe and
#                                       README.txt (the README with CR LF)
#   SHA256SUMS                          the archives' checksums, for
#                                       sha256sum -c
# VERSION is what the programs print in their uci reply. Every program is
# linked statically: the Linux x86-64 ones are built in build-release/ and
# the Windows ones by tools/build-windows.sh --pgo, both with profile-guided
# optimisation (a few per cent more nodes per second), the ARM64 one by
# tools/build-arm64.sh. Each program must reproduce the bench signature and
# each Windows program answer a scripted UCI session like the Linux program
# of its variant, node counts included; tools/check_package.sh then checks
# the archives.
# JOBS sets how many compile at once (all cores by default).
#
# package.sh --pack LINUX WINDOWS ARM64 builds nothing and packs the programs
# of those three build directories as they are; CI packs its own builds so.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

if [ "${1:-}" = --pack ]; then
  [ $# -eq 4 ] || {
    echo "usage: package.sh [--pack LINUX WINDOWS ARM64]"
    exit 2
  }
  linux_dir=$2 windows_dir=$3 arm64_dir=$4
else
  tools/setup.sh
  linux_dir=build-release windows_dir=build-windows arm64_dir=build-arm64
  tools/fathom.sh gcc "$linux_dir/fathom"
  cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_STATIC=ON -DTAVRIK_PGO=ON \
    -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF -DTAVRIK_TOOLS=OFF \
    -DFATHOM_INCLUDE_DIR="$PWD/$linux_dir/fathom/include" \
    -DFATHOM_LIBRARY="$PWD/$linux_dir/fathom/lib/libfathom.a" >/dev/null
  cmake --build "$linux_dir" -j"$jobs"
  tools/build-windows.sh --pgo
  tools/build-arm64.sh
  # Static means running alone: no interpreter, no library, no environment.
  for program in "$linux_dir"/tavrik "$linux_dir"/tavrik-64 "$linux_dir"/tavrik-64-popcnt \
    "$linux_dir"/tavrik-64-bmi2 "$arm64_dir"/tavrik-arm64; do
    file "$program"
    file "$program" | grep -q 'statically linked' || {
      echo "$program is not linked statically"
      exit 1
    }
  done
  # The bench's exit status is its node total (tools/check_bench.sh).
  alone=$(env -i "$PWD/$linux_dir/tavrik-64" bench || true)
  grep '^Nodes : ' <<<"$alone"
  tools/check_bench.sh "$linux_dir"
  tools/check_bench.sh "$windows_dir"
  tools/check_bench.sh "$arm64_dir" arm64
  for program in tavrik tavrik-64 tavrik-64-popcnt tavrik-64-bmi2; do
    tools/uci_session.py "$linux_dir/$program" "tools/wine.sh $windows_dir/$program.exe"
  done
fi

version=$(printf 'uci\nquit\n' | "$linux_dir/tavrik-64" | sed -n 's/^id name Tavrik \([^ ]*\) .*$/\1/p')
if [ -z "$version" ]; then
  echo "$linux_dir/tavrik-64 names no version"
  exit 1
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
rm -rf dist
mkdir -p dist

linux=tavrik-$version-linux-x86-64
arm64=tavrik-$version-linux-arm64
windows=tavrik-$version-windows-x86-64
mkdir "$stage/$linux" "$stage/$arm64" "$stage/$windows"
for program in tavrik tavrik-64 tavrik-64-popcnt tavrik-64-bmi2; do
  strip -o "$stage/$linux/$program" "$linux_dir/$program"
  x86_64-w64-mingw32-strip -o "$stage/$windows/$program.exe" "$windows_dir/$program.exe"
done
aarch64-linux-gnu-strip -o "$stage/$arm64/tavrik-arm64" "$arm64_dir/tavrik-arm64"
cp README.md "$stage/$linux/"
cp README.md "$stage/$arm64/"
sed 's/\r*$/\r/' README.md >"$stage/$windows/README.txt"

tar -C "$stage" -czf "dist/$linux.tar.gz" "$linux"
tar -C "$stage" -czf "dist/$arm64.tar.gz" "$arm64"
(cd "$stage" && python3 -m zipfile -c "$OLDPWD/dist/$windows.zip" "$windows")
(cd dist && sha256sum "$linux.tar.gz" "$arm64.tar.gz" "$windows.zip" >SHA256SUMS)
ls -l dist
tools/check_package.sh dist
