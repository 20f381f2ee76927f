#!/bin/sh
# Fits the evaluation's free default weights to labelled positions and
# writes them into the weight list src/eval/weights.def, where git diff shows what
# moved; a fit is kept only if the build with it wins games.
#
#   tools/fit_weights.sh [POSITIONS.fen.gz...] [tavrik-fit options]
#
# The positions default to the self-play positions of the three rounds,
# ../selfplay-round1.fen.gz to ../selfplay-round3.fen.gz beside the
# repository, made by tools/selfplay_data.sh; the fitter and its report go to
# build-fit/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data=""
while [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; do
  data="$data $1"
  shift
done
if [ -z "$data" ]; then
  data="$root/../selfplay-round1.fen.gz $root/../selfplay-round2.fen.gz $root/../selfplay-round3.fen.gz"
fi
for file in $data; do
  if [ ! -r "$file" ]; then
    echo "fit_weights.sh: cannot read $file"
    exit 1
  fi
done
build=$root/build-fit
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$build" -j4 --target tavrik-fit > /dev/null
# A failed fit leaves no weights behind for the rewrite below to take.
rm -f "$build/fitted-weights.txt"
# A round's fit starts from the weights that played its newest games,
# tools/selfplay_weights.txt, and is pulled toward them, on the quiescence
# leaves of the positions, with each piece-square table's mean kept. The
# positions of one game are alike, so the pull is far stronger than a fit of
# unrelated positions needs. The two wings may differ: with the positions of
# 72,000 games, tables free on both wings lower the held-out games' error
# more than tables tied to their mirror.
gunzip -c $data | "$build/tavrik-fit" --start "$root/tools/selfplay_weights.txt" --leaves --keep-material \
  --l2 1e-8 --out "$build/fitted-weights.txt" "$@" | tee "$build/fit-report.txt"

# Each fitted line replaces the values of its parameter in the list's row,
# written in the list's layout: square tables eight to a line, other tables
# ten, a pair or king-danger row on one line. Other lines stay as they are.
list=$root/src/eval/weights.def
awk '
  NR == FNR {
    line = $0
    gsub(/[",]/, "", line)
    n = split(line, f, " ")
    for (i = 2; i <= n; ++i) fitted[f[1], i - 1] = f[i]
    count[f[1]] = n - 1
    next
  }
  function value(name, i, old) { return i <= count[name] ? fitted[name, i] : old }
  function group(name, first, n, ending,    i, per) {
    per = n == 64 ? 8 : 10
    for (i = 1; i <= n; ++i) {
      printf "%s%4d", (i == 1 ? "  (" : i % per == 1 ? "   " : ""), value(name, i, v[first + i])
      printf "%s", (i == n ? ending "\n" : i % per == 0 ? ",\n" : ", ")
    }
  }
  function fields(line, f) {
    gsub(/[(),]/, " ", line)
    return split(line, f, " ")
  }
  /^WEIGHT_(PIECE|PAWNS|TABLE)\(/ {
    fields($0, h)
    term = h[2]
    size = h[1] == "WEIGHT_TABLE" ? h[3] : 64
    header = $0
    values = ""
    inRow = 1
    next
  }
  inRow {
    values = values " " $0
    if ($0 !~ /\)\)$/) next
    inRow = 0
    if (fields(values, v) != 2 * size) {
      print "weights.def: the row of " term " does not hold " 2 * size " values" > "/dev/stderr"
      exit 1
    }
    print header
    group("Mid_" term, 0, size, "),")
    group("End_" term, size, size, "))")
    next
  }
  /^WEIGHT_PAIR\(/ {
    fields($0, p)
    printf "WEIGHT_PAIR(%s, %d, %d)\n", p[2], value("Mid_" p[2], 1, p[3]), value("End_" p[2], 1, p[4])
    next
  }
  /^WEIGHT_DANGER\(/ {
    fields($0, p)
    printf "WEIGHT_DANGER(%s, %d)\n", p[2], value(p[2], 1, p[3])
    next
  }
  { print }
  END { if (inRow) { print "weights.def: the row of " term " is not closed" > "/dev/stderr"; exit 1 } }
' "$build/fitted-weights.txt" "$list" > "$list.new"
mv "$list.new" "$list"
