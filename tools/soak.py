#!/usr/bin/env python3
"""Soak test of the protocol: many short searches of random legal games.

Each cycle plays a random legal game from the start position (a second
engine process lists the legal moves with "perft 1"), sends
"position startpos moves ..." and "go movetime N" to the engine under test
and reads its answer. The run fails when an answer is missing, comes late or
is not a legal move of the position. The resident memory of the engine is
sampled as it goes.

Usage: soak.py ENGINE [--cycles 2000] [--threads 1] [--movetime 5] [--seed 1]
"""
import argparse
import queue
import random
import subprocess
import sys
import threading
import time

ANSWER_TIMEOUT_S = 5.0
MAX_GAME_PLIES = 160


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def read_until(self, prefix, timeout=ANSWER_TIMEOUT_S):
        """Lines up to and including the first that starts with prefix, or
        None when the deadline passes or the output ends first."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return None
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def rss_kb(self):
        with open(f"/proc/{self.proc.pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return -1

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=10)


def ready_engine(path, threads):
    """An engine process with the thread count and a 16 MB table, past
    isready."""
    engine = Engine(path)
    engine.send(f"setoption name Threads value {threads}")
    engine.send("setoption name Hash value 16")
    engine.send("isready")
    if engine.read_until("readyok") is None:
        sys.exit("the engine did not answer isready")
    return engine


def legal_moves(checker, moves):
    checker.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
    checker.send("perft 1")
    lines = checker.read_until("Nodes searched")
    if lines is None:
        sys.exit("the move lister did not answer")
    return [line.split(":")[0] for line in lines if ": " in line and not line.startswith("Nodes")]


def random_game(checker, rng):
    """A random legal game of random length and the legal moves after it;
    never a position without a legal move."""
    moves = []
    legal = legal_moves(checker, moves)
    for _ in range(rng.randrange(MAX_GAME_PLIES)):
        move = rng.choice(legal)
        after = legal_moves(checker, moves + [move])
        if not after:
            break
        moves.append(move)
        legal = after
    return moves, legal


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine")
    parser.add_argument("--cycles", type=int, default=2000)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--movetime", type=int, default=5)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    checker = Engine(args.engine)
    engine = ready_engine(args.engine, args.threads)

    failures = 0
    rss = []
    started = time.monotonic()
    for cycle in range(args.cycles):
        moves, legal = random_game(checker, rng)
        position = "position startpos moves " + " ".join(moves) if moves else "position startpos"
        engine.send(position)
        engine.send(f"go movetime {args.movetime}")
        lines = engine.read_until("bestmove")
        if lines is None:
            print(f"cycle {cycle}: no bestmove within {ANSWER_TIMEOUT_S} s after {position}")
            failures += 1
            break
        answer = lines[-1].split()
        if len(answer) < 2 or answer[1] not in legal:
            print(f"cycle {cycle}: illegal answer '{lines[-1]}' after {position}")
            failures += 1
        if cycle % 100 == 0 or cycle == args.cycles - 1:
            rss.append(engine.rss_kb())

    elapsed = time.monotonic() - started
    engine.close()
    checker.close()
    print(f"threads {args.threads}: {cycle + 1} cycles in {elapsed:.0f} s, {failures} failures")
    print(f"resident memory (kB), every 100 cycles: first {rss[0]}, last {rss[-1]}, "
          f"least {min(rss)}, most {max(rss)}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
