#!/usr/bin/env python3
"""Checks the include lines of src/ against the layers of the program.

Every `#include "a/b.hpp"` of a file under src/ must lead to the file's own component or to a
component of a lower layer; components of one layer never include each other. No file may be
part of an include circle, and no component of one either (counting the allowed exceptions).

A component is the folder a file lives in, relative to src/ ("game/install", "shell", "gtk");
the files directly under src/ (the program entry, main.cpp) are the component "", on top of
everything, and the faults call it "src".

Usage: check-includes.py [SRC_DIR]   (default: the src/ folder beside this script's folder)
Exits 0 when the tree keeps to the layers, 1 with one line per fault otherwise.
"""

import re
import sys
from pathlib import Path

# From the bottom up. A component may include from the layers below its own only.
LAYERS = [
    # Errors, files, paths, UTF-8, ZIP; the build's own tools, which include nothing of ours.
    ["lib", "gtk/tools"],
    # Formats and transport: the JSON records, digests and codecs, the HTTP client, endpoints;
    # the asynchronous runtime's thread pools.
    ["json", "crypto", "net", "runtime"],
    # The machine's layers, the shell's interfaces (no GTK), the persisted store.
    ["platform", "shell", "store"],
    # Services on their own, and the downloader the game's pieces share.
    ["status", "site", "update", "presence", "game/download"],
    # The catalogue; the installation's basics (target platform, progress, safe paths).
    ["game/manifest", "game/common"],
    ["game/java"],
    ["game/install"],
    ["game/console", "game/mods", "game/modrinth"],
    ["game/personal"],
    ["game/launch", "auth"],
    ["skins"],
    # Start-up: managed states, application context, run.
    ["app"],
    # The command surface.
    ["commands"],
    # The GTK shell, then the program entry that wires everything (src/main.cpp).
    ["gtk"],
    [""],
]

# Includes that break the layers today and are still to be moved: (file, included), each with
# why it is still here. An entry that no longer breaks a layer is itself a fault, so that the
# list only ever shrinks.
KNOWN_EXCEPTIONS = {
}

SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_includes(src):
    """{file: [included, ...]} for every source file, paths relative to src/."""
    includes = {}
    for path in sorted(src.rglob("*")):
        if path.is_file() and path.suffix in SOURCE_SUFFIXES:
            relative = path.relative_to(src).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            includes[relative] = INCLUDE.findall(text)
    return includes


def find_circle(graph):
    """One circle of the directed graph {node: [node, ...]} as a list of nodes, or None."""
    state = {}  # node -> 1 while on the current path, 2 when done
    for start in sorted(graph):
        if start in state:
            continue
        path = [start]
        state[start] = 1
        stack = [iter(sorted(graph.get(start, ())))]
        while stack:
            following = next(stack[-1], None)
            if following is None:
                state[path.pop()] = 2
                stack.pop()
                continue
            seen = state.get(following)
            if seen == 1:
                return path[path.index(following):] + [following]
            if seen is None:
                state[following] = 1
                path.append(following)
                stack.append(iter(sorted(graph.get(following, ()))))
    return None


def check(src, layers=LAYERS, exceptions=KNOWN_EXCEPTIONS):
    """The faults of the tree under `src`, one text each; none when it keeps to the layers."""
    rank = {name: index for index, layer in enumerate(layers) for name in layer}

    def component_of(relative):
        return relative.rsplit("/", 1)[0] if "/" in relative else ""

    def shown(component):
        return component or "src"

    faults = []
    includes = read_includes(src)
    present = {component_of(f) for f in includes}
    for name in sorted(present - rank.keys()):
        faults.append(f"{shown(name)}/: a component without a layer (add it to LAYERS)")
    for name in sorted(rank.keys() - present):
        faults.append(f"{shown(name)}: a layer names a component that has no file")

    file_graph = {}
    component_graph = {}
    exceptions_used = set()
    for relative, targets in includes.items():
        here = component_of(relative)
        for target in targets:
            if target in includes:
                file_graph.setdefault(relative, []).append(target)
            there = component_of(target)
            if there == here:
                continue
            component_graph.setdefault(here, set()).add(there)
            if there not in rank:
                if there not in present:
                    faults.append(f"{relative}: includes {target} of no known component")
                continue
            if here not in rank or rank[there] < rank[here]:
                continue
            if (relative, target) in exceptions:
                exceptions_used.add((relative, target))
                continue
            where = "the same layer as" if rank[there] == rank[here] else "a higher layer than"
            faults.append(f"{relative}: includes {target}: {shown(there)} is in {where} "
                          f"{shown(here)}")

    for entry, reason in sorted(exceptions.items()):
        if entry not in exceptions_used:
            faults.append(f"{entry[0]} -> {entry[1]}: no longer an exception ({reason}); "
                          "remove it from KNOWN_EXCEPTIONS")

    for name, graph in (("files", file_graph), ("components", component_graph)):
        circle = find_circle(graph)
        if circle:
            faults.append(f"an include circle of {name}: " + " -> ".join(circle))
    return faults


def main():
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src"
    faults = check(src)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"include layers kept: {len(LAYERS)} layers, "
          f"{len(KNOWN_EXCEPTIONS)} known exceptions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
