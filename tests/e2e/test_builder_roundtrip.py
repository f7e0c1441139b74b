"""The builder against a real corpus, without Wine: `ferry build --dir` with each
method, then `ferry extract`, gives the files back byte for byte; builds are
reproducible; a payload split over volume files reads back whole."""
import filecmp
import json
import os
import shutil
import tempfile
import unittest
from pathlib import Path

import harness

WINE_DLLS = Path("/usr/lib/i386-linux-gnu/wine/i386-windows")
CORPUS_BYTES = 40 << 20
FOLDERS = ["", "system", "system/drivers", "system/drivers/extra", "shared", "shared/deep/er"]


def make_corpus(target):
    """About 40 MB of Wine's own DLLs spread over nested folders, the same every time."""
    total = 0
    files = sorted(p for p in WINE_DLLS.iterdir() if p.is_file() and p.stat().st_size < (8 << 20))
    for i, src in enumerate(files):
        if total >= CORPUS_BYTES:
            break
        folder = target / FOLDERS[i % len(FOLDERS)]
        folder.mkdir(parents=True, exist_ok=True)
        shutil.copy2(src, folder / src.name)
        total += src.stat().st_size
    (target / "empty.txt").write_bytes(b"")
    return total


def same_trees(a, b):
    """Lists of files that differ or exist on one side only (recursively)."""
    cmp = filecmp.dircmp(a, b)
    problems = cmp.left_only + cmp.right_only + cmp.funny_files
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    problems += mismatch + errors
    for sub in cmp.common_dirs:
        problems += [f"{sub}/{p}" for p in same_trees(Path(a) / sub, Path(b) / sub)]
    return problems


@unittest.skipUnless(WINE_DLLS.is_dir(), "Wine's i386 DLLs are not installed")
class BuilderRoundTrip(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        harness.TMP_ROOT.mkdir(parents=True, exist_ok=True)
        cls.tmp = Path(tempfile.mkdtemp(prefix="builder-roundtrip-", dir=harness.TMP_ROOT))
        cls.corpus = cls.tmp / "corpus"
        cls.corpus_bytes = make_corpus(cls.corpus)
        # Any bytes serve as the stub when no Windows program runs, with the slot of the
        # execution level that the builder sets.
        cls.stub = cls.tmp / "stub.exe"
        stub = bytearray((i * 31 + 7) & 0xFF for i in range(20 * 1024))
        stub[2:31] = b'level="asInvoker"' + b" " * 12
        cls.stub.write_bytes(bytes(stub))
        # `--dir` gives the variant Ferry's uninstaller; any image stands in for it here.
        cls.uninstaller = cls.tmp / "uninstall-image.exe"
        cls.uninstaller.write_bytes(b"MZ" + bytes(range(256)) * 8)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def build(self, name, *extra):
        out = self.tmp / name / "setup.exe"
        out.parent.mkdir(parents=True, exist_ok=True)
        harness.ferry("build", "--dir", self.corpus, "--name", "Corpus", "-o", out,
                      "--stub", self.stub, "--uninstaller", self.uninstaller, "-q", *extra)
        return out

    def extract(self, installer, name):
        """The extracted files, without the uninstaller (its image and its log records),
        which is checked here and taken out."""
        target = self.tmp / name
        harness.ferry("extract", installer, target)
        uninstaller = target / "Uninstall.exe"
        self.assertTrue(uninstaller.read_bytes().startswith(self.uninstaller.read_bytes()))
        uninstaller.unlink()
        return target

    def inspect(self, installer):
        return json.loads(harness.ferry("inspect", installer, "--json").stdout)

    def test_each_method_extracts_byte_identical(self):
        for method in ("zlib", "bzip2", "auto"):
            with self.subTest(method=method):
                installer = self.build(f"m-{method}", "--method", method)
                self.assertEqual(same_trees(self.corpus, self.extract(installer, f"x-{method}")), [])
                files = self.inspect(installer)["variants"][0]["files"]
                self.assertEqual(len(files), 1 + sum(1 for p in self.corpus.rglob("*") if p.is_file()))
                methods = {f["method"] for f in files[1:]}
                if method == "auto":
                    self.assertTrue(methods <= {"zlib", "bzip2"})
                else:
                    self.assertEqual(methods, {method})
                self.assertLess(installer.stat().st_size, self.corpus_bytes)

    def test_two_builds_are_identical(self):
        # -j N, -jN and --jobs=N are the same option.
        first = self.build("r1", "-j", "1").read_bytes()
        second = self.build("r2", "-j2").read_bytes()
        third = self.build("r3", "--jobs=3").read_bytes()
        self.assertTrue(first == second == third, "builds of the same input differ")

    def test_volumes_extract_identically(self):
        volume = 4 << 20
        installer = self.build("vol", "--method", "zlib", "--volume-size", str(volume))
        volumes = sorted(installer.parent.glob("setup.D*"))
        self.assertGreaterEqual(len(volumes), 2)
        self.assertEqual([v.name for v in volumes], [f"setup.D{k:02d}" for k in range(1, len(volumes) + 1)])
        for v in volumes[:-1]:
            self.assertEqual(v.stat().st_size, 4 + volume)
        self.assertEqual(self.inspect(installer)["payload_size"], volume)
        self.assertEqual(same_trees(self.corpus, self.extract(installer, "x-vol")), [])

        # A damaged volume is a clear error, not a crash and not a silent success.
        last = volumes[-1]
        last.write_bytes(last.read_bytes()[:-1])
        proc = harness.ferry("extract", installer, self.tmp / "x-broken", check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(last.name, proc.stderr)
        self.assertNotIn("Traceback", proc.stderr)

    def test_help_explains_every_command(self):
        for args in (["--help"], ["new", "--help"], ["build", "--help"], ["inspect", "--help"],
                     ["extract", "--help"]):
            with self.subTest(args=args):
                proc = harness.ferry(*args)
                self.assertIn("Usage:", proc.stdout)
                self.assertIn("Example", proc.stdout)
        self.assertRegex(harness.ferry("--version").stdout, r"^ferry \d+\.\d+\.\d+")
        proc = harness.ferry("build", "--frobnicate", check=False)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("unknown option --frobnicate", proc.stderr)


if __name__ == "__main__":
    unittest.main()
