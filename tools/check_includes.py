#!/usr/bin/env python3
"""Checks the import drawing of src/: every quoted #include runs downward in
the layer order below, and no concept (a header and its source, such as
search/tt.h and search/tt.cpp) reaches itself again through its includes.

Usage: check_includes.py [--dot]   (--dot prints the concept drawing for
Graphviz instead of checking)
"""
import re
import sys
from pathlib import Path

SRC = Path(__file__).resolve().parent.parent / "src"

# Lower layers first; a directory may include its own files and those of
# lower layers only. Directories of one layer do not include each other.
LAYERS = [["board"], ["eval", "tablebase"], ["search", "tuner"], ["uci"], ["."]]
LAYER_OF = {d: i for i, names in enumerate(LAYERS) for d in names}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def concept(path):
    """src/search/tt.cpp -> search/tt"""
    return str(path.relative_to(SRC).with_suffix(""))


def directory(name):
    return name.split("/")[0] if "/" in name else "."


def read_graph():
    """The concepts each concept includes, and the problems found reading them."""
    edges, problems = {}, []
    for path in sorted(SRC.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        source = concept(path)
        edges.setdefault(source, set())
        for target in INCLUDE.findall(path.read_text()):
            if not (SRC / target).is_file():
                problems.append(f"{path.relative_to(SRC)}: includes {target}, which is not in src/")
                continue
            included = concept(SRC / target)
            if included != source:
                edges[source].add(included)
    return edges, problems


def upward(edges):
    problems = []
    for source, targets in sorted(edges.items()):
        for target in sorted(targets):
            a, b = directory(source), directory(target)
            if a not in LAYER_OF or b not in LAYER_OF:
                problems.append(f"{source} -> {target}: directory {a if a not in LAYER_OF else b} has no layer")
            elif a != b and LAYER_OF[a] <= LAYER_OF[b]:
                problems.append(f"{source} -> {target}: {a} may not include {b}")
    return problems


def cycles(edges):
    """One cycle per strongly connected group of concepts (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(" <-> ".join(sorted(group)))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return [f"include cycle: {group}" for group in found]


def main():
    edges, problems = read_graph()
    if "--dot" in sys.argv[1:]:
        print("digraph includes {\n  rankdir=BT;")
        for source, targets in sorted(edges.items()):
            for target in sorted(targets):
                print(f'  "{source}" -> "{target}";')
        print("}")
        return 0
    problems += upward(edges) + cycles(edges)
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"includes: {sum(map(len, edges.values()))} arrows between {len(edges)} concepts, all downward, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
