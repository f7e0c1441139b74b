"""An update as package managers run it, under Wine: version 1 of a product is installed
and its program runs (a window, its own file held open); version 2 installs silently over
it: the program is closed politely and started again, every file is version 2's, what
version 2 no longer installs (a file, its desktop shortcut, a registry value) is gone,
Windows' list holds one entry with version 2, and no restart is needed. Version 1 over
version 2 is then refused with 1638 and changes nothing; a program that ignores WM_CLOSE
leads to the replacement at the restart (3010 as winget asks for it) and is not ended;
the uninstaller then removes everything: the prefix is as it was before version 1.

The program is tests/win/busy_program.exe (see test_close_programs.py): it writes its
process id into %TEMP%\\ferry-busy-<name>.txt when it starts and into ...closed.txt when it
ends on WM_CLOSE."""
import re
import textwrap
import time

import harness
import test_close_programs as tc
import test_uninstaller as tu
import test_upgrade as tup

NEWER_INSTALLED = 1638


class UpdateWhileRunning(tu.UninstallCase, harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.env = self.wine.env(DISPLAY=self.display.display)
        self.exe = f"app-{self.tag}.exe"
        # A key of its own below Software: the uninstaller also removes the empty keys
        # above what it removes, which another test's empty key would be.
        self.key = f"Software\\Ferry Update {self.tag}"
        self.values_key = "HKLM\\" + self.key
        self.addCleanup(self.wine.reg, "delete", self.values_key, "/f")
        self.marker = tc.temp_folder(self.wine) / f"ferry-busy-{self.exe}"
        self.program = harness.test_program("busy_program", self.arch).read_bytes()
        self.running = []
        self.addCleanup(self.end_programs)

    # The product's two versions.

    # The installer of a version, as the update test builds it: (number, [(name, bytes)],
    # the [[variant.files]] tables, [(value name, data)]).
    version = tup.UpgradeInPlace.version

    def version_1(self):
        files = {self.exe: self.program, "dropped.txt": b"only in 1", "notes.txt": b"notes 1"}
        return files, self.version("1.0", list(files.items()), f"""\
            [[variant.files]]
            source = "{self.exe}"
            groups = "Update {self.tag}"
            group-shortcut = "App {self.tag}.lnk"
            [[variant.files]]
            source = "dropped.txt"
            desktop-shortcut = "Dropped {self.tag}.lnk"
            [[variant.files]]
            source = "notes.txt"
            """, [("Dropped", "only in 1"), ("Folder", "#InstallDir#")])

    def version_2(self, number="2.0"):
        # The program of a later version: the same image with bytes of its own after it.
        files = {self.exe: self.program + number.encode() * 64, "notes.txt": b"notes 2"}
        return files, self.version(number, list(files.items()), f"""\
            [[variant.files]]
            source = "{self.exe}"
            groups = "Update {self.tag}"
            group-shortcut = "App {self.tag}.lnk"
            [[variant.files]]
            source = "notes.txt"
            """, [("Folder", "#InstallDir#")])

    # Running them.

    def run_setup(self, setup, *switches):
        """Runs `setup` silently; returns (exit code, run log)."""
        log = self.tmp / f"run-{len(list(self.tmp.glob('run-*')))}.log"
        code, _, err = self.wine.run(setup, "--silent", "--no-restart",
                                     f"--log={self.wine.windows_path(log)}", *switches,
                                     env=self.env, timeout=600)
        return code, log.read_text(encoding="latin-1") if log.exists() else err[-2000:]

    def start_program(self, ignores_close=False):
        if ignores_close:
            (self.linux / (self.exe + ".ignore-close")).touch()
        starts = len(self.lines())
        self.running.append(self.wine.start(self.linux / self.exe, env=self.env))
        self.wait_for(lambda: len(self.lines()) == starts + 1, "the program's start")

    def end_programs(self):
        """Ends every copy of the program (the one this test started, and the ones the
        installer started again) and removes its marker files."""
        self.marker.with_name(self.marker.name + ".quit").touch()
        deadline = time.monotonic() + harness.limit(30)
        for proc in self.running:
            try:
                proc.communicate(timeout=max(1, deadline - time.monotonic()))
            except Exception:
                proc.kill()  # by its pid: the loader process this test started
                proc.communicate()
        self.wait_for(lambda: not self.program_running(), "the program's end")
        for suffix in (".txt", ".closed.txt", ".quit"):
            self.marker.with_name(self.marker.name + suffix).unlink(missing_ok=True)

    def program_running(self):
        """True while a process of the program runs in the prefix (started by anyone)."""
        code, out, _ = harness.run_captured(["ps", "-eo", "args"], timeout=30)
        return self.exe in out

    # What is installed; the helpers of the tests of closing programs and of updates.
    lines = tc.ClosePrograms.lines
    wait_for = tc.ClosePrograms.wait_for
    value = tup.UpgradeInPlace.value
    entries = tup.UpgradeInPlace.entries

    def installed(self):
        return {p.name: p.read_bytes() for p in self.linux.iterdir() if p.is_file()}

    def desktop_links(self):
        return list(self.drive_c.glob(f"users/*/Desktop/Dropped {self.tag}.lnk"))

    def group_links(self):
        return list(self.drive_c.glob("users/*/AppData/Roaming/Microsoft/Windows/Start Menu/"
                                      f"Programs/Update {self.tag}/App {self.tag}.lnk"))

    # The whole prefix, as the uninstaller's round trip compares it.
    files = tu.RoundTrip.files
    registry = tu.RoundTrip.registry

    def prefix_state(self):
        return self.files(), self.registry()

    def assert_prefix_as_before(self, before):
        files, registry = before
        now = self.registry()
        changed = {k for k in now.keys() | registry.keys() if now.get(k) != registry.get(k)}
        self.assertEqual(sorted(changed), [])
        # The temporary folder holds the runs' logs, the program's markers and the
        # uninstaller's parked program file (deleted at the next restart).
        left = {p for p in self.files() ^ files if "/Temp/" not in p}
        self.assertEqual(sorted(left), [])

    def test_version_2_over_the_running_version_1_then_back_then_removed(self):
        v1_files, v1 = self.version_1()
        v2_files, v2 = self.version_2()
        before = self.prefix_state()

        code, log = self.run_setup(v1)
        self.assertEqual(code, 0, log)
        self.assertTrue(self.desktop_links())
        self.assertEqual(self.value("Dropped"), "only in 1")
        self.start_program()

        code, log = self.run_setup(v2)
        self.assertEqual(code, 0, log)  # no restart needed
        self.assertIn(f"program holding files: {self.exe}", log)
        self.assertNotEqual(self.lines(".closed.txt"), [], log)  # closed politely
        self.wait_for(lambda: len(self.lines()) == 2, "the restart of the program")
        self.assertIn(f"program restarted: {self.folder}\\{self.exe}", log)
        self.assertEqual(self.installed(), {**v2_files, "Uninstall.exe": self.installed()["Uninstall.exe"]})
        self.assertEqual(self.desktop_links(), [])
        self.assertTrue(self.group_links())
        self.assertIsNone(self.value("Dropped"))
        self.assertEqual(self.value("Folder"), self.folder)
        self.assertEqual(list(self.entries().values()), ["2.0"])

        # Version 1 over version 2: refused, nothing changed.
        state = self.installed(), self.prefix_state()[1]
        code, log = self.run_setup(v1)
        self.assertEqual(code, harness.signed_exit(NEWER_INSTALLED % 256), log)
        self.assertEqual((self.installed(), self.prefix_state()[1]), state)

        # Version 3 while a program that ignores WM_CLOSE runs: the program is not ended,
        # its file is replaced at the restart.
        self.end_programs()
        self.start_program(ignores_close=True)
        v3_files, v3 = self.version_2("3.0")
        code, log = self.run_setup(v3, "--restart-exit-code=3010")
        self.assertEqual(code, harness.signed_exit(3010 % 256), log)
        self.assertIn(f"program not closed: {self.exe}", log)
        self.assertNotIn("program ended", log)
        self.assertTrue(self.program_running(), log)
        self.assertEqual(self.installed()[self.exe], v2_files[self.exe])
        self.end_programs()
        (self.linux / (self.exe + ".ignore-close")).unlink()
        tu.restart(self.wine)
        self.assertEqual(self.installed()[self.exe], v3_files[self.exe])
        self.assertEqual(list(self.entries().values()), ["3.0"])

        run = self.uninstall("/X", env=self.env)
        self.assertEqual(run.exit_code, tu.DONE, run.stdout)
        self.assertEqual(self.entries(), {})
        self.assertFalse(self.linux.exists(), sorted(map(str, self.linux.rglob("*"))))
        self.assert_prefix_as_before(before)


if __name__ == "__main__":
    import unittest
    unittest.main()
