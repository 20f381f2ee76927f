#!/usr/bin/env bash
# The bench node total is the engine's signature: every build must reproduce
# the "Bench: N" of the newest commit message that carries one, and exit with
# that total as its status (of which the system passes on the low 8 bits).
# A variant names the program of one build (64 is tavrik-64); "tavrik" is
# the program of all builds, which must also name the build it runs (the
# build TAVRIK_BUILD names, when set). The Windows programs of a directory
# made by tools/build-windows.sh run under Wine, the ARM64 program under
# qemu-aarch64 off ARM.
# Usage: check_bench.sh [build directory, default build] [variant...,
#        default tavrik 64 64-popcnt 64-bmi2]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(tavrik 64 64-popcnt 64-bmi2)
expected=$(git log --format=%B | grep -m1 -oE '^Bench: [0-9]+' | grep -oE '[0-9]+' || true)
if [ -z "$expected" ]; then
  echo "no commit carries a Bench: line yet"
  exit 1
fi
fail=0
for variant in "${variants[@]}"; do
  program=$dir/tavrik-$variant
  [ "$variant" != tavrik ] || program=$dir/tavrik
  run=("$program")
  if [ -e "$program.exe" ]; then
    program=$program.exe
    run=(tools/wine.sh "$program")
  elif [ "$variant" = arm64 ] && [ "$(uname -m)" != aarch64 ]; then
    run=(qemu-aarch64 "$program")
  fi
  status=0
  # A bench takes seconds; one that hangs fails here instead of stalling CI.
  output=$(timeout 600 "${run[@]}" bench) || status=$?
  nodes=$(grep -oE '^Nodes : [0-9]+' <<<"$output" | grep -oE '[0-9]+' || true)
  if [ "$variant" = tavrik ]; then
    build=$(sed -n 's/^Build : \([^\r]*\)\r*$/\1/p' <<<"$output")
    if [ -z "$build" ] || [ "$build" != "${TAVRIK_BUILD:-$build}" ]; then
      echo "$program: bench runs the build '$build', expected ${TAVRIK_BUILD:-one named}"
      fail=1
      continue
    fi
    program="$program ($build build)"
  fi
  if [ "$nodes" != "$expected" ]; then
    echo "$program: bench '${nodes}' differs from the signature $expected"
    fail=1
  elif [ "$status" -ne $((expected % 256)) ]; then
    echo "$program: bench $nodes, but exit status $status instead of $((expected % 256))"
    fail=1
  else
    echo "$program: bench $nodes"
  fi
done
exit $fail
