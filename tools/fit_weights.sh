#!/bin/sh
# Fits the evaluation's free default weights to the training positions and
# writes them into src/eval/default_weights.cpp, where git diff shows what
# moved; a fit is kept only if the build with it wins games.
#
#   tools/fit_weights.sh [POSITIONS.fen.gz] [tavrik-fit options]
#
# The positions default to ../shared/data/positions-train.fen.gz beside the
# repository; the fitter and its report go to build-fit/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
data=$root/../shared/data/positions-train.fen.gz
if [ $# -gt 0 ]; then
  data=$1
  shift
fi
build=$root/build-fit
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$build" -j4 --target tavrik-fit > /dev/null
gunzip -c "$data" | "$build/tavrik-fit" --out "$build/fitted-weights.txt" "$@" | tee "$build/fit-report.txt"

# Each fitted line replaces the default line of the same parameter.
defaults=$root/src/eval/default_weights.cpp
awk 'NR == FNR { fitted[$1] = $0; next }
     ($1 in fitted) { match($0, /^ */); print substr($0, 1, RLENGTH) fitted[$1]; next }
     { print }' "$build/fitted-weights.txt" "$defaults" > "$defaults.new"
mv "$defaults.new" "$defaults"
