"""The builder's command line as a vendor meets it, without Wine: `ferry new` starts a
manifest that builds, `ferry build` reports what it did (or nothing with --quiet, each
entry with --verbose), `ferry inspect` shows sizes for people and exact numbers in
--json, the install scope sets the execution level Windows reads from the installer and
the uninstaller, the architecture goes into the Package, and `cmake --install` lays
ferry out so that it finds its stub and uninstaller."""
import json
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import harness

STUB = harness.BUILD_DIRS["win32"] / "ferry-stub.exe"
UNINSTALLER = harness.BUILD_DIRS["win32"] / "ferry-uninstall.exe"
# The stubs of each decoder set, of which the builder puts the smallest that decodes the
# Package in front (a build of the default method auto takes LZMA when one decodes it).
STUBS = [STUB.with_name(name) for name in ("ferry-stub.exe", "ferry-stub-lzma.exe", "ferry-stub-all.exe")]
AS_INVOKER = b'level="asInvoker"' + b" " * 12
REQUIRE_ADMINISTRATOR = b'level="requireAdministrator" '
RT_MANIFEST = 24


def resource_bytes(program, type_id, name_id):
    """The first language's data of resource (type_id, name_id) of the PE `program` (its
    bytes, with anything after), found through the resource directory as Windows finds it."""
    pe = struct.unpack_from("<I", program, 0x3C)[0]
    assert program[pe:pe + 4] == b"PE\0\0", "not a PE program"
    section_count, optional_size = struct.unpack_from("<H", program, pe + 6)[0], struct.unpack_from("<H", program, pe + 20)[0]
    optional = pe + 24
    directories = optional + (96 if struct.unpack_from("<H", program, optional)[0] == 0x10B else 112)
    resources_rva = struct.unpack_from("<I", program, directories + 2 * 8)[0]
    sections = [struct.unpack_from("<IIII", program, optional + optional_size + 40 * i + 8)
                for i in range(section_count)]

    def file_offset(rva):
        for virtual_size, address, raw_size, raw_offset in sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise AssertionError(f"RVA {rva:#x} lies in no section")

    root = file_offset(resources_rva)

    def entry(directory, wanted):
        named, ids = struct.unpack_from("<HH", program, directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", program, directory + 16 + 8 * i)
            if wanted is None or name == wanted:
                return root + (target & 0x7FFFFFFF)
        raise AssertionError(f"no resource entry {wanted}")

    language = entry(entry(entry(root, type_id), name_id), None)
    data_rva, size = struct.unpack_from("<II", program, language)
    start = file_offset(data_rva)
    return program[start:start + size]


def execution_level(program):
    """The level the program's application manifest asks Windows for; the manifest must
    still be well-formed XML."""
    manifest = ElementTree.fromstring(resource_bytes(program, RT_MANIFEST, 1))
    levels = [e.get("level") for e in manifest.iter() if e.tag.endswith("}requestedExecutionLevel")]
    assert len(levels) == 1, levels
    return levels[0]


def stub_of(installer):
    """The stub in front of `installer`, as built (its execution level left as it was)."""
    for path in STUBS:
        if not path.is_file():
            continue
        stub = path.read_bytes()
        head = installer[:len(stub)]
        if len(head) == len(stub) and sum(a != b for a, b in zip(head, stub)) <= len(AS_INVOKER):
            return stub
    raise AssertionError("the installer starts with none of the stubs")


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
        # The stub, asking for administrator rights: the default scope installs for all users.
        installer = (self.tmp / "setup.exe").read_bytes()
        stub = stub_of(installer).replace(AS_INVOKER, REQUIRE_ADMINISTRATOR)
        self.assertTrue(installer.startswith(stub))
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

    def test_scope_sets_the_execution_level_and_inspect_shows_it(self):
        self.ferry("new", "Scoped")
        self.ferry("build", "Scoped/ferry.toml", "-o", self.tmp / "probe.exe", "-q")
        stub = stub_of((self.tmp / "probe.exe").read_bytes())
        self.assertEqual(execution_level(stub), "asInvoker")
        for scope, level, shown in (("machine", "requireAdministrator", "machine"), ("user", "asInvoker", "user"),
                                    ("ask", "asInvoker", "ask (silent: user)")):
            with self.subTest(scope=scope):
                setup = self.tmp / f"{scope}.exe"
                self.ferry("build", "Scoped/ferry.toml", "-o", setup, f"--scope={scope}", "-q")
                installer = setup.read_bytes()
                self.assertEqual(execution_level(installer), level)
                # Set in place: the rest of the program is the stub's, byte for byte.
                changed = [i for i in range(len(stub)) if installer[i] != stub[i]]
                self.assertLessEqual(len(changed), len(AS_INVOKER))
                self.ferry("extract", setup, self.tmp / scope)
                self.assertEqual(execution_level((self.tmp / scope / "Uninstall.exe").read_bytes()), level)
                self.assertIn(f"\n  scope: {shown}\n", self.ferry("inspect", setup).stdout)
                info = json.loads(self.ferry("inspect", setup, "--json").stdout)
                self.assertEqual(info["setup_header"]["scope"], shown)
        # The manifest's key, and --dir with --scope.
        manifest = (self.tmp / "Scoped" / "ferry.toml").read_text()
        self.assertIn('# scope = "machine"', manifest)
        (self.tmp / "Scoped" / "ferry.toml").write_text(manifest.replace('# scope = "machine"', 'scope = "user"'))
        self.ferry("build", "Scoped/ferry.toml", "-o", "from-manifest.exe", "-q")
        self.assertEqual(execution_level((self.tmp / "from-manifest.exe").read_bytes()), "asInvoker")
        self.ferry("build", "--dir", "Scoped/files", "--name", "Loose", "--scope", "user", "-o", "dir.exe", "-q")
        info = json.loads(self.ferry("inspect", "dir.exe", "--json").stdout)
        self.assertEqual(info["setup_header"]["scope"], "user")
        self.assertEqual(info["variants"][0]["default_folder"], "#User Programs#\\Loose")
        self.assertIn("--scope S", self.ferry("build", "--help").stdout)
        proc = self.ferry("build", "Scoped/ferry.toml", "-o", "x.exe", "--scope=everyone", check=False)
        self.assertEqual((proc.returncode, proc.stderr),
                         (1, "ferry: --scope: expected machine, user or ask, not 'everyone'\n"))

    def test_architecture_sets_the_options_and_the_registry_view(self):
        """The manifest's key and --architecture; a 32-bit program in a 64-bit Package is
        warned of; an x86 Package is the one a manifest without the key makes."""
        self.ferry("new", "Wide")
        path = self.tmp / "Wide" / "ferry.toml"
        manifest = path.read_text()
        self.assertIn('# architecture = "x86"', manifest)
        shutil.copy(STUB, self.tmp / "Wide" / "files" / "helper.exe")  # a 32-bit program
        self.ferry("build", "Wide/ferry.toml", "-o", "unsaid.exe", "-q")
        path.write_text(manifest.replace('# architecture = "x86"', 'architecture = "x64"'))
        proc = self.ferry("build", "Wide/ferry.toml", "-o", "x64.exe")
        self.assertIn("ferry: warning: 1 program does not match the Package's architecture (x64): "
                      "'helper.exe' (32-bit x86); ", proc.stderr)
        self.assertIn("\n  architecture: x64\n", self.ferry("inspect", "x64.exe").stdout)
        info = json.loads(self.ferry("inspect", "x64.exe", "--json").stdout)
        self.assertEqual(info["setup_header"]["architecture"], "x64")
        self.assertEqual({value["root"] for value in info["variants"][0]["registry"]}, {"HKLM (64-bit)"})
        # --architecture wins over the manifest.
        proc = self.ferry("build", "Wide/ferry.toml", "-o", "x86.exe", "--architecture=x86")
        self.assertNotIn("warning", proc.stderr)
        self.assertEqual((self.tmp / "x86.exe").read_bytes(), (self.tmp / "unsaid.exe").read_bytes())
        self.ferry("build", "--dir", "Wide/files", "--name", "Loose", "--architecture", "arm64", "-o", "dir.exe", "-q")
        info = json.loads(self.ferry("inspect", "dir.exe", "--json").stdout)
        self.assertEqual(info["setup_header"]["architecture"], "arm64")
        self.assertIn("--architecture A", self.ferry("build", "--help").stdout)
        proc = self.ferry("build", "Wide/ferry.toml", "-o", "x.exe", "--architecture=amd64", check=False)
        self.assertEqual((proc.returncode, proc.stderr),
                         (1, "ferry: --architecture: expected x86, x64, x64-only, arm64, not 'amd64'\n"))

    def test_what_a_per_user_run_cannot_do(self):
        """Refused for a per-user Package, a warning when the user chooses; a program that
        names no level of its own cannot be set and is refused as the installer program."""
        self.ferry("new", "Rights")
        path = self.tmp / "Rights" / "ferry.toml"
        path.write_text(path.read_text() + "\n[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Rights'\n"
                                           "string = \"#InstallDir#\"\n")
        line = path.read_text().splitlines().index('root = "HKLM"') + 1
        where = f"Rights/ferry.toml:{line}: variant[0].registry[0].root: "
        proc = self.ferry("build", "Rights/ferry.toml", "-o", "user.exe", "--scope=user", check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr, "ferry: " + where + "a per-user installation writes nothing under "
                                      "HKEY_LOCAL_MACHINE; use HKCU\n")
        self.assertFalse((self.tmp / "user.exe").exists())
        proc = self.ferry("build", "Rights/ferry.toml", "-o", "ask.exe", "--scope=ask")
        self.assertTrue(proc.stderr.startswith("ferry: warning: " + where), proc.stderr)
        self.assertEqual(self.ferry("build", "Rights/ferry.toml", "-o", "ask.exe", "--scope=ask", "-q").stderr, "")
        self.assertNotIn("warning", self.ferry("build", "Rights/ferry.toml", "-o", "machine.exe").stderr)
        bare = self.tmp / "bare-stub.exe"
        bare.write_bytes(STUB.read_bytes().replace(AS_INVOKER, b"x" * len(AS_INVOKER)))
        proc = self.ferry("build", "Rights/ferry.toml", "-o", "bare.exe", "--stub", bare, check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(f"ferry: {bare}: the installer program has no room for the execution level", proc.stderr)

    def test_auto_keeps_the_smaller_installer_of_the_stubs_at_hand(self):
        # A small product: LZMA saves less than the larger program costs, so auto keeps to
        # zlib and bzip2 and the smallest program. Larger program files: LZMA pays.
        small = self.tmp / "small"
        small.mkdir()
        (small / "app.exe").write_bytes(STUB.read_bytes()[:20000])
        self.ferry("build", "--dir", small, "--name", "Small", "-o", "small.exe")
        self.assertEqual(stub_of((self.tmp / "small.exe").read_bytes()), STUB.read_bytes())
        large = self.tmp / "large"
        large.mkdir()
        for stub in STUBS:
            (large / stub.name).write_bytes(stub.read_bytes())
        proc = self.ferry("build", "--dir", large, "--name", "Large", "-o", "large.exe", "--verbose")
        self.assertIn("stub: ferry-stub-all.exe", proc.stderr)
        self.assertIn(" lzma ", proc.stderr)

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
        # The same bytes as with the build tree's stubs and uninstaller: the installed
        # builder chose among the same three programs.
        front = stub_of((self.tmp / "setup.exe").read_bytes())
        chosen = next(path for path in STUBS if path.is_file() and path.read_bytes() == front)
        self.assertEqual((prefix / "share" / "ferry" / chosen.name).read_bytes(), chosen.read_bytes())
        self.ferry("build", "Placed/ferry.toml", "-o", "named.exe", "--stub", chosen, "--uninstaller", UNINSTALLER)
        self.assertTrue((self.tmp / "setup.exe").read_bytes() == (self.tmp / "named.exe").read_bytes())


if __name__ == "__main__":
    unittest.main()
