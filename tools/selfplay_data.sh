#!/bin/sh
# Makes the self-play positions that tools/fit_weights.sh fits the built-in
# defaults to: tavrik-selfplay plays the engine against itself at fixed node
# counts with the weights of tools/selfplay_weights.txt (the defaults the
# games were played with) and writes the quiet positions of its games with
# their game ids, in the order of the games.
#
#   tools/selfplay_data.sh OUT.fen.gz [GAMES (26000)] [WORKERS (nproc)]
#
# The games are a function of their ids alone, so the file's text is the
# same, byte for byte, for any number of workers; the script prints its
# SHA-256 (of the text, not of the gzip file), which README.md gives for the
# default count. The program goes to build-fit/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
games=${2:-26000}
workers=${3:-$(nproc)}
build=$root/build-fit
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTAVRIK_VARIANTS=64-popcnt \
  -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF > /dev/null
cmake --build "$build" -j4 --target tavrik-selfplay > /dev/null
"$build/tavrik-selfplay" --games "$games" --workers "$workers" --weights "$root/tools/selfplay_weights.txt" \
  > "$out.text"
sha256sum < "$out.text" | cut -d' ' -f1
gzip -n < "$out.text" > "$out"
rm "$out.text"
