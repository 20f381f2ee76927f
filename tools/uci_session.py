#!/usr/bin/env python3
"""Plays one scripted UCI session with every engine command given and checks
that each engine answers like the first.

The session: uci, isready, a position with moves searched to a fixed depth,
go movetime, go infinite ended by stop, go ponder ended by ponderhit,
SyzygyPath with a position the tables answer at the root and one they answer
inside the search, a search with Threads 4, and quit.
Answers that the input decides are compared line by line: option lines,
the banner and the id name line without the build's name,
readyok, perft move lists, and with one thread the "info" lines of a
fixed-depth search (all but their time and speed) and the "bestmove" answer.
Where timing decides, each engine's best move must be one of the position's
legal moves as its own perft lists them. Every engine must print nothing on
standard error, end its lines with a bare line feed and exit with status 0
after quit.

Usage: uci_session.py [--syzygy DIR] COMMAND [COMMAND...]
A command is one shell word list, for example "build/tavrik-64-bmi2" or
"tools/wine.sh build-windows/tavrik-64-bmi2.exe". Without --syzygy the
tables are looked for in $TAVRIK_SYZYGY_DIR, else in syzygy/ of
$TAVRIK_SHARED_DIR or of ../shared; the tablebase steps are skipped, with a
note, when the directory does not exist.
"""

import argparse
import itertools
import os
import queue
import re
import shlex
import subprocess
import sys
import threading
import time

TIMEOUT = 60  # seconds for any one answer; Wine's start-up included

OPENING = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5"
PONDERED = OPENING + " a7a6"
TABLEBASE_ROOT = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1"  # king and rook against king
TABLEBASE_SEARCH = "8/8/8/4k3/8/2n5/8/R3K2R w - - 0 1"  # one capture from the tables


class SessionError(Exception):
    pass


class Engine:
    """One engine process: commands in, output lines out with deadlines."""

    def __init__(self, command):
        self.process = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.errors = b""
        threading.Thread(target=self._read_output, daemon=True).start()
        self.error_reader = threading.Thread(target=self._read_errors, daemon=True)
        self.error_reader.start()

    def _read_output(self):
        for raw in self.process.stdout:
            self.lines.put(raw)
        self.lines.put(None)

    def _read_errors(self):
        self.errors = self.process.stderr.read()

    def send(self, *commands):
        self.process.stdin.write("".join(c + "\n" for c in commands).encode())
        self.process.stdin.flush()

    def read_line(self):
        try:
            raw = self.lines.get(timeout=TIMEOUT)
        except queue.Empty:
            raise SessionError(f"no answer within {TIMEOUT} s")
        if raw is None:
            raise SessionError("output ended early")
        text = raw.decode()
        if not text.endswith("\n") or text.endswith("\r\n"):
            raise SessionError(f"line not ended by a bare line feed: {text!r}")
        return text[:-1]

    def read_until(self, prefix):
        """Lines up to and including the first that starts with prefix."""
        got = []
        while True:
            got.append(self.read_line())
            if got[-1].startswith(prefix):
                return got

    def finish(self):
        """Exit status after quit, once every output line has been read."""
        rest = []
        while (raw := self.lines.get(timeout=TIMEOUT)) is not None:
            rest.append(raw.decode().rstrip("\n"))
        status = self.process.wait(timeout=TIMEOUT)
        self.error_reader.join(timeout=TIMEOUT)
        if rest:
            raise SessionError(f"output after quit: {rest}")
        return status


def without_timing(line):
    """An info line without the fields the clock decides."""
    words = line.split()
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("time", "nps"):
            skip = True
        else:
            kept.append(word)
    return " ".join(kept)


def without_build(line):
    """The banner or id name line with the build's name, which tells the
    processor, replaced: "Tavrik 2.6.0 64 BMI2 by ..." reads "Tavrik 2.6.0
    BUILD by ...", so programs for other processors compare too."""
    return re.sub(r"^((?:id name )?Tavrik \S+) .*?((?: by .*)?)$", r"\1 BUILD\2", line)


def legal_moves(engine, position):
    """The position's legal moves as the engine's perft 1 lists them."""
    engine.send(position, "perft 1")
    listed = engine.read_until("Nodes searched")
    return [line.split(":")[0] for line in listed if line.endswith(": 1")], listed


def timed_answer(engine, legal):
    """The best move of a search that timing ended, checked to be legal."""
    lines = engine.read_until("bestmove")
    words = lines[-1].split()
    if len(words) < 2 or words[1] not in legal:
        raise SessionError(f"'{lines[-1]}' is no legal answer")
    for line in lines[:-1]:
        if not line.startswith("info "):
            raise SessionError(f"unexpected line during the search: {line}")
    return "bestmove (legal)"


def fixed_depth(engine, *commands):
    """Info lines without timing, and the answer, of a deterministic search."""
    engine.send(*commands)
    return [without_timing(line) for line in engine.read_until("bestmove")]


def play(engine, syzygy):
    """The answers of one session, in order, with a label per step."""
    answers = []

    def step(label, lines):
        answers.extend(f"{label}: {line}" for line in lines)

    step("banner", [without_build(engine.read_line())])
    engine.send("uci")
    step("uci", [without_build(line) for line in engine.read_until("uciok")])
    engine.send("isready")
    step("isready", engine.read_until("readyok"))

    step("go depth", fixed_depth(engine, "ucinewgame", OPENING, "go depth 9"))

    legal, listed = legal_moves(engine, OPENING)
    step("perft", listed)
    engine.send("go movetime 300")
    step("go movetime", [timed_answer(engine, legal)])

    engine.send("go infinite")
    engine.read_line()  # the search runs: its first info line
    time.sleep(0.3)
    engine.send("stop")
    step("go infinite", [timed_answer(engine, legal)])

    legal, listed = legal_moves(engine, PONDERED)
    step("perft", listed)
    engine.send("go ponder wtime 2000 btime 2000")
    engine.read_line()
    time.sleep(0.3)
    engine.send("ponderhit")
    step("ponderhit", [timed_answer(engine, legal)])

    if syzygy:
        engine.send(f"setoption name SyzygyPath value {syzygy}", "isready")
        step("SyzygyPath", engine.read_until("readyok"))
        step("tablebase root", fixed_depth(engine, "ucinewgame", f"position fen {TABLEBASE_ROOT}", "go depth 9"))
        step("tablebase search", fixed_depth(engine, "ucinewgame", f"position fen {TABLEBASE_SEARCH}", "go depth 9"))

    legal, listed = legal_moves(engine, "position startpos")
    engine.send("setoption name Threads value 4", "go depth 10")
    step("Threads 4", [timed_answer(engine, legal)])
    engine.send("isready")
    step("isready", engine.read_until("readyok"))

    engine.send("quit")
    step("quit", [f"exit status {engine.finish()}"])
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    shared = os.environ.get("TAVRIK_SHARED_DIR") or "../shared"
    parser.add_argument("--syzygy", default=os.environ.get("TAVRIK_SYZYGY_DIR") or shared + "/syzygy")
    parser.add_argument("commands", nargs="+")
    args = parser.parse_args()
    syzygy = args.syzygy if os.path.isdir(args.syzygy) else None
    if not syzygy:
        print(f"no tables in {args.syzygy}: the tablebase steps are skipped")

    failed = False
    reference = None
    for command in args.commands:
        engine = Engine(command)
        try:
            answers = play(engine, syzygy)
        except SessionError as error:
            print(f"{command}: {error}")
            engine.process.kill()
            failed = True
            continue
        if engine.errors:
            print(f"{command}: wrote on standard error: {engine.errors[:200]!r}")
            failed = True
        if answers[-1] != "quit: exit status 0":
            print(f"{command}: {answers[-1]}")
            failed = True
        if reference is None:
            reference = answers
        elif answers != reference:
            got, wanted = next((a, b) for a, b in itertools.zip_longest(answers, reference) if a != b)
            print(f"{command}: answers differ from {args.commands[0]}:")
            print(f"  {got}")
            print(f"  instead of {wanted}")
            failed = True
            continue
        print(f"{command}: {len(answers)} answers as expected")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
