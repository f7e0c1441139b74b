"""Silent installs end to end under Wine with the 64-bit twin of the stub: a real corpus
with both compression methods, the same installer run again, the uninstaller laid out
with its log, the registry and INI values, and the entry rules (folder entries,
only-if-missing, other systems, version checks)."""
import shutil
import time
import struct
import unittest
import uuid

import harness
import install_fixtures as fx


class SilentInstall(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.product = "Ferry Test " + self.tag
        self.addCleanup(shutil.rmtree, self.linux_folder, True)
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        + self.product, "/f")

    def install(self, variants, *args, **kwargs):
        setup = fx.write_installer(self.tmp / "dist", self.stub(), variants, **kwargs)
        code, out, err = self.wine.run(setup, *args, timeout=600)
        return code

    def uninstall_key(self):
        return self.wine.reg("query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                             "Uninstall\\" + self.product)

    def assert_tree(self, files):
        for name, data in files:
            path = self.linux_folder.joinpath(*name.split("\\"))
            self.assertTrue(path.is_file(), name)
            self.assertEqual(path.read_bytes(), data, name)

    def test_corpus_installs_byte_for_byte_and_again_over_itself(self):
        corpus = fx.wine_corpus(30 * 1024 * 1024)
        self.assertGreater(len(corpus), 50)
        image = b"MZ uninstaller image " * 50
        entries = [fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER)]
        entries += [fx.Entry(name, data, method="zlib" if i % 2 else "bzip2")
                    for i, (name, data) in enumerate(corpus)]
        variant = fx.Variant(entries, product=self.product, folder=self.folder)
        self.assertEqual(self.install([variant], uninstaller_image=image), 0)
        self.assert_tree(corpus)
        uninstaller = self.linux_folder / "uninst.exe"
        first = uninstaller.read_bytes()
        log = fx.read_log(uninstaller, len(image))
        self.assertEqual([(t, f) for t, f, _ in log], [(0x1234, 0), (0x1235, 0), (0x7F7F, 2)])
        records = fx.file_records(log[1][2])
        self.assertEqual(len(records), len(corpus))  # the uninstaller itself is not logged
        self.assertEqual(records[0], (".", corpus[0][0], 0))
        self.assertEqual(records[1][0], ".\\" + corpus[1][0].rsplit("\\", 1)[0])
        code, out = self.uninstall_key()
        self.assertEqual(code, 0)
        self.assertIn(self.product, out)
        self.assertIn(self.folder + "\\uninst.exe", out)

        # Again over itself, keeping the uninstaller: every file is replaced (result 23,
        # so logged again), the uninstaller with its complete log is not rewritten and
        # receives a second log behind the first.
        variant.flags |= fx.APPEND_UNINSTALL_LOG
        self.assertEqual(self.install([variant], uninstaller_image=image), 0)
        self.assert_tree(corpus)
        second = uninstaller.read_bytes()
        self.assertEqual(second[:len(first) - 8], first[:-8])
        log = fx.read_log(uninstaller, len(image))
        self.assertEqual([(t, f) for t, f, _ in log],
                         [(0x1234, 0), (0x1235, 0), (0x1235, 0), (0x7F7F, 2)])
        self.assertEqual(fx.file_records(log[2][2]), records)

    def test_uninstaller_layout_and_remembered_folder(self):
        image = bytes(range(256)) * 8
        extras = (fx.record(0x1237, struct.pack("<I", 0)) + fx.record(0x1239, b"gid\0\0")
                  + fx.record(0x123A, struct.pack("<III", 1, 2, 3)))
        absolute = "C:\\ferry-e2e\\" + self.tag + "-shared"
        self.addCleanup(shutil.rmtree, fx.linux_path(self.wine, absolute), True)
        # Windows has the SharedDLLs key; a new Wine prefix may not, and the installer
        # counts (and logs the count) only where it exists.
        shared_dlls = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
        self.wine.reg("add", shared_dlls, "/f")
        self.addCleanup(self.wine.reg, "delete", shared_dlls, "/v", absolute + "\\lib.dll", "/f")
        entries = [
            fx.Entry("readme.txt", b"read me\r\n"),
            fx.Entry("uninst.exe", fx.uninstaller_data(b"texts"), kind=fx.KIND_UNINSTALLER),
            fx.Entry("data\\x.bin", bytes(5000), flags=fx.ALL_SYSTEMS | 0x1),
            fx.Entry("lib.dll", b"shared", flags=fx.ALL_SYSTEMS | fx.SHARED_DLL,
                     destination=8, custom_folder=absolute),
            fx.Entry("empty\\", flags=fx.ALL_SYSTEMS | fx.FOLDER_ENTRY),
            fx.Entry("nolog.txt", b"not logged", flags=fx.ALL_SYSTEMS | fx.NOT_LOGGED),
            fx.Entry("other.txt", b"other system", flags=0x2000),  # Windows 95 only
        ]
        ini = "C:\\ferry-e2e\\" + self.tag + ".ini"
        self.addCleanup(lambda: fx.linux_path(self.wine, ini).unlink(missing_ok=True))
        key = "Software\\FerryTest\\" + self.tag
        self.addCleanup(self.wine.reg, "delete", "HKCU\\" + key, "/f")
        variant = fx.Variant(entries, product=self.product, folder=self.folder, extras=extras,
                             flags=fx.REGISTER_UNINSTALL | fx.REMEMBER_IN_REGISTRY
                             | fx.REMEMBER_IN_INI,
                             key_root=1, key_path=key, value_name="Folder",
                             ini=(ini, "Paths", "Install"))
        self.assertEqual(self.install([variant], uninstaller_image=image), 0)

        self.assertFalse((self.linux_folder / "other.txt").exists())
        self.assertTrue((self.linux_folder / "empty").is_dir())
        self.assertEqual((fx.linux_path(self.wine, absolute) / "lib.dll").read_bytes(), b"shared")
        data = (self.linux_folder / "uninst.exe").read_bytes()
        self.assertEqual(data[:len(image)], image)
        entry_data = fx.uninstaller_data(b"texts")[:-8]
        self.assertEqual(data[len(image):len(image) + len(entry_data)], entry_data)
        log = fx.read_log(self.linux_folder / "uninst.exe", len(image))
        self.assertEqual([t for t, _, _ in log], [0x1234, 0x1235, 0x1237, 0x1239, 0x123A, 0x7F7F])
        file_list = log[1][2]
        records = fx.file_records(file_list)
        self.assertEqual(records, [
            (".", "readme.txt", 0),
            (".\\data", "x.bin", 0x08),
            (absolute, "lib.dll", 0x01),
            (".\\empty", "", 0),
        ])
        self.assertEqual(data[-8:], struct.pack("<HHI", 0x7F7F, 2, 0))
        self.assertEqual(data[len(image) + len(entry_data) + 8 + len(file_list):-8], extras)

        code, out = self.wine.reg("query", "HKCU\\" + key, "/v", "Folder")
        self.assertEqual(code, 0)
        self.assertIn(self.folder, out)
        self.assertIn(f"Install={self.folder}",
                      fx.linux_path(self.wine, ini).read_text(errors="replace"))

    def test_only_if_missing_keeps_an_existing_file(self):
        self.linux_folder.mkdir(parents=True)
        (self.linux_folder / "config.ini").write_bytes(b"user's own settings")
        entries = [fx.Entry("config.ini", b"defaults", flags=fx.ALL_SYSTEMS | fx.ONLY_IF_MISSING),
                   fx.Entry("fresh.ini", b"defaults", flags=fx.ALL_SYSTEMS | fx.ONLY_IF_MISSING)]
        self.assertEqual(self.install([fx.Variant(entries, product=self.product,
                                                  folder=self.folder)]), 0)
        self.assertEqual((self.linux_folder / "config.ini").read_bytes(), b"user's own settings")
        self.assertEqual((self.linux_folder / "fresh.ini").read_bytes(), b"defaults")

    def test_version_check_keeps_a_newer_installed_dll_in_silent_mode(self):
        dll = fx.WINE_DLLS / "version.dll"
        installed = dll.read_bytes()
        self.linux_folder.mkdir(parents=True)
        (self.linux_folder / "older.dll").write_bytes(installed)
        (self.linux_folder / "newer.dll").write_bytes(installed)
        entries = [
            fx.Entry("older.dll", b"offered older", version=(0x00010000, 0, 0x409)),
            fx.Entry("newer.dll", b"offered newer", version=(0x7FFF0000, 0, 0x409)),
        ]
        self.assertEqual(self.install([fx.Variant(entries, product=self.product,
                                                  folder=self.folder)]), 0)
        self.assertEqual((self.linux_folder / "older.dll").read_bytes(), installed)
        self.assertEqual((self.linux_folder / "newer.dll").read_bytes(), b"offered newer")

    def test_file_times_are_applied(self):
        # 2001-09-09 01:46:40 UTC as a FILETIME.
        filetime = (1000000000 + 11644473600) * 10000000
        entries = [fx.Entry("dated.txt", b"dated", times=(filetime, filetime, filetime))]
        self.assertEqual(self.install([fx.Variant(entries, product=self.product,
                                                  folder=self.folder)]), 0)
        self.assertEqual(int((self.linux_folder / "dated.txt").stat().st_mtime), 1000000000)

    def test_preparation_errors_stop_before_anything_is_written(self):
        cases = [
            ("required file missing", dict(required_file="C:\\ferry-e2e\\no-such-*.dll"),
             self.folder, 35),
            ("empty install folder", {}, "", 5),
            # The folder is checked first, as on the Directory page.
            ("empty folder, required file missing",
             dict(required_file="C:\\ferry-e2e\\no-such-*.dll"), "", 5),
        ]
        for label, package, folder, code in cases:
            with self.subTest(label):
                variant = fx.Variant([fx.Entry("a.txt", b"a")], product=self.product,
                                     folder=folder)
                self.assertEqual(self.install([variant], **package), code)
                self.assertFalse((self.linux_folder / "a.txt").exists())
                self.assertNotEqual(self.uninstall_key()[0], 0)
        # The required file present: the installation goes on.
        variant = fx.Variant([fx.Entry("a.txt", b"a")], product=self.product, folder=self.folder)
        self.assertEqual(self.install([variant], required_file="C:\\windows\\*.ini"), 0)

    def test_reg_file_marked_for_registration_is_merged(self):
        key = "Software\\FerryTest\\" + self.tag
        self.addCleanup(self.wine.reg, "delete", "HKCU\\" + key, "/f")
        text = f'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\{key}]\r\n"Merged"="yes"\r\n'
        entries = [fx.Entry("settings.reg", text.encode(), flags=fx.ALL_SYSTEMS | fx.SELF_REGISTER)]
        self.assertEqual(self.install([fx.Variant(entries, product=self.product,
                                                  folder=self.folder)]), 0)
        for _ in range(100):  # regedit runs on its own, not waited for
            code, out = self.wine.reg("query", "HKCU\\" + key, "/v", "Merged")
            if code == 0:
                break
            time.sleep(0.1)
        self.assertEqual(code, 0)
        self.assertIn("yes", out)

    def test_uninstallers_of_other_variants_run_first(self):
        other = "Ferry Other " + self.tag
        key = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + other
        self.addCleanup(self.wine.reg, "delete", key, "/f")
        old_folder, old_linux = fx.install_folder(self.wine, self.tag + "-old")
        self.addCleanup(shutil.rmtree, old_linux, True)
        old_linux.mkdir(parents=True)
        # Any program stands in for the old uninstaller: it is run with /X, waited for,
        # and deleted afterwards.
        shutil.copy(harness.test_program("lockfile"), old_linux / "uninst.exe")
        self.wine.reg("add", key, "/v", "UninstallString", "/d", old_folder + "\\uninst.exe", "/f")
        current = fx.Variant([fx.Entry("a.txt", b"a")], product=self.product, folder=self.folder)
        previous = fx.Variant([fx.Entry("uninst.exe", fx.uninstaller_data(),
                                        kind=fx.KIND_UNINSTALLER)],
                              product=other, folder=old_folder)
        self.assertEqual(self.install([current, previous],
                                      setup_flags=fx.UNINSTALL_OTHER_VARIANTS), 0)
        self.assertFalse((old_linux / "uninst.exe").exists())
        self.assertEqual((self.linux_folder / "a.txt").read_bytes(), b"a")


if __name__ == "__main__":
    unittest.main()
