#!/bin/sh
# Makes the self-play positions that tools/fit_weights.sh fits the built-in
# defaults to: tavrik-selfplay plays the engine against itself at fixed node
# counts and writes the quiet positions of its games with their game ids, in
# the order of the games.
#
#   tools/selfplay_data.sh OUT.fen.gz [GAMES (26000)] [WORKERS (nproc)] [COMMIT]
#
# The games depend on the search and the evaluation, which change, so the
# program and engine are built from the commit that played the data of the
# shipped defaults (or COMMIT), taken out of this repository's history into
# a temporary folder, with the weights of that commit's
# tools/selfplay_weights.txt. The games are a function of their ids alone,
# so the file's text is the same, byte for byte, for any number of workers;
# the script prints its SHA-256 (of the text, not of the gzip file), which
# README.md gives for the default count.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
games=${2:-26000}
workers=${3:-$(nproc)}
commit=${4:-a2c2e99fbf0191e85fa72870772cdc02ed2d8d16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$root" archive "$commit" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$work/build" -j4 --target tavrik-selfplay > /dev/null
"$work/build/tavrik-selfplay" --games "$games" --workers "$workers" --weights "$work/tools/selfplay_weights.txt" \
  > "$work/positions.fen"
sha256sum < "$work/positions.fen" | cut -d' ' -f1
gzip -n < "$work/positions.fen" > "$out"
