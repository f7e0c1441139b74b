"""64-bit products under Wine (a 64-bit prefix): the shipped 32-bit installer puts an x64
product where 64-bit Windows keeps 64-bit programs (Program Files, the 64-bit registry
view, System32 through Sysnative, a COM server registered by 64-bit regsvr32) and its
uninstaller takes every trace away again; a Package for a Windows that is not this one is
refused before anything is written.

This machine cannot make a 32-bit (WINEARCH=win32) prefix when i386 code is emulated, so
32-bit and Arm64 Windows come from the 64-bit twin's test seam (FERRY_TEST_SYSTEM); the
refusal of an Arm64 Package on this x64 Windows is the i686 stub's own detection."""
import re
import shutil
import uuid

import harness
import wizard_walk as ww

# The installer's exit code for a Package this Windows cannot run.
UNSUPPORTED_SYSTEM = 216
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
SHARED_DLLS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"
# tests/win/com_server: the key its DllRegisterServer writes below HKLM.
COM_SERVER = ("HKLM\\Software\\Classes\\CLSID\\{6F4E1C2A-7D3B-4E8F-9A51-F3E2C0B7D164}"
              "\\InprocServer32")


class X64Case(harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.name = "X64 " + self.tag
        self.key = f"Software\\Ferry X64\\{self.tag}"
        self.system_dll = f"ferry64_{self.tag}.dll"
        for view in ("/reg:64", "/reg:32"):
            self.addCleanup(self.wine.reg, "delete", f"HKLM\\{UNINSTALL}{self.name}", "/f", view)
            self.addCleanup(self.wine.reg, "delete", "HKLM\\Software\\Ferry X64", "/f", view)
        for top in ("Program Files", "Program Files (x86)"):
            self.addCleanup(shutil.rmtree, self.drive_c / top / self.name, True)
        for folder in ("system32", "syswow64"):
            self.addCleanup(lambda p: p.unlink(missing_ok=True),
                            self.drive_c / "windows" / folder / self.system_dll)

    def product(self, architecture, arch="win32"):
        """The x64 example: a 64-bit program, a 64-bit COM server that registers itself, a
        shared 64-bit DLL for the system folder, a file for the 32-bit programs folder,
        registry values in both views, an association and a Start menu shortcut."""
        tests = harness.BUILD_DIRS["win64"] / "tests"
        src = self.tmp / "src"
        src.mkdir(exist_ok=True)
        shutil.copy(tests / "marker.exe", src / "app64.exe")
        shutil.copy(tests / "com_server.dll", src / "com_server.dll")
        (src / "x86-side.txt").write_bytes(b"for the 32-bit side")
        key = ww.toml_text(self.key)
        lines = ["[product]", f"name = {ww.toml_text(self.name)}",
                 f'architecture = "{architecture}"', "[[variant]]",
                 "[[variant.files]]", f"source = {ww.toml_text(src / 'app64.exe')}",
                 'groups = ""', f'group-shortcut = "{self.tag}.lnk"',
                 "[[variant.files]]", f"source = {ww.toml_text(src / 'com_server.dll')}",
                 'flags = ["self-register"]',
                 "[[variant.files]]", f"source = {ww.toml_text(src / 'com_server.dll')}",
                 f'name = "{self.system_dll}"', 'destination = "system"', 'flags = ["shared-dll"]',
                 "[[variant.files]]", f"source = {ww.toml_text(src / 'x86-side.txt')}",
                 f"folder = {ww.toml_text('#Program Files (x86)#' + chr(92) + self.name)}",
                 "[[variant.registry]]", 'root = "HKLM"', f"key = {key}", 'name = "Home"',
                 'string = "#InstallDir#"',
                 "[[variant.registry]]", 'root = "HKLM"', f"key = {key}", 'name = "Side"',
                 'string = "32-bit view"', 'view = "32"',
                 "[[variant.associations]]", f'extension = "f{self.tag}"',
                 f'type = "Ferry64.{self.tag}"', 'program = "app64.exe"',
                 "[variant.uninstaller]",
                 f'registry-keys = [{{ root = "HKLM", key = {key} }},'
                 f' {{ root = "HKLM", key = {key}, view = "32" }}]']
        uninstaller = harness.BUILD_DIRS[arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", self.tmp / "dist", stub=harness.stub(arch),
                        extra=("--uninstaller", uninstaller))

    def run_program(self, exe, *args, system=None, timeout=120):
        """Runs `exe` on the class's display (a program started without one would leave
        Wine's desktop without a display for the next), with FERRY_TEST_SYSTEM=`system`."""
        extra = {"FERRY_TEST_SYSTEM": system} if system else {}
        return self.wine.run(exe, *args, env=self.wine.env(DISPLAY=self.display.display, **extra),
                             timeout=timeout)

    def silent_install(self, setup, system=None, timeout=120):
        """Runs `setup` --silent with a run log; returns (exit code modulo 256, the log's
        text, standard error)."""
        log = self.tmp / f"setup-{uuid.uuid4().hex[:6]}.log"
        code, _, err = self.run_program(setup, "--silent", f"--log={self.wine.windows_path(log)}",
                                        system=system, timeout=timeout)
        text = log.read_text(errors="replace") if log.exists() else ""
        return code % 256, text, err

    def shortcuts(self):
        """The product's shortcuts, wherever in the profiles they are (they have no view)."""
        found = []
        for top in ("users", "ProgramData"):
            found += (self.drive_c / top).rglob(f"{self.tag}.lnk")
        return found

    def query(self, key, value, view):
        """A value of `key` in one registry view ("64" or "32"); None when absent."""
        args = ["/ve"] if value is None else ["/v", value]
        code, out = self.wine.reg("query", key, *args, f"/reg:{view}")
        if code != 0:
            return None
        name = re.escape("(Default)" if value is None else value)
        match = re.search(rf"{name}\s+REG_\w+\s+(.*)", out)
        return match.group(1).strip() if match else None


class Installs(X64Case):

    def test_the_i686_installer_puts_an_x64_product_where_64_bit_windows_keeps_it(self):
        setup = self.product("x64")
        before = self.machine_state()
        code, log, err = self.silent_install(setup, timeout=600)
        self.assertEqual(code, 0, log + err[-2000:])

        program_files = self.drive_c / "Program Files" / self.name
        self.assertTrue((program_files / "app64.exe").is_file())
        self.assertFalse((self.drive_c / "Program Files (x86)" / self.name / "app64.exe").exists())
        self.assertTrue((self.drive_c / "Program Files (x86)" / self.name / "x86-side.txt").is_file())
        self.assertTrue((self.drive_c / "windows" / "system32" / self.system_dll).is_file())
        self.assertFalse((self.drive_c / "windows" / "syswow64" / self.system_dll).exists())

        home = f"C:\\Program Files\\{self.name}"
        self.assertEqual(self.query(f"HKLM\\{self.key}", "Home", "64"), home)
        self.assertIsNone(self.query(f"HKLM\\{self.key}", "Home", "32"))
        self.assertEqual(self.query(f"HKLM\\{self.key}", "Side", "32"), "32-bit view")
        self.assertIsNone(self.query(f"HKLM\\{self.key}", "Side", "64"))
        entry = f"HKLM\\{UNINSTALL}{self.name}"
        self.assertEqual(self.query(entry, "UninstallString", "64"), f'"{home}\\Uninstall.exe"')
        self.assertIsNone(self.query(entry, "UninstallString", "32"))
        # Registered by 64-bit regsvr32: the 64-bit view, with the path 64-bit Windows uses.
        self.assertEqual(self.query(COM_SERVER, None, "64"), f"{home}\\com_server.dll")
        self.assertIsNone(self.query(COM_SERVER, None, "32"))
        self.assertEqual(self.query(f"HKCR\\.f{self.tag}", None, "64"), f"Ferry64.{self.tag}")
        # The count is named as 64-bit programs name the file: System32, not Sysnative.
        self.assertEqual(self.query(SHARED_DLLS, f"C:\\windows\\System32\\{self.system_dll}", "64"),
                         "0x1")
        self.assertNotIn("Sysnative", self.wine.reg("query", SHARED_DLLS, "/reg:64")[1])
        self.assertEqual(len(self.shortcuts()), 1)

        code, _, err = self.run_program(program_files / "Uninstall.exe", "/X", timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        self.assertFalse(program_files.exists())
        self.assertIsNone(self.query(COM_SERVER, None, "64"))
        self.assertEqual(self.shortcuts(), [])
        self.assert_machine_unchanged(before)


class Refused(X64Case):

    def test_a_package_for_other_windows_is_refused_before_anything_is_written(self):
        cases = [("x86", "x64", "x64"), ("arm64", "x64", "x64"), ("arm64-x64", "x64-only", "x64"),
                 ("", "arm64", "Arm64")]
        before = self.machine_state()
        for system, architecture, needed in cases:
            with self.subTest(system=system, architecture=architecture):
                setup = self.product(architecture, arch="win64")
                code, log, _ = self.silent_install(setup, system=system)
                self.assertEqual(code, UNSUPPORTED_SYSTEM)
                text = f"{self.name} needs {needed} Windows. It cannot be installed on this computer."
                self.assertIn(text, log)
        self.assert_machine_unchanged(before)

    def test_arm64_windows_that_runs_x64_programs_installs_an_x64_package(self):
        setup = self.product("x64", arch="win64")
        code, log, err = self.silent_install(setup, system="arm64-x64")
        self.assertEqual(code, 0, log + err[-2000:])
        self.assertTrue((self.drive_c / "Program Files" / self.name / "app64.exe").is_file())

    def test_the_wizard_says_why_in_a_box(self):
        setup = self.product("x64", arch="win64")
        env = self.wine.env(FERRY_TEST_SYSTEM="x86", DISPLAY=self.display.display)
        walk = ww.run_wizard(self.wine, self.display, setup, ["ok"], env=env)
        self.assertEqual(walk.exit_code, UNSUPPORTED_SYSTEM, walk.stdout)
        self.assertEqual(walk.pages, [])
        self.assertEqual(len(walk.boxes), 1, walk.stdout)
        self.assertEqual(walk.boxes[0][1],
                         f"{self.name} needs x64 Windows. It cannot be installed on this computer.")

    def test_the_shipped_i686_installer_refuses_an_arm64_package_on_x64_windows(self):
        setup = self.product("arm64")
        before = self.machine_state()
        code, log, _ = self.silent_install(setup, timeout=600)
        self.assertEqual(code, UNSUPPORTED_SYSTEM)
        self.assertIn(f"{self.name} needs Arm64 Windows.", log)
        self.assert_machine_unchanged(before)


if __name__ == "__main__":
    import unittest
    unittest.main()
