"""scripts/check-stub-size.py on a small linker map: the budget and the contributors."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "check-stub-size.py"

# The shapes GNU ld writes for PE targets: discarded sections before the memory map
# (not counted), a short input section on one line, a long one whose numbers wrap to
# the next line, archive members, symbols, fill and a section of the linker's own.
MAP = """\
Discarded input sections

 .text$unused   0x00000000      0x900 big.o

Linker script and memory map

                0x00400000                        __image_base__ = 0x400000
LOAD crt2.o

.text           0x00401000     0x2000
 *(.text)
 .text          0x00401000      0x4e0 /usr/lib/crt2.o
                0x004014a0                WinMainCRTStartup
 .text$BZ2_bzDecompress
                0x004014e0      0xc00 /deps/lib/libbz2.a(bzlib.o)
                0x004014e0                BZ2_bzDecompress@4
 .text$BZ2_bzDecompressInit
                0x004020e0      0x100 /deps/lib/libbz2.a(bzlib.o)
 *fill*         0x004021e0       0x20
 .text$Load     0x00402200      0x300 stub/libferry_stub_core.a(loader.cpp.obj)

.data           0x00404000      0x800
 .data          0x00404000      0x800 /deps/lib/libbz2.a(randtable.o)
                0x00404000                BZ2_rNums

.reloc          0x00405000      0x200
 *(.reloc)
 .reloc         0x00405000      0x200 dll stuff
"""


def run(stub_size, budget, map_text=MAP):
    with tempfile.TemporaryDirectory() as tmp:
        stub, map_file = Path(tmp) / "stub.exe", Path(tmp) / "stub.map"
        stub.write_bytes(bytes(stub_size))
        map_file.write_text(map_text)
        r = subprocess.run([sys.executable, str(SCRIPT), str(stub), str(map_file), str(budget)],
                           capture_output=True, text=True)
        return r.returncode, r.stdout


class CheckStubSize(unittest.TestCase):
    def test_contributors_by_section_and_object(self):
        code, out = run(1000, 1000)
        self.assertEqual(code, 0, out)
        lines = [line.split() for line in out.splitlines() if line.startswith("  ")]
        self.assertEqual(lines[:5], [
            [".text", "libbz2.a(bzlib.o)", "3,328"],   # both wrapped sections of one object
            [".data", "libbz2.a(randtable.o)", "2,048"],
            [".text", "crt2.o", "1,248"],
            [".text", "libferry_stub_core.a(loader.cpp.obj)", "768"],
            [".reloc", "(made", "by", "the", "linker)", "512"],
        ])
        self.assertNotIn("big.o", out)  # discarded, not in the program
        self.assertIn("sections: .text 5,344, .data 2,048, .reloc 512", out)

    def test_the_budget_is_the_largest_size_that_passes(self):
        for size, budget, expected in [(1000, 1000, 0), (1001, 1000, 1), (131_073, 131_072, 1)]:
            with self.subTest(size=size, budget=budget):
                code, out = run(size, budget)
                self.assertEqual(code, expected, out)
                if expected:
                    self.assertIn(f"grew {size - budget:,} bytes above its budget", out)
                    self.assertIn("libbz2.a(bzlib.o)", out)  # the contributors come with it

    def test_a_map_it_cannot_read_fails(self):
        for text in ("not a map at all\n", "Linker script and memory map\n\n"):
            with self.subTest(text=text):
                code, _ = run(10, 1000, text)
                self.assertNotEqual(code, 0)


if __name__ == "__main__":
    unittest.main()
