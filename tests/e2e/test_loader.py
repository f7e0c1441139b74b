"""The installer finds and loads its Package under Wine: exit codes, the invalid-data
message, the marker's search window, records that do not decode, the single-instance
rule, and the shipped i686 stub itself (its size, its format, one real run).

Until the wizard windows exist, a Package that loads in wizard mode goes on to the
stand-in for the wizard, which says so on Wine's debug-string channel and fails; the
tests use that line as the sign that loading succeeded.
"""
import shutil
import struct
import unittest

import harness
import wizard_walk as ww
import pkgtool
from harness import WineTestCase



class LoaderUnderWine(harness.DisplayTestCase):
    def env(self):
        return self.wine.debug_env(DISPLAY=self.display.display)

    def installer(self, package, name="setup.exe", marker_at=None):
        return pkgtool.write_installer(self.stub(), package, self.tmp / name, marker_at)

    def drive(self, program, *args, **kw):
        result = harness.drive(self.wine, program, *args, env=self.env(), arch=self.arch, **kw)
        self.assertFalse(result.timed_out, result.stdout)
        return result

    def assert_failed_silently(self, result):
        self.assertEqual(result.exit_code, -1, result.stdout)
        self.assertEqual(result.boxes, [])
        self.assertFalse(result.reached_wizard)

    def test_program_without_package_exits_minus_one_and_shows_nothing(self):
        bare = shutil.copy(self.stub(), self.tmp / "bare.exe")
        result = self.drive(bare)
        self.assert_failed_silently(result)
        self.assertEqual(result.windows, [])

    def test_short_payload_shows_invalid_data_then_exits_minus_one(self):
        for method in (pkgtool.ZLIB, pkgtool.BZIP2):
            with self.subTest(method=method):
                package = pkgtool.Package().standard(method=method).end(b"x" * 10, announced=11)
                result = self.drive(self.installer(package), press=True)
                self.assertEqual(result.boxes, [(pkgtool.CAPTION, pkgtool.INVALID_DATA)])
                self.assertEqual(result.pressed, ["OK"])
                self.assertEqual(result.exit_code, -1)
                self.assertFalse(result.reached_wizard)

    def test_short_payload_in_silent_mode_exits_minus_one_without_a_box(self):
        package = pkgtool.Package().standard(flags=pkgtool.SILENT).end(b"", announced=500)
        self.assert_failed_silently(self.drive(self.installer(package), press=True))

    def test_preview_package_loads_without_payload(self):
        package = (pkgtool.Package().standard()
                   .record(pkgtool.PAGE_PREVIEW, struct.pack("<HH", 0, 0))
                   .end(b"", announced=100_000))
        result = self.drive(self.installer(package), press=True)
        self.assertEqual(result.boxes, [])
        self.assertTrue(result.reached_wizard, str(result))

    def test_marker_must_end_inside_the_first_200000_bytes(self):
        package = pkgtool.Package().standard().end(b"p" * 32)
        inside = self.drive(self.installer(package, "inside.exe", marker_at=199_994))
        self.assertTrue(inside.reached_wizard, str(inside))
        beyond = self.drive(self.installer(package, "beyond.exe", marker_at=199_995))
        self.assert_failed_silently(beyond)

    def test_compressed_record_that_does_not_decode_fails_without_a_message(self):
        broken = struct.pack("<I", 500) + bytes([pkgtool.ZLIB]) + b"this is no zlib stream"
        package = (pkgtool.Package().standard()
                   .record(pkgtool.UNINSTALLER_IMAGE, broken, flags=1)
                   .end(b"p" * 8))
        self.assert_failed_silently(self.drive(self.installer(package), press=True))

    def test_record_running_past_the_file_fails_without_a_message(self):
        package = (pkgtool.Package().standard()
                   .record(pkgtool.TITLE_TEXT, b"T\0", size=0x7FFF0000))
        self.assert_failed_silently(self.drive(self.installer(package), press=True))

    def test_second_start_brings_the_running_installer_forward_and_exits_zero(self):
        package = pkgtool.Package().standard().end(b"p" * 8)
        result = self.drive(self.installer(package), mode="orlen")
        self.assertEqual(result.exit_code, 0)
        self.assertIs(result.iconic, False)  # restored from its minimised state
        self.assertFalse(result.said("ferry: RegisterMainClass"))  # nothing else ran
        # Control: a program that ignores the window leaves it minimised.
        control = self.drive(r"C:\windows\system32\cmd.exe", "/c", "exit", mode="orlen")
        self.assertIs(control.iconic, True)

    def test_installer_from_the_builder_loads(self):
        product = self.tmp / "product"
        product.mkdir()
        (product / "readme.txt").write_text("hello\n" * 100)
        setup = self.tmp / "built.exe"
        harness.ferry("build", "--dir", product, "--name", "Loaded", "--stub", self.stub(),
                      "-q", "-o", setup)
        self.assertTrue(self.drive(setup, press=True).reached_wizard)  # Yes to the exit question
        data = setup.read_bytes()
        short = self.tmp / "short.exe"
        short.write_bytes(data[:-1])
        result = self.drive(short, press=True)
        self.assertEqual(len(result.boxes), 1, result.stdout)
        self.assertIn(ww.messages(setup)[7, 31], result.boxes[0][1])  # the damaged-file text
        self.assertEqual(result.exit_code, -1)


class PlantedDlls(WineTestCase):
    """A downloads folder may hold a DLL named like a system DLL; the installer loads
    the rich-edit library from the system folder only."""

    NAMES = ("RICHED20.DLL", "RICHED32.DLL")

    def test_dlls_beside_the_installer_are_not_loaded(self):
        planted = harness.test_program("driver").with_name("planted.dll")
        for name in self.NAMES:
            shutil.copy(planted, self.tmp / name)
        # Native before builtin, so that Wine would take a DLL found by the search.
        env = self.wine.debug_env(WINEDLLOVERRIDES="mscoree,mshtml=;riched20,riched32=n,b")
        control = shutil.copy(harness.test_program("driver"), self.tmp / "control.exe")
        for name in self.NAMES:
            _, out, err = self.wine.run(control, "load", name, env=env)
            self.assertIn("planted DLL loaded", err, f"control: the search would find {name}")
        package = pkgtool.Package().standard().end(b"p")
        setup = pkgtool.write_installer(self.stub(), package, self.tmp / "setup.exe")
        with harness.Xvfb() as display:
            env["DISPLAY"] = display.display
            result = harness.drive(self.wine, setup, env=env)
        self.assertTrue(result.reached_wizard, str(result))
        self.assertFalse(result.said("planted DLL loaded"))


class ShippedStub(WineTestCase):
    """The i686 build: under emulation each start costs about a minute, so one run."""

    arch = "win32"

    def test_i686_stub_loads_a_package_and_reports_it_incomplete(self):
        package = pkgtool.Package().standard(method=pkgtool.BZIP2).end(b"x", announced=2)
        setup = pkgtool.write_installer(self.stub(), package, self.tmp / "setup.exe")
        with harness.Xvfb() as display:
            result = harness.drive(self.wine, setup, press=True, timeout=400, arch="win32",
                                   env=self.wine.env(DISPLAY=display.display))
        self.assertEqual(result.boxes, [(pkgtool.CAPTION, pkgtool.INVALID_DATA)], result.stdout)
        self.assertEqual(result.exit_code, -1)


class StubImage(unittest.TestCase):
    def test_i686_stub_is_a_small_pe32_gui_program_without_the_marker(self):
        data = harness.stub("win32").read_bytes()
        self.assertLess(len(data), 199_994, "the Package marker must fit in the first 200,000 bytes")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        self.assertEqual(data[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<H", data, pe + 4)[0], 0x14C)  # i386
        optional = pe + 24
        self.assertEqual(struct.unpack_from("<H", data, optional)[0], 0x10B)  # PE32
        self.assertEqual(struct.unpack_from("<H", data, optional + 68)[0], 2)  # GUI subsystem
        # The program must not carry the marker itself: the search would find it first.
        for arch in ("win32", "win64"):
            self.assertNotIn(pkgtool.MARKER, harness.stub(arch).read_bytes(), arch)


if __name__ == "__main__":
    unittest.main()
