#!/bin/sh
# Plays an engine against itself with the match runner at fixed node counts
# and turns the games into labelled positions for tools/fit_weights.sh.
#
#   tools/selfplay_data.sh MATCH_RUNNER_DIR ENGINE OUT.fen.gz [GAMES_PER_PAIRING]
#
# Openings: 24,000 positions of 8 random plies that Stockfish scores within
# 100 centipawns at depth 8 (the runner's make_openings.js, seed 9). Six
# pairings of the same engine, one thread and 16 MB each, search 6,000 to
# 20,000 nodes a move against a quarter more, so the two games of an opening
# (colours reversed) differ. Wins are adjudicated at 1000 centipawns over 5
# moves, draws from move 40 within 8 centipawns over 6 moves, and a game ends
# drawn after 150 moves. tools/selfplay_positions.js picks the positions.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
runner=$(cd "$1" && pwd)
engine=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
out=$3
games=${4:-3000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$runner"
node make_openings.js --count 24000 --plies 8 --depth 8 --maxcp 100 --concurrency "$(nproc)" --seed 9 \
  --out "$work/openings.epd" > /dev/null
for nodes in 6000 8000 10000 12000 16000 20000; do
  node match.js --engine "name=a,cmd=$engine,nodes=$nodes" --engine "name=b,cmd=$engine,nodes=$((nodes * 5 / 4))" \
    --each option.Threads=1,option.Hash=16 --hardtimeout 20000 --games "$games" --concurrency 3 \
    --openings "$work/openings.epd" --seed $((nodes + 1)) --resign moves=5,score=1000 \
    --draw movenumber=40,moves=6,score=8 --maxmoves 150 --pgn "$work/games-$nodes.pgn" > /dev/null &
done
wait
NODE_PATH=$runner/node_modules node "$root/tools/selfplay_positions.js" "$work"/games-*.pgn | gzip > "$out"
