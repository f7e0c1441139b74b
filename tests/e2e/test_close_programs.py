"""Programs that hold the files an installation replaces, under Wine (whose Restart
Manager finds nothing, so the installer falls back to the processes running from the
install folder): a silent run closes the program politely, replaces its file and starts
it again; --no-close-applications and a program that ignores WM_CLOSE lead to the
replacement at the restart, and the program is never ended without
--force-close-applications; the wizard asks (screenshot) and honours the answer; the
uninstaller closes the running program before it removes the product.

The program is tests/win/busy_program.exe under a name of each test's own: it holds its
file open, writes its process id into %TEMP%\\ferry-busy-<name>.txt when it starts and
into ...closed.txt when it ends on WM_CLOSE, and ends at once when ...quit exists."""
import shutil
import time
import uuid

import harness
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "close_programs"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
SESSION_MANAGER = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"
# The question's controls (stub/resources/ferry.rc, dialog 134).
CLOSE_CHOICE, KEEP_CHOICE = 1001, 1002
# Welcome, Directory (the folder exists), Confirmation; then the Installing page asks.
PAGES = ["page", "next", "page", "next", "page", "next"]


def temp_folder(wine):
    """The Linux folder of the prefix user's %TEMP% (where Wine keeps it in this version)."""
    users = wine.drive_c / "users"
    user = next(p for p in sorted(users.iterdir()) if p.name != "Public" and not p.is_symlink())
    return next((p for p in (user / "Temp", user / "AppData" / "Local" / "Temp") if p.is_dir()),
                user / "Temp")


class ClosePrograms(harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.env = self.wine.env(DISPLAY=self.display.display)

    def fresh(self):
        """A product of its own: name, folder, program name and marker files."""
        self.tag = uuid.uuid4().hex[:8]
        self.name = f"Close {self.tag}"
        self.exe = f"busy-{self.tag}.exe"
        self.folder = f"C:\\close-{self.tag}"
        self.linux_folder = self.wine.drive_c / f"close-{self.tag}"
        self.linux_folder.mkdir()
        self.addCleanup(shutil.rmtree, self.linux_folder, True)
        self.addCleanup(self.wine.reg, "delete", f"HKLM\\{UNINSTALL}{self.name}", "/f")
        self.marker = temp_folder(self.wine) / f"ferry-busy-{self.exe}"
        self.old_program = harness.test_program("busy_program", self.arch).read_bytes()
        # The new version: the same program with bytes after its image.
        self.new_program = self.old_program + b"version 2" * 100
        self.keep_pending_renames()

    def keep_pending_renames(self):
        """A replacement at the restart leaves a pending rename in the prefix: removed at
        the end when there was none before."""
        code, _ = self.wine.reg("query", SESSION_MANAGER, "/v", "PendingFileRenameOperations")
        if code != 0:
            self.addCleanup(self.wine.reg, "delete", SESSION_MANAGER, "/v",
                            "PendingFileRenameOperations", "/f")

    def lines(self, suffix=".txt"):
        path = self.marker.with_name(self.marker.name + suffix)
        return path.read_text().split() if path.exists() else []

    def wait_for(self, condition, what, seconds=30):
        deadline = time.monotonic() + harness.limit(seconds)
        while not condition():
            if time.monotonic() > deadline:
                self.fail(f"{what}: not within {seconds} s at this run's pace")
            time.sleep(0.1)

    def start_program(self, ignores_close=False):
        """Starts the installed program from the install folder and waits until its
        window is shown; ends every copy of it when the test ends."""
        (self.linux_folder / self.exe).write_bytes(self.old_program)
        if ignores_close:
            (self.linux_folder / (self.exe + ".ignore-close")).touch()
        proc = self.wine.start(self.linux_folder / self.exe, env=self.env)
        self.addCleanup(self.end_programs, proc)
        self.wait_for(lambda: len(self.lines()) == 1, "the program's start")
        return proc

    def end_programs(self, proc):
        quit_flag = self.marker.with_name(self.marker.name + ".quit")
        quit_flag.touch()
        try:
            proc.communicate(timeout=harness.limit(30))
        except Exception:
            proc.kill()  # by its pid: the loader process this test started
            proc.communicate()
        for suffix in (".txt", ".closed.txt"):
            self.marker.with_name(self.marker.name + suffix).unlink(missing_ok=True)

    def setup_exe(self, uninstaller=False):
        lines = ["[product]", f"name = {ww.toml_text(self.name)}", "[[variant]]",
                 f"folder = {ww.toml_text(self.folder)}",
                 *ww.file_entries(self.tmp / "src", [(self.exe, self.new_program)])]
        extra = ("--uninstaller", harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe")
        return ww.build("\n".join(lines) + "\n", self.tmp / "dist", stub=self.stub(),
                        extra=extra if uninstaller else ())

    def install(self, *switches):
        log = self.tmp / "setup.log"
        code, _, _ = self.wine.run(self.setup_exe(), "--silent", f"--dir={self.folder}",
                                   f"--log={self.wine.windows_path(log)}", "--no-restart", *switches,
                                   env=self.env, timeout=180)
        return code, log.read_text(encoding="latin-1")

    def installed(self):
        return (self.linux_folder / self.exe).read_bytes()

    def test_silent_runs(self):
        # (switches, ignores WM_CLOSE, exit code, replaced now, still running, closed
        # politely, started again)
        cases = [
            ((), False, 0, True, False, True, True),
            (("--no-close-applications",), False, -2, False, True, False, False),
            ((), True, -2, False, True, False, False),
            (("--force-close-applications",), True, 0, True, False, False, True),
        ]
        for switches, ignores, code, replaced, running, polite, restarted in cases:
            with self.subTest(switches=switches, ignores_close=ignores):
                self.fresh()
                proc = self.start_program(ignores_close=ignores)
                exit_code, log = self.install(*switches)
                self.assertEqual(exit_code, code, log)
                self.assertEqual(self.installed() == self.new_program, replaced, log)
                self.assertEqual(proc.poll() is None, running, log)
                self.assertEqual(self.lines(".closed.txt") != [], polite, log)
                if restarted:
                    self.wait_for(lambda: len(self.lines()) == 2, "the restart")
                    self.assertIn(f"program restarted: {self.folder}\\{self.exe}", log)
                else:
                    self.assertEqual(len(self.lines()), 1, log)
                if "--no-close-applications" not in switches:  # else nobody looks
                    self.assertIn(f"program holding files: {self.exe}", log)
                if not polite and not running:
                    self.assertIn(f"program ended: {self.exe}", log)
                if running and not switches:
                    self.assertIn(f"program not closed: {self.exe}", log)
                self.doCleanups()

    def test_the_wizard_asks_and_closes_or_cancels(self):
        self.fresh()
        setup = self.setup_exe()
        proc = self.start_program()
        # Cancel in the question: nothing written, the program keeps running.
        walk = ww.run_wizard(self.wine, self.display, setup,
                             [*PAGES, f"box-click:{CLOSE_CHOICE}",
                              "shot:programs", "cancel"], f"--dir={self.folder}", shots=SHOTS)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertIn("The following programs are using files", walk.boxes[0][1], walk.stdout)
        self.assertEqual(self.installed(), self.old_program)
        self.assertIsNone(proc.poll())
        self.assertEqual(len(self.lines()), 1)
        # Close: closed politely, replaced, started again, no restart of Windows.
        walk = ww.run_wizard(self.wine, self.display, setup,
                             [*PAGES, f"box-click:{CLOSE_CHOICE}", "ok",
                              "page:End", "exit"], f"--dir={self.folder}")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual(self.installed(), self.new_program)
        self.assertNotEqual(self.lines(".closed.txt"), [])
        self.wait_for(lambda: len(self.lines()) == 2, "the restart")

    def test_the_uninstaller_closes_the_program_and_removes_everything(self):
        self.fresh()
        code, _, _ = self.wine.run(self.setup_exe(uninstaller=True), "--silent",
                                   f"--dir={self.folder}", env=self.env, timeout=180)
        self.assertEqual(code, 0)
        self.old_program = self.new_program  # what start_program runs: the installed one
        proc = self.start_program()
        log = self.tmp / "uninstall.log"
        code, _, _ = self.wine.run(self.linux_folder / "Uninstall.exe", "/X",
                                   f"--log={self.wine.windows_path(log)}", env=self.env,
                                   timeout=180)
        text = log.read_text(encoding="latin-1")
        self.assertEqual(code, 0, text)
        self.assertIn(f"program closed: {self.exe}", text)
        self.wait_for(lambda: proc.poll() is not None, "the program's end")
        self.assertNotEqual(self.lines(".closed.txt"), [])
        self.assertFalse(self.linux_folder.exists(), text)


if __name__ == "__main__":
    import unittest
    unittest.main()
