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
table960=tests/board/perft960.epd
rows='!/^#/ && NF == 2 { split($2, c, " "); print "position fen " $1 "\tperft " c[1] }'
commands=$(awk -F' ;D' "$rows" "$table")
commands960=$(awk -F' ;D' "$rows" "$table960")
expected=$(awk -F' ;D' '!/^#/ && NF == 2 { split($2, c, " "); print "Nodes searched: " c[2] }' "$table" "$table960")

# The total line of every count, one engine session for a whole table, after
# the setup line when there is one. A count runs like a search, and any
# command sent during it would end it, so each position is sent once the
# count before it has printed its total.
count_table() {
  local rows=$2 setup=${3:-} position perft answer
  coproc engine { timeout 600 tools/wine.sh "$1"; }
  [ -z "$setup" ] || echo "$setup" >&"${engine[1]}"
  while IFS=$'\t' read -r position perft; do
    printf '%s\n%s\n' "$position" "$perft" >&"${engine[1]}"
    while IFS= read -r answer <&"${engine[0]}"; do
      if [[ $answer == "Nodes searched: "* ]]; then
        echo "$answer"
        break
      fi
    done
  done <<<"$rows"
  echo quit >&"${engine[1]}"
  wait "$engine_PID"
}

counts=$(mktemp -d)
trap 'rm -rf "$counts"' EXIT
for variant in 64 64-popcnt 64-bmi2; do
  {
    count_table "build-windows/tavrik-$variant.exe" "$commands"
    count_table "build-windows/tavrik-$variant.exe" "$commands960" "setoption name UCI_Chess960 value true"
  } >"$counts/$variant" &
done
wait
for variant in 64 64-popcnt 64-bmi2; do
  program=build-windows/tavrik-$variant.exe
  counted=$(grep '^Nodes searched: ' "$counts/$variant" || true)
  if [ "$counted" = "$expected" ]; then
    echo "$program: perft tables right"
  else
    echo "$program: perft counts differ from $table and $table960 (expected, counted):"
    diff <(echo "$expected") <(echo "$counted") | head -5 || true
    fail=1
  fi
done

for variant in 64 64-popcnt 64-bmi2; do
  tools/uci_session.py "build/tavrik-$variant" "tools/wine.sh build-windows/tavrik-$variant.exe" || fail=1
done
exit $fail
