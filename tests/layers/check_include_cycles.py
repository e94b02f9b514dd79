#!/usr/bin/env python3
"""Looks for circles between the source units under the given folders.

A unit is a header and its source file (foo.h and foo.cpp). Unit A needs unit B when either file of
A includes B's header. A circle (A needs B, B needs ... A) means neither unit can be understood,
tested or moved without the other. Prints every circle found and exits 1; with --expect-circle, exits
1 unless at least one circle is found (the check's own test).

Usage: check_include_cycles.py ROOT DIR... [--expect-circle]
ROOT is the folder includes are written relative to (src/); each DIR is searched recursively.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def units(root, dirs):
    found = {}
    for d in dirs:
        for base, _, files in os.walk(d):
            for name in files:
                stem, ext = os.path.splitext(name)
                if ext not in ('.h', '.cpp'):
                    continue
                path = os.path.join(base, name)
                unit = os.path.relpath(os.path.join(base, stem), root)
                found.setdefault(unit, []).append(path)
    return found


def needs(root, found):
    graph = {}
    for unit, paths in found.items():
        edges = set()
        for path in paths:
            with open(path, encoding='utf-8', errors='replace') as f:
                for included in INCLUDE.findall(f.read()):
                    other = os.path.splitext(included)[0]
                    if other != unit and other in found:
                        edges.add(other)
        graph[unit] = edges
    return graph


def circles(graph):
    """Strongly connected components of more than one unit (Tarjan)."""
    index, low, stack, on_stack, result = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return result


def main(argv):
    expect = '--expect-circle' in argv
    args = [a for a in argv if a != '--expect-circle']
    if len(args) < 2:
        print(__doc__)
        return 2
    root, dirs = args[0], args[1:]
    found = circles(needs(root, units(root, dirs)))
    for component in found:
        print('units that need each other: ' + ', '.join(component))
    if expect:
        return 0 if found else 1
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
