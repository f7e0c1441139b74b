"""Parts of the payload that the installer downloads: from a web server on the loopback
address (started by the tests), or copied from a "file://" folder. Every part must arrive
byte for byte and be checked before it is installed; a missing part, an error page, a
changed or short part, a dropped connection and Cancel during a transfer must each stop
the installation cleanly, installing nothing that was not the part."""
import hashlib
import os
import shutil
import unittest
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww
from part_server import PartServer

ERROR_CANNOT_OPEN = 16
ERROR_CORRUPT = 18


class Downloads(harness.WineTestCase):
    refusals = None  # all the cases of test_refused_parts_install_nothing_of_them

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux_folder, True)
        src = self.tmp / "src"
        src.mkdir()
        # Incompressible, so the parts are as large as the files.
        self.files = {"local.txt": b"from the payload\r\n" * 50,
                      "big.bin": os.urandom(150_000), "small.bin": os.urandom(3_000)}
        for name, data in self.files.items():
            (src / name).write_bytes(data)
        self.server = PartServer(self.tmp / "dist" / "setup-parts")
        self.server.__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.temp_before = self.part_folders()

    def build(self, location, silent=True):
        flags = '\nflags = ["download"]'
        manifest = self.tmp / "ferry.toml"
        manifest.write_text(f"""
[product]
name = "Parts"
[setup]
silent = {str(silent).lower()}
download-location = '{location}'
[[variant]]
folder = '{self.folder}'
[[variant.files]]
source = "src/local.txt"
[[variant.files]]
source = "src/big.bin"{flags}
method = "zlib"
[[variant.files]]
source = "src/small.bin"{flags}
method = "zlib"
""")
        setup = self.tmp / "dist" / "setup.exe"
        setup.parent.mkdir(exist_ok=True)
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        return setup

    def parts(self):
        return sorted((self.tmp / "dist" / "setup-parts").iterdir())

    def part_folders(self):
        """The installers' private temporary folders and the part folders in them,
        relative to C:\\users: an installer that has ended leaves none of them."""
        users = self.wine.drive_c / "users"
        return {p.relative_to(users) for pattern in ("*/Temp/ferry*", "*/Temp/ferry*/zutmp*")
                for p in users.glob(pattern)}

    def install(self, setup, *args):
        code, out, err = self.wine.run(setup, *args, timeout=300)
        return code

    def installed(self):
        return sorted(p.name for p in self.linux_folder.iterdir()) if self.linux_folder.exists() else []

    def test_parts_arrive_byte_for_byte_once_each_and_their_folder_goes(self):
        setup = self.build(self.server.url("p"))
        parts = self.parts()
        self.assertEqual([p.name[:1] for p in parts], ["p", "p"])
        self.assertEqual(self.install(setup), 0)
        for name, data in self.files.items():
            self.assertEqual((self.linux_folder / name).read_bytes(), data, name)
        # Fetched in the download phase, then taken from the part folder, not again.
        self.assertEqual(sorted(self.server.requests), [p.name for p in parts])
        self.assertEqual(self.part_folders(), self.temp_before)

    def test_file_location_copies_the_parts(self):
        local = self.tmp / "parts folder"
        setup = self.build("file://" + self.wine.windows_path(local).replace("\\", "/") + "/")
        local.mkdir()
        for part in self.parts():
            shutil.copy(part, local / part.name)
        self.assertEqual(self.install(setup), 0)
        for name, data in self.files.items():
            self.assertEqual((self.linux_folder / name).read_bytes(), data, name)
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.part_folders(), self.temp_before)

    def test_refused_parts_install_nothing_of_them(self):
        """A server's error page is never taken for the part, and a part that is not
        exactly the one built is refused before it is decoded."""
        cases = [
            ("missing (404)", lambda part: part.unlink(), ERROR_CANNOT_OPEN),
            ("server error (500)", lambda part: self.server.errors.update({part.name: 500}),
             ERROR_CANNOT_OPEN),
            ("one byte changed", lambda part: flip_last_byte(part), ERROR_CORRUPT),
            ("cut short", lambda part: part.write_bytes(part.read_bytes()[:-100]), ERROR_CORRUPT),
            ("one byte more", lambda part: part.write_bytes(part.read_bytes() + b"\0"), ERROR_CORRUPT),
            ("connection closed half-way", lambda part: self.server.cut.add(part.name),
             ERROR_CORRUPT),
        ]
        setup = self.build(self.server.url())
        pristine = {p.name: p.read_bytes() for p in self.parts()}
        for what, spoil, code in cases:
            if self.refusals and what not in self.refusals:
                continue
            with self.subTest(what):
                for name, data in pristine.items():
                    (self.tmp / "dist" / "setup-parts" / name).write_bytes(data)
                self.server.errors.clear()
                self.server.cut.clear()
                shutil.rmtree(self.linux_folder, True)
                spoil(self.parts()[-1])
                self.assertEqual(self.install(setup), code)
                self.assertNotIn("small.bin", self.installed())
                self.assertNotIn("big.bin", self.installed())
                self.assertEqual(self.part_folders(), self.temp_before)

    def test_the_installing_page_shows_the_downloads_then_the_installation(self):
        setup = self.build(self.server.url(), silent=False)
        for part in self.parts():
            self.server.slow.add(part.name)
        text = ww.messages(setup)
        folder_question = [] if self.linux_folder.exists() else ["yes"]  # 7.6: create it
        with harness.Xvfb() as display:
            walk = ww.run_wizard(self.wine, display, setup, [
                "page", "next", "page", "next", *folder_question, "page",   # Directory, Confirmation
                "next", "page", "sleep:1500", "look",                        # Installing, downloading
                "page", "look", "exit"], timeout=180)                        # End
        self.assertFalse(walk.timed_out, walk.stdout)
        self.assertEqual(walk.titles()[3:5], ["Installing", "Installing"], walk.stdout)
        downloading = walk.pages[4]  # a second and a half into the first part
        self.assertEqual(downloading.banner[1047], ww.plain(text[5, 4]))
        self.assertEqual(downloading.text(1001), ww.plain(text[5, 5]))
        percent = int(downloading.text(1010).rstrip("%"))
        self.assertTrue(0 < percent < 100, downloading.text(1010))
        self.assertEqual(walk.titles()[-1], "End", walk.stdout)
        for name, data in self.files.items():
            self.assertEqual((self.linux_folder / name).read_bytes(), data, name)

    def test_cancel_during_a_slow_transfer_stops_cleanly(self):
        setup = self.build(self.server.url())
        for part in self.parts():
            self.server.slow.add(part.name)
        code, out, err = self.wine.run(harness.test_program("install_probe"), "cancel", setup,
                                       timeout=300)
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line
                     and not line.startswith("left="))
        self.assertEqual(lines.get("cancel_pressed"), "1", out)
        self.assertEqual((lines["steps"], lines["error"], lines["cancelled"],
                          lines["in_progress"]), ("0", "0", "1", "0"), out)
        self.assertEqual(self.installed(), [])
        # The transfer stopped early: far less than the part was sent.
        self.assertEqual(len(self.server.requests), 1)
        leftovers = self.part_folders() - self.temp_before
        users = self.wine.drive_c / "users"
        for folder in leftovers:  # the probe does not end like the program; no part is kept
            if folder.name.startswith("zutmp"):
                self.assertEqual(list((users / folder).iterdir()), [])
        for folder in leftovers:
            shutil.rmtree(users / folder, True)


class DownloadsOnI686(Downloads):
    """The shipped 32-bit stub on the main path: WinINet and CryptoAPI are looked up at
    run time, where only a 32-bit build can get a calling convention wrong."""
    arch = "win32"
    refusals = ("one byte changed",)  # the digest, by CryptoAPI
    test_file_location_copies_the_parts = None
    test_the_installing_page_shows_the_downloads_then_the_installation = None
    test_cancel_during_a_slow_transfer_stops_cleanly = None


def flip_last_byte(path):
    data = bytearray(path.read_bytes())
    data[-1] ^= 0x55
    path.write_bytes(bytes(data))


if __name__ == "__main__":
    unittest.main()
