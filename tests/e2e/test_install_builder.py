"""Installers made by `ferry build` install under Wine: a directory built with --dir
--silent, a manifest with an uninstaller, volumes and entry rules, and one run of the
shipped i686 stub."""
import json
import random
import shutil
import struct
import textwrap
import unittest

import harness
import install_fixtures as fx


class BuilderInstall(fx.BuiltProductCase):

    def test_dir_build_installs_a_real_corpus_silently(self):
        corpus = fx.wine_corpus(30 * 1024 * 1024)
        fx.copy_corpus(corpus, self.tmp / "corpus")
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", "--dir", self.tmp / "corpus", "--name", self.product, "--silent",
                      "-o", setup, "--stub", self.stub(), "-q")
        target = self.wine.drive_c / "Program Files" / self.product
        self.addCleanup(shutil.rmtree, target, True)
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed(corpus, target)

    def test_incompressible_files_are_stored_raw_and_install(self):
        # --method bzip2 would make random bytes larger: they are kept as they are (a
        # zlib stream of stored blocks, the last one short), the text stays bzip2.
        rng = random.Random(15)
        corpus = [("random.bin", rng.randbytes(3 * 65535 + 100)), ("tiny.bin", rng.randbytes(7)),
                  ("docs\\readme.txt", b"installing raw items, byte for byte\r\n" * 2000)]
        fx.copy_corpus(corpus, self.tmp / "corpus")
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", "--dir", self.tmp / "corpus", "--name", self.product, "--silent",
                      "--method", "bzip2", "-o", setup, "--stub", self.stub(), "-q")
        files = json.loads(harness.ferry("inspect", setup, "--json").stdout)["variants"][0]["files"]
        methods = {f["name"]: f["method"] for f in files if f["kind"] == "file"}
        self.assertEqual(methods, {"random.bin": "stored", "tiny.bin": "stored",
                                   "docs\\readme.txt": "bzip2"})
        target = self.wine.drive_c / "Program Files" / self.product
        self.addCleanup(shutil.rmtree, target, True)
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed(corpus, target)

    def test_shipped_i686_stub_decodes_bzip2(self):
        # The i686 programs make libbz2's CRC and randomisation tables themselves: a wrong
        # table fails every block's CRC check.
        rng = random.Random(27)
        corpus = [("docs\\readme.txt", b"".join(b"line %d, %d\r\n" % (i, rng.randrange(99))
                                                for i in range(40000)))]
        fx.copy_corpus(corpus, self.tmp / "corpus")
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", "--dir", self.tmp / "corpus", "--name", self.product, "--silent",
                      "--method", "bzip2", "-o", setup, "--stub", harness.stub("win32"), "-q")
        files = json.loads(harness.ferry("inspect", setup, "--json").stdout)["variants"][0]["files"]
        self.assertEqual([f["method"] for f in files if f["kind"] == "file"], ["bzip2"])
        target = self.wine.drive_c / "Program Files (x86)" / self.product
        self.addCleanup(shutil.rmtree, target, True)
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed(corpus, target)

    def manifest_installer(self, corpus, volume_size, stub):
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        fx.copy_corpus(corpus, self.tmp / "corpus")
        (self.tmp / "extra").mkdir()
        (self.tmp / "extra" / "settings.ini").write_bytes(b"[defaults]\r\n")
        (self.tmp / "extra" / "win95.txt").write_bytes(b"only on Windows 95")
        (self.tmp / "image.exe").write_bytes(b"MZ" + bytes(range(256)) * 16)
        manifest = self.tmp / "setup.toml"
        manifest.write_text(textwrap.dedent(f"""\
            [product]
            name = "{self.product}"

            [package]
            volume-size = {volume_size}

            [setup]
            silent = true

            [[variant]]
            folder = '{folder}'
            uninstaller = {{ image = "image.exe", name = "Uninstall.exe", extensions = ["gid"] }}

            [[variant.files]]
            source = "extra/settings.ini"
            flags = ["only-if-missing"]

            [[variant.files]]
            source = "extra/win95.txt"
            systems = ["win95"]

            [[variant.folders]]
            name = "logs"

            [[variant.trees]]
            source = "corpus"
            target = "app"
            """))
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", manifest, "-o", setup, "--stub", stub, "-q")
        return setup, folder, linux

    def test_manifest_build_with_uninstaller_and_volumes(self):
        corpus = fx.wine_corpus(6 * 1024 * 1024)
        setup, folder, linux = self.manifest_installer(corpus, 512 * 1024, self.stub())
        self.assertTrue((setup.parent / "setup.D02").exists(), "the payload spans volumes")
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])

        self.assert_installed([("app\\" + n, d) for n, d in corpus], linux)
        self.assertEqual((linux / "settings.ini").read_bytes(), b"[defaults]\r\n")
        self.assertFalse((linux / "win95.txt").exists())
        self.assertTrue((linux / "logs").is_dir())

        image = (self.tmp / "image.exe").read_bytes()
        uninstaller = (linux / "Uninstall.exe").read_bytes()
        self.assertEqual(uninstaller[:len(image)], image)
        log = fx.read_log(linux / "Uninstall.exe", len(image))
        types = [t for t, _, _ in log]
        self.assertEqual(types[-1], 0x7F7F)
        self.assertEqual(log[-1][1], 2)
        self.assertIn(0x1235, types)
        self.assertIn(0x1237, types)   # the Uninstall key for the uninstaller
        self.assertIn(0x1239, types)   # "gid"
        records = fx.file_records(log[types.index(0x1235)][2])
        self.assertIn((".", "settings.ini", 0), records)
        self.assertIn((".\\logs", "", 0), records)
        self.assertEqual(len(records), len(corpus) + 2)

        code, out = self.wine.reg("query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion"
                                  "\\Uninstall\\" + self.product)
        self.assertEqual(code, 0)
        self.assertIn("DisplayName", out)
        self.assertIn(folder + "\\Uninstall.exe", out)

    def test_shipped_i686_stub_installs(self):
        corpus = fx.wine_corpus(512 * 1024)
        setup, folder, linux = self.manifest_installer(corpus, 32 * 1024, harness.stub("win32"))
        self.assertTrue((setup.parent / "setup.D02").exists(), "the payload spans volumes")
        code, out, err = self.wine.run(setup, timeout=900)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed([("app\\" + n, d) for n, d in corpus], linux)
        self.assertEqual((linux / "Uninstall.exe").read_bytes()[-8:],
                         struct.pack("<HHI", 0x7F7F, 2, 0))


if __name__ == "__main__":
    unittest.main()
