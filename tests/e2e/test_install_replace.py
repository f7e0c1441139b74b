"""Replacing files that are already installed: read-only files, files held open by
another process (same content: nothing to do; other content: replaced at the next
restart through MoveFileExA, or WININIT.INI on Windows 98), and registration of a DLL
that is only replaced at the restart."""
import os
import shutil
import stat
import subprocess
import unittest
import uuid

import harness
import install_fixtures as fx

SESSION_MANAGER = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"
RUN_ONCE = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"


class Replace(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.linux_folder.mkdir(parents=True)
        self.addCleanup(self.remove_folder)

    def remove_folder(self):
        for path in self.linux_folder.rglob("*"):
            os.chmod(path, 0o755 if path.is_dir() else 0o644)
        shutil.rmtree(self.linux_folder, True)

    def install(self, entries, *args):
        variant = fx.Variant(entries, product="", folder=self.folder)
        setup = fx.write_installer(self.tmp / "dist", self.stub(), [variant])
        code, out, err = self.wine.run(setup, *args, timeout=300)
        return code

    def pending_renames(self):
        code, out = self.wine.reg("query", SESSION_MANAGER, "/v", "PendingFileRenameOperations")
        return out if code == 0 else ""

    def temporaries(self):
        return sorted(p.name for p in self.linux_folder.rglob("*.$$*"))

    def test_read_only_file_is_replaced_and_read_only_again(self):
        target = self.linux_folder / "config.dat"
        target.write_bytes(b"old")
        os.chmod(target, 0o444)
        self.assertEqual(self.install([fx.Entry("config.dat", b"new content")]), 0)
        self.assertEqual(target.read_bytes(), b"new content")
        self.assertEqual(stat.S_IMODE(target.stat().st_mode) & 0o222, 0, "no longer read-only")
        self.assertEqual(self.temporaries(), [])

    def test_locked_file_with_the_same_content_needs_no_restart(self):
        target = self.linux_folder / "engine.dll"
        target.write_bytes(b"same bytes" * 1000)
        self.lock(target)
        before = self.pending_renames()
        self.assertEqual(self.install([fx.Entry("engine.dll", b"same bytes" * 1000)]), 0)
        self.assertEqual(target.read_bytes(), b"same bytes" * 1000)
        self.assertEqual(self.temporaries(), [])
        self.assertEqual(self.pending_renames(), before)

    def test_locked_file_with_other_content_is_replaced_at_the_restart(self):
        target = self.linux_folder / "engine.dll"
        target.write_bytes(b"old engine")
        release = self.lock(target)
        entries = [fx.Entry("engine.dll", b"new engine",
                            flags=fx.ALL_SYSTEMS | fx.SELF_REGISTER),
                   fx.Entry("after.txt", b"written after the locked file")]
        self.assertEqual(self.install(entries), -2)
        self.assertEqual(target.read_bytes(), b"old engine")
        self.assertEqual((self.linux_folder / "after.txt").read_bytes(),
                         b"written after the locked file")
        self.assertEqual(self.temporaries(), ["engine.$$A"])
        renames = self.pending_renames().lower()
        self.assertIn((self.folder + "\\engine.$$A").lower(), renames)
        self.assertIn((self.folder + "\\engine.dll").lower(), renames)
        # The DLL marked for registration registers itself after that restart.
        code, out = self.wine.reg("query", RUN_ONCE)
        self.assertIn("regsvr32 /s", out)
        self.assertIn("ENGINE.DLL", out.upper())

        release()
        subprocess.run([harness.WINE64, "wineboot", "-r"], env=self.wine.env(), check=True,
                       timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual(target.read_bytes(), b"new engine")
        self.assertEqual(self.temporaries(), [])

    def test_file_that_must_not_be_in_use_stops_with_error_10(self):
        target = self.linux_folder / "service.exe"
        target.write_bytes(b"running service")
        self.lock(target)
        entries = [fx.Entry("first.txt", b"first"),
                   fx.Entry("service.exe", b"new service", flags=fx.ALL_SYSTEMS | 0x1)]
        self.assertEqual(self.install(entries), 10)
        self.assertEqual(target.read_bytes(), b"running service")
        self.assertFalse((self.linux_folder / "first.txt").exists())

    def restart(self):
        subprocess.run([harness.WINE64, "wineboot", "-r"], env=self.wine.env(), check=True,
                       timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def test_read_only_and_locked_file_is_replaced_at_the_restart_and_read_only_again(self):
        target = self.linux_folder / "settings.dat"
        target.write_bytes(b"old settings")
        os.chmod(target, 0o444)  # Wine shows a file without write permission as read-only
        release = self.lock(target)
        self.assertEqual(self.install([fx.Entry("settings.dat", b"new settings")]), -2)
        self.assertEqual(target.read_bytes(), b"old settings")
        # Until the restart the file stays writable, so that the move at the restart can
        # replace it; the waiting new file carries the attribute.
        writable = lambda path: bool(os.stat(path).st_mode & stat.S_IWUSR)
        self.assertTrue(writable(target))
        self.assertFalse(writable(self.linux_folder / "settings.$$A"))
        release()
        self.restart()
        self.assertEqual(target.read_bytes(), b"new settings")
        self.assertFalse(writable(target))
        self.assertEqual(self.temporaries(), [])

    def test_a_deleted_file_whose_name_stays_taken_is_replaced_at_the_restart(self):
        target = self.linux_folder / "plugin.dll"
        target.write_bytes(b"old plugin")
        release = self.lock(target, share_delete=True)
        code = self.install([fx.Entry("plugin.dll", b"new plugin")])
        # The old file may already be gone; the new content must not be.
        waiting = self.temporaries()
        if code == 0:  # this Wine frees the name at once: the file went into place
            self.assertEqual(target.read_bytes(), b"new plugin")
            return
        self.assertEqual(code, -2)
        self.assertEqual(waiting, ["plugin.$$A"])
        self.assertEqual((self.linux_folder / "plugin.$$A").read_bytes(), b"new plugin")
        release()
        self.restart()
        self.assertEqual(target.read_bytes(), b"new plugin")

    def test_a_replacement_windows_refuses_to_schedule_is_error_10(self):
        self.wine.set_windows_version("win98")
        self.addCleanup(self.wine.set_windows_version, "win7")
        windows = self.wine.drive_c / "windows"
        for old in windows.glob("[Ww][Ii][Nn][Ii][Nn][Ii][Tt].[Ii][Nn][Ii]"):
            old.unlink()
        # A folder where WININIT.INI should be: the pending rename cannot be written.
        blocker = windows / "WININIT.INI"
        blocker.mkdir()
        self.addCleanup(blocker.rmdir)
        target = self.linux_folder / "locked.dll"
        target.write_bytes(b"old library")
        self.lock(target)
        entries = [fx.Entry("locked.dll", b"new library"), fx.Entry("after.txt", b"after")]
        self.assertEqual(self.install(entries), 10)
        self.assertEqual(target.read_bytes(), b"old library")
        self.assertEqual(self.temporaries(), [])
        self.assertFalse((self.linux_folder / "after.txt").exists())

    def test_windows_98_writes_short_names_into_wininit(self):
        self.wine.set_windows_version("win98")
        self.addCleanup(self.wine.set_windows_version, "win7")
        windows = self.wine.drive_c / "windows"
        for old in windows.glob("[Ww][Ii][Nn][Ii][Nn][Ii][Tt].[Ii][Nn][Ii]"):
            old.unlink()
        self.addCleanup(lambda: [p.unlink() for p in windows.glob("[Ww][Ii][Nn][Ii][Nn][Ii][Tt].*")])
        long_name = self.linux_folder / "Long Library Name.dll"
        long_name.write_bytes(b"old library")
        self.lock(long_name)
        # /DEL (the relaunched copy) also schedules the installer's own deletion.
        self.assertEqual(self.install([fx.Entry("Long Library Name.dll", b"new library")],
                                      "/DEL"), -2)
        found = list(windows.glob("[Ww][Ii][Nn][Ii][Nn][Ii][Tt].[Ii][Nn][Ii]"))
        self.assertEqual(len(found), 1)
        text = found[0].read_text(errors="replace")
        self.assertIn("[Rename]", text)
        deletions = [l for l in text.splitlines() if l.upper().startswith("NUL=")]
        self.assertEqual(len(deletions), 1, text)
        self.assertTrue(deletions[0].upper().endswith("\\SETUP.EXE"), deletions[0])
        self.assertNotIn("xyz=", text)
        line = next(l for l in text.splitlines() if "=" in l and not l.upper().startswith("NUL="))
        destination, source = line.split("=", 1)
        for path in (destination, source):
            for part in path.split("\\")[1:]:
                stem, _, extension = part.partition(".")
                self.assertTrue(len(stem) <= 8 and len(extension) <= 3 and " " not in part,
                                f"not a short name: {line}")
        self.assertIn("~", destination.rsplit("\\", 1)[1], line)
        self.assertTrue(destination.upper().endswith(".DLL"), line)
        self.assertTrue(source.upper().endswith(".$$A"), line)
        self.assertEqual(self.pending_renames().lower().count(self.tag), 0)


if __name__ == "__main__":
    unittest.main()
