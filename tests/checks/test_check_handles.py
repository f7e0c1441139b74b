"""scripts/check-handles.py on small trees: what it lets through and what it reports."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-handles.py"

WRAPPERS = """struct KeyPolicy {
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct FilePolicy { static void Close(HANDLE h) { ::CloseHandle(h); } };
"""


def run(files: dict[str, str]):
    """Writes `files` (paths below the temporary root) and checks stub/ and uninstaller/."""
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp)
        for folder in ("stub", "uninstaller"):
            (root / folder).mkdir()
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        folders = [str(root / "stub"), str(root / "uninstaller")]
        r = subprocess.run([sys.executable, str(SCRIPT), *folders], capture_output=True, text=True)
        return r.returncode, r.stdout


class CheckHandles(unittest.TestCase):
    def test_owners_names_in_comments_and_strings_and_member_calls_pass(self):
        code, out = run({
            "stub/common/handles_win.h": WRAPPERS,
            "stub/engine/transfer_win.cpp":
                '// FreeLibrary(module) happens in the owner\n'
                'const char* kNames[] = {"InternetCloseHandle", "CloseHandle("};\n'
                '/* DeleteObject(brush);\n   CloseHandle(file); */\n'
                "char quote = '\"'; int big = 1'000; UniqueModule module(LoadLibraryA(\"x\"));\n"
                "void Reset() { session.reset(); g_inet.close(url); owner->FreeLibrary(); }\n",
            "uninstaller/main_win.cpp": "void MyCloseHandle(HANDLE); bool CloseHandleSoon;\n",
        })
        self.assertEqual(code, 0, out)

    def test_direct_closes_are_reported_with_file_and_line(self):
        code, out = run({
            "stub/common/handles_win.h": WRAPPERS,
            "stub/common/run_log_win.cpp": "void Close() {\n  if (log) CloseHandle(log);\n}\n",
            "stub/wizard/panes_win.cpp": 'const char* s = "x";\n\n  ::DeleteObject (brush);\n',
            "stub/engine/transfer_win.cpp": "void F() {\n  FreeLibrary(\n    module);\n}\n",
            "uninstaller/remove_registry_win.cpp":
                "/* a comment */ RegCloseKey(key); ReleaseDC(0, dc);\n",
            # Another file of the same name is not the wrappers' header.
            "uninstaller/handles_win.h": "inline void Close(HANDLE h) { CloseHandle(h); }\n",
        })
        self.assertEqual(code, 1, out)
        for where in ("stub/common/run_log_win.cpp:2: if (log) CloseHandle(log);",
                      "stub/wizard/panes_win.cpp:3: ::DeleteObject (brush);",
                      "stub/engine/transfer_win.cpp:2: FreeLibrary(",
                      "uninstaller/remove_registry_win.cpp:1:",
                      "uninstaller/handles_win.h:1:"):
            self.assertIn(where, out)
        self.assertEqual(out.count("closes a handle by hand"), 6, out)
        self.assertNotIn("\nstub/common/handles_win.h:", "\n" + out)
        self.assertIn("6 handle(s) closed by hand", out)

    def test_a_missing_folder_is_an_error(self):
        r = subprocess.run([sys.executable, str(SCRIPT), "/nonexistent/stub"],
                           capture_output=True, text=True)
        self.assertNotIn(r.returncode, (0, 1), r.stdout)


if __name__ == "__main__":
    unittest.main()
