"""Two runs from a temporary copy of the installer: the relaunch when it is started from a
CD-ROM (so that the disks can be changed while it reads its volumes), and the launch after
the restart of Windows that runs the programs meant for after it. Each copy is the
installer up to its payload, and each deletes itself at the next restart."""
import json
import os
import re
import shutil
import subprocess
import unittest
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww

SESSION_MANAGER = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"
RUN_ONCE = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce"
WINE_DRIVES = "HKLM\\Software\\Wine\\Drives"


class RemovableMedia(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.folder, self.linux_folder = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux_folder, True)

    def payload_start(self, setup):
        report = json.loads(harness.ferry("inspect", "--json", setup).stdout)
        return report["payload_start"]

    def temp_file(self, windows_path):
        """The Linux path of the installer's copy: `windows_path` in full ("C:\\...") or
        the name alone, then the newest of that name in a private temporary folder."""
        if windows_path[1:3] == ":\\":
            return self.wine.drive_c.joinpath(*windows_path[3:].split("\\"))
        users = self.wine.drive_c / "users"
        return max(users.glob(f"*/Temp/ferry*/{windows_path}"), key=lambda p: p.stat().st_mtime)

    def pending_renames(self):
        code, out = self.wine.reg("query", SESSION_MANAGER, "/v", "PendingFileRenameOperations")
        return out.lower() if code == 0 else ""

    def restart_windows(self):
        """Carries out the pending renames and runs the RunOnce values, waiting for them.
        The server keeps running: a new Wine session would count as another restart."""
        subprocess.run(["wineserver", "-p"], env=self.wine.env(), check=False)
        subprocess.run([harness.WINE64, "wineboot", "-r"], env=self.wine.env(), check=True,
                       timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def restart_server(self):
        """A new server reads the drive settings; its services start on no output of ours."""
        subprocess.run(["wineserver", "-k"], env=self.wine.env(), check=False)
        self.wine.wait_server()
        self.wine.ensure()

    def cdrom(self, letter, folder):
        """Drive `letter` as a CD-ROM showing `folder`; returns a function that changes the
        disk to another folder."""
        link = self.wine.prefix / "dosdevices" / f"{letter}:"
        if link.is_symlink():
            link.unlink()  # left by a test that was killed
        link.symlink_to(folder)
        self.wine.reg("add", WINE_DRIVES, "/v", f"{letter}:", "/d", "cdrom", "/f")
        self.restart_server()

        def cleanup():
            link.unlink()
            self.wine.reg("delete", WINE_DRIVES, "/v", f"{letter}:", "/f")
            self.restart_server()
        self.addCleanup(cleanup)

        def change_disk(other):
            swap = link.with_name(f"{letter}-swap")
            swap.symlink_to(other)
            os.replace(swap, link)
        return change_disk

    def test_cd_relaunches_from_a_temporary_copy_that_asks_for_the_next_disk(self):
        files = {f"part{i}.bin": os.urandom(40_000) for i in range(3)}
        src = self.tmp / "src"
        src.mkdir()
        for name, data in files.items():
            (src / name).write_bytes(data)
        manifest = self.tmp / "ferry.toml"
        entries = "".join(f'[[variant.files]]\nsource = "src/{n}"\nmethod = "zlib"\n' for n in files)
        manifest.write_text(f"""
[product]
name = "Three Disks"
[package]
volume-size = 45000
[setup]
silent = true
[[variant]]
folder = '{self.folder}'
{entries}""")
        disk1, disk2 = self.tmp / "disk 1", self.tmp / "disk 2"
        disk1.mkdir()
        disk2.mkdir()
        setup = disk1 / "setup.exe"
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        for volume in ("setup.D01", "setup.D02"):  # the second disk holds both volumes
            shutil.move(disk1 / volume, disk2 / volume)
        change_disk = self.cdrom("r", disk1)

        with harness.Xvfb() as display:
            env = self.wine.env(DISPLAY=display.display)
            command = [harness.WINE64, str(harness.test_program("driver")), "run", "--ask",
                       "--follow", "_inst", *harness.patience(120, self.arch), "--",
                       "R:\\setup.exe"]
            lines = []
            with subprocess.Popen(command, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, text=True) as driver:
                for line in driver.stdout:
                    lines.append(line.strip())
                    if line.startswith("BOX"):
                        if "Please insert disk number 2." in line:
                            change_disk(disk2)
                        driver.stdin.write("\n")  # press OK
                        driver.stdin.flush()
        out = "\n".join(lines)
        follow = [l for l in lines if l.startswith("FOLLOW ")]
        self.assertEqual(len(follow), 1, out)
        # The program on the CD ends at once with 0, and so does the copy once installed.
        self.assertEqual([l for l in lines if l.startswith("EXIT")], ["EXIT 0", "EXIT 0"], out)
        self.assertLess(lines.index("EXIT 0"), lines.index(follow[0]))
        self.assertRegex(follow[0], r"^FOLLOW _inst\d+\.exe$")
        boxes = [l for l in lines if l.startswith("BOX")]
        self.assertEqual(len(boxes), 1, out)
        self.assertIn("Please insert disk number 2.", boxes[0])
        for name, data in files.items():
            self.assertEqual((self.linux_folder / name).read_bytes(), data, name)

        copy = self.temp_file(follow[0][len("FOLLOW "):])
        self.assertEqual(copy.read_bytes(), setup.read_bytes()[:self.payload_start(setup)])
        self.assertIn(copy.name.lower(), self.pending_renames())
        self.restart_windows()
        self.assertFalse(copy.exists(), "the copy deletes itself at the restart")

    def test_restart_registers_a_copy_that_runs_the_programs_after_it(self):
        locked = self.linux_folder / "engine.dll"
        locked.parent.mkdir(parents=True)
        locked.write_bytes(b"old engine")
        (self.tmp / "engine.dll").write_bytes(b"new engine")
        flag = self.tmp / "release"
        locker = self.wine.start(harness.test_program("lockfile"), self.wine.windows_path(locked),
                                 self.wine.windows_path(flag))
        self.assertEqual(locker.stdout.readline().strip(), "locked")

        def release():
            if not flag.exists():
                flag.touch()
                locker.communicate(timeout=60)
        self.addCleanup(release)
        marker = ww.toml_text(harness.test_program("marker"))

        def program(name, event, flags):
            return (f"[[variant.files]]\nsource = {marker}\nname = '{name}'\nevent = {event}\n"
                    f"flags = {json.dumps(flags)}\n"
                    f"run-args = '#InstallDir#\\events.log {name[:-4]}'\n")
        setup = ww.build(f"""[product]
name = "After Restart {self.tag}"
[setup]
silent = true
[[variant]]
folder = '{self.folder}'
[[variant.files]]
source = "engine.dll"
""" + program("held.exe", 1, ["wait", "after-restart"]) + program("third.exe", 3, ["wait"]),
                         self.tmp)
        self.addCleanup(self.wine.reg, "delete", "HKLM\\Software\\Microsoft\\Windows\\"
                        "CurrentVersion\\Uninstall\\After Restart " + self.tag, "/f")
        env = self.wine.env()
        env.pop("DISPLAY", None)  # the restart prompt cannot show; the program goes on
        code, out, err = self.wine.run(setup, env=env, timeout=300)
        self.assertEqual(code, -2)
        events = self.linux_folder / "events.log"
        self.assertFalse(events.exists(), "held back until after the restart")

        code, values = self.wine.reg("query", RUN_ONCE)
        ours = re.findall(r'(ZuLaunch\d{3})\s+REG_SZ\s+"([^"]*_inst\d+\.exe)"'
                          r' /B1 /DEL --all-users\s*$', values, re.MULTILINE)
        self.assertEqual(len(ours), 1, values)
        name, copy_path = ours[0]
        copy = self.temp_file(copy_path)
        self.assertEqual(copy.read_bytes(), setup.read_bytes()[:self.payload_start(setup)])

        release()
        self.restart_windows()
        self.assertEqual(locked.read_bytes(), b"new engine")
        code, values = self.wine.reg("query", RUN_ONCE)
        self.assertNotIn(name + " ", values)  # Windows ran it once
        self.assertEqual([line.split("|")[0] for line in events.read_text().splitlines()],
                         ["held", "third"])
        # The copy ran with /DEL: it deletes itself at the next restart.
        self.assertIn(copy.name.lower(), self.pending_renames())
        self.restart_windows()
        self.assertFalse(copy.exists())


class RemovableMediaOnI686(RemovableMedia):
    """The shipped 32-bit stub makes the copy and starts it."""
    arch = "win32"
    test_restart_registers_a_copy_that_runs_the_programs_after_it = None


if __name__ == "__main__":
    unittest.main()
