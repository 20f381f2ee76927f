#!/usr/bin/env python3
"""Every single-byte flip of one material's Syzygy tables, the engine
loading each damaged copy beside the other sound tables.

The material's two files are copied with the others of SYZYGY_DIR into a
temporary directory and padded with zeros beyond 1 MiB, as a 5-piece table
is. Each byte of their own content in turn is inverted (xor 0xff), the
engine loads the directory again and answers POSITIONS positions of the
material that the sound tables answer at the root. Per flip it either
refuses the file (its info string names it), or accepts it and gives the
same lines and moves as the sound tables, or others: the files carry no
checksum, so some flips can only mislead. A crash or a hang (no answer in
20 s) fails the run; the flip is printed and the engine started again.

Usage: table_flips.py ENGINE SYZYGY_DIR MATERIAL [POSITIONS (24)]
"""
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile
import time

LARGE_SIZE = (1 << 20) + 272  # above 1 MiB, 16 more than a multiple of 64, as the prober takes
ANSWER_TIMEOUT_S = 20.0


class Engine:
    def __init__(self, command):
        self.p = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)
        self.buffer = b""
        self.send("setoption name Hash value 1\nisready")
        self.until("readyok")

    def send(self, text):
        self.p.stdin.write((text + "\n").encode())

    def line(self):
        deadline = time.time() + ANSWER_TIMEOUT_S
        while b"\n" not in self.buffer:
            left = deadline - time.time()
            if left <= 0 or not select.select([self.p.stdout], [], [], left)[0]:
                raise TimeoutError
            chunk = os.read(self.p.stdout.fileno(), 65536)
            if not chunk:
                raise EOFError
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def until(self, prefix):
        lines = []
        while True:
            lines.append(self.line())
            if lines[-1].startswith(prefix):
                return lines

    def close(self):
        try:
            self.send("quit")
            self.p.wait(5)
        except Exception:
            self.p.kill()
            self.p.wait()


def fen_of(material, rng):
    """A random placement of the material, either side to move; the engine
    refuses the illegal ones, which the tables then do not answer."""
    white, black = material.split("v")
    pieces = list(white) + [c.lower() for c in black]
    board = [None] * 64
    for piece in pieces:
        while True:
            square = rng.randrange(64)
            if board[square] is None and not (piece in "Pp" and square // 8 in (0, 7)):
                board[square] = piece
                break
    rows = []
    for rank in range(8):
        row, empty = "", 0
        for f in range(8):
            piece = board[rank * 8 + f]
            if piece is None:
                empty += 1
                continue
            if empty:
                row += str(empty)
            empty = 0
            row += piece
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if rng.random() < 0.5 else " b") + " - - 0 1"


def answers(engine, fens):
    """Per position, the lines that answer it, info lines without their
    counts and times: the score and the variation."""
    result = []
    for fen in fens:
        engine.send("position fen " + fen + "\ngo depth 1")
        lines = engine.until("bestmove")
        kept = []
        for line in lines:
            if line.startswith("info depth"):
                words = line.split()
                kept.append(" ".join(words[words.index("score"):words.index("time")] + words[words.index("pv"):]))
            else:
                kept.append(line)
        result.append(tuple(kept))
    return result


def load(engine, directory):
    """The lines that loading the directory afresh prints."""
    engine.send("setoption name SyzygyPath value <empty>\nsetoption name SyzygyPath value " + directory + "\nisready")
    return engine.until("readyok")


def main():
    command, source, material = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 24
    directory = tempfile.mkdtemp(prefix="tavrik-sweep-")
    for name in os.listdir(source):
        shutil.copyfile(os.path.join(source, name), os.path.join(directory, name))
    sizes = {}
    for suffix in (".rtbw", ".rtbz"):
        path = os.path.join(directory, material + suffix)
        sizes[suffix] = os.path.getsize(path)
        with open(path, "r+b") as f:
            f.truncate(LARGE_SIZE)

    engine = Engine(command)
    said = load(engine, directory)
    assert said == ["readyok"], said
    # Positions the tables answer at the root, with their sound answers.
    rng = random.Random(material)
    fens = []
    while len(fens) < count:
        fen = fen_of(material, rng)
        got = answers(engine, [fen])[0]
        if len(got) == 2 and got[0].startswith("score"):
            fens.append(fen)
    sound = answers(engine, fens)

    counts = {"refused": 0, "same": 0, "other": 0, "crash": 0, "hang": 0}
    for suffix in (".rtbw", ".rtbz"):
        path = os.path.join(directory, material + suffix)
        with open(path, "r+b") as f:
            for at in range(sizes[suffix]):
                f.seek(at)
                original = f.read(1)[0]
                f.seek(at)
                f.write(bytes([original ^ 0xFF]))
                f.flush()
                try:
                    said = load(engine, directory)
                    if any("damaged" in line for line in said):
                        counts["refused"] += 1
                    else:
                        counts["same" if answers(engine, fens) == sound else "other"] += 1
                except (TimeoutError, EOFError, BrokenPipeError) as error:
                    kind = "hang" if isinstance(error, TimeoutError) else "crash"
                    counts[kind] += 1
                    print(f"{kind}: {material}{suffix} byte {at}", flush=True)
                    engine.p.kill()
                    engine.p.wait()
                    engine = Engine(command)
                f.seek(at)
                f.write(bytes([original]))
                f.flush()
        print(f"{material}{suffix}: {sizes[suffix]} flips so far {counts}", flush=True)
    engine.close()
    shutil.rmtree(directory)
    print(f"{material}: positions {len(fens)}, {counts}")
    return 1 if counts["crash"] or counts["hang"] else 0


if __name__ == "__main__":
    sys.exit(main())
