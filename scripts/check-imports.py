#!/usr/bin/env python3
"""Fails when the shipped stub imports a function that is not in the allowed table.

Usage: check-imports.py STUB.exe [TABLE] [--sources DIR]

The table (scripts/stub-imports.txt by default) lists "DLL function" per line: the
functions that Windows 95 and Windows NT 4 both export. An import missing from the table
would stop the installer from starting at all on those systems; such functions are
looked up at run time instead. Reads the import table with the mingw objdump.

With --sources, also checks that every source file under DIR that casts the result of
GetProcAddress declares a WINAPI function pointer: a pointer without it calls a
__stdcall function as __cdecl, which only a 32-bit build gets wrong (the stack is left
unbalanced).
"""
import re
import subprocess
import sys
from pathlib import Path

OBJDUMP = "i686-w64-mingw32-objdump"
DLL = re.compile(r"^\s*DLL Name: (\S+)")
FUNCTION = re.compile(r"^\s*[0-9a-fA-F]+\s+\d+\s+([A-Za-z_]\S*)")


def imports(stub):
    """{(DLL upper-case, function)} of the stub's import table."""
    out = subprocess.run([OBJDUMP, "-p", str(stub)], check=True, capture_output=True, text=True).stdout
    found, dll = set(), None
    for line in out.splitlines():
        if line.startswith("The Export Tables") or line.startswith("PE File Base Relocations"):
            dll = None
        m = DLL.match(line)
        if m:
            dll = m.group(1).upper()
            continue
        m = FUNCTION.match(line)
        if dll and m and not line.strip().startswith("vma"):
            found.add((dll, m.group(1)))
    return found


def allowed(table):
    rows = set()
    for line in Path(table).read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            dll, function = line.split()
            rows.add((dll.upper(), function))
    return rows


def sources_without_winapi(folder):
    """Source files that cast GetProcAddress's result but name no WINAPI pointer type."""
    bad = []
    for path in sorted(Path(folder).rglob("*.cpp")):
        text = path.read_text(errors="replace")
        if re.search(r"_cast<[^;]*GetProcAddress\(|\(GetProcAddress\(", text) and not re.search(r"WINAPI\s*\*", text):
            bad.append(path)
    return bad


def main(argv):
    argv = list(argv)
    sources = None
    if "--sources" in argv:
        at = argv.index("--sources")
        sources = argv[at + 1]
        del argv[at:at + 2]
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    status = 0
    for path in sources_without_winapi(sources) if sources else []:
        print(f"{path}: casts GetProcAddress's result without a WINAPI function pointer type")
        status = 1
    table = argv[2] if len(argv) > 2 else Path(__file__).with_name("stub-imports.txt")
    extra = sorted(imports(argv[1]) - allowed(table))
    for dll, function in extra:
        print(f"{argv[1]}: imports {dll} {function}, which is not in {table}: Windows 95 or NT 4 may "
              f"not export it; look it up with GetProcAddress instead (or add it once checked)")
    if not extra:
        print(f"{argv[1]}: every import is in {table}")
    return 1 if extra else status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
