"""scripts/check-layers.py on small stub trees: what it lets through and what it reports."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-layers.py"


def run(files: dict[str, str], layers="common streams package engine startup"):
    with tempfile.TemporaryDirectory() as tmp:
        stub = Path(tmp) / "stub"
        (stub / "resources").mkdir(parents=True)
        (stub / "CMakeLists.txt").write_text(f"# a comment\n# LAYERS: {layers}\n")
        for name, text in files.items():
            (stub / name).parent.mkdir(parents=True, exist_ok=True)
            (stub / name).write_text(text)
        r = subprocess.run([sys.executable, str(SCRIPT), str(stub)], capture_output=True, text=True)
        return r.returncode, r.stdout


class CheckLayers(unittest.TestCase):
    def test_includes_of_own_and_earlier_folders_pass(self):
        code, out = run({
            "common/text.h": '#include <windows.h>\n#include "format/records.h"\n',
            "streams/decode.cpp": '#include "common/text.h"\n#include "streams/decode.h"\n#include "zlib.h"\n',
            "startup/main_win.cpp": '#include "engine/install.h"\n  #  include "common/text.h"\n',
            "engine/install.cpp": '// #include "startup/startup.h" was here once\n#include "package/package.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_backward_includes_are_reported_with_file_line_and_reason(self):
        code, out = run({
            "common/file_win.cpp": '#include <windows.h>\n\n#include "streams/decode_win.h"\n',
            "package/variants.cpp": '#include "package/variants.h"\n#include "engine/paths.h"\n',
            "engine/install.cpp": '#include "common/text.h"\n',
        })
        self.assertEqual(code, 1, out)
        self.assertIn('common/file_win.cpp:3: #include "streams/decode_win.h"', out)
        self.assertIn('package/variants.cpp:2: #include "engine/paths.h"', out)
        self.assertIn("common/ comes before streams/", out)
        self.assertNotIn("engine/install.cpp", out)

    def test_upward_uses_of_state_are_reported_even_without_an_include(self):
        state = {"engine/install_state.h": "struct InstallState { bool cancelled; };\n"
                                           "extern InstallState g_install;\n",
                 "common/state.h": "extern RunLogState g_run_log;\n"}
        code, out = run({**state,
            "package/loader.cpp": "// g_install is the engine's, named here in a comment only\n"
                                  'const char* s = "g_install";\nvoid F() { g_run_log.used = 0; }\n',
            "startup/main_win.cpp": "void G() { g_install.cancelled = true; }\n",
            "engine/install.cpp": "void H() { g_install.cancelled = false; }\n",
        })
        self.assertEqual(code, 0, out)
        code, out = run({**state,
            "streams/decode.cpp": "struct InstallState;\nextern InstallState g_install;\n",
            "package/loader.cpp": "void F() {\n  if (g_install.cancelled) return;  // stop\n}\n",
        })
        self.assertEqual(code, 1, out)
        self.assertIn("streams/decode.cpp:2: extern InstallState g_install;", out)
        self.assertIn("package/loader.cpp:2: if (g_install.cancelled) return;", out)
        self.assertIn("g_install is the state of engine/ (engine/install_state.h); package/ comes before it", out)

    def test_folders_missing_from_the_order_are_reported(self):
        cases = [
            ({"wizard/page.cpp": '#include "common/text.h"\n'}, "folder wizard/ is not on the LAYERS line"),
            ({"common/a.cpp": '#include "wizard/page.h"\n', "wizard/page.h": ""},
             "wizard/ is not on the LAYERS line"),
            ({"state.h": ""}, "the stub's top folder is not on the LAYERS line"),
            ({"engine/a.cpp": '#include "../common/text.h"\n'}, "not relative to the file"),
        ]
        for files, reason in cases:
            with self.subTest(files=files):
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(reason, out)

    def test_a_manifest_without_the_order_is_an_error(self):
        code, out = run({"common/a.h": ""}, layers="")
        self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
