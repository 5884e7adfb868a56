#!/usr/bin/env python3
"""Refuses every #include "..." that crosses a layer the layer table forbids.

The libraries all see the whole of src/ as their include folder, so a header of a layer above
would compile and, for inline code, link; this check is what keeps the layers honest for
headers too. Usage: check-includes.py [--root DIR] [--rules FILE]. Exit 0 when every include is
allowed, 1 with one line a forbidden include, 2 when the table or a file cannot be read.
"""
import argparse
import fnmatch
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = (".cpp", ".hpp", ".h", ".cc")


def read_rules(path):
    """The layers in table order: (name, [patterns], {layers it may use})."""
    layers = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                raise ValueError(f"{path}:{number}: no ':' between the files and the layers")
            left, right = line.split(":", 1)
            words = left.split()
            if len(words) < 2:
                raise ValueError(f"{path}:{number}: a layer needs a name and a file pattern")
            layers.append((words[0], words[1:], set(right.split())))
    names = {name for name, _, _ in layers}
    for name, _, uses in layers:
        unknown = uses - names
        if unknown:
            raise ValueError(f"{path}: layer {name} uses unknown layers {sorted(unknown)}")
    return layers


def layer_of(relative, layers):
    for name, patterns, _ in layers:
        for pattern in patterns:
            # `*` must not cross a folder: src/gear/* is not src/gear/tooth/x.hpp.
            if fnmatch.fnmatchcase(relative, pattern) and relative.count("/") == pattern.count("/"):
                return name
    return None


def check(root, layers):
    uses = {name: allowed for name, _, allowed in layers}
    faults = []
    for top in ("src", "apps"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file_name in sorted(files):
                if not file_name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, file_name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                own = layer_of(relative, layers)
                if own is None:
                    faults.append(f"{relative}: belongs to no layer of the table")
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        name = match.group(1)
                        # A name is looked up beside the including file first, then under src/.
                        beside = os.path.join(os.path.dirname(relative), name)
                        target = beside if os.path.exists(os.path.join(root, beside)) else "src/" + name
                        target = os.path.normpath(target).replace(os.sep, "/")
                        theirs = layer_of(target, layers)
                        if theirs is None:
                            faults.append(f"{relative}:{number}: includes \"{name}\", "
                                          f"which belongs to no layer of the table")
                        elif theirs != own and theirs not in uses[own]:
                            faults.append(f"{relative}:{number}: includes \"{name}\" of the layer "
                                          f"{theirs}, which the layer {own} may not use")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--rules", default=os.path.join(here, "include-layers.txt"))
    arguments = parser.parse_args()
    try:
        layers = read_rules(arguments.rules)
        faults = check(arguments.root, layers)
    except (OSError, ValueError) as error:
        print(f"check-includes: {error}", file=sys.stderr)
        return 2
    for fault in faults:
        print(f"check-includes: {fault}", file=sys.stderr)
    if faults:
        print(f"check-includes: FAILED: {len(faults)} forbidden include(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
