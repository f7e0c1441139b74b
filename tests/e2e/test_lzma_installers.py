"""Installers that `ferry build` makes with LZMA and solid blocks install byte for byte:
a real corpus in solid LZMA blocks, a manifest that mixes methods over three volumes,
and the wizard of the shipped i686 LZMA program, which the builder chose by itself."""
import shutil
import textwrap
import unittest
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots"


def text_corpus(count):
    return [(f"docs\\page{i:03}.txt", f"page {i}: installers, blocks and dictionaries\r\n".encode() * (40 + i))
            for i in range(count)]


class LzmaBuilds(fx.BuiltProductCase):
    product_prefix = "Ferry LZMA "

    def test_solid_lzma_build_of_a_real_corpus_installs_silently(self):
        corpus = fx.wine_corpus(16 * 1024 * 1024) + text_corpus(60) + [("empty.txt", b"")]
        fx.copy_corpus(corpus, self.tmp / "corpus")
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", "--dir", self.tmp / "corpus", "--name", self.product, "--silent",
                      "--method", "lzma", "-o", setup, "--stub", self.stub(), "-q")
        info = ww.inspect(setup)
        self.assertTrue(info["variants"][0]["solid_blocks"], "the files went into solid blocks")
        target = self.wine.drive_c / "Program Files" / self.product
        self.addCleanup(shutil.rmtree, target, True)
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed(corpus, target)

    def test_mixed_methods_over_three_volumes_install_with_the_uninstaller(self):
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        corpus = fx.wine_corpus(2 * 1024 * 1024) + text_corpus(20)
        fx.copy_corpus(corpus, self.tmp / "corpus")
        (self.tmp / "extra").mkdir()
        (self.tmp / "extra" / "fast.txt").write_bytes(b"kept as zlib " * 500)
        (self.tmp / "extra" / "sorted.txt").write_bytes(b"kept as bzip2 " * 500)
        manifest = self.tmp / "setup.toml"
        manifest.write_text(textwrap.dedent(f"""\
            [product]
            name = "{self.product}"

            [package]
            method = "lzma"
            volume-size = 150000

            [setup]
            silent = true

            [[variant]]
            folder = '{folder}'
            uninstaller = {{ name = "Uninstall.exe" }}

            [[variant.files]]
            source = "extra/fast.txt"
            method = "zlib"

            [[variant.trees]]
            source = "corpus"
            target = "app"

            [[variant.files]]
            source = "extra/sorted.txt"
            method = "bzip2"
            """))
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        self.assertTrue((setup.parent / "setup.D02").exists(), "the payload spans three volumes")
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed([("app\\" + n, d) for n, d in corpus], linux)
        self.assertEqual((linux / "fast.txt").read_bytes(), b"kept as zlib " * 500)
        self.assertEqual((linux / "sorted.txt").read_bytes(), b"kept as bzip2 " * 500)
        self.assertTrue((linux / "Uninstall.exe").is_file())


class ShippedLzmaWizard(harness.DisplayTestCase):
    """The i686 program that decodes LZMA alone, put in front by the builder itself,
    walked through its wizard."""

    arch = "win32"

    def test_the_builder_picks_the_lzma_program_and_its_wizard_installs(self):
        root = "C:\\ferry-e2e\\" + uuid.uuid4().hex[:10]
        linux_root = self.wine.drive_c / "ferry-e2e" / root.rsplit("\\", 1)[1]
        self.addCleanup(shutil.rmtree, linux_root, True)
        files = fx.wine_corpus(1024 * 1024) + text_corpus(10)
        source = self.tmp / "src"
        fx.copy_corpus(files, source)
        lines = ["[product]", 'name = "LZMA Walker"', "[package]", 'method = "lzma"',
                 "[[variant]]", f"folder = {ww.toml_text(root)}", "[[variant.trees]]",
                 f"source = {ww.toml_text(source)}"]
        manifest = self.tmp / "dist" / "ferry.toml"
        manifest.parent.mkdir()
        manifest.write_text("\n".join(lines) + "\n")
        setup = manifest.parent / "setup.exe"
        harness.ferry("build", manifest, "-o", setup, "-q")  # no --stub: the builder chooses
        lzma_stub = (harness.BUILD_DIRS["win32"] / "ferry-stub-lzma.exe").read_bytes()
        self.assertEqual(setup.read_bytes()[:0x200], lzma_stub[:0x200])
        self.assertEqual(ww.inspect(setup)["stub_decoders"], "copy, lzma")
        shots = SHOTS / "lzma-wizard"
        walk = ww.run_wizard(self.wine, self.display, setup,
                             ["page", "shot:1-welcome", "next", "page", "next", "yes", "page",
                              "next", "page:End", "shot:2-end", "exit"], shots=shots, timeout=400)
        self.assertFalse(walk.timed_out, walk.stdout)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        for name, data in files:
            path = linux_root.joinpath(*name.split("\\"))
            self.assertEqual(path.read_bytes(), data, name)


if __name__ == "__main__":
    unittest.main()
