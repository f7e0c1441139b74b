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
