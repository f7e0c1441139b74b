"""The keyboard in the wizard: Enter presses Next and Esc presses Exit, as the dialog
manager makes IDOK and IDCANCEL of them, but never a button the page disabled: Enter on
the licence page does not accept the licence. (Windows' dialog manager sends IDOK for
Enter whatever the state of the buttons; Wine's does not when the default button is
disabled, so that case is sent to the frame as Windows would send it.)"""
import unittest

import harness


class Keys(harness.DisplayTestCase):
    def walk(self, *steps):
        """Runs the hello installer under tests/win/wizard_driver.exe; returns the pages it
        reported and its output."""
        setup = self.tmp / "setup.exe"
        harness.ferry("build", harness.ROOT / "examples" / "hello" / "ferry.toml", "--stub",
                      self.stub(), "-q", "-o", setup)
        code, out, err = self.wine.run(harness.test_program("wizard_driver"), "--timeout", "60",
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


if __name__ == "__main__":
    unittest.main()
