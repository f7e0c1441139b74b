#!/usr/bin/env python3
"""Checks that the stub's folders form a one-way stack, for code and for data.

stub/CMakeLists.txt names the folders, lowest first, on its "# LAYERS:" line. A file
may include headers of its own folder, of the folders before its own, of format/ and
of the system; an include of a folder after its own is reported as
"file:line: <include line>" with the reason, and the exit status is 1.

Each process-wide state is declared in a header of the folder that owns it
("extern Type g_name;"). A file that names the state of a folder after its own (in
code, not in a comment), even through a declaration of its own, is reported the same
way: a lower layer reaches a higher one only through hooks that the higher one sets.

Usage: check-layers.py [STUB_FOLDER]   (default: the stub/ beside this script's folder)
"""
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
STATE = re.compile(r'^\s*extern\s+[\w:<>, ]+?[\s*&]+(g_\w+)\s*(\[[^\]]*\])?\s*;', re.M)
ALWAYS_FINE = {"format"}


def read_layers(stub: Path) -> list[str]:
    for line in (stub / "CMakeLists.txt").read_text().splitlines():
        m = re.match(r"\s*#\s*LAYERS:\s*(.*)$", line)
        if m:
            layers = m.group(1).split()
            if not layers:
                raise SystemExit(f"{stub / 'CMakeLists.txt'}: the LAYERS line names no folder")
            if len(set(layers)) != len(layers):
                raise SystemExit(f"{stub / 'CMakeLists.txt'}: a folder appears twice on the LAYERS line")
            return layers
    raise SystemExit(f"{stub / 'CMakeLists.txt'}: no '# LAYERS: ...' line")


def code_only(line: str) -> str:
    """The line without its // comment and with string literals emptied."""
    line = re.sub(r'"(\\.|[^"\\])*"', '""', line)
    return line.split("//", 1)[0]


def state_owners(sources: list[Path], stub: Path, rank: dict[str, int]) -> dict[str, tuple[str, str]]:
    """Each g_ state declared in a header of a layer: name -> (folder, header)."""
    owners = {}
    for path in sources:
        rel = path.relative_to(stub)
        if path.suffix != ".h" or len(rel.parts) < 2 or rel.parts[0] not in rank:
            continue
        text = "\n".join(code_only(line) for line in path.read_text(errors="replace").splitlines())
        for m in STATE.finditer(text):
            owners.setdefault(m.group(1), (rel.parts[0], str(rel)))
    return owners


def upward_state_uses(path: Path, own: str, shown, owners, rank) -> list[str]:
    problems = []
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        for name in re.findall(r"\bg_\w+", code_only(line)):
            owner = owners.get(name)
            if owner and rank[owner[0]] > rank[own]:
                problems.append(f"{shown}:{number}: {line.strip()}\n"
                                f"    {name} is the state of {owner[0]}/ ({owner[1]}); {own}/ "
                                f"comes before it: a lower layer reaches it through a hook")
    return problems


def check(stub: Path) -> list[str]:
    layers = read_layers(stub)
    rank = {name: i for i, name in enumerate(layers)}
    folders = {p.name for p in stub.iterdir() if p.is_dir()}
    problems = []
    sources = sorted(p for p in stub.rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
    owners = state_owners(sources, stub, rank)
    for path in sources:
        rel = path.relative_to(stub)
        shown = path.relative_to(stub.parent) if stub.parent in path.parents else path
        own = rel.parts[0] if len(rel.parts) > 1 else None
        if own not in rank:
            where = f"folder {own}/" if own else "the stub's top folder"
            problems.append(f"{shown}:1: {where} is not on the LAYERS line of stub/CMakeLists.txt")
            continue
        problems += upward_state_uses(path, own, shown, owners, rank)
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = m.group(1)
            if "/" not in target:
                continue  # a library's or the system's header
            folder = target.split("/", 1)[0]
            if folder in ALWAYS_FINE:
                continue
            if folder in ("..", "."):
                problems.append(f"{shown}:{number}: {line.strip()}\n"
                                f"    name headers from stub/, not relative to the file")
                continue
            if folder not in rank and folder not in folders:
                continue  # not one of the stub's folders: a library's header
            if folder not in rank:
                problems.append(f"{shown}:{number}: {line.strip()}\n"
                                f"    {folder}/ is not on the LAYERS line of stub/CMakeLists.txt")
            elif rank[folder] > rank[own]:
                problems.append(f"{shown}:{number}: {line.strip()}\n"
                                f"    {own}/ comes before {folder}/ in the layer order: "
                                f"a folder includes only its own and earlier folders")
    return problems


def main() -> int:
    stub = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "stub"
    stub = stub.resolve()
    problems = check(stub)
    for p in problems:
        print(p)
    if problems:
        print(f"check-layers: {len(problems)} problem(s); the layer order, lowest first: "
              f"{' -> '.join(read_layers(stub))}")
        return 1
    print("check-layers: every include and every use of a state follows the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
