#!/usr/bin/env bash
# Checks the release archives of tools/package.sh against the version that
# src/uci/version.h gives: dist/ holds exactly the three archives named with
# it and SHA256SUMS, which covers each archive and passes sha256sum -c; each
# archive holds one folder named like itself with the programs and the
# README; and every program answers uci with "id name Tavrik VERSION ...".
# The Windows programs run under Wine, the ARM64 one under qemu-aarch64 off
# ARM.
# Usage: check_package.sh [DIST, default dist]
set -euo pipefail
cd "$(dirname "$0")/.."
dist=${1:-dist}
version=$(sed -n 's/^inline constexpr const char\* ENGINE_VERSION = "\(.*\)";$/\1/p' src/uci/version.h)
if [ -z "$version" ]; then
  echo "src/uci/version.h gives no version"
  exit 1
fi
fail=0
complain() {
  echo "$*"
  fail=1
}

linux=tavrik-$version-linux-x86-64
arm64=tavrik-$version-linux-arm64
windows=tavrik-$version-windows-x86-64
archives="$linux.tar.gz $arm64.tar.gz $windows.zip"
[ "$(ls "$dist" | sort | tr '\n' ' ')" = "$(echo SHA256SUMS $archives | tr ' ' '\n' | sort | tr '\n' ' ')" ] ||
  complain "$dist holds $(ls "$dist" | tr '\n' ' ')instead of $archives SHA256SUMS"
[ "$(awk '{ print $2 }' "$dist/SHA256SUMS" 2>/dev/null | sort | tr '\n' ' ')" = "$(echo $archives | tr ' ' '\n' | sort | tr '\n' ' ')" ] ||
  complain "$dist/SHA256SUMS does not list exactly $archives"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || complain "$dist/SHA256SUMS does not match the archives"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
tar -C "$stage" -xzf "$dist/$linux.tar.gz" || complain "$linux.tar.gz does not unpack"
tar -C "$stage" -xzf "$dist/$arm64.tar.gz" || complain "$arm64.tar.gz does not unpack"
python3 -m zipfile -e "$dist/$windows.zip" "$stage" || complain "$windows.zip does not unpack"
(cd "$stage" && find . -mindepth 1 | sort) >"$stage.list"
expected=$(printf '%s\n' ./$arm64 ./$arm64/README.md ./$arm64/tavrik-arm64 \
  ./$linux ./$linux/README.md ./$linux/tavrik ./$linux/tavrik-64 ./$linux/tavrik-64-bmi2 \
  ./$linux/tavrik-64-popcnt ./$windows ./$windows/README.txt ./$windows/tavrik.exe ./$windows/tavrik-64-bmi2.exe \
  ./$windows/tavrik-64-popcnt.exe ./$windows/tavrik-64.exe | sort)
if [ "$(cat "$stage.list")" != "$expected" ]; then
  complain "the archives hold other files than expected (expected, held):"
  diff <(echo "$expected") "$stage.list" | head -10 || true
fi
rm -f "$stage.list"

emulator=qemu-aarch64
[ "$(uname -m)" != aarch64 ] || emulator=""
for run in "$stage/$linux/tavrik" "$stage/$linux/tavrik-64" "$stage/$linux/tavrik-64-popcnt" \
  "$stage/$linux/tavrik-64-bmi2" "$emulator $stage/$arm64/tavrik-arm64" "tools/wine.sh $stage/$windows/tavrik.exe" \
  "tools/wine.sh $stage/$windows/tavrik-64.exe" "tools/wine.sh $stage/$windows/tavrik-64-popcnt.exe" \
  "tools/wine.sh $stage/$windows/tavrik-64-bmi2.exe"; do
  name=$(printf 'uci\nquit\n' | timeout 60 $run 2>/dev/null | grep -m1 '^id name ' | tr -d '\r' || true)
  case $name in
    "id name Tavrik $version "*) echo "${run##*/}: $name" ;;
    *) complain "${run##*/} answers '$name', not id name Tavrik $version" ;;
  esac
done
exit $fail
