"""Payloads over several volumes and the faults an installation must survive: a missing
volume, stored data that does not match its FileTable entry, a corrupted stream, a disk
too small, and a failure in the middle that must leave what was there before."""
import os
import shutil
import unittest
import uuid
import zlib

import harness
import install_fixtures as fx

IDNO = 7


class Faults(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux_folder, True)

    def write(self, entries, folder=None, **kwargs):
        variant = fx.Variant(entries, product="", folder=folder or self.folder)
        return fx.write_installer(self.tmp / "dist", self.stub(), [variant], **kwargs)

    def run_setup(self, setup, *args):
        code, out, err = self.wine.run(setup, *args, timeout=300)
        return code

    def temporaries(self):
        return sorted(p.name for p in self.linux_folder.rglob("*.$$*"))

    def test_three_volumes_install_and_a_missing_volume_stops_with_error_18(self):
        files = [(f"part{i}.bin", os.urandom(20000 + 777 * i)) for i in range(6)]
        entries = [fx.Entry(name, data) for name, data in files]
        # Store incompressible data so the payload cuts fall inside files.
        total = sum(len(e.item()) for e in entries)
        setup = self.write(entries, volume_sizes=[total // 3, total // 3])
        self.assertTrue((setup.parent / "setup.D01").exists())
        self.assertTrue((setup.parent / "setup.D02").exists())
        self.assertEqual(self.run_setup(setup), 0)
        for name, data in files:
            self.assertEqual((self.linux_folder / name).read_bytes(), data, name)

        shutil.rmtree(self.linux_folder)
        (setup.parent / "setup.D02").unlink()
        self.assertEqual(self.run_setup(setup), 18)
        present = sorted(p.name for p in self.linux_folder.iterdir())
        self.assertIn("part0.bin", present)
        self.assertNotIn("part5.bin", present)
        for name in present:
            self.assertEqual((self.linux_folder / name).read_bytes(), dict(files)[name], name)
        self.assertEqual(self.temporaries(), [])

    def test_missing_volume_in_relaunch_mode_asks_for_the_disk_until_given_up(self):
        files = [(f"part{i}.bin", os.urandom(30000)) for i in range(3)]
        entries = [fx.Entry(name, data) for name, data in files]
        total = sum(len(e.item()) for e in entries)
        setup = self.write(entries, volume_sizes=[total // 3, total // 3])
        (setup.parent / "setup.D02").unlink()
        # /DEL marks the temporary copy of a relaunch from removable media.
        with harness.Xvfb() as display:
            env = self.wine.env(DISPLAY=display.display)
            code, out, err = self.wine.run(harness.test_program("answer_box"), "2,6", 60, setup,
                                           "/DEL", env=env, timeout=180)
        self.assertIn("BOX Please insert disk number 3.", out)
        self.assertIn("BOX Do you really want to quit the installation?", out)
        self.assertIn("EXIT 15", out)
        self.assertEqual(self.temporaries(), [])

    def test_cancel_during_decoding_leaves_no_temporary_file_and_no_error(self):
        entries = [fx.Entry(f"big{i}.bin", os.urandom(300 * 1024)) for i in range(3)]
        entries.append(fx.Entry("uninst.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER))
        setup = self.write(entries)
        code, out, err = self.wine.run(harness.test_program("install_probe"), "cancel", setup)
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line
                     and not line.startswith("left="))
        self.assertEqual(lines.get("prepared"), "1", out)
        self.assertEqual(lines.get("cancel_pressed"), "1", out)
        self.assertEqual((lines["steps"], lines["error"], lines["cancelled"],
                          lines["in_progress"], lines["source_open"]), ("0", "0", "1", "0", "0"))
        self.assertEqual([l for l in out.splitlines() if l.startswith("left=")], [])
        self.assertEqual(self.temporaries(), [])

    def test_cancel_records_what_was_installed_in_the_uninstall_log(self):
        image = fx.uninstaller_data()
        entries = [fx.Entry("Uninstall.exe", image, kind=fx.KIND_UNINSTALLER),
                   fx.Entry("small.txt", b"installed before the cancel"),
                   fx.Entry("big.bin", os.urandom(600 * 1024)),
                   fx.Entry("never.txt", b"not reached")]
        setup = self.write(entries)
        code, out, err = self.wine.run(harness.test_program("install_probe"), "cancel", setup, "2")
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line
                     and not line.startswith("left="))
        self.assertEqual((lines["error"], lines["cancelled"]), ("0", "1"), out)
        left = sorted(l[5:] for l in out.splitlines() if l.startswith("left="))
        self.assertEqual(left, ["Uninstall.exe", "small.txt"])
        self.assertEqual(self.temporaries(), [])
        log = fx.read_log(self.linux_folder / "Uninstall.exe", 0)  # no UninstallerImage
        file_list = [body for rtype, _, body in log if rtype == 0x1235]
        self.assertEqual(len(file_list), 1, log)
        self.assertEqual([name for _, name, _ in fx.file_records(file_list[0])], ["small.txt"])
        self.assertEqual(log[-1][:2], (fx.END_RECORD, 0x0002))  # the log is complete

    def test_data_error_asks_and_no_stops_with_error_21_while_r_keeps_the_file(self):
        entries = [fx.Entry("good.txt", b"fine"),
                   fx.Entry("sized.bin", b"x" * 1000, file_size=1001),
                   fx.Entry("later.txt", b"after")]
        setup = self.write(entries)
        with harness.Xvfb() as display:
            env = self.wine.env(DISPLAY=display.display)
            code, out, err = self.wine.run(harness.test_program("answer_box"), IDNO, 60, setup,
                                           env=env, timeout=180)
        self.assertIn("EXIT 21", out)
        self.assertIn("Data error in the following file:", out)
        self.assertIn(self.folder + "\\sized.bin", out)
        self.assertEqual((self.linux_folder / "good.txt").read_bytes(), b"fine")
        self.assertFalse((self.linux_folder / "sized.bin").exists())
        self.assertFalse((self.linux_folder / "later.txt").exists())
        self.assertEqual(self.temporaries(), [])

        # /R: kept without a question (no display is needed for a run that asks nothing),
        # and a wrong checksum counts the same as a wrong size.
        entries[1] = fx.Entry("sized.bin", b"x" * 1000, file_checksum=12345)
        setup = self.write(entries)
        self.assertEqual(self.run_setup(setup, "/R"), 0)
        self.assertEqual((self.linux_folder / "sized.bin").read_bytes(), b"x" * 1000)
        self.assertEqual((self.linux_folder / "later.txt").read_bytes(), b"after")

    def test_failure_in_the_middle_keeps_what_was_there_and_leaves_no_temporary_file(self):
        self.linux_folder.mkdir(parents=True)
        (self.linux_folder / "broken.dll").write_bytes(b"the user's working copy")
        (self.linux_folder / "later.txt").write_bytes(b"installed last year")
        entries = [fx.Entry("first.txt", b"first"),
                   fx.Entry("broken.dll", b"new library" * 1000,
                            stored=fx.corrupted_zlib(b"new library" * 1000)),
                   fx.Entry("later.txt", b"never reached")]
        self.assertEqual(self.run_setup(self.write(entries)), 31)
        self.assertEqual((self.linux_folder / "first.txt").read_bytes(), b"first")
        self.assertEqual((self.linux_folder / "broken.dll").read_bytes(), b"the user's working copy")
        self.assertEqual((self.linux_folder / "later.txt").read_bytes(), b"installed last year")
        self.assertEqual(self.temporaries(), [])

        # An unknown compression method is invalid data as well.
        entries[1] = fx.Entry("broken.dll", b"x", stored=b"\x07" + zlib.compress(b"x"))
        self.assertEqual(self.run_setup(self.write(entries)), 31)
        self.assertEqual((self.linux_folder / "broken.dll").read_bytes(), b"the user's working copy")

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "mounting needs root")
    def test_disk_too_small_stops_with_error_11_and_writes_nothing(self):
        mount = self.small_drive("m")
        entries = [fx.Entry(f"big{i}.bin", os.urandom(400 * 1024)) for i in range(4)]
        self.assertEqual(self.run_setup(self.write(entries, folder="M:\\app")), 11)
        self.assertEqual([p for p in mount.rglob("*") if p.is_file()], [])


if __name__ == "__main__":
    unittest.main()
