"""Silent installs under Wine around the end of an installation: the uninstall log when
the uninstaller cannot be opened, when an existing one has an incomplete log, and when
an install error follows it; and entries copied from beside setup.exe."""
import shutil
import struct
import unittest
import uuid

import harness
import install_fixtures as fx

EXTERNAL = 0x100
IMAGE = b"MZ uninstaller image " * 40
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class EndOfInstall(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.product = "Ferry Test " + self.tag
        self.addCleanup(shutil.rmtree, self.linux_folder, True)
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + self.product, "/f")

    def write(self, entries, flags=fx.REGISTER_UNINSTALL):
        variant = fx.Variant(entries, product=self.product, folder=self.folder, flags=flags)
        return fx.write_installer(self.tmp / "dist", self.stub(), [variant],
                                  uninstaller_image=IMAGE)

    def run_setup(self, setup):
        code, out, err = self.wine.run(setup, timeout=300)
        return code

    def uninstall_values(self):
        """The "Uninstall" key's output of `reg query`, or None when the key is absent."""
        code, out = self.wine.reg("query", UNINSTALL_KEY + self.product)
        return out if code == 0 else None

    def fresh_uninstaller(self):
        """The uninstaller as the entry writes it: the image, then its data, log open."""
        return IMAGE + fx.uninstaller_data()

    def test_uninstaller_that_cannot_be_opened_gets_no_log_but_the_uninstall_entry(self):
        # An external uninstaller entry is not written: its path (beside setup.exe) names
        # a file that does not exist when the log is appended.
        setup = self.write([
            fx.Entry("readme.txt", b"read me"),
            fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER,
                     flags=fx.ALL_SYSTEMS | EXTERNAL),
        ])
        self.assertEqual(self.run_setup(setup), 0)
        self.assertEqual((self.linux_folder / "readme.txt").read_bytes(), b"read me")
        self.assertFalse((self.linux_folder / "uninst.exe").exists())
        self.assertFalse((setup.parent / "uninst.exe").exists())
        values = self.uninstall_values()
        self.assertIsNotNone(values, "no Uninstall key")
        lines = {line.split()[0]: line for line in values.splitlines() if "REG_SZ" in line}
        self.assertIn(self.product, lines["DisplayName"])
        # Quoted: the path holds no blank here, but Windows must never split one.
        self.assertRegex(lines["UninstallString"].rstrip().lower(),
                         r'reg_sz\s+"[^"]*\\dist\\uninst\.exe"$')

    def test_kept_uninstaller_without_a_complete_log_is_written_fresh_without_a_log(self):
        open_log = (IMAGE + fx.uninstaller_data()[:-8]
                    + fx.record(0x1235, struct.pack("<I", 0))
                    + struct.pack("<HHI", fx.END_RECORD, 0, 0))
        cases = [
            ("no uninstaller yet", None),
            ("a log left open", open_log),
            ("shorter than a record header", b"MZ"),
            ("a complete flag on another record type", IMAGE + struct.pack("<HHI", 0x1235, 2, 0)),
        ]
        for what, existing in cases:
            with self.subTest(what):
                shutil.rmtree(self.linux_folder, True)
                self.linux_folder.mkdir(parents=True)
                if existing is not None:
                    (self.linux_folder / "uninst.exe").write_bytes(existing)
                setup = self.write(
                    [fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER),
                     fx.Entry("readme.txt", b"read me")],
                    flags=fx.REGISTER_UNINSTALL | fx.APPEND_UNINSTALL_LOG)
                self.assertEqual(self.run_setup(setup), 0)
                self.assertEqual((self.linux_folder / "readme.txt").read_bytes(), b"read me")
                self.assertEqual((self.linux_folder / "uninst.exe").read_bytes(),
                                 self.fresh_uninstaller())
                self.assertIsNone(self.uninstall_values())

    def test_install_error_after_the_uninstaller_leaves_its_log_open_and_no_uninstall_key(self):
        setup = self.write([
            fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER),
            fx.Entry("first.txt", b"first"),
            fx.Entry("broken.dll", b"new library" * 1000,
                     stored=fx.corrupted_zlib(b"new library" * 1000)),
            fx.Entry("later.txt", b"never reached"),
        ])
        self.assertEqual(self.run_setup(setup), 31)
        self.assertEqual((self.linux_folder / "first.txt").read_bytes(), b"first")
        self.assertFalse((self.linux_folder / "later.txt").exists())
        uninstaller = (self.linux_folder / "uninst.exe").read_bytes()
        self.assertEqual(uninstaller, self.fresh_uninstaller())
        self.assertEqual(uninstaller[-8:], struct.pack("<HHI", fx.END_RECORD, 0, 0))
        self.assertIsNone(self.uninstall_values())

    def test_source_copy_entries_come_from_beside_setup(self):
        dist = self.tmp / "dist"
        (dist / "media").mkdir(parents=True, exist_ok=True)
        cab = bytes(range(256)) * 40
        (dist / "media" / "samples.cab").write_bytes(cab)
        entries = [fx.Entry("first.txt", b"first"),
                   fx.Entry("media\\samples.cab", flags=fx.ALL_SYSTEMS | fx.SOURCE_COPY),
                   fx.Entry("later.txt", b"later")]
        setup = self.write(entries)
        self.assertEqual(self.run_setup(setup), 0)
        self.assertEqual((self.linux_folder / "media" / "samples.cab").read_bytes(), cab)
        self.assertEqual((self.linux_folder / "later.txt").read_bytes(), b"later")
        self.assertEqual(sorted(p.name for p in self.linux_folder.rglob("*.$$*")), [])

    def test_missing_source_copy_stops_with_error_1000_and_the_system_error(self):
        shutil.rmtree(self.linux_folder, True)
        entries = [fx.Entry("first.txt", b"first"),
                   fx.Entry("absent.cab", flags=fx.ALL_SYSTEMS | fx.SOURCE_COPY),
                   fx.Entry("later.txt", b"never reached")]
        setup = self.write(entries)
        # A silent run exits with the install error (Wine gives it modulo 256).
        self.assertEqual(self.run_setup(setup), harness.signed_exit(1000 % 256))
        self.assertEqual((self.linux_folder / "first.txt").read_bytes(), b"first")
        self.assertFalse((self.linux_folder / "absent.cab").exists())
        self.assertFalse((self.linux_folder / "later.txt").exists())
        self.assertEqual(sorted(p.name for p in self.linux_folder.rglob("*.$$*")), [])
        self.assertIsNone(self.uninstall_values())

        shutil.rmtree(self.linux_folder, True)
        code, out, err = self.wine.run(harness.test_program("install_probe"), "install", setup,
                                       timeout=300)
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.assertEqual(lines.get("prepared"), "1", out)
        # ERROR_FILE_NOT_FOUND: the system's text for the message comes from this code.
        self.assertEqual((lines["error"], lines["system_error"], lines["detail"]),
                         ("1000", "2", "absent.cab"), out)

    def test_a_second_preparation_in_the_same_process_installs_as_the_first(self):
        # What a run does with each entry is kept apart from the loaded Package: an entry
        # installed by the first run is neither taken for a patch nor for something else
        # by the second, the uninstaller is written again, and a file left out because it
        # existed is left out again.
        (self.linux_folder / "kept.txt").parent.mkdir(parents=True, exist_ok=True)
        (self.linux_folder / "kept.txt").write_bytes(b"the user's")
        setup = self.write([
            fx.Entry("app.txt", b"application " * 50),
            fx.Entry("kept.txt", b"ours", flags=fx.ALL_SYSTEMS | fx.ONLY_IF_MISSING),
            fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER),
        ])
        code, out, err = self.wine.run(harness.test_program("install_probe"), "install", setup,
                                       "2", timeout=300)
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        for tag in ("", "2"):
            self.assertEqual((lines.get("prepared" + tag), lines.get("error" + tag)), ("1", "0"), out)
        self.assertEqual((self.linux_folder / "app.txt").read_bytes(), b"application " * 50)
        self.assertEqual((self.linux_folder / "kept.txt").read_bytes(), b"the user's")
        log = (self.linux_folder / "uninst.exe").read_bytes()
        self.assertTrue(log.startswith(IMAGE), log[:40])
        self.assertIn(b"app.txt", log)
        self.assertNotIn(b"kept.txt", log)


if __name__ == "__main__":
    unittest.main()
