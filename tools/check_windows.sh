#!/usr/bin/env bash
# Checks the Windows programs of build-windows/ (tools/build-windows.sh) under
# Wine against the Linux programs of build/: each reproduces the bench
# signature with its exit status, counts the perft table right (the three
# at once), and answers one scripted UCI session like the Linux build of the
# same variant. Installs Wine and Python when missing (Debian).
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v wine >/dev/null || need+=(wine wine64)
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

fail=0
# The bench runs one program after another and so also sets up Wine's prefix
# before the perft runs share it.
tools/check_bench.sh build-windows || fail=1

table=tests/board/perft.epd
# A count runs on the search thread and quit would end it; each position
# command waits for the count before it, the last one too.
commands=$(awk -F' ;D' '!/^#/ && NF == 2 { split($2, c, " "); print "position fen " $1; print "perft " c[1] }
  END { print "position startpos"; print "quit" }' "$table")
expected=$(awk -F' ;D' '!/^#/ && NF == 2 { split($2, c, " "); print "Nodes searched: " c[2] }' "$table")
counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
for variant in 64 64-popcnt 64-bmi2; do
  timeout 600 tools/wine.sh "build-windows/tavrik-$variant.exe" <<<"$commands" >"$counts/$variant" &
done
wait
for variant in 64 64-popcnt 64-bmi2; do
  program=build-windows/tavrik-$variant.exe
  counted=$(grep '^Nodes searched: ' "$counts/$variant" || true)
  if [ "$counted" = "$expected" ]; then
    echo "$program: perft table right"
  else
    echo "$program: perft counts differ from $table (expected, counted):"
    diff <(echo "$expected") <(echo "$counted") | head -5 || true
    fail=1
  fi
done

for variant in 64 64-popcnt 64-bmi2; do
  tools/uci_session.py "build/tavrik-$variant" "tools/wine.sh build-windows/tavrik-$variant.exe" || fail=1
done
exit $fail
