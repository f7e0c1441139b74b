"""The wizard run by a person: tests/win/wizard_driver.exe walks installers made by the
builder under Xvfb, reads every page, presses the buttons, answers the questions, and
the tests check the pages, the questions, the files and the exit code."""
import os
import shutil
import struct
import subprocess
import unittest
import uuid
from pathlib import Path

import harness
import wizard_walk as ww
from wizard_walk import BACK, EXIT, NEXT, plain

SHOTS = harness.ROOT / "build" / "shots"
HELLO = harness.ROOT / "examples" / "hello"
PAGE_PREVIEW = 0x143B


def temporaries(folder):
    return sorted(p.name for p in Path(folder).rglob("*.$$*"))


class WizardCase(harness.DisplayTestCase):
    """One Xvfb display per class; each test gets an install folder on drive C:."""

    def setUp(self):
        super().setUp()
        (SHOTS / (self.id().rsplit(".", 1)[-1] + ".log")).unlink(missing_ok=True)
        self.tag = uuid.uuid4().hex[:10]
        self.root = "C:\\ferry-e2e\\" + self.tag
        self.linux_root = self.wine.drive_c / "ferry-e2e" / self.tag
        self.addCleanup(shutil.rmtree, self.linux_root, True)

    def linux(self, windows_path):
        """The Linux path of a path on drive C:."""
        return self.wine.drive_c / Path(*windows_path[3:].split("\\"))

    def data_file(self, name, data):
        """The source of entry `name` ("docs\\readme.txt" lies in src/docs/)."""
        path = self.tmp / "src" / Path(*name.split("\\"))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
        return path

    def product(self, files, folder=None, name="Walker", license=None, setup="", variant="",
                package='method = "zlib"'):
        """A one-Variant manifest: `files` is [(name, bytes)], installed into `folder`."""
        lines = ["[product]", f"name = {ww.toml_text(name)}"]
        if license is not None:
            lines.append(f"license = {ww.toml_text(self.data_file('license.txt', license))}")
        lines += ["[package]", package, "[setup]", setup, "[[variant]]",
                  f"folder = {ww.toml_text(folder or self.root)}", variant]
        lines += self.file_lines(files)
        return "\n".join(lines) + "\n"

    def file_lines(self, files):
        """Manifest lines of [(name, bytes)] or [(name, bytes, more lines)]."""
        lines = []
        for name, data, *more in files:
            lines += ["[[variant.files]]", f"source = {ww.toml_text(self.data_file(name, data))}",
                      f"name = {ww.toml_text(name)}", *more]
        return lines

    def build(self, manifest, name="setup.exe", extra=()):
        return ww.build(manifest, self.tmp / "dist", name, stub=self.stub(), extra=extra)

    def walk(self, setup, *steps, args=(), **options):
        walk = ww.run_wizard(self.wine, self.display, setup, steps, *args, **options)
        # What the driver saw, kept for reading after a failure.
        SHOTS.mkdir(parents=True, exist_ok=True)
        with open(SHOTS / (self.id().rsplit(".", 1)[-1] + ".log"), "a") as log:
            log.write(walk.stdout + "\n")
        self.assertFalse(walk.timed_out, walk.stdout)
        self.assertIsNone(walk.failed_step, walk.stdout)
        return walk

    def assert_installed(self, folder, files):
        for name, data, *_ in files:
            path = self.linux(folder + "\\" + name)
            self.assertTrue(path.is_file(), path)
            self.assertEqual(path.read_bytes(), data, name)
        self.assertEqual(temporaries(self.linux(folder)), [])


class DefaultWalk(WizardCase):
    """Welcome, License, Directory, Confirmation, Installing and End, forward and back."""

    def test_walk_forward_and_back_then_install(self):
        # Hello's own pictures and licence, and thousands of small files that keep the
        # Installing page up for some seconds (each file is a step of its own, so a fast
        # disk does not shorten it much), long enough to read it and take its picture.
        # Hello to launch and its readme to view: the End page offers both.
        files = [("hello.exe", (harness.BUILD_DIRS["win32"] / "examples/hello/hello.exe").read_bytes(),
                  "event = 4"),
                 ("docs\\readme.txt", (HELLO / "readme.txt").read_bytes(), 'flags = ["view"]',
                  "event = 4")]
        files += [(f"data\\part{i:04}.txt", f"part {i}\n".encode() * 40) for i in range(3000)]
        folder = "C:\\ferry-e2e\\Hello"
        shutil.rmtree(self.linux(folder), True)
        self.addCleanup(shutil.rmtree, self.linux(folder), True)
        licence = (HELLO / "license.txt").read_bytes()
        manifest = self.product(
            files, folder=folder, name="Hello", license=licence,
            package=f'method = "zlib"\nside-bitmaps = [{ww.toml_text(HELLO / "side.png")}, '
                    f'{ww.toml_text(HELLO / "banner.bmp")}]',
            setup='flags = ["full-screen", "gradient", "overlapped-window", "align-right", '
                  '"align-bottom"]\nback-color-top = "#000080"\nback-color-bottom = "#000000"\n'
                  'side-picture = 1\nbanner-picture = 2\n'
                  f'[layouts.welcome]\nside-color = "#0C2530"\n[layouts.end]\nside-color = "#0C2530"\n'
                  f'[[background]]\npicture = {ww.toml_text(HELLO / "emblem.png")}')
        setup = self.build(manifest)
        text = ww.messages(setup)
        shots = SHOTS / "walk"
        shutil.rmtree(shots, True)
        walk = self.walk(
            setup,
            "page", "shot:1-welcome",
            "next", "page", "shot:2-license",
            "click:1002", "look",                    # I agree: Next enabled
            "click:1003", "look",                    # I do not agree: disabled again
            "back", "page",                          # Welcome
            "next", "page",                          # License again, starting on "I do not agree"
            "click:1002", "next", "page", "shot:3-directory",
            "next", "yes", "page", "shot:4-confirmation",   # 7.6: create the folder
            "back", "page", "back", "page",          # Directory, License
            "click:1002", "next", "page", "next", "page",   # Directory, Confirmation
            "next", "page", "shot:5-installing",
            "page", "shot:6-end",
            "click:1015", "exit", shots=shots, timeout=120)   # no launch of Hello

        self.assertEqual(walk.titles(), [
            "Welcome", "License", "License", "License", "Welcome", "License", "Directory",
            "Confirmation", "Directory", "License", "Directory", "Confirmation", "Installing",
            "End"])
        welcome, license_page, agreed, disagreed, _, again, directory, confirmation, \
            directory_again, license_again, _, _, installing, end = walk.pages
        caption = {BACK: text[8, 0], NEXT: text[8, 1], EXIT: text[8, 2]}

        def buttons(back, next_, exit_, next_caption=None):
            return {BACK: (back, caption[BACK]), NEXT: (next_, next_caption or caption[NEXT]),
                    EXIT: (exit_, caption[EXIT])}

        # Welcome: its four texts, no banner, Back never enabled.
        self.assertEqual(welcome.shown(), {1000 + i: plain(text[0, 2 + i]) for i in range(4)})
        self.assertEqual(welcome.banner, {})
        self.assertEqual(welcome.buttons, buttons(False, True, True))

        # License: the licence text, "I do not agree" chosen and Next disabled every time
        # the page is shown; the choice enables and disables Next.
        self.assertEqual(license_page.banner, {1046: text[2, 0], 1047: text[2, 1]})
        self.assertEqual(license_page.text(1000), plain(text[2, 2]))
        self.assertEqual(license_page.text(1001), licence.decode().replace("\r\n", "\n").strip("\n"))
        self.assertEqual(license_page.text(1002), text[2, 4])
        self.assertEqual(license_page.text(1003), text[2, 5])
        for page, agree in [(license_page, False), (agreed, True), (disagreed, False),
                            (again, False), (license_again, False)]:
            self.assertEqual((page.controls[1002].checked, page.controls[1003].checked),
                             (agree, not agree))
            self.assertEqual(page.buttons, buttons(True, agree, True))

        # Directory: the folder without a trailing backslash, the browse button, the space
        # labels and figures; the folder is still there after coming back.
        self.assertEqual(directory.banner, {1046: text[3, 0], 1047: text[3, 1]})
        self.assertEqual({i: directory.text(i) for i in (1001, 1002, 1003)},
                         {1001 + i: plain(text[3, 3 + i]) for i in range(3)})
        self.assertEqual(directory.text(1004), folder)
        self.assertEqual(directory.text(1005), "...")
        self.assertEqual((directory.text(1017), directory.text(1018)), (text[3, 6], text[3, 7]))
        needed = sum((len(d) + 4095) // 4096 * 4096 for _, d, *_ in files)
        self.assertEqual(directory.text(1016), text[3, 8].replace("%d", str((needed + 1048575) >> 20)))
        self.assertRegex(directory.text(1019), r"^\d+ Mb$")
        self.assertEqual(directory.buttons, buttons(True, True, True))
        self.assertEqual(directory_again.text(1004), folder)

        # Confirmation: the folder in 4.3, Next captioned Start.
        self.assertEqual(confirmation.banner, {1046: text[4, 0], 1047: text[4, 1]})
        self.assertEqual(confirmation.text(1001), plain(text[4, 3]).replace("%s", folder))
        self.assertEqual(confirmation.buttons, buttons(True, True, True, text[8, 3]))

        # Installing: only Cancel enabled; a file name and a percentage while it runs.
        self.assertEqual(installing.banner, {1046: text[5, 0], 1047: text[5, 1]})
        self.assertEqual(installing.text(1000), plain(text[5, 2]))
        self.assertEqual(installing.text(1001), plain(text[5, 3]))
        self.assertEqual(installing.controls[1009].cls, "msctls_progress32")
        self.assertRegex(installing.text(1010), r"^\d{1,3}%$")
        self.assertEqual(installing.buttons,
                         {BACK: (False, caption[BACK]), NEXT: (False, caption[NEXT]),
                          EXIT: (True, text[8, 5])})

        # End: the success text, the view button and the launch check box; only Exit.
        self.assertEqual(end.text(1000), plain(text[6, 2]))
        self.assertEqual(end.text(1003), "")
        self.assertEqual((end.controls[1014].visible, end.text(1014)), (True, text[6, 6]))
        self.assertEqual((end.controls[1015].visible, end.text(1015)), (True, text[6, 7]))
        self.assertEqual(end.buttons, buttons(False, False, True))

        self.assertEqual(walk.boxes, [(text[7, 0], text[7, 6])])
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assert_installed(folder, files)
        self.save_shots(walk, shots)

    def save_shots(self, walk, shots):
        """Each screenshot as a PNG, and a copy cut to the frame (the README's pictures)."""
        for windows_path, (left, top, right, bottom) in walk.shots:
            bmp = shots / windows_path.rsplit("\\", 1)[1]
            subprocess.run(["convert", str(bmp), str(bmp.with_suffix(".png"))], check=True)
            if right > left:
                subprocess.run(["convert", str(bmp), "-crop",
                                f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                                str(shots / (bmp.stem + "-frame.png"))], check=True)
            bmp.unlink()



    def test_modern_wizard_installs_and_finishes(self):
        # A windowed wizard in the modern wording: Install on the Ready page, Finish on the
        # End page with Cancel greyed, and the folder question answered through a message
        # box owned by the window. Enough small files keep the Installing page up to be
        # seen on the way.
        files = [(f"data\\part{i:04}.txt", f"part {i}\n".encode() * 40) for i in range(1500)]
        setup = self.build(self.product(files, name="Modern", setup='style = "modern"'))
        text = ww.messages(setup)
        walk = self.walk(setup, "page", "next", "page", "next", "yes", "page", "next",
                         "page", "page", "next")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        welcome, directory, ready, installing, end = walk.pages
        self.assertEqual(walk.boxes, [(text[7, 0], text[7, 6])])
        self.assertEqual(text[7, 0], "Modern Setup")
        self.assertEqual(welcome.buttons, {BACK: (False, "< &Back"), NEXT: (True, "&Next >"),
                                           EXIT: (True, "Cancel")})
        self.assertEqual(directory.banner, {1046: "Destination Folder",
                                            1047: "Where should Modern be installed?"})
        self.assertEqual(ready.buttons[NEXT], (True, "&Install"))
        self.assertEqual(installing.banner[1046], "Installing")
        self.assertEqual(end.buttons, {BACK: (False, "< &Back"), NEXT: (True, "&Finish"),
                                       EXIT: (False, "Cancel")})
        self.assertEqual(end.text(1000), plain(text[6, 2]))
        self.assert_installed(self.root, files)


class ExitAndDirectory(WizardCase):
    """Leaving before the installation, and the checks of the Directory page."""

    def small_product(self, folder, **options):
        files = [("app.txt", b"application")]
        return files, self.build(self.product(files, folder=folder, **options))

    def test_exit_asks_and_no_keeps_the_page(self):
        folder = self.root + "\\app"
        _, setup = self.small_product(folder)
        text = ww.messages(setup)
        quit_asked = (text[7, 0], text[7, 14])
        told = (text[7, 0], text[7, 15])
        cases = {
            "Welcome": ["page", "exit", "no", "look", "exit", "yes", "ok"],
            "Directory": ["page", "next", "page", "exit", "no", "look", "exit", "yes", "ok"],
        }
        for page, steps in cases.items():
            with self.subTest(page=page):
                walk = self.walk(setup, *steps)
                self.assertEqual(walk.titles()[-2:], [page, page])
                self.assertEqual(walk.boxes, [quit_asked, quit_asked, told])
                self.assertEqual(walk.exit_code, 0)
                self.assertFalse(self.linux(folder).exists())

    def test_folder_checks_on_next(self):
        folder = self.root + "\\app"
        _, setup = self.small_product(folder)
        text = ww.messages(setup)
        walk = self.walk(
            setup, "page", "next", "page",
            "type:", "next", "ok", "look",                       # empty: 7.5
            "type:\\\\server\\share\\x", "next", "yes", "ok", "look",  # cannot be made: 7.6, 7.5
            "type:" + folder + "\\", "next", "no", "look",       # creation declined: stays
            "next", "yes", "page",                               # created: Confirmation
            "exit", "yes", "ok")
        self.assertEqual(walk.titles(), ["Welcome"] + ["Directory"] * 4 + ["Confirmation"])
        invalid, create = (text[7, 0], text[7, 5]), (text[7, 0], text[7, 6])
        self.assertEqual(walk.boxes[:5], [invalid, create, invalid, create, create])
        self.assertEqual(walk.pages[2].text(1004), "")
        self.assertEqual(walk.pages[3].text(1004), "\\\\server\\share\\x")
        self.assertEqual(walk.pages[4].text(1004), folder + "\\")
        # Shown without the trailing backslash it was typed with.
        self.assertEqual(walk.pages[5].text(1001), plain(text[4, 3]).replace("%s", folder))
        self.assertTrue(self.linux(folder).is_dir())
        self.assertEqual(list(self.linux(folder).iterdir()), [])

    def test_required_file(self):
        required = self.root + "\\keys"
        _, setup = self.small_product(
            self.root + "\\app", setup=f"required-file = {ww.toml_text(required + chr(92) + '*.key')}")
        text = ww.messages(setup)
        steps = ["page", "next", "page", "next"]
        # The folder is checked (and made) first, then the required file.
        missing = self.walk(setup, *steps, "yes", "ok", "look", "exit", "yes", "ok")
        self.assertEqual(missing.boxes[:2], [(text[7, 0], text[7, 6]), (text[7, 0], text[7, 35])])
        self.assertEqual(missing.titles(), ["Welcome", "Directory", "Directory"])

        self.linux(required).mkdir(parents=True)
        (self.linux(required) / "site.key").write_bytes(b"key")
        present = self.walk(setup, *steps, "page", "exit", "yes", "ok")
        self.assertEqual(present.titles(), ["Welcome", "Directory", "Confirmation"])
        self.assertEqual(present.boxes[0], (text[7, 0], text[7, 14]))

    @unittest.skipUnless(os.geteuid() == 0, "mounting needs root")
    def test_full_disk_asks_and_no_keeps_the_page(self):
        mount = self.small_drive("n")
        files = [("big.bin", os.urandom(3 << 20))]
        # Without an uninstaller the space needed is this one file's, to the megabyte.
        setup = self.build(self.product(files, folder="N:\\app", variant="uninstaller = false"))
        text = ww.messages(setup)
        walk = self.walk(setup, "page", "next", "page", "next", "yes", "no", "look",
                         "next", "yes", "page", "exit", "yes", "ok")
        short = (text[7, 0], text[7, 11])
        self.assertEqual(walk.boxes[:3], [(text[7, 0], text[7, 6]), short, short])
        self.assertEqual(walk.titles(), ["Welcome", "Directory", "Directory", "Confirmation"])
        directory = walk.pages[1]
        self.assertEqual(directory.text(1016), text[3, 8].replace("%d", "3"))
        self.assertEqual(directory.text(1019), text[3, 8].replace("%d", "1"))
        self.assertEqual([p for p in mount.rglob("*") if p.is_file()], [])

    def test_browse_returns_a_folder_into_the_field(self):
        inner = self.root + "\\picked\\inner"
        self.linux(inner).mkdir(parents=True)
        _, setup = self.small_product(self.root + "\\app")
        text = ww.messages(setup)
        walk = self.walk(
            setup, "page", "next", "page",
            "type:" + inner, "click:1005", "folder:select:" + self.root + "\\picked", "folder:ok",
            "look",
            "click:1005", "folder:cancel", "look",
            "type:", "click:1005", "folder:cancel", "look",
            "exit", "yes", "ok")
        # Opened with OK enabled for the existing folder of the field; another folder
        # chosen in the tree comes back into the field. (Wine's browser does not show the
        # preselected folder in its tree, so only the OK state tells that it was taken.)
        self.assertEqual(len(walk.browsers), 4)
        for caption, _, texts in walk.browsers:
            self.assertIn(text[7, 1], texts)
        self.assertTrue(walk.browsers[0][1])
        self.assertEqual(walk.pages[2].text(1004), self.root + "\\picked")
        # Cancel leaves the field as it was, the picked folder or nothing.
        self.assertEqual(walk.pages[3].text(1004), self.root + "\\picked")
        self.assertEqual(walk.pages[4].text(1004), "")


class VersionPage(WizardCase):
    """Two Variants: each keeps its own folder across switches; the chosen one installs."""

    def test_each_variant_keeps_its_folder_and_the_chosen_one_installs(self):
        first = [("complete.txt", b"the complete edition")]
        second = [("viewer.txt", b"the viewer"), ("bin\\view.dat", os.urandom(2000))]
        typed = self.root + "\\typed-viewer"
        manifest = self.product(first, folder=self.root + "\\complete") + "\n".join([
            "[[variant]]", 'name = "Viewer only"', f"folder = {ww.toml_text(self.root + chr(92) + 'viewer')}",
            "[variant.messages]", '"10.1" = "Choose the viewer or the whole product."',
            *self.file_lines(second)]) + "\n"
        manifest = manifest.replace("[[variant]]\n", '[[variant]]\nname = "Complete"\n', 1)
        setup = self.build(manifest)
        text = ww.messages(setup)
        walk = self.walk(
            setup, "page", "next", "page",                  # Welcome, Version
            "click:1022", "look", "next", "page",            # Viewer only; its Directory
            "type:" + typed, "back", "page",                 # Version
            "click:1021", "look", "next", "page", "back", "page",   # Complete's Directory
            "click:1022", "next", "page",                    # Viewer only: the typed folder
            "next", "yes", "page", "next", "page:End", "exit")
        self.assertEqual(walk.titles(), [
            "Welcome", "Version", "Version", "Directory", "Version", "Version", "Directory",
            "Version", "Directory", "Confirmation", "End"])
        version = walk.pages[1]
        self.assertEqual((version.text(1021), version.text(1022)), ("Complete", "Viewer only"))
        self.assertEqual((version.controls[1021].checked, version.controls[1022].checked), (True, False))
        self.assertEqual(version.banner[1047], text[10, 1])
        viewer = walk.pages[2]
        self.assertEqual((viewer.controls[1021].checked, viewer.controls[1022].checked), (False, True))
        self.assertEqual(viewer.banner[1047], "Choose the viewer or the whole product.")
        self.assertEqual(walk.pages[3].text(1004), self.root + "\\viewer")
        self.assertEqual(walk.pages[5].banner[1047], text[10, 1])
        self.assertEqual(walk.pages[6].text(1004), self.root + "\\complete")
        self.assertEqual(walk.pages[8].text(1004), typed)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assert_installed(typed, second)
        self.assertEqual(sorted(p.name for p in self.linux_root.iterdir()), ["typed-viewer"])


class CancelAndFailure(WizardCase):
    """An installation that is cancelled, and one that fails on damaged data."""

    def test_cancel_during_a_large_file(self):
        files = [("first.txt", b"installed before the large file"),
                 ("large.bin", os.urandom(200 << 20)), ("after.txt", b"installed last")]
        image = self.data_file("uninstaller.exe", b"MZ" + bytes(4094))
        manifest = self.product(files, variant=f'uninstaller = {{ image = {ww.toml_text(image)} }}')
        setup = self.build(manifest)
        text = ww.messages(setup)
        cancel, told = (text[7, 0], text[7, 13]), (text[7, 0], text[7, 15])
        to_installing = ["page", "next", "page", "next", "yes", "page", "next", "page"]

        # No: the installation goes on to the End page.
        walk = self.walk(setup, *to_installing, "exit", "no", "page:End", "exit", timeout=180)
        self.assertEqual(walk.boxes[1:], [cancel])
        self.assertEqual(walk.pages[-1].text(1000), plain(text[6, 2]))
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assert_installed(self.root, files)

        # Yes, in the middle of the large file: the wizard ends there, without the End page.
        shutil.rmtree(self.linux_root)
        walk = self.walk(setup, *to_installing, "exit", "yes", "ok", timeout=180)
        self.assertEqual(walk.titles(), ["Welcome", "Directory", "Confirmation", "Installing"])
        self.assertEqual(walk.boxes[1:], [cancel, told])
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        installed = sorted(p.name for p in self.linux_root.iterdir())
        self.assertIn("first.txt", installed)
        self.assertNotIn("large.bin", installed)
        self.assertNotIn("after.txt", installed)
        self.assertEqual(temporaries(self.linux_root), [])

    def test_exit_after_a_cancel_disabling_entry_asks_only_whether_to_leave(self):
        # Once the first file (flagged) is installed the installation cannot be cancelled:
        # Exit asks 7.14 (leave the wizard?) instead of 7.13 (cancel the installation?).
        files = [("first.txt", b"no cancel after me", 'flags = ["cancel-disabled-after"]'),
                 ("large.bin", os.urandom(100 << 20)), ("after.txt", b"installed last")]
        setup = self.build(self.product(files))
        text = ww.messages(setup)
        to_installing = ["page", "next", "page", "next", "yes", "page", "next", "page:Installing"]
        walk = self.walk(setup, *to_installing, "exit", "no", "page:End", "exit", timeout=180)
        self.assertEqual(walk.boxes[1:], [(text[7, 0], text[7, 14])], walk.stdout)
        self.assertEqual(walk.pages[-1].text(1000), plain(text[6, 2]))
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assert_installed(self.root, files)

    def test_damaged_stream_shows_the_failure_text_on_the_end_page(self):
        files = [("good.txt", b"fine"), ("damaged.txt", b"text that compresses well " * 4000),
                 ("later.txt", b"after")]
        setup = self.build(self.product(files))
        info = ww.inspect(setup)
        entry = next(e for e in info["variants"][0]["files"] if e["name"] == "damaged.txt")
        data = bytearray(setup.read_bytes())
        middle = info["payload_start"] + entry["payload_offset"] + entry["stored_size"] // 2
        for i in range(middle, middle + 8):
            data[i] ^= 0xA5
        setup.write_bytes(data)
        text = ww.messages(setup)
        walk = self.walk(setup, "page", "next", "page", "next", "yes", "page", "next",
                         "page:End", "exit")
        self.assertEqual(walk.titles()[-2:], ["Confirmation", "End"])
        end = walk.pages[-1]
        reason = plain(text[6, 5]).replace("%s", plain(text[7, 31]))
        self.assertEqual(end.text(1000), reason)
        self.assertEqual({i: end.controls[i].visible for i in (1001, 1002, 1014, 1015)},
                         {1001: False, 1002: False, 1014: False, 1015: False})
        self.assertEqual(end.buttons[EXIT], (True, text[8, 2]))
        self.assertEqual(walk.exit_code, 31)
        self.assertEqual((self.linux_root / "good.txt").read_bytes(), b"fine")
        self.assertFalse((self.linux_root / "damaged.txt").exists())
        self.assertEqual(temporaries(self.linux_root), [])



class InstallBeforeEnd(WizardCase):
    """A sequence without the Installing page installs when the End page comes, when the
    Variant asks for it."""

    def test_end_page_installs_first(self):
        files = [("a.txt", b"installed on the way to the End page")]
        for flags, installed in (('["install-before-end", "page-name-in-title"]', True),
                                 ('["page-name-in-title"]', False)):
            with self.subTest(flags=flags):
                shutil.rmtree(self.linux_root, True)
                variant = f'pages = ["welcome", "end"]\nflags2 = {flags}'
                setup = self.build(self.product(files, variant=variant))
                text = ww.messages(setup)
                walk = self.walk(setup, "page", "next", "if-box:yes", "page", "exit")
                self.assertEqual(walk.titles(), ["Welcome", "End"], walk.stdout)
                self.assertEqual(walk.exit_code, 0, walk.stdout)
                self.assertEqual((self.linux_root / "a.txt").exists(), installed)
                if installed:
                    self.assertEqual(walk.pages[-1].text(1000), plain(text[6, 2]))


class LargeDisks(WizardCase):
    """Free space past 2 and 4 TiB: shown as it is, and still a figure (a 32-bit count of
    KB turned negative from 2 TiB, which skipped the space test, and stopped at 4 TiB)."""

    def test_directory_page_shows_the_space_of_a_large_disk(self):
        for letter, size, megabytes in (("t", "3t", 3 << 20), ("u", "5t", 5 << 20)):
            with self.subTest(size=size):
                self.small_drive(letter, size)
                setup = self.build(self.product([("a.txt", b"a")], folder=f"{letter.upper()}:\\app"),
                                   name=f"setup-{letter}.exe")
                text = ww.messages(setup)
                walk = self.walk(setup, "page", "next", "page", "exit", "yes", "ok")
                directory = walk.pages[-1]
                self.assertEqual(walk.titles()[-1], "Directory", walk.stdout)
                self.assertEqual(directory.text(1019), text[3, 8].replace("%d", str(megabytes)))


class RestartAndPreview(WizardCase):
    """The restart prompt after the wizard, preview mode and /V."""

    def test_file_in_use_brings_the_restart_prompt(self):
        self.linux_root.mkdir(parents=True)
        target = self.linux_root / "engine.dll"
        target.write_bytes(b"old engine")
        self.lock(target)
        files = [("engine.dll", b"new engine" * 100), ("other.txt", b"other")]
        setup = self.build(self.product(files))
        text = ww.messages(setup)
        steps = ["page", "next", "page", "next", "page", "next", "page:End", "exit"]
        prompt = (text[7, 0], plain(text[6, 8]))
        for answer, label in [("cancel", "Exit"), ("ok", "Restart")]:
            with self.subTest(answer=label):
                walk = self.walk(setup, *steps, answer, session=True)
                end = walk.pages[-1]
                self.assertEqual(end.text(1000), plain(text[6, 2]))
                self.assertFalse(end.controls[1015].visible)   # no launch while a restart is due
                self.assertEqual(walk.boxes, [prompt])
                self.assertEqual(walk.exit_code, -2)
                self.assertEqual(target.read_bytes(), b"old engine")
                # Restart asks Windows to end the session; the driver's window refuses.
                self.assertEqual(bool(walk.end_session), answer == "ok", walk.stdout)

    def test_preview_shows_one_page_and_installs_nothing(self):
        files = [("app.txt", b"application")]
        setup = self.build(self.product(files, folder=self.root + "\\app"))
        text = ww.messages(setup)
        cases = [(0, "Welcome", "exit"), (3, "Directory", "next"), (5, "Installing", "exit")]
        for kind, title, button in cases:
            with self.subTest(page=title):
                preview = ww.with_record(setup, PAGE_PREVIEW, struct.pack("<HH", kind, 0),
                                         self.tmp / f"preview-{kind}.exe")
                walk = self.walk(preview, "page", button)
                self.assertEqual(walk.titles(), [title])
                self.assertEqual(walk.boxes, [])
                self.assertEqual(walk.exit_code, 0)
                self.assertFalse(self.linux_root.exists())
                if kind == 5:
                    self.assertEqual(walk.pages[0].buttons[EXIT], (True, text[8, 5]))

    def test_v_switch_shows_the_wizard_of_a_silent_package(self):
        files = [("app.txt", b"application")]
        setup = self.build(self.product(files), extra=("--silent",))
        walk = self.walk(setup, "page", "next", "page", "next", "yes", "page", "next",
                         "page:End", "exit", args=("/V",))
        self.assertEqual(walk.titles()[:3], ["Welcome", "Directory", "Confirmation"])
        self.assertEqual(walk.titles()[-1], "End")
        self.assertEqual(walk.exit_code, 0)
        self.assert_installed(self.root, files)


if __name__ == "__main__":
    unittest.main()
