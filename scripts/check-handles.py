#!/usr/bin/env python3
"""Checks that no handle of the installer or the uninstaller is closed by hand.

Every Win32 handle the stub and the uninstaller acquire is owned by one of the wrappers
of stub/common/handles_win.h (Unique<Policy>, ComPtr, ScopeExit), which close it once,
on every path. A direct call of a closing function (CloseHandle, RegCloseKey,
FreeLibrary, DeleteObject, ...) anywhere else is reported as "file:line: <call>", and
the exit status is 1. Comments and string literals are not read: a name looked up with
GetProcAddress is no call. Windows (DestroyWindow) and painting (EndPaint) are not
handles of this kind: their owners are the window tree and BeginPaint.

Usage: check-handles.py [FOLDER ...]   (default: stub/ and uninstaller/ beside this
script's folder)
"""
import re
import sys
from pathlib import Path

# The one file that may close handles: the wrappers' policies.
WRAPPERS = Path("common") / "handles_win.h"

CLOSERS = (
    "CloseHandle", "RegCloseKey", "FreeLibrary", "FindClose", "FindCloseChangeNotification",
    "DeleteObject", "DeleteDC", "ReleaseDC", "DeleteEnhMetaFile", "DeleteMetaFile",
    "DestroyIcon", "DestroyCursor", "DestroyMenu", "DestroyAcceleratorTable", "ImageList_Destroy",
    "GlobalFree", "LocalFree", "CoTaskMemFree", "SysFreeString", "UnmapViewOfFile",
    "InternetCloseHandle", "CloseServiceHandle", "CryptDestroyHash", "CryptDestroyKey",
    "CryptReleaseContext", "UnhookWindowsHookEx",
)
# A call: the name, not a member (".Close(", "->Close(") nor part of a longer name,
# optionally qualified with the global "::", followed by its argument list.
CALL = re.compile(r"(?<![\w.>])(?:::\s*)?(" + "|".join(CLOSERS) + r")\s*\(")


def code_only(text: str) -> str:
    """The text with comments and string and character literals blanked out; line breaks
    stay where they were, so line numbers hold."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        two = text[i:i + 2]
        if two == "//":
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif two == "/*":
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not (i and text[i - 1].isalnum())):  # not 1'000
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            end = min(j + 1, n)
            out.append(c + " " * max(end - i - 2, 0) + (c if end - i >= 2 else ""))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def check(folders: list[Path]) -> list[str]:
    problems = []
    for folder in folders:
        sources = sorted(p for p in folder.rglob("*") if p.suffix in (".cpp", ".h") and p.is_file())
        for path in sources:
            rel = path.relative_to(folder)
            if rel == WRAPPERS:
                continue
            shown = path.relative_to(folder.parent)
            text = path.read_text(errors="replace")
            lines = text.splitlines()
            code = code_only(text)
            for m in CALL.finditer(code):
                number = code.count("\n", 0, m.start(1)) + 1
                problems.append(f"{shown}:{number}: {lines[number - 1].strip()}\n"
                                f"    {m.group(1)} closes a handle by hand: give the handle an "
                                f"owner from stub/common/handles_win.h")
    return problems


def main() -> int:
    root = Path(__file__).resolve().parent.parent
    folders = [Path(a).resolve() for a in sys.argv[1:]] or [root / "stub", root / "uninstaller"]
    missing = [str(f) for f in folders if not f.is_dir()]
    if missing:
        print(f"check-handles: no such folder: {', '.join(missing)}")
        return 2
    problems = check(folders)
    for p in problems:
        print(p)
    if problems:
        print(f"check-handles: {len(problems)} handle(s) closed by hand")
        return 1
    print("check-handles: every handle is closed by its owner")
    return 0


if __name__ == "__main__":
    sys.exit(main())
