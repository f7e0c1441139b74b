"""The keyboard in the wizard: Enter presses the focused push button, else Next (or on
the End page, Exit), and Esc presses Exit, but never a button the page disabled: Enter
on the licence page does not accept the licence. (Windows' dialog manager sends IDOK for
Enter whatever the state of the buttons; Wine's does not when the default button is
disabled, so that case is sent to the frame as Windows would send it.)"""
import shutil
import unittest
import uuid

import harness
import wizard_walk as ww


class Keys(harness.DisplayTestCase):
    def walk(self, *steps, setup=None):
        """Runs the hello installer (or `setup`) under tests/win/wizard_driver.exe; returns
        the pages it reported and its output."""
        if setup is None:
            setup = self.tmp / "setup.exe"
            harness.ferry("build", harness.ROOT / "examples" / "hello" / "ferry.toml", "--stub",
                          self.stub(), "-q", "-o", setup)
        code, out, err = self.wine.run(harness.test_program("wizard_driver"),
                                       *harness.patience(60, self.arch),
                                       *steps, "--", self.wine.windows_path(setup),
                                       env=self.wine.env(DISPLAY=self.display.display),
                                       timeout=180)
        pages = [line[5:].strip() for line in out.splitlines() if line.startswith("PAGE ")]
        return pages, out

    def test_enter_presses_next_but_not_a_disabled_next(self):
        # Enter's IDOK on the licence page: before "I agree" it keeps the page, after it
        # it goes on.
        pages, out = self.walk("page", "key:enter", "page", "frame-command:1", "sleep:1500",
                               "look", "click:1002", "sleep:300", "frame-command:1", "page",
                               "exit", "yes", "ok")
        self.assertEqual(pages, ["Welcome", "License", "License", "Directory"], out)
        self.assertIn("EXIT 0", out)

    def test_escape_asks_to_exit(self):
        pages, out = self.walk("page", "key:escape", "no", "sleep:500", "key:escape", "yes", "ok")
        self.assertEqual(pages, ["Welcome"], out)
        boxes = [line for line in out.splitlines() if line.startswith("BOX ")]
        self.assertEqual(len(boxes), 3, out)  # asked twice, then told
        self.assertIn("EXIT 0", out)

    def folder_product(self):
        """`ferry build --dir` of a folder of headers, as a new vendor first tries it:
        nothing to view or launch. Returns: (installer, Linux install folder)."""
        tag = uuid.uuid4().hex[:8]
        source = self.tmp / "include"
        source.mkdir()
        for i in range(3):
            (source / f"part{i}.h").write_text(f"#pragma once\nint part{i}();\n")
        setup = self.tmp / "headers.exe"
        harness.ferry("build", "--dir", source, "--name", f"Headers {tag}", "--stub", self.stub(),
                      "-q", "-o", setup)
        folder = self.wine.drive_c / "Program Files" / f"Headers {tag}"
        self.addCleanup(shutil.rmtree, folder, True)
        uninstall = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Headers " + tag
        self.addCleanup(self.wine.reg, "delete", uninstall, "/f")
        return setup, folder

    def test_enter_on_every_page_installs_and_finishes(self):
        # A --dir build has the modern look: Enter on the End page presses Finish.
        setup, folder = self.folder_product()
        messages = ww.messages(setup)
        end_title = messages[6, 0]
        steps = []
        for _ in range(3):  # Welcome, Directory, Confirmation
            steps += ["page", "key:enter", "if-box:yes"]
        pages, out = self.walk(*steps, f"page:{end_title}", "look", "key:enter", setup=setup)
        self.assertEqual(pages[-2:], [end_title, end_title], out)
        self.assertIn("EXIT 0", out)
        self.assertEqual(sorted(p.name for p in folder.glob("*.h")), ["part0.h", "part1.h", "part2.h"])
        end = ww.Walk(out).pages[-1]
        # Nothing to view or launch: neither the View button, nor the launch box, nor
        # their texts.
        self.assertFalse(end.controls[1014].visible, out)
        self.assertFalse(end.controls[1015].visible, out)
        self.assertEqual((end.text(1001), end.text(1002)), ("", ""), out)
        self.assertEqual(end.buttons[ww.NEXT], (True, messages[8, 7]), out)
        self.assertEqual([messages[6, i] for i in (3, 4, 6, 7)], ["", "", "", ""])

    def test_enter_presses_the_focused_button(self):
        # Tab from Next to Exit on the Welcome page, then Enter: the quit question.
        pages, out = self.walk("page", "key:tab", "key:enter", "no", "sleep:300", "key:escape",
                               "yes", "ok")
        self.assertEqual(pages, ["Welcome"], out)
        self.assertEqual(len([line for line in out.splitlines() if line.startswith("BOX ")]), 3, out)
        self.assertIn("EXIT 0", out)


if __name__ == "__main__":
    unittest.main()
