"""ferry.exe, the builder cross-built for Windows, run under wine64: from the same
manifest it writes the same bytes as the Linux builder (installer, volume files and
downloaded parts), and it reads manifest paths written the Windows way."""
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

import harness

FERRY_EXE = Path(os.environ.get("FERRY_BUILDER_WIN64", harness.ROOT / "build" / "builder-win64")) / "ferry.exe"
HELLO_EXE = harness.BUILD_DIRS["win32"] / "examples" / "hello" / "hello.exe"
FIXED_TIME = 1_700_000_000  # the fixture's files all carry this modification time

# Several files and methods, a tree, a second variant stored as patches against the
# first, PNG and BMP pictures, a downloaded part (SHA-256) and paths with backslashes.
MANIFEST = r"""
[product]
name = "Twin"
version = "2.0"
license = 'docs\license.txt'

[package]
side-bitmaps = ['art\side.png', "art/banner.bmp"]

[setup]
download-location = "http://example.com/twin/part"
side-picture = 1
banner-picture = 2

[[variant]]
name = "1.0"
folder = "#Program Files#\\Twin"
[[variant.trees]]
source = 'release-1.0'
[[variant.files]]
source = 'docs\readme.txt'
method = "bzip2"
[[variant.files]]
source = "docs/samples.dat"
flags = ["download"]

[[variant]]
name = "2.0"
folder = "#Program Files#\\Twin"
patch-from = "1.0"
[[variant.trees]]
source = 'release-2.0'
method = "zlib"
"""


def program_bytes(seed, size):
    """Bytes that look like a program: repeated structure with varying fields."""
    out = bytearray()
    i = 0
    while len(out) < size:
        out += (b"\x55\x8b\xec\x83\xec" + (seed * 7919 + i * 104729).to_bytes(4, "little") +
                b"call table_%d\x00" % (i % 97))
        i += 1
    return bytes(out[:size])


def write_fixture(folder):
    for name, data in {
        "docs/license.txt": b"Twin licence.\r\nUse it well.\r\n" * 20,
        "docs/readme.txt": b"Twin, a fixture for the Windows builder.\r\n" * 50,
        "docs/samples.dat": program_bytes(3, 50_000),
        "release-1.0/twin.exe": program_bytes(1, 200_000),
        "release-1.0/lib/core.dll": program_bytes(2, 120_000),
        "release-1.0/lib/same.txt": b"unchanged between versions\r\n" * 100,
        "release-2.0/twin.exe": program_bytes(1, 150_000) + program_bytes(9, 60_000),
        "release-2.0/lib/core.dll": program_bytes(2, 120_000),
        "release-2.0/lib/same.txt": b"unchanged between versions\r\n" * 100,
        "release-2.0/lib/new.txt": b"only in 2.0",
    }.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    art = folder / "art"
    art.mkdir()
    shutil.copy(harness.ROOT / "examples" / "hello" / "side.png", art / "side.png")
    shutil.copy(harness.ROOT / "examples" / "hello" / "banner.bmp", art / "banner.bmp")
    (folder / "twin.toml").write_text(MANIFEST)
    for path in folder.rglob("*"):
        os.utime(path, (FIXED_TIME, FIXED_TIME))


def tree_bytes(folder):
    """Every file below `folder` by its relative name, with its bytes."""
    return {p.relative_to(folder).as_posix(): p.read_bytes() for p in sorted(folder.rglob("*")) if p.is_file()}


@unittest.skipUnless(FERRY_EXE.is_file(), f"ferry.exe was not built ({FERRY_EXE}; make builds it)")
class WindowsBuilder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine = harness.Wine().ensure()
        harness.TMP_ROOT.mkdir(parents=True, exist_ok=True)
        cls.tmp = Path(tempfile.mkdtemp(prefix="windows-builder-", dir=harness.TMP_ROOT))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def build_both(self, manifest, *options):
        """Builds `manifest` with both builders; returns the two output folders."""
        outputs = []
        for side in ("linux", "windows"):
            out = self.tmp / f"{manifest.parent.name}-{side}"
            out.mkdir()
            if side == "linux":
                harness.ferry("build", manifest, "-o", out / "setup.exe", *options)
            else:
                code, stdout, stderr = self.wine.run(
                    FERRY_EXE, "build", harness.Wine.windows_path(manifest), "-o",
                    harness.Wine.windows_path(out / "setup.exe"), *options, timeout=600,
                    env=self.wine.env(LC_ALL="C.UTF-8"))  # Wine maps Linux names by the locale
                self.assertEqual(code, 0, f"ferry.exe failed:\n{stdout}\n{stderr}")
            outputs.append(out)
        return outputs

    def assert_same_output(self, linux, windows):
        mine, theirs = tree_bytes(linux), tree_bytes(windows)
        self.assertEqual(sorted(mine), sorted(theirs), "the two builders wrote different files")
        for name in mine:
            with self.subTest(file=name):
                a, b = mine[name], theirs[name]
                first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), None)
                self.assertTrue(a == b, f"{name}: {len(a)} and {len(b)} bytes, first difference at {first}")

    def test_fixture_is_byte_identical(self):
        folder = self.tmp / "twin"
        write_fixture(folder)
        linux, windows = self.build_both(folder / "twin.toml", "--quiet")
        self.assertIn("setup-parts", {p.name for p in linux.iterdir()})
        self.assert_same_output(linux, windows)

    def test_names_outside_ascii(self):
        """A product folder named in Unicode: ferry.exe reads its wide command line."""
        folder = self.tmp / "twin-café-ünï"
        write_fixture(folder)
        linux, windows = self.build_both(folder / "twin.toml", "-q")
        self.assert_same_output(linux, windows)

    def test_texts_in_code_pages_and_utf8_are_byte_identical(self):
        """Each builder converts texts with its own system's converter (iconv, and
        WideCharToMultiByte without best fit): both write the same bytes."""
        cases = {
            "latin": ("Grüße Résumé", "Übersicht.txt", ""),
            "chinese": ("张三的软件", "说明.txt", "code-page = 936\n"),
            "japanese": ("テスト", "ソフト.txt", "code-page = 932\n"),
            "utf8": ("Grüße 张三", "Документы\\\\Résumé.pdf", ""),
        }
        for what, (product, name, package) in cases.items():
            with self.subTest(what):
                folder = self.tmp / f"texts-{what}"
                folder.mkdir()
                (folder / "a.txt").write_bytes(b"text")
                (folder / "ferry.toml").write_text(
                    f'[product]\nname = "{product}"\n[package]\n{package}[[variant]]\n'
                    f'[[variant.files]]\nsource = "a.txt"\nname = "{name}"\n', encoding="utf-8")
                linux, windows = self.build_both(folder / "ferry.toml", "-q")
                self.assert_same_output(linux, windows)

    def test_volumes_are_byte_identical(self):
        folder = self.tmp / "twin-volumes"
        write_fixture(folder)
        linux, windows = self.build_both(folder / "twin.toml", "--volume-size", "30000", "--method", "bzip2")
        self.assertIn("setup.D01", {p.name for p in linux.iterdir()})
        self.assert_same_output(linux, windows)

    @unittest.skipUnless(HELLO_EXE.is_file(), "the example's hello.exe was not built")
    def test_hello_example_is_byte_identical(self):
        manifest = harness.ROOT / "examples" / "hello" / "ferry.toml"
        linux, windows = self.build_both(manifest)
        self.assert_same_output(linux, windows)

    def test_installed_ferry_exe_finds_its_stub(self):
        """`cmake --install` of the Windows build: ferry.exe finds the installer program and
        the uninstaller in ..\\share\\ferry and builds what the Linux builder builds."""
        prefix = self.tmp / "prefix"
        subprocess.run(["cmake", "--install", str(FERRY_EXE.parent), "--prefix", str(prefix)], check=True,
                       capture_output=True)
        folder = self.tmp / "installed"
        write_fixture(folder)
        harness.ferry("build", folder / "twin.toml", "-o", folder / "linux.exe", "-q")
        code, stdout, stderr = self.wine.run(prefix / "bin" / "ferry.exe", "build", "twin.toml", "-o", "windows.exe",
                                             "-q", cwd=folder, timeout=600)
        self.assertEqual(code, 0, f"{stdout}\n{stderr}")
        self.assertTrue((folder / "linux.exe").read_bytes() == (folder / "windows.exe").read_bytes())

    def test_sign_command_runs_through_cmd(self):
        """--sign-command gets the installer's path quoted for cmd.exe, blanks and all, and
        its exit code decides."""
        folder = self.tmp / "sign here"
        write_fixture(folder)
        (folder / "sign.bat").write_text('@if exist %1 (exit /b %SIGN_CODE%) else (exit /b 9)\r\n')
        command = '"' + harness.Wine.windows_path(folder / "sign.bat") + '"'
        for code, expected in (("0", 0), ("7", 1)):
            with self.subTest(code=code):
                status, stdout, stderr = self.wine.run(
                    FERRY_EXE, "build", "twin.toml", "-o", "set up.exe", "-q", "--sign-command", command,
                    cwd=folder, env=self.wine.env(SIGN_CODE=code), timeout=300)
                self.assertEqual(status, expected, f"{stdout}\n{stderr}")
                if expected:
                    self.assertIn("--sign-command failed (exit code 7)", stderr)

    def test_windows_paths_in_a_manifest(self):
        """Drive letters and backslashes, relative and absolute, as a Windows user writes them."""
        folder = self.tmp / "drive-paths"
        (folder / "bin").mkdir(parents=True)
        (folder / "bin" / "app.exe").write_bytes(program_bytes(5, 5000))
        absolute = harness.Wine.windows_path(folder / "bin" / "app.exe")
        (folder / "app.toml").write_text(
            '[product]\nname = "App"\n[[variant]]\nname = "App"\nfolder = "#Program Files#\\\\App"\n'
            "[[variant.files]]\nsource = 'bin\\app.exe'\nname = 'first.exe'\n"
            f"[[variant.files]]\nsource = '{absolute}'\nname = 'second.exe'\n")
        out = harness.Wine.windows_path(folder / "setup.exe")
        code, stdout, stderr = self.wine.run(FERRY_EXE, "build", "app.toml", "-o", out, cwd=folder, timeout=300)
        self.assertEqual(code, 0, f"{stdout}\n{stderr}")
        listing = harness.ferry("inspect", folder / "setup.exe", "--json").stdout
        self.assertIn('"first.exe"', listing)
        self.assertIn('"second.exe"', listing)


if __name__ == "__main__":
    unittest.main()
