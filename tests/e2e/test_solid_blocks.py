"""Solid blocks and LZMA items, made byte by byte: files that share one stored item
install byte for byte whatever the method, entries the run leaves out are decoded
through, a damaged block fails with nothing half-written, Cancel in the middle of a
block keeps what the cancel rule says, a block split over three volumes installs, and
the shipped i686 LZMA stub decodes it all."""
import os
import random
import shutil
import unittest
import uuid

import harness
import install_fixtures as fx


class SolidBlocks(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux_folder, True)

    def write(self, entries, stub=None, **kwargs):
        variant = fx.Variant(entries, product="", folder=self.folder)
        return fx.write_installer(self.tmp / "dist", stub or self.stub(), [variant], **kwargs)

    def run_setup(self, setup, *args):
        code, out, err = self.wine.run(setup, *args, timeout=600)
        return code

    def temporaries(self):
        return sorted(p.name for p in self.linux_folder.rglob("*.$$*"))

    def assert_files(self, files):
        for name, data in files:
            path = self.linux_folder.joinpath(*name.split("\\"))
            self.assertTrue(path.is_file(), name)
            self.assertEqual(path.read_bytes(), data, name)

    @staticmethod
    def corpus(seed):
        rng = random.Random(seed)
        dlls = fx.wine_corpus(3 * 1024 * 1024)
        return ([("lib\\" + name.split("\\")[-1], data) for name, data in dlls[:40]] +
                [("empty.txt", b""), ("random.bin", rng.randbytes(70000)),
                 ("docs\\readme.txt", b"one block, many files\r\n" * 3000)])

    def test_blocks_of_every_method_install_byte_for_byte(self):
        files = self.corpus(1)
        for method in ("lzma", "zlib", "bzip2", "copy"):
            with self.subTest(method=method):
                # Two blocks with a single item between them, as the builder lays them out.
                half = len(files) // 2
                entries = ([fx.Entry(n, d, method=method, block="a") for n, d in files[:half]] +
                           [fx.Entry("single.txt", b"an item of its own", method="lzma")] +
                           [fx.Entry(n, d, method=method, block="b") for n, d in files[half:]])
                self.assertEqual(self.run_setup(self.write(entries)), 0)
                self.assert_files(files + [("single.txt", b"an item of its own")])
                self.assertEqual(self.temporaries(), [])
                shutil.rmtree(self.linux_folder)

    def test_entries_left_out_are_decoded_through(self):
        # Only-if-missing entries that exist are skipped: the block decodes past them and
        # the files after them still come out right.
        files = [(f"f{i}.bin", os.urandom(5000) + bytes(20000 + i)) for i in range(6)]
        self.linux_folder.mkdir(parents=True)
        for name in ("f1.bin", "f2.bin", "f4.bin"):
            (self.linux_folder / name).write_bytes(b"the user's own")
        entries = [fx.Entry(n, d, method="lzma", block="a",
                            flags=fx.ALL_SYSTEMS | (fx.ONLY_IF_MISSING if n in ("f1.bin", "f2.bin", "f4.bin") else 0))
                   for n, d in files]
        self.assertEqual(self.run_setup(self.write(entries)), 0)
        for name, data in files:
            kept = name in ("f1.bin", "f2.bin", "f4.bin")
            self.assertEqual((self.linux_folder / name).read_bytes(),
                             b"the user's own" if kept else data, name)

    def test_a_flipped_byte_in_a_block_stops_with_nothing_half_written(self):
        files = [("first.txt", b"decoded before the damage " * 400),
                 ("middle.bin", os.urandom(200000)), ("last.txt", b"never reached " * 100)]
        self.linux_folder.mkdir(parents=True)
        (self.linux_folder / "middle.bin").write_bytes(b"the user's working copy")
        entries = [fx.Entry(n, d, method="lzma", block="a") for n, d in files]
        item = bytearray(fx.block_items(entries)[0][1])
        item[len(item) // 2] ^= 0x40  # inside middle.bin's part of the stream
        entries[0].stored = bytes(item)
        code = self.run_setup(self.write(entries))
        self.assertIn(code, (21, 31))  # a checksum that differs, or a stream that breaks
        self.assertEqual((self.linux_folder / "first.txt").read_bytes(), files[0][1])
        self.assertEqual((self.linux_folder / "middle.bin").read_bytes(), b"the user's working copy")
        self.assertFalse((self.linux_folder / "last.txt").exists())
        self.assertEqual(self.temporaries(), [])

    def test_cancel_in_the_middle_of_a_block_keeps_what_was_installed(self):
        image = fx.uninstaller_data()
        entries = [fx.Entry("Uninstall.exe", image, kind=fx.KIND_UNINSTALLER),
                   fx.Entry("small.txt", b"installed before the cancel", method="lzma", block="a"),
                   fx.Entry("big.bin", os.urandom(900 * 1024), method="lzma", block="a"),
                   fx.Entry("never.txt", b"not reached", method="lzma", block="a")]
        setup = self.write(entries)
        code, out, err = self.wine.run(harness.test_program("install_probe"), "cancel", setup, "2")
        lines = dict(line.split("=", 1) for line in out.splitlines() if "=" in line
                     and not line.startswith("left="))
        self.assertEqual((lines["error"], lines["cancelled"], lines["source_open"]), ("0", "1", "0"), out)
        left = sorted(l[5:] for l in out.splitlines() if l.startswith("left="))
        self.assertEqual(left, ["Uninstall.exe", "small.txt"])
        self.assertEqual(self.temporaries(), [])
        log = fx.read_log(self.linux_folder / "Uninstall.exe", 0)
        file_list = [body for rtype, _, body in log if rtype == 0x1235]
        self.assertEqual([name for _, name, _ in fx.file_records(file_list[0])], ["small.txt"])

    def test_a_block_over_three_volumes_installs_and_a_missing_one_is_error_18(self):
        files = [(f"part{i}.bin", os.urandom(30000 + 777 * i)) for i in range(6)]
        entries = [fx.Entry(n, d, method="lzma", block="a") for n, d in files]
        total = len(fx.block_items(entries)[0][1])
        setup = self.write(entries, volume_sizes=[total // 3, total // 3])
        self.assertTrue((setup.parent / "setup.D02").exists())
        self.assertEqual(self.run_setup(setup), 0)
        self.assert_files(files)

        shutil.rmtree(self.linux_folder)
        (setup.parent / "setup.D02").unlink()
        self.assertEqual(self.run_setup(setup), 18)
        self.assertFalse((self.linux_folder / "part5.bin").exists())
        self.assertEqual(self.temporaries(), [])


class ShippedLzmaStub(SolidBlocks):
    """The i686 LZMA-only program: a solid block, an LZMA item and a copy item."""
    arch = "win32"

    def test_blocks_of_every_method_install_byte_for_byte(self):
        files = self.corpus(2)
        entries = ([fx.Entry(n, d, method="lzma", block="a") for n, d in files] +
                   [fx.Entry("alone.txt", b"lzma alone " * 50, method="lzma"),
                    fx.Entry("copied.bin", b"\x01\x02" * 999, method="copy")])
        setup = self.write(entries, stub=harness.BUILD_DIRS["win32"] / "ferry-stub-lzma.exe")
        self.assertEqual(self.run_setup(setup), 0)
        self.assert_files(files + [("alone.txt", b"lzma alone " * 50),
                                   ("copied.bin", b"\x01\x02" * 999)])

    # The other cases run once, with the 64-bit twin.
    test_entries_left_out_are_decoded_through = None
    test_a_flipped_byte_in_a_block_stops_with_nothing_half_written = None
    test_cancel_in_the_middle_of_a_block_keeps_what_was_installed = None
    test_a_block_over_three_volumes_installs_and_a_missing_one_is_error_18 = None


if __name__ == "__main__":
    unittest.main()
