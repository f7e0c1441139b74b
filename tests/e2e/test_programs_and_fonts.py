"""What an installer hands over to Windows once its files are in place: programs started
at the moments of the run (events 1 to 4, waiting, deleting them afterwards, asking
first, held back by a needed restart and started by the run after it), documents opened
with their associated program (an association the installer made, the End page's View
button), and TrueType fonts registered under the name the font file gives. Programs are
copies of tests/win/marker.exe, which writes one line per start to events.log."""
import json
import shutil
import struct
import textwrap
import time
import uuid
from pathlib import Path

import harness
import install_fixtures as fx
import test_wizard_run as wr
import wizard_walk as ww

FONTS_KEY = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"
IDNO = 7
VIEW_BUTTON = 1014


def read_events(path):
    """[(tag, current folder, arguments)] of the lines marker.exe wrote."""
    if not path.exists():
        return []
    return [tuple(line.split("|", 2)) for line in path.read_text().splitlines() if line]


def program_lines(name, event, tag, flags=(), args=""):
    """A [[variant.files]] entry: marker.exe installed as `name`, writing `tag`."""
    return textwrap.dedent(f"""\
        [[variant.files]]
        source = {ww.toml_text(harness.test_program("marker"))}
        name = "{name}"
        event = {event}
        run-args = '#InstallDir#\\events.log {tag}{" " + args if args else ""}'
        flags = {json.dumps(list(flags))}
        """)


def opener_lines(test, ext, kind):
    """marker.exe installed as opener.exe, and the association that makes it open
    documents of `ext` (type `kind`), writing "opened" and the document; the keys are
    removed when the test ends."""
    for key in ("." + ext, kind):
        test.addCleanup(test.wine.reg, "delete", "HKCR\\" + key, "/f")
    return program_lines("opener.exe", 0, "unused") + textwrap.dedent(f"""\
        [[variant.associations]]
        extension = "{ext}"
        type = "{kind}"
        description = "Ferry test document"
        program = "opener.exe"
        arguments = '#InstallDir#\\events.log opened'
        """)


class ProgramCase(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux, True)
        self.product = "Ferry Programs " + self.tag
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        + self.product, "/f")

    def manifest(self, variant_lines, silent=True):
        return (f'[product]\nname = "{self.product}"\n[setup]\nsilent = {str(silent).lower()}\n'
                f"[[variant]]\nfolder = '{self.folder}'\n" + variant_lines)

    def build(self, variant_lines, files=(), **options):
        """An installer of the Variant's lines, with `files` [(name, bytes)] beside its
        manifest."""
        dist = self.tmp / "dist"
        dist.mkdir(exist_ok=True)
        for name, data in files:
            (dist / name).write_bytes(data)
        return ww.build(self.manifest(variant_lines, **options), dist, stub=self.stub())

    def run_answering(self, setup, button):
        """Runs `setup` on a virtual display, answering every message box with `button`;
        returns answer_box's output."""
        with harness.Xvfb() as display:
            code, out, err = self.wine.run(harness.test_program("answer_box"), button, 120, setup,
                                           env=self.wine.env(DISPLAY=display.display), timeout=200)
        return out

    def events(self):
        return read_events(self.linux / "events.log")

    def wait_for_events(self, count, timeout=30):
        """The log once it holds `count` lines (programs started without waiting)."""
        deadline = time.time() + timeout
        while len(self.events()) < count and time.time() < deadline:
            time.sleep(0.2)
        return self.events()


class Events(ProgramCase):

    def test_events_in_order_with_wait_delete_and_ask(self):
        setup = self.build(
            program_lines("first.exe", 1, "first", ["wait"], "exit=3")
            + program_lines("asked.exe", 1, "asked", ["wait", "ask-before-run"])
            + program_lines("held.exe", 1, "held", ["wait", "after-restart"])
            + program_lines("page.exe", 2, "page", ["wait"])
            + program_lines("third.exe", 3, "third", ["wait", "delete-after-run"])
            + program_lines("launch.exe", 4, "launch"))
        out = self.run_answering(setup, IDNO)
        self.assertIn("EXIT 0", out)
        self.assertIn("BOX Do you want to run asked.exe?", out)
        # Waited-for programs in table and event order, each in the install folder; a
        # program's exit code is not the installer's. The question answered No skips its
        # program; a silent run has no End page (event 2); no restart holds "held" back.
        waited = [(t, f) for t, f, _ in self.events()[:3]]
        self.assertEqual(waited, [("first", self.folder), ("held", self.folder),
                                  ("third", self.folder)])
        self.assertEqual(self.events()[0][2], "exit=3")
        self.assertFalse((self.linux / "third.exe").exists(), "deleted after it ran")
        self.assertTrue((self.linux / "first.exe").exists())
        # The launched program is not waited for.
        self.assertEqual([t for t, _, _ in self.wait_for_events(4)], ["first", "held", "third", "launch"])

    def test_a_needed_restart_holds_programs_back_for_the_run_after_it(self):
        self.linux.mkdir(parents=True)
        busy = self.linux / "busy.dat"
        busy.write_bytes(b"old")
        setup = self.build(
            "[[variant.files]]\nsource = 'busy.dat'\n"
            + program_lines("now.exe", 1, "now", ["wait"])
            + program_lines("held.exe", 1, "held", ["wait", "after-restart"])
            + program_lines("third.exe", 3, "third", ["wait"])
            + program_lines("launch.exe", 4, "launch", ["wait"]),
            files=[("busy.dat", b"new content")])
        flag = self.tmp / "release"
        lock = self.wine.start(harness.test_program("lockfile"), self.wine.windows_path(busy),
                               self.wine.windows_path(flag))
        self.assertEqual(lock.stdout.readline().strip(), "locked")
        try:
            code, out, err = self.wine.run(setup, timeout=200)
        finally:
            flag.touch()
            lock.communicate(timeout=60)
        self.assertEqual(code, -2, err[-2000:])
        self.assertEqual([t for t, _, _ in self.events()], ["now"])
        # The copy the restart starts ends where the payload begins; /N turns the launch
        # off, and without it the launched program runs too.
        info = ww.inspect(setup)
        copy = self.tmp / "_inst1.exe"
        copy.write_bytes(setup.read_bytes()[:info["payload_start"]])
        for args, expected in [(["/N"], ["now", "held", "third"]),
                               ([], ["now", "held", "third", "launch"])]:
            with self.subTest(args=args):
                (self.linux / "events.log").write_text("now||\r\n")
                code, out, err = self.wine.run(copy, "/B1", *args, timeout=200)
                self.assertEqual(code, 0, err[-2000:])
                self.assertEqual([t for t, _, _ in self.events()], expected)
                self.assertEqual({f for t, f, _ in self.events()[1:]}, {self.folder})


class ScreenSaver(ProgramCase):

    def test_a_screen_saver_is_handed_to_the_display_settings(self):
        # Windows' rundll32 from the system folder, never one found beside the installer.
        (self.tmp / "dist").mkdir()
        (self.tmp / "dist" / "stars.scr").write_bytes(b"MZ" + bytes(1022))
        planted = self.tmp / "dist" / "rundll32.exe"
        shutil.copy(harness.test_program("marker"), planted)
        setup = self.build('[[variant.files]]\nsource = "stars.scr"\nflags = ["screen-saver"]\n')
        code, out, err = self.wine.run(setup, env=self.wine.env(WINEDEBUG="-all,+process"))
        self.assertEqual(code, 0, err[-2000:])
        started = [line for line in err.splitlines() if "InstallScreenSaver" in line]
        self.assertTrue(started, err[-3000:])
        line = started[0].replace("\\\\", "\\").lower()  # the trace doubles backslashes
        self.assertIn("\\system32\\rundll32.exe", line)
        self.assertIn(self.folder.lower() + "\\stars.scr", line)


class Associations(ProgramCase):

    def test_a_document_opens_with_the_program_its_association_names(self):
        ext = "fy" + self.tag[:6]
        kind = "Ferry.Test" + self.tag
        setup = self.build(
            opener_lines(self, ext, kind)
            + textwrap.dedent(f"""\
                [[variant.files]]
                source = "letter.{ext}"
                event = 1
                flags = ["view"]
                """), files=[(f"letter.{ext}", b"dear reader")])
        code, out, err = self.wine.run(setup, timeout=200)
        self.assertEqual(code, 0, err[-2000:])
        code, out = self.wine.reg("query", "HKCR\\" + kind + "\\shell\\open\\command", "/ve")
        self.assertIn(f'"{self.folder}\\opener.exe" {self.folder}\\events.log opened "%1"', out)
        code, out = self.wine.reg("query", "HKCR\\." + ext, "/ve")
        self.assertIn(kind, out)
        events = self.wait_for_events(1)
        self.assertEqual(len(events), 1, events)
        tag, _, document = events[0]
        self.assertEqual(tag, "opened")
        # The document arrives as one argument, whatever form of its path was passed.
        self.assertEqual(document.lower(), f"{self.folder}\\letter.{ext}".lower())


class EndPagePrograms(wr.WizardCase):

    def test_end_page_starts_its_programs_and_the_view_button_opens_the_document(self):
        log = self.linux_root / "events.log"
        ext = "fv" + self.tag[:6]
        kind = "Ferry.View" + self.tag
        readme = self.data_file("readme." + ext, b"read me")
        manifest = textwrap.dedent(f"""\
            [product]
            name = "Viewer {self.tag}"
            [[variant]]
            folder = '{self.root}'
            flags = ["show-view-button"]
            [[variant.files]]
            source = {ww.toml_text(readme)}
            event = 4
            flags = ["view"]
            """) + program_lines("page.exe", 2, "page", ["wait"]) + opener_lines(self, ext, kind)
        setup = self.build(manifest)
        walk = self.walk(setup, "page", "next", "page", "next", "yes", "page", "next", "page:End",
                         f"click:{VIEW_BUTTON}", "sleep:3000", "look", "exit")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        # Looked at again once the page has settled (event 2 runs while it is set up).
        self.assertTrue(walk.pages[-1].controls[VIEW_BUTTON].visible, walk.stdout)
        # Event 2 ran while the End page was set up; the button opened the document.
        events = read_events(log)
        self.assertEqual([t for t, _, _ in events], ["page", "opened"], events)
        self.assertEqual(events[1][2].lower(), f"{self.root}\\readme.{ext}".lower())


class Fonts(harness.WineTestCase):
    """Fonts are copies of a DejaVu font whose Macintosh full name is made unique, so
    that they never meet the prefix's own registered fonts."""

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.file_name = f"ferry{self.tag}.ttf"
        self.fonts = self.wine.drive_c / "windows" / "Fonts"
        self.addCleanup(lambda: (self.fonts / self.file_name).unlink(True))

    def font(self, source, prefix):
        """`source` with its Macintosh full name replaced by one as long, starting with
        `prefix` and this test's tag; returns (path, full name)."""
        data = bytearray(Path(DEJAVU, source).read_bytes())
        tables, = struct.unpack_from(">H", data, 4)
        for i in range(tables):
            tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
            if tag == b"name":
                break
        count, strings = struct.unpack_from(">HH", data, offset + 2)
        for j in range(count):
            platform, _, _, name_id, length, at = struct.unpack_from(">6H", data, offset + 6 + 12 * j)
            if platform == 1 and name_id == 4:
                name = (f"{prefix} {self.tag} " + "x" * length)[:length]
                data[offset + strings + at:offset + strings + at + length] = name.encode()
        path = self.tmp / (prefix + ".ttf")
        path.write_bytes(bytes(data))
        self.addCleanup(self.wine.reg, "delete", FONTS_KEY, "/v", name + " (TrueType)", "/f")
        return path, name

    def install(self, font_path, product, uninstaller=True):
        shutil.copy(font_path, self.tmp / self.file_name)
        (self.tmp / "image.exe").write_bytes(b"MZ" + bytes(4094))
        folder, linux = fx.install_folder(self.wine, self.tag + product)
        self.addCleanup(shutil.rmtree, linux, True)
        name = f"Ferry Fonts {self.tag} {product}"
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name, "/f")
        manifest = self.tmp / f"{product}.toml"
        manifest.write_text(textwrap.dedent(f"""\
            [product]
            name = "{name}"
            [setup]
            silent = true
            [[variant]]
            folder = '{folder}'
            uninstaller = {{ image = "image.exe" }}
            [[variant.files]]
            source = "{self.file_name}"
            destination = "fonts"
            """))
        setup = self.tmp / f"{product}.exe"
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        code, out, err = self.wine.run(setup, timeout=200)
        self.assertEqual(code, 0, err[-2000:])
        return fx.read_log(linux / "Uninstall.exe", 4096)

    def registered(self, full_name):
        code, out = self.wine.reg("query", FONTS_KEY, "/v", full_name + " (TrueType)")
        return out.split("REG_SZ")[-1].strip() if code == 0 else None

    def test_a_font_is_registered_by_its_full_name_and_unregistered_when_replaced(self):
        first, first_name = self.font("DejaVuSansCondensed-BoldOblique.ttf", "Ferry Sans")
        second, second_name = self.font("DejaVuSerifCondensed-Italic.ttf", "Ferry Serif")
        records = self.install(first, "one")
        self.assertEqual(self.registered(first_name), self.file_name)
        self.assertEqual((self.fonts / self.file_name).read_bytes(), first.read_bytes())
        files = fx.file_records(next(body for t, _, body in records if t == 0x1235))
        self.assertIn((self.file_name, 0x02), [(n, f) for _, n, f in files])
        # A second product brings another font under the same file name: the first one's
        # value goes before the file is replaced, and the already present font is not
        # listed for its uninstaller.
        records = self.install(second, "two")
        self.assertIsNone(self.registered(first_name))
        self.assertEqual(self.registered(second_name), self.file_name)
        self.assertEqual((self.fonts / self.file_name).read_bytes(), second.read_bytes())
        files = fx.file_records(next(body for t, _, body in records if t == 0x1235))
        self.assertNotIn(self.file_name, [n for _, n, _ in files])


if __name__ == "__main__":
    import unittest
    unittest.main()
