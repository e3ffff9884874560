#!/usr/bin/env python3
"""Checks that the core's areas depend on each other in one direction only.

Configures the project into a scratch folder with `cmake --graphviz`, keeps the edges between
our own targets (hestal_*) and fails when they form a cycle. With --print it also lists each
area with the areas it uses directly.

    scripts/check-areas.py [--source DIR] [--print]
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]+)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')


def read_graph(dot_file):
    names, edges = {}, []
    with open(dot_file, encoding="utf-8") as f:
        for line in f:
            m = NODE.match(line)
            if m:
                names[m.group(1)] = m.group(2)
                continue
            m = EDGE.match(line)
            if m:
                edges.append((m.group(1), m.group(2)))
    graph = {}
    for a, b in edges:
        na, nb = names.get(a, ""), names.get(b, "")
        if na.startswith("hestal_") and nb.startswith("hestal_"):
            graph.setdefault(na, set()).add(nb)
            graph.setdefault(nb, set())
    return graph


def find_cycle(graph):
    state = {}  # 1: on the current path, 2: done
    path = []

    def visit(node):
        state[node] = 1
        path.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        path.pop()
        state[node] = 2
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", default=os.path.dirname(here))
    parser.add_argument("--dot", help="read this graphviz file instead of configuring")
    parser.add_argument("--print", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        dot = args.dot
        if not dot:
            dot = os.path.join(scratch, "targets.dot")
            with open(os.path.join(scratch, "CMakeGraphVizOptions.cmake"), "w") as f:
                f.write("set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
            result = subprocess.run(
                ["cmake", "-S", args.source, "-B", os.path.join(scratch, "build"), "-G", "Ninja",
                 "-DHESTAL_BUILD_TESTS=OFF", "-DHESTAL_BUILD_BENCH=OFF", "-DHESTAL_BUILD_TOOLS=OFF",
                 "--graphviz=" + dot],
                cwd=scratch, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if result.returncode != 0:
                sys.stderr.write(result.stdout)
                return 2
        graph = read_graph(dot)

    areas = {t: d for t, d in graph.items() if t.startswith("hestal_core_") and "_resources_" not in t}
    if not areas:
        print("no hestal_core_* targets found", file=sys.stderr)
        return 2
    if args.print:
        for target in sorted(areas):
            uses = sorted(d.removeprefix("hestal_core_") for d in areas[target] if d in areas)
            print(f"{target.removeprefix('hestal_core_'):13} -> {', '.join(uses) or '-'}")
    cycle = find_cycle(graph)
    if cycle:
        print("targets depend on each other in a circle: " + " -> ".join(cycle), file=sys.stderr)
        return 1
    print(f"{len(graph)} targets, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
