"""The builder's command line as a vendor meets it, without Wine: `ferry new` starts a
manifest that builds, `ferry build` reports what it did (or nothing with --quiet, each
entry with --verbose), `ferry inspect` shows sizes for people and exact numbers in
--json, and `cmake --install` lays ferry out so that it finds its stub and uninstaller."""
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness

STUB = harness.BUILD_DIRS["win32"] / "ferry-stub.exe"
UNINSTALLER = harness.BUILD_DIRS["win32"] / "ferry-uninstall.exe"


def without_ferry_paths():
    env = dict(os.environ)
    env.pop("FERRY_STUB", None)
    env.pop("FERRY_UNINSTALLER", None)
    return env


@unittest.skipUnless(STUB.is_file() and UNINSTALLER.is_file(), "the win32 build is missing (make win32)")
class BuilderCommandLine(unittest.TestCase):
    def setUp(self):
        harness.TMP_ROOT.mkdir(parents=True, exist_ok=True)
        self.tmp = Path(tempfile.mkdtemp(prefix="builder-cli-", dir=harness.TMP_ROOT))
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def ferry(self, *args, cwd=None, check=True):
        proc = subprocess.run([str(harness.FERRY), *map(str, args)], capture_output=True, text=True,
                              cwd=cwd or self.tmp, env=without_ferry_paths())
        if check:
            self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc

    def test_new_starts_a_manifest_that_builds(self):
        self.ferry("new", "Quill Pen")
        (self.tmp / "Quill Pen" / "files" / "bin").mkdir()
        (self.tmp / "Quill Pen" / "files" / "bin" / "pen.exe").write_bytes(b"MZ" + bytes(5000))
        proc = self.ferry("build", "Quill Pen/ferry.toml", "-o", "setup.exe")
        self.assertRegex(proc.stderr, r"ferry: wrote setup\.exe\n  3 entries in 1 variant: .* in, .* stored "
                                      r"\(\d+\.\d% of the input\); .* written in \d+\.\d s\n$")
        self.assertTrue((self.tmp / "setup.exe").read_bytes().startswith(STUB.read_bytes()))
        self.ferry("extract", "setup.exe", "out")
        self.assertEqual((self.tmp / "out" / "bin" / "pen.exe").stat().st_size, 5002)
        self.assertTrue((self.tmp / "out" / "readme.txt").is_file())

    def test_new_refuses_names_that_are_not_one_folder(self):
        for name in ("../outside", "/tmp/x", "a\\..\\b", "..", "C:x", "con", "", "#Windows#"):
            with self.subTest(name=name):
                proc = self.ferry("new", name, check=False)
                self.assertEqual(proc.returncode, 1)
                self.assertIn("ferry: new: ", proc.stderr)
        self.assertEqual(list(self.tmp.iterdir()), [])
        self.assertFalse((self.tmp.parent / "outside").exists())
        self.ferry("new", "Twice")
        proc = self.ferry("new", "Twice", check=False)
        self.assertIn("exists already", proc.stderr)
        self.ferry("new", "Elsewhere", "--dir", "sub/folder")
        self.assertTrue((self.tmp / "sub" / "folder" / "ferry.toml").is_file())

    def test_quiet_and_verbose(self):
        self.ferry("new", "Talk")
        quiet = self.ferry("build", "Talk/ferry.toml", "-o", "q.exe", "--quiet")
        self.assertEqual(quiet.stderr, "")
        verbose = self.ferry("build", "Talk/ferry.toml", "-o", "v.exe", "-v")
        entries = [line for line in verbose.stderr.splitlines() if line.startswith("  [0] ")]
        self.assertEqual(len(entries), 2)
        readme = [line for line in entries if line.endswith(" readme.txt")]
        self.assertEqual(len(readme), 1, entries)
        self.assertRegex(readme[0], r" (zlib|bzip2) +\d+ bytes -> \d+ bytes ")
        self.assertEqual((self.tmp / "q.exe").read_bytes(), (self.tmp / "v.exe").read_bytes())
        both = self.ferry("build", "Talk/ferry.toml", "-o", "x.exe", "-q", "-v", check=False)
        self.assertIn("--quiet or --verbose", both.stderr)

    def test_inspect_sizes_for_people_and_tools(self):
        self.ferry("new", "Sizes")
        (self.tmp / "Sizes" / "files" / "big.bin").write_bytes(bytes(range(256)) * 8192)
        self.ferry("build", "Sizes/ferry.toml", "-o", "setup.exe", "-q")
        text = self.ferry("inspect", "setup.exe").stdout
        size = (self.tmp / "setup.exe").stat().st_size
        self.assertRegex(text, r"file_size: \d+\.\d KiB \(%d bytes\)" % size)
        self.assertRegex(text, r"file_size: 2\.0 MiB \(2097152 bytes\)")
        info = json.loads(self.ferry("inspect", "setup.exe", "--json").stdout)
        self.assertEqual(info["file_size"], size)
        self.assertIn(2097152, [f["file_size"] for f in info["variants"][0]["files"]])

    def test_installed_ferry_finds_its_stub_and_uninstaller(self):
        prefix = self.tmp / "prefix"
        subprocess.run(["cmake", "--install", str(harness.NATIVE), "--prefix", str(prefix)], check=True,
                       capture_output=True, text=True)
        installed = prefix / "bin" / "ferry"
        self.assertEqual((prefix / "share" / "ferry" / "ferry-stub.exe").read_bytes(), STUB.read_bytes())
        self.ferry("new", "Placed")
        proc = subprocess.run([str(installed), "build", "Placed/ferry.toml", "-o", "setup.exe"], cwd=self.tmp,
                              capture_output=True, text=True, env=without_ferry_paths())
        self.assertEqual(proc.returncode, 0, proc.stderr)
        # The same bytes as with the build tree's stub and uninstaller named explicitly.
        self.ferry("build", "Placed/ferry.toml", "-o", "named.exe", "--stub", STUB, "--uninstaller", UNINSTALLER)
        self.assertTrue((self.tmp / "setup.exe").read_bytes() == (self.tmp / "named.exe").read_bytes())


if __name__ == "__main__":
    unittest.main()
