#!/usr/bin/env python3
"""Fails when the shipped stub grows above its size budget.

Usage: check-stub-size.py STUB.exe STUB.map [BUDGET_BYTES]

Prints the stub's size and the ten largest contributors from the linker's map (the
bytes each object file puts into each output section), so that a growth shows where
it came from. The budget (131,072 bytes by default) keeps the stub well below the
format's hard ceiling of 199,994 bytes, which the end-to-end tests guard.
"""
import re
import sys
from collections import defaultdict
from pathlib import Path

DEFAULT_BUDGET = 128 * 1024

# " .text.name  0x00401000  0x24 path/lib.a(member.o)"; a long input section name puts
# the address, size and object on the next line.
INPUT = re.compile(r"^ (\S+)?\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)\s+(\S.*)$")
OUTPUT = re.compile(r"^(\.\S+|/\d+)\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)")


def short_object(path: str) -> str:
    if path == "dll stuff":
        return "(made by the linker)"  # ld's name for the base relocations it writes
    m = re.match(r"^(.*?)\(([^)]*)\)$", path)
    if m:  # an archive member
        return f"{Path(m.group(1)).name}({m.group(2)})"
    return Path(path).name


def contributors(map_text: str):
    """(output section, object) -> bytes, from the map's memory map part."""
    sizes = defaultdict(int)
    lines = map_text.splitlines()
    try:
        start = lines.index("Linker script and memory map")
    except ValueError:
        raise SystemExit("not a GNU ld map file (no 'Linker script and memory map')")
    output = None
    pending = None  # an input section name whose numbers are on the next line
    for line in lines[start + 1:]:
        m = OUTPUT.match(line)
        if m:
            output = m.group(1)
            pending = None
            continue
        if output is None:
            continue
        if line.startswith(" ") and not line.startswith("  ") and len(line.split()) == 1:
            pending = line.strip()
            continue
        m = INPUT.match(line)
        if not m:
            pending = None
            continue
        name = m.group(1) or pending
        pending = None
        size = int(m.group(3), 16)
        obj = m.group(4).strip()
        if not name or size == 0 or obj.startswith("load address") or name == "*fill*":
            continue
        if name.startswith("*") or not obj or obj.startswith("0x"):
            continue
        sizes[(output, short_object(obj))] += size
    return sizes


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    stub, map_file = Path(sys.argv[1]), Path(sys.argv[2])
    budget = int(sys.argv[3]) if len(sys.argv) == 4 else DEFAULT_BUDGET
    for path in (stub, map_file):
        if not path.is_file():
            print(f"FAIL: {path} is missing; build the stub first (make win32)")
            return 1
    size = stub.stat().st_size
    sizes = contributors(map_file.read_text(errors="replace"))
    if not sizes:
        print(f"FAIL: {map_file} lists no input sections; is it the linker's map of {stub}?")
        return 1
    table = sorted(sizes.items(), key=lambda item: (-item[1], item[0]))
    sections = defaultdict(int)
    for (section, _), n in sizes.items():
        sections[section] += n
    print(f"{stub}: {size:,} bytes (budget {budget:,})")
    print("sections: " + ", ".join(f"{name} {n:,}" for name, n in
                                    sorted(sections.items(), key=lambda item: -item[1])))
    print("largest contributors (section, object, bytes):")
    for (section, obj), n in table[:10]:
        print(f"  {section:<10} {obj:<48} {n:>8,}")
    if size > budget:
        print(f"FAIL: the stub grew {size - budget:,} bytes above its budget of {budget:,} bytes")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
