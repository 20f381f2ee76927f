#!/bin/sh
# Makes the self-play positions that tools/fit_weights.sh reads: tavrik-selfplay
# plays the engine against itself at fixed node counts and writes the quiet
# positions of its games with their game ids, in the order of the games.
#
#   tools/selfplay_data.sh OUT.fen.gz [GAMES (10000)] [WORKERS (8)] [COMMIT]
#
# The games depend on the search and the evaluation, which change, so the
# program and engine are built from the commit that played the data of this
# round (or COMMIT), taken out of this repository's history into a temporary
# folder, with the weights of that commit's tools/selfplay_weights.txt. The
# games are played in runs of 2,000 by WORKERS processes each. The program of
# this round's data kept each side's pawn cache from game to game within a
# worker, so its file is the same only with 8 workers; a program that clears
# it (from the commit after) gives the same file for any count. The script
# prints the SHA-256 of the text (not of the gzip file); README.md gives it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
games=${2:-10000}
workers=${3:-8}
commit=${4:-a2c2e99fbf0191e85fa72870772cdc02ed2d8d16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$root" archive "$commit" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$work/build" -j4 --target tavrik-selfplay > /dev/null
first=0
while [ "$first" -lt "$games" ]; do
  count=$((games - first < 2000 ? games - first : 2000))
  "$work/build/tavrik-selfplay" --first "$first" --games "$count" --workers "$workers" \
    --weights "$work/tools/selfplay_weights.txt" >> "$work/positions.fen"
  first=$((first + count))
done
sha256sum < "$work/positions.fen" | cut -d' ' -f1
gzip -n < "$work/positions.fen" > "$out"
