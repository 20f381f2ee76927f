#!/usr/bin/env bash
# The bench node total is the engine's signature: every build must reproduce
# the "Bench: N" of the newest commit message that carries one.
# Usage: check_bench.sh [build directory, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
expected=$(git log --format=%B | grep -m1 -oE '^Bench: [0-9]+' | grep -oE '[0-9]+' || true)
if [ -z "$expected" ]; then
  echo "no commit carries a Bench: line yet"
  exit 1
fi
fail=0
for variant in 64 64-popcnt 64-bmi2; do
  nodes=$("$dir/tavrik-$variant" bench | grep -oE '^Nodes : [0-9]+' | grep -oE '[0-9]+' || true)
  if [ "$nodes" = "$expected" ]; then
    echo "tavrik-$variant: bench $nodes"
  else
    echo "tavrik-$variant: bench '${nodes}' differs from the signature $expected"
    fail=1
  fi
done
exit $fail
