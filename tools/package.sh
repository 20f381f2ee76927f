#!/usr/bin/env bash
# Builds the three Linux and the three Windows programs from this tree and
# makes the release archives in dist/:
#   tavrik-VERSION-linux-x86-64.tar.gz   the Linux programs and README.md
#   tavrik-VERSION-windows-x86-64.zip    the .exe programs and README.txt
#                                        (the README with CR LF line ends)
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh tavrik-64 tavrik-64-popcnt tavrik-64-bmi2
tools/build-windows.sh
command -v python3 >/dev/null || {
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends python3
}

version=$(sed -n 's/.*ENGINE_VERSION = "\(.*\)";/\1/p' src/uci/loop.h)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
rm -rf dist
mkdir -p dist

linux=tavrik-$version-linux-x86-64
windows=tavrik-$version-windows-x86-64
mkdir "$stage/$linux" "$stage/$windows"
for variant in 64 64-popcnt 64-bmi2; do
  strip -o "$stage/$linux/tavrik-$variant" "build/tavrik-$variant"
  x86_64-w64-mingw32-strip -o "$stage/$windows/tavrik-$variant.exe" "build-windows/tavrik-$variant.exe"
done
cp README.md "$stage/$linux/"
sed 's/\r*$/\r/' README.md >"$stage/$windows/README.txt"

tar -C "$stage" -czf "dist/$linux.tar.gz" "$linux"
(cd "$stage" && python3 -m zipfile -c "$OLDPWD/dist/$windows.zip" "$windows")
ls -l dist
