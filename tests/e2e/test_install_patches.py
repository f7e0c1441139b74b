"""Patch entries under Wine: a second version of real binaries stored as patches against
the first installs byte for byte (either version of the two-Variant Package), an update
rebuilds its files from the originals beside the installer, a changed original fails
the data test (7.32, refused: error 21), and a damaged patch stops with error 31 and
leaves what was installed before. Bases and patch data fetched as downloaded parts from a
web server on the loopback address install the same way, and a base part that is not the
one built stops the installation before anything is installed."""
import json
import random
import shutil
import struct
import textwrap
import unittest
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww
from part_server import PartServer

IDNO = 7


def new_version(data, seed):
    """What a new build does to a binary: code moved by an insertion, 16-bit address
    fields changed all through, a little added at the end."""
    rng = random.Random(seed)
    b = bytearray(data)
    b[len(b) // 3:len(b) // 3] = b"\x90" * 600
    i = 2048
    while i + 2 < len(b):
        value = (b[i] | b[i + 1] << 8) + 0x640
        b[i], b[i + 1] = value & 0xFF, value >> 8 & 0xFF
        i += 150 + rng.randrange(900)
    return bytes(b) + bytes(rng.randrange(256) for _ in range(2500))


class PatchCase(harness.WineTestCase):
    """Two versions of real binaries, and building and checking their installers."""

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux_folder, True)
        # Real binaries of two versions: Wine's own DLLs and their "next build".
        corpus = fx.wine_corpus(3 * 1024 * 1024)[:4]
        self.v1 = corpus + [("readme.txt", b"version 1\r\n" * 50)]
        self.v2 = [(name, new_version(data, k)) for k, (name, data) in enumerate(corpus[:3])]
        self.v2 += [corpus[3], ("readme.txt", b"version 2\r\n" * 50), ("added.txt", b"new in 2")]

    def write_tree(self, folder, files):
        for name, data in files:
            path = self.tmp.joinpath(folder, *name.split("\\"))
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)

    def build(self, manifest):
        dist = self.tmp / "dist"
        dist.mkdir(exist_ok=True)
        (self.tmp / "ferry.toml").write_text(textwrap.dedent(manifest))
        setup = dist / "setup.exe"
        harness.ferry("build", self.tmp / "ferry.toml", "-o", setup, "--stub", self.stub(), "-q")
        return setup

    def entries(self, setup, variant):
        info = json.loads(harness.ferry("inspect", setup, "--json").stdout)
        return {e["name"]: e for e in info["variants"][variant]["files"]}

    def assert_installed(self, files, folder=None):
        folder = folder or self.linux_folder
        for name, data in files:
            path = folder.joinpath(*name.split("\\"))
            self.assertTrue(path.is_file(), name)
            self.assertEqual(path.read_bytes(), data, name)
        self.assertEqual(self.leftovers(folder), [])

    def leftovers(self, folder=None):
        folder = folder or self.linux_folder
        return sorted(p.name for p in folder.rglob("*") if ".$$" in p.name or ".$A" in p.name)

    def two_versions(self, folder_one, folder_two):
        self.write_tree("v1", self.v1)
        self.write_tree("v2", self.v2)
        return self.build(f"""\
            [product]
            name = "Patchy {self.tag}"
            [setup]
            silent = true
            [[variant]]
            name = "1.0"
            folder = '{folder_one}'
            [[variant.trees]]
            source = "v1"
            [[variant]]
            name = "2.0"
            folder = '{folder_two}'
            patch-from = "1.0"
            [[variant.trees]]
            source = "v2"
            """)


class Patches(PatchCase):

    def test_second_version_installs_by_patches_and_either_version_installs(self):
        second_folder = self.folder + "-2"
        second_linux = self.linux_folder.with_name(self.linux_folder.name + "-2")
        self.addCleanup(shutil.rmtree, second_linux, True)
        setup = self.two_versions(self.folder, second_folder)
        one, two = self.entries(setup, 0), self.entries(setup, 1)
        for name, _ in self.v2[:3]:
            self.assertEqual(two[name]["kind"], "patch", name)
            self.assertIn(f"variant 0 entry", two[name]["patch_base"])
            self.assertLess(two[name]["stored_size"] * 2, one[name]["stored_size"], name)
        unchanged = self.v2[3][0]
        self.assertEqual(two[unchanged]["payload_offset"], one[unchanged]["payload_offset"])
        self.assertEqual(two["added.txt"]["kind"], "file")

        # The first Variant silently; the second through the Version page. Both install
        # the same product: the second is an update, which goes into the first's folder
        # and patches its files there.
        self.assertEqual(self.wine.run(setup, timeout=300)[0], 0)
        self.assert_installed(self.v1)
        with harness.Xvfb() as display:
            walk = ww.run_wizard(self.wine, display, setup, [
                "page", "next", "page",                # Welcome, Version
                "click:1022", "next", "page",          # 2.0; its Directory
                "next", "page", "next", "page:End", "exit"], "/V", timeout=300)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual(walk.pages[2].text(1004), self.folder, walk.stdout)
        self.assert_installed(self.v2)
        self.assertFalse(second_linux.exists())

    def test_update_rebuilds_its_files_from_the_originals_beside_the_installer(self):
        self.write_tree("v1", self.v1)
        self.write_tree("v2", self.v2)
        changed = [name for name, _ in self.v2[:3]]
        lines = ["[product]", f'name = "Patchy {self.tag}"', "[setup]", "silent = true",
                 "[[variant]]", 'name = "update"', f"folder = '{self.folder}'"]
        for name in changed:
            lines += ["[[variant.files]]", f"source = 'v2/{name.replace(chr(92), '/')}'",
                      f"name = '{name}'", 'patch-base = "original"']
        lines += ["[[variant]]", 'name = "original"']
        for name in changed:
            lines += ["[[variant.files]]", f"source = 'v1/{name.replace(chr(92), '/')}'",
                      f"name = '{name}'", 'flags = ["source-copy"]']
        setup = self.build("\n".join(lines) + "\n")
        for name in changed:
            entry = self.entries(setup, 0)[name]
            self.assertEqual(entry["kind"], "patch")
            self.assertIn("variant 1", entry["patch_base"])
        # The originals as the first version's disc holds them, beside the installer.
        dist = setup.parent
        for name, data in self.v1:
            if name in changed:
                path = dist.joinpath(*name.split("\\"))
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_bytes(data)
        self.assertEqual(self.wine.run(setup, timeout=300)[0], 0)
        self.assert_installed([(n, d) for n, d in self.v2 if n in changed])

        # An original that is not the one the patch was made against: the result fails
        # its test, the user is asked (7.32) and says No: error 21, nothing left behind.
        first = dist.joinpath(*changed[0].split("\\"))
        damaged = bytearray(first.read_bytes())
        damaged[len(damaged) // 2] ^= 0xFF
        first.write_bytes(bytes(damaged))
        shutil.rmtree(self.linux_folder)
        with harness.Xvfb() as display:
            env = self.wine.env(DISPLAY=display.display)
            code, out, err = self.wine.run(harness.test_program("answer_box"), IDNO, 60, setup,
                                           env=env, timeout=300)
        self.assertIn("EXIT 21", out)
        self.assertIn("Data error in the following file:", out)
        self.assertIn(self.folder + "\\" + changed[0], out)
        self.assertFalse(self.linux_folder.joinpath(*changed[0].split("\\")).exists())
        self.assertEqual(self.leftovers(), [])

    def test_damaged_patch_stops_with_error_31_and_keeps_the_installed_file(self):
        setup = self.two_versions(self.folder, self.folder)
        name = self.v2[0][0]
        entry = self.entries(setup, 1)[name]
        info = json.loads(harness.ferry("inspect", setup, "--json").stdout)
        # Commands whose one copy starts far outside the base, then an empty data block.
        bad = (bytes([0x00]) + struct.pack("<H", 8) + bytes([0x01, 0xD0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF])
               + bytes([0x00, 0x00, 0x00]))
        self.assertLessEqual(len(bad), entry["stored_size"])
        data = bytearray(setup.read_bytes())
        at = info["payload_start"] + entry["payload_offset"]
        data[at:at + len(bad)] = bad
        setup.write_bytes(bytes(data))
        # Variant 2 over an installation of version 1: the patched file keeps its old bytes.
        self.write_tree("installed", self.v1)
        shutil.copytree(self.tmp / "installed", self.linux_folder)
        with harness.Xvfb() as display:
            walk = ww.run_wizard(self.wine, display, setup, [
                "page", "next", "page", "click:1022", "next", "page",
                "next", "page", "next", "page:End", "exit"], "/V", timeout=300)
        self.assertEqual(walk.exit_code, 31, walk.stdout)
        self.assertEqual(self.linux_folder.joinpath(*name.split("\\")).read_bytes(), self.v1[0][1])
        self.assertEqual(self.leftovers(), [])


class PatchesFromDownloads(PatchCase):
    """Version 1 wholly downloaded; of version 2 one changed file whose patch data is a
    downloaded part too, and one whose patch is in the payload."""

    def setUp(self):
        super().setUp()
        self.server = PartServer(self.tmp / "dist" / "setup-parts")
        self.server.__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.temp_before = self.part_folders()
        self.write_tree("v1", self.v1)
        self.write_tree("v2", self.v2)
        self.fetched, self.local = self.v2[0], self.v2[1]
        lines = ["[product]", f'name = "Patchy {self.tag}"', "[setup]", "silent = true",
                 f"download-location = '{self.server.url()}'",
                 "[[variant]]", 'name = "1.0"', f"folder = '{self.folder}'",
                 "[[variant.trees]]", 'source = "v1"', 'flags = ["download"]',
                 "[[variant]]", 'name = "2.0"', f"folder = '{self.folder}'", 'patch-from = "1.0"']
        for (name, _), flags in ((self.fetched, '["download"]'), (self.local, "[]")):
            lines += ["[[variant.files]]", f"source = 'v2/{name.replace(chr(92), '/')}'",
                      f"name = '{name}'", f"flags = {flags}"]
        self.setup_exe = self.build("\n".join(lines) + "\n")
        one, two = self.entries(self.setup_exe, 0), self.entries(self.setup_exe, 1)
        for (name, _), downloaded in ((self.fetched, True), (self.local, False)):
            self.assertEqual(two[name]["kind"], "patch", name)
            self.assertEqual("download" in two[name]["flags"], downloaded, name)
            self.assertIn("download", one[name]["flags"], name)
        self.base_parts = [f'{one[name]["payload_offset"]}.bin' for name in
                           (self.fetched[0], self.local[0])]
        self.patch_part = f'{two[self.fetched[0]]["payload_offset"]}.bin'

    def part_folders(self):
        """The installers' private temporary folders and the part folders in them,
        relative to C:\\users: an installer that has ended leaves none of them."""
        users = self.wine.drive_c / "users"
        return {p.relative_to(users) for pattern in ("*/Temp/ferry*", "*/Temp/ferry*/zutmp*")
                for p in users.glob(pattern)}

    def test_patches_of_downloaded_bases_install_byte_for_byte(self):
        self.assertEqual(self.wine.run(self.setup_exe, "--variant=2", timeout=300)[0], 0)
        self.assert_installed([self.fetched, self.local])
        # Each part fetched once, in the download phase, and checked again when it is used.
        self.assertEqual(sorted(self.server.requests), sorted(self.base_parts + [self.patch_part]))
        self.assertEqual(self.part_folders(), self.temp_before)

    def test_a_base_part_that_is_not_the_one_built_installs_nothing(self):
        part = self.tmp / "dist" / "setup-parts" / self.base_parts[1]
        data = bytearray(part.read_bytes())
        data[len(data) // 2] ^= 0x55  # same size: only the digest tells
        part.write_bytes(bytes(data))
        log = self.tmp / "run.log"
        code = self.wine.run(self.setup_exe, "--variant=2", f"--log={self.wine.windows_path(log)}",
                             timeout=300)[0]
        self.assertEqual(code, 18)
        errors = [line for line in log.read_text(errors="replace").splitlines()
                  if line.startswith("error 18")]
        self.assertEqual(len(errors), 1, errors)
        self.assertIn(self.server.url() + self.base_parts[1], errors[0])
        self.assertFalse(self.linux_folder.exists() and any(self.linux_folder.iterdir()))
        self.assertEqual(self.part_folders(), self.temp_before)


if __name__ == "__main__":
    unittest.main()
