#!/usr/bin/env python3
"""Ponder cycles in one engine process, as a GUI with pondering on plays them.

The engine plays a game against itself: each cycle sends the position after
its last answer and the ponder move of that answer, "go ponder" with a
clock, and "ponderhit" after a random 0-300 ms, then reads the answer. The
run fails when an answer is missing, comes within EARLY_MS of the ponderhit
although the clock gives a budget of 100 ms or more, or comes later than the
clock allows. A ponder search that ran its last iteration before the
ponderhit (a mate or a draw seen to the end), or whose position has one legal
move, rightly answers at once, and is only counted. A finished game, or an
answer without a ponder move, starts the next cycle from a new game.

Clocks: three cycles in four give both sides LONG_CLOCK_MS (every budget of
the move is 100 ms or more), the rest SHORT_CLOCK_MS, where only the clock
itself is checked. Run it pinned beside a busy process to show the answers
on a crowded core, for example:
  taskset -c 3 sh -c 'while :; do :; done' &
  taskset -c 3 tools/ponder_soak.py build/tavrik-64-bmi2

Usage: ponder_soak.py ENGINE [--cycles 200] [--threads 1] [--seed 1]
"""
import argparse
import random
import sys
import time

from soak import legal_moves, ready_engine

EARLY_MS = 5
# The deepest iteration a search runs: a ponder search that shows it has
# finished before the ponderhit.
LAST_ITERATION_DEPTH = 127
LONG_CLOCK_MS = (3000, 30000)
SHORT_CLOCK_MS = (200, 1500)
MAX_GAME_PLIES = 200
PONDERHIT_MS = (0, 300)


def answer_of(lines):
    """The best and ponder move of a bestmove line (ponder None when absent)."""
    words = lines[-1].split()
    best = words[1] if len(words) > 1 and words[1] != "0000" else None
    ponder = words[3] if len(words) > 3 and words[2] == "ponder" else None
    return best, ponder


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--cycles", type=int, default=200)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    engine = ready_engine(args.engine, args.threads)

    failures = 0
    finished_early = 0
    long_waits, short_waits = [], []
    moves, ponder = [], None
    for cycle in range(args.cycles):
        if ponder is None or len(moves) >= MAX_GAME_PLIES:
            # A new game: the first move comes from an ordinary search.
            moves = []
            engine.send("ucinewgame")
            engine.send("position startpos")
            engine.send("go movetime 20")
            lines = engine.read_until("bestmove")
            if lines is None:
                sys.exit(f"cycle {cycle}: no answer to the first move of a game")
            best, ponder = answer_of(lines)
            moves = [best]
            if ponder is None:
                continue
        long_clock = rng.random() < 0.75
        clock = rng.randint(*(LONG_CLOCK_MS if long_clock else SHORT_CLOCK_MS))
        increment = rng.choice([0, 0, 100, 1000]) if long_clock else 0
        position = "position startpos moves " + " ".join(moves + [ponder])
        engine.send(position)
        engine.send(f"go ponder wtime {clock} btime {clock} winc {increment} binc {increment}")
        time.sleep(rng.randint(*PONDERHIT_MS) / 1000)
        hit = time.monotonic()
        engine.send("ponderhit")
        lines = engine.read_until("bestmove")
        waited = (time.monotonic() - hit) * 1000
        if lines is None:
            print(f"cycle {cycle}: no bestmove after ponderhit, {position}, clock {clock}")
            failures += 1
            break
        (long_waits if long_clock else short_waits).append(waited)
        finished = any(line.startswith(f"info depth {LAST_ITERATION_DEPTH} ") for line in lines)
        early = long_clock and waited < EARLY_MS
        if early and (finished or len(legal_moves(engine, moves + [ponder])) == 1):
            finished_early += 1
        elif early:
            print(f"cycle {cycle}: answer {waited:.1f} ms after ponderhit with a {clock} ms clock, {position}")
            failures += 1
        if waited > clock:
            print(f"cycle {cycle}: answer {waited:.1f} ms after ponderhit beyond the {clock} ms clock, {position}")
            failures += 1
        best, next_ponder = answer_of(lines)
        if best is None:
            ponder = None
            continue
        moves += [ponder, best]
        ponder = next_ponder

    engine.close()
    for name, waits in (("long clocks", long_waits), ("short clocks", short_waits)):
        if waits:
            print(f"{name}: {len(waits)} answers, wait after ponderhit least {min(waits):.1f} ms, "
                  f"most {max(waits):.1f} ms")
    print(f"threads {args.threads}: {len(long_waits) + len(short_waits)} ponder cycles, {failures} failures, "
          f"{finished_early} answered at once after the last iteration or with one legal move")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
