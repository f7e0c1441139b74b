"""The switches package managers and deployment tools use (--silent, --dir, --variant,
--log, --no-restart, --restart-exit-code, --cancel-exit-code, --help and /?), the run log
they read afterwards, and the uninstaller's --silent and --log, under Wine."""
import shutil
import subprocess
import unittest
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww
from wizard_walk import plain

SHOTS = harness.ROOT / "build" / "shots" / "automation"
UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
FILES = [("hello.txt", b"hello from the switches test"), ("docs\\read-me.txt", b"read me")]


def log_lines(path):
    return path.read_bytes().decode("latin-1").split("\r\n")


class AutomationCase(harness.DisplayTestCase):
    """One Xvfb display per class; each test gets a folder on drive C: and a product of
    its own."""

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.root = "C:\\ferry-e2e\\" + self.tag
        self.linux_root = self.wine.drive_c / "ferry-e2e" / self.tag
        self.linux_root.mkdir(parents=True)
        self.addCleanup(shutil.rmtree, self.linux_root, True)
        self.name = "Switches " + self.tag
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + self.name, "/f")

    def linux(self, windows_path):
        return self.wine.drive_c.joinpath(*windows_path[3:].split("\\"))

    def wizard_product(self, setup="", variants=1, pages=None):
        """A builder-made installer with a wizard (the default pages, or `pages`),
        installing FILES into <root>\\default (Variant 1) or <root>\\v<n>."""
        lines = ["[product]", f"name = {ww.toml_text(self.name)}", "[setup]", setup]
        for v in range(1, variants + 1):
            folder = self.root + ("\\default" if v == 1 else f"\\v{v}")
            lines += ["[[variant]]", f"name = \"V{v}\"", f"folder = {ww.toml_text(folder)}"]
            if pages:
                lines.append("pages = [" + ", ".join(f'"{p}"' for p in pages) + "]")
            lines += ww.file_entries(self.tmp / "src", FILES)
        # The uninstaller of the stub's own build: a 32-bit one would see another view of
        # HKLM\Software than the 64-bit twin that installed.
        uninstaller = harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", self.tmp / "dist", stub=self.stub(),
                        extra=("--uninstaller", uninstaller))

    def run_setup(self, setup, *args, steps=(), session=False):
        walk = ww.run_wizard(self.wine, self.display, setup, steps, *args, session=session)
        self.assertFalse(walk.timed_out, walk.stdout)
        self.assertIsNone(walk.failed_step, walk.stdout)
        return walk

    def assert_installed(self, folder):
        for name, data in FILES:
            self.assertEqual(self.linux(folder + "\\" + name).read_bytes(), data, name)


class SilentInstall(AutomationCase):

    def test_winget_style_silent_install_into_a_chosen_folder_with_a_log_then_uninstall(self):
        setup = self.wizard_product()
        # A space and a '-' in both paths; each '-' or '/' inside a value must stay there.
        folder = self.root + "\\My -App\\x-/V"
        log = self.linux_root / "logs -x" / "setup log.txt"
        log.parent.mkdir()
        log_path = self.root + "\\logs -x\\setup log.txt"
        walk = self.run_setup(setup, "--silent", f"--dir={folder}", f"--log={log_path}",
                              "/N")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual((walk.pages, walk.boxes), ([], []))   # no wizard, no question
        self.assert_installed(self.root + "\\My -App\\x-\\V")
        self.assertFalse(self.linux(self.root + "\\default").exists())

        lines = log_lines(log)
        self.assertTrue(lines[0].startswith("Ferry installer: 20"), lines)
        self.assertIn("windows: XP or later", lines)
        self.assertIn(f"command line: --silent \"--dir={folder}\" \"--log={log_path}\" /N",
                      lines)
        self.assertIn(f"product: {self.name}", lines)
        self.assertIn("variant 1: V1", lines)
        self.assertIn("mode: silent", lines)
        final = self.root + "\\My -App\\x-\\V\\"
        self.assertIn(f"installed: {final}hello.txt", lines)
        self.assertIn(f"installed: {final}docs\\read-me.txt", lines)
        self.assertIn(f"uninstaller written: {final}Uninstall.exe", lines)
        self.assertIn(f"uninstall log written: {final}Uninstall.exe", lines)
        self.assertIn(f"Uninstall entry written: Software\\Microsoft\\Windows\\CurrentVersion"
                      f"\\Uninstall\\{self.name}", lines)
        self.assertEqual(lines[-2:], ["exit code 0", ""])

        # The uninstaller: --silent and a log of its own.
        uninstall_log = self.linux_root / "logs -x" / "uninstall.log"
        code, _, err = self.wine.run(self.linux(final + "Uninstall.exe"), "--silent",
                                     f"--log={self.root}\\logs -x\\uninstall.log")
        self.assertEqual(code, 0, err[-2000:])
        self.assertFalse(self.linux(final).exists())
        lines = log_lines(uninstall_log)
        self.assertTrue(lines[0].startswith("Ferry uninstaller: 20"), lines)
        self.assertIn(f"removed: {final}hello.txt", lines)
        self.assertIn(f"removed: {final}docs\\read-me.txt", lines)
        self.assertIn(f"registry key removed: Software\\Microsoft\\Windows\\CurrentVersion"
                      f"\\Uninstall\\{self.name}", lines)
        self.assertIn(f"folder removed: {final[:-1]}", lines)
        self.assertEqual(lines[-2:], ["exit code 0", ""])

    def test_variant_and_values_that_are_refused(self):
        setup = self.wizard_product(variants=2)
        walk = self.run_setup(setup, "--silent", "--variant=2", "/N")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assert_installed(self.root + "\\v2")
        self.assertFalse(self.linux(self.root + "\\default").exists())
        # A value that does not parse, or a Variant the Package lacks: nothing runs.
        for args in (["--silent", "--variant=3"], ["--silent", "--dir="],
                     ["--silent", "--restart-exit-code=x"], ["--no-restart=yes"]):
            with self.subTest(args=args):
                walk = self.run_setup(setup, *args)
                self.assertEqual((walk.exit_code, walk.pages, walk.boxes), (-1, [], []))
                self.assertFalse(self.linux(self.root + "\\default").exists())

    def test_the_shipped_i686_stub_takes_the_switches_and_writes_the_log(self):
        variant = fx.Variant([fx.Entry("app.txt", b"from the i686 stub")], product="")
        setup = fx.write_installer(self.tmp / "dist", harness.stub("win32"), [variant],
                                   silent=False)
        code, _, err = self.wine.run(setup, "--silent", f"--dir={self.root}\\a -b",
                                     f"--log={self.root}\\i686.log", timeout=300)
        self.assertEqual(code, 0, err[-2000:])
        self.assertEqual(self.linux(self.root + "\\a -b\\app.txt").read_bytes(),
                         b"from the i686 stub")
        lines = log_lines(self.linux_root / "i686.log")
        self.assertIn(f"installed: {self.root}\\a -b\\app.txt", lines)
        self.assertEqual(lines[-2], "exit code 0")

    def test_silent_run_without_log_switch_writes_one_into_the_temporary_folder(self):
        setup = self.wizard_product(setup="silent = true")
        pattern = f"users/*/**/{self.name} install.log"
        for old in self.wine.drive_c.glob(pattern):
            old.unlink()
        walk = self.run_setup(setup, "/N")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        found = list(self.wine.drive_c.glob(pattern))
        self.assertEqual(len(found), 1, pattern)
        self.addCleanup(found[0].unlink)
        lines = log_lines(found[0])
        self.assertIn("mode: silent", lines)
        self.assertIn(f"installed: {self.root}\\default\\hello.txt", lines)
        self.assertEqual(lines[-2], "exit code 0")


class Restart(AutomationCase):
    """A file in use is replaced at the restart: the exit code says so."""

    def test_restart_exit_code_and_no_restart(self):
        target = self.linux_root / "engine.dll"
        target.write_bytes(b"old engine")
        self.lock(target)
        variant = fx.Variant([fx.Entry("engine.dll", b"new engine")], product="",
                             folder=self.root)
        setup = fx.write_installer(self.tmp / "dist", self.stub(), [variant])
        log = self.linux_root / "restart.log"
        # --silent alone would answer the restart prompt with Restart: Wine then ends the
        # session of the shared prefix a moment after the installer has gone, which no
        # test may do to the ones that follow.
        cases = [
            # --no-restart: no prompt, no restart asked of Windows.
            (["--no-restart", "--restart-exit-code=3010"], 3010, False,
             "restart needed: not restarting (--no-restart)"),
            (["--silent", "--no-restart"], -2, False,
             "restart needed: not restarting (--no-restart)"),
        ]
        for args, code, restarted, line in cases:
            with self.subTest(args=args):
                walk = self.run_setup(setup, *args, f"--log={self.root}\\restart.log",
                                      session=True)
                self.assertEqual(walk.exit_code, code, walk.stdout)
                self.assertEqual(walk.boxes, [])
                self.assertEqual(bool(walk.end_session), restarted, walk.stdout)
                lines = log_lines(log)
                self.assertIn(f"replaced at the restart: {self.root}\\engine.dll", lines)
                self.assertIn(line, lines)
                self.assertEqual(lines[-2], f"exit code {code}")
        self.assertEqual(target.read_bytes(), b"old engine")


class WizardRuns(AutomationCase):
    """The log of wizard runs that fail or are cancelled, and the help box."""

    def test_failed_run_logs_its_error_and_the_end_page_names_the_log(self):
        # No Directory page: the Installing page finds the required file missing.
        setup = self.wizard_product(setup='required-file = "C:\\\\no-such-file-here.dll"',
                                    pages=["welcome", "confirmation", "installing", "end"])
        log = self.linux_root / "failed.log"
        walk = self.run_setup(setup, f"--log={self.root}\\failed.log", "--dir=" + self.root,
                              steps=("page", "next", "page", "next", "page:End", "exit"))
        self.assertEqual(walk.exit_code, 35, walk.stdout)
        text = ww.messages(setup)
        end = walk.pages[-1]
        self.assertIn(plain(text[7, 35]), end.text(1000))
        self.assertIn(f"The log of this installation: {self.root}\\failed.log", end.text(1000))
        lines = log_lines(log)
        self.assertIn("mode: wizard", lines)
        self.assertIn(f"install folder: {self.root}", lines)
        self.assertIn("error 35: " + text[7, 35], lines)
        self.assertEqual(lines[-2], "exit code 35")

    def test_cancelled_run_logs_it_and_exits_with_the_cancel_code(self):
        setup = self.wizard_product()
        log = self.linux_root / "cancelled.log"
        cases = [([], 0), (["--cancel-exit-code=1602"], 1602)]
        for args, code in cases:
            with self.subTest(args=args):
                walk = self.run_setup(setup, *args, f"--log={self.root}\\cancelled.log",
                                      steps=("page", "exit", "yes", "if-box:ok"))
                self.assertEqual(walk.exit_code, code, walk.stdout)
                lines = log_lines(log)
                self.assertIn("cancelled by the user", lines)
                self.assertEqual(lines[-2], f"exit code {code}")
        self.assertFalse(self.linux(self.root + "\\default").exists())

    def test_version_and_directory_pages_start_with_the_chosen_variant_and_folder(self):
        setup = self.wizard_product(variants=2)
        folder = self.root + "\\chosen -dir"
        walk = self.run_setup(setup, "--variant=2", f"--dir={folder}",
                              steps=("page", "next", "page", "next", "page", "exit", "yes",
                                     "if-box:ok"))
        version, directory = walk.pages[1], walk.pages[2]
        self.assertTrue(version.controls[1022].checked, walk.stdout)   # the second variant
        self.assertFalse(version.controls[1021].checked)
        self.assertEqual(directory.text(1004), folder)
        self.assertFalse(self.linux(folder).exists())

    def test_help_box_lists_the_switches(self):
        setup = self.wizard_product()
        help_text = ww.messages(setup)[11, 0]
        self.assertIn("--silent", help_text)
        for switch, shot in (("/?", "question-mark"), ("--help", "help")):
            with self.subTest(switch=switch):
                # The driver reports the box and waits for a line before it presses OK:
                # the screen is taken with the box open.
                driver = subprocess.Popen(
                    [harness.WINE64, str(harness.test_program("driver")), "run", "--press",
                     "--ask", *harness.patience(60), "--", self.wine.windows_path(setup), switch],
                    env=self.wine.env(DISPLAY=self.display.display), text=True,
                    stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                # Everything is read through the pipe's text buffer: communicate() reads
                # the pipe beneath it and would miss a line that came in with the first.
                lines = []
                while not (lines and lines[-1].startswith("BOX")):
                    line = driver.stdout.readline()
                    if not line:
                        break
                    lines.append(line)
                self.display.screenshot(SHOTS / f"help-box-{shot}.png")
                if lines and lines[-1].startswith("BOX"):
                    driver.stdin.write("\n")
                    driver.stdin.close()
                lines.append(driver.stdout.read())   # the driver ends by its own time limit
                driver.wait(timeout=harness.limit(120))
                result = harness.Drive("".join(lines), "")
                caption = ww.messages(setup)[7, 0]
                self.assertEqual(result.boxes, [(caption, help_text)], result.stdout)
                self.assertEqual(result.exit_code, 0)
                self.assertFalse(self.linux(self.root + "\\default").exists())


if __name__ == "__main__":
    unittest.main()
