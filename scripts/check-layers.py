#!/usr/bin/env python3
"""Reports every include that goes up a floor.

The door's floors, lowest first: platform/os, platform/line, platform/pc,
serial, term, config, store, call, nuv, shell. A source file may include
headers of its own floor and of the floors below it. Tests (X_test.cpp and
friends), platform/fake/ and the programs beside the door (tools/, bench/,
fuzz/, tests/) stand above every floor.

Exit status 1 when an include goes up, other than the ones listed in
scripts/layers-known.txt (each still reported), or when that list names one
that no longer goes up.
"""
import pathlib
import re
import subprocess
import sys

FLOORS = ["platform/os", "platform/line", "platform/pc", "serial", "term", "config", "store",
          "call", "nuv", "shell"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of(path):
    if re.search(r"_(fake_|script_)?test\.cpp$", path):
        return None
    for i, floor in reversed(list(enumerate(FLOORS))):
        if path.startswith(floor + "/"):
            return i
    return None


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "--", "*.cpp", "*.h"],
                           cwd=root, capture_output=True, text=True, check=True).stdout.split()
    found = set()
    for path in files:
        own = floor_of(path)
        if own is None:
            continue
        for number, line in enumerate((root / path).read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = floor_of(match.group(1))
            if target is not None and target > own:
                found.add(f"{path} -> {match.group(1)}")
    known_file = root / "scripts" / "layers-known.txt"
    known = set()
    if known_file.exists():
        known = {l.strip() for l in known_file.read_text().splitlines()
                 if l.strip() and not l.startswith("#")}
    status = 0
    for entry in sorted(found):
        if entry in known:
            print(f"up a floor (known, to be mended): {entry}")
        else:
            print(f"up a floor: {entry}")
            status = 1
    for entry in sorted(known - found):
        print(f"scripts/layers-known.txt lists {entry}, which no longer goes up: take it out")
        status = 1
    print(f"{len(found)} includes go up a floor")
    return status


if __name__ == "__main__":
    sys.exit(main())
