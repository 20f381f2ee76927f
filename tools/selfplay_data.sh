#!/bin/sh
# Makes the self-play positions of one round that tools/fit_weights.sh reads:
# tavrik-selfplay plays the engine against itself at fixed node counts and
# writes the quiet positions of its games with their game ids, in the order
# of the games.
#
#   tools/selfplay_data.sh ROUND OUT.fen.gz [GAMES] [WORKERS (8)]
#
# The games depend on the search and the evaluation, which change, so each
# round's program and engine are built from the commit that played it, taken
# out of this repository's history into a temporary folder, with the weights
# that played it. Round 1: commit a2c2e99 with its tools/selfplay_weights.txt,
# games 0 to 9,999. Its program kept each side's pawn cache from game to game
# within a worker, so its file is the same only with 8 workers. Round 2:
# commit ca2ce0c with its built-in weights, games 10,000 to 71,999; its
# program clears the cache, so its file is the same for any count, as is
# round 3's: commit c304f0c with its built-in weights, games 72,000 to
# 111,999. Round 4: commit 95b2454 with its built-in weights at twice the
# nodes a move (--nodes-scale 2), games 112,000 to 117,999. GAMES defaults to
# the round's whole count; fewer give the file's first games. The games are
# played in runs of 2,000. The script prints the SHA-256 of the text (not of
# the gzip file); README.md gives each round's.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
round=${1:-}
out=${2:-}
usage="usage: tools/selfplay_data.sh ROUND (1 to 4) OUT.fen.gz [GAMES] [WORKERS]"
scale=""
case $round in
  1) commit=a2c2e99fbf0191e85fa72870772cdc02ed2d8d16 first=0 count=10000 weights=tools/selfplay_weights.txt ;;
  2) commit=ca2ce0c658081064b261a2a40d7bf6139c7a7327 first=10000 count=62000 weights="" ;;
  3) commit=c304f0c6a744b293fbde72dd51ab3a1346c95d2d first=72000 count=40000 weights="" ;;
  4) commit=95b2454905e48acdeee6854790722b64edf7a676 first=112000 count=6000 weights="" scale=2 ;;
  *) echo "$usage"; exit 2 ;;
esac
games=${3:-$count}
workers=${4:-8}
if [ -z "$out" ] || [ "$games" -gt "$count" ]; then
  echo "$usage (GAMES at most $count)"
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git -C "$root" archive "$commit" | tar -x -C "$work"
cmake -S "$work" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$work/build" -j4 --target tavrik-selfplay > /dev/null
end=$((first + games))
while [ "$first" -lt "$end" ]; do
  run=$((end - first < 2000 ? end - first : 2000))
  "$work/build/tavrik-selfplay" --first "$first" --games "$run" --workers "$workers" \
    ${weights:+--weights "$work/$weights"} ${scale:+--nodes-scale "$scale"} >> "$work/positions.fen"
  first=$((first + run))
done
sha256sum < "$work/positions.fen" | cut -d' ' -f1
gzip -n < "$work/positions.fen" > "$out"
