#!/usr/bin/env python3
"""Searches the 50 bench positions with several UCI engines for the same
movetime, one position at a time and engines in turn, and prints each
engine's total nodes, time and nodes per second.

Usage: compare_nps.py MOVETIME_MS ENGINE [ENGINE ...] [--threads N]
"""
import re
import subprocess
import sys
from pathlib import Path

BENCH_SOURCE = Path(__file__).resolve().parent.parent / "src/uci/bench.cpp"


def bench_fens():
    text = BENCH_SOURCE.read_text()
    return re.findall(r'^\s*"([1-8pnbrqkPNBRQK/]+ [wb] [^"]*)",?$', text, re.M)


class Engine:
    def __init__(self, cmd, threads):
        self.proc = subprocess.Popen([cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Hash value 64")
        self.send(f"setoption name Threads value {threads}")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def wait(self, prefix):
        lines = []
        for line in self.proc.stdout:
            lines.append(line.strip())
            if line.startswith(prefix):
                return lines
        raise RuntimeError("engine ended")

    def search(self, fen, movetime):
        self.send("ucinewgame")
        self.send("position fen " + fen)
        self.send(f"go movetime {movetime}")
        nodes = time = 0
        for line in self.wait("bestmove"):
            n = re.search(r" nodes (\d+)", line)
            t = re.search(r" time (\d+)", line)
            if n and t:
                nodes, time = int(n.group(1)), int(t.group(1))
        return nodes, time

    def quit(self):
        self.send("quit")
        self.proc.wait()


def main():
    args = sys.argv[1:]
    threads = 1
    if "--threads" in args:
        i = args.index("--threads")
        threads = int(args[i + 1])
        del args[i:i + 2]
    movetime, cmds = int(args[0]), args[1:]
    engines = [Engine(c, threads) for c in cmds]
    totals = [[0, 0] for _ in cmds]
    for fen in bench_fens():
        for e, t in zip(engines, totals):
            nodes, time = e.search(fen, movetime)
            t[0] += nodes
            t[1] += time
    for c, (nodes, time) in zip(cmds, totals):
        print(f"{c}: nodes {nodes} time {time} ms nps {nodes * 1000 // max(time, 1)}")
    for e in engines:
        e.quit()


if __name__ == "__main__":
    main()
