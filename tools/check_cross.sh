#!/usr/bin/env bash
# Checks cross-built programs, run under an emulator, against the Linux
# programs of build/: each reproduces the bench signature with its exit
# status, counts the perft tables right, the standard and the Chess960 one
# (all programs at once), and answers one scripted UCI session like its
# Linux reference.
#   windows  the three programs of build-windows/ (tools/build-windows.sh)
#            under Wine, each against the Linux build of its variant; and
#            tavrik.exe, the program of all builds: its bench on each build
#            picked with TAVRIK_BUILD, its session against build/tavrik, and
#            its engine objects keeping their code to themselves
#            (tools/check_engines.sh)
#   arm64    build-arm64/tavrik-arm64 (tools/build-arm64.sh) under
#            qemu-aarch64 against the portable Linux build; the emulator is
#            slow, so it counts only the rows of the tables with at most
#            5,000,000 leaves, which hold every kind of move
# Installs QEMU and Python when missing (Debian); tools/wine.sh installs Wine.
# Usage: check_cross.sh windows|arm64
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: check_cross.sh windows|arm64}

need=()
case $target in
  windows)
    dir=build-windows variants=(64 64-popcnt 64-bmi2) max_leaves=0
    ;;
  arm64)
    dir=build-arm64 variants=(arm64) max_leaves=5000000
    command -v qemu-aarch64 >/dev/null || need+=(qemu-user)
    ;;
  *)
    echo "unknown target $target"
    exit 2
    ;;
esac
command -v python3 >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# The command that runs a variant's program, and the Linux build it answers
# like.
runner() {
  case $target in
    windows) echo "tools/wine.sh $dir/tavrik-$1.exe" ;;
    arm64) echo "qemu-aarch64 $dir/tavrik-$1" ;;
  esac
}
reference() {
  case $target in
    windows) echo "build/tavrik-$1" ;;
    arm64) echo "build/tavrik-64" ;;
  esac
}

fail=0
# The bench runs one program after another and so also sets up Wine's prefix
# before the perft runs share it.
tools/check_bench.sh "$dir" "${variants[@]}" || fail=1

table=tests/board/perft.epd
table960=tests/board/perft960.epd
# The rows of a table within max_leaves, as "position fen FEN<tab>perft N".
commands() {
  awk -F' ;D' -v max="$max_leaves" '!/^#/ && NF == 2 { split($2, c, " ")
    if (max == 0 || c[2] <= max) print "position fen " $1 "\tperft " c[1] }' "$1"
}
commands=$(commands "$table")
commands960=$(commands "$table960")
expected=$(awk -F' ;D' -v max="$max_leaves" '!/^#/ && NF == 2 { split($2, c, " ")
  if (max == 0 || c[2] <= max) print "Nodes searched: " c[2] }' "$table" "$table960")

# The total line of every count, one engine session for a whole table, after
# the setup line when there is one; each position is sent once the count
# before it has printed its total.
count_table() {
  local rows=$2 setup=${3:-} position perft answer
  coproc engine { timeout 600 $(runner "$1"); }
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
for variant in "${variants[@]}"; do
  {
    count_table "$variant" "$commands"
    count_table "$variant" "$commands960" "setoption name UCI_Chess960 value true"
  } >"$counts/$variant" &
done
wait
for variant in "${variants[@]}"; do
  counted=$(grep '^Nodes searched: ' "$counts/$variant" || true)
  if [ "$counted" = "$expected" ]; then
    echo "$(runner "$variant"): perft tables right ($(wc -l <<<"$expected") rows)"
  else
    echo "$(runner "$variant"): perft counts differ from $table and $table960 (expected, counted):"
    diff <(echo "$expected") <(echo "$counted") | head -5 || true
    fail=1
  fi
done

for variant in "${variants[@]}"; do
  tools/uci_session.py "$(reference "$variant")" "$(runner "$variant")" || fail=1
done

if [ "$target" = windows ]; then
  engines=()
  for variant in "${variants[@]}"; do
    TAVRIK_BUILD=$variant tools/check_bench.sh "$dir" tavrik || fail=1
    engines+=("$dir/engines/$variant.o")
  done
  tools/uci_session.py build/tavrik "tools/wine.sh $dir/tavrik.exe" || fail=1
  tools/check_engines.sh x86_64-w64-mingw32-nm x86_64-w64-mingw32-objdump "${engines[@]}" || fail=1
fi
exit $fail
