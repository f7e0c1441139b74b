"""Settings under Wine: skip-if-installed, /V, variables, destinations, folder chains and
default install folders with the real registry, INI files and file system.

The stub's own settings code is driven two ways: the real stub with a small Package
written byte by byte with pkgtool (so these tests do not depend on the builder), and
tests/win/settings_probe.exe, which links the stub's code and prints what it computes.
"""
import datetime
import struct
import subprocess
import time
import unittest
import uuid
from pathlib import Path

import harness
import pkgtool
from pkgtool import HKEY_CURRENT_USER, SILENT

WS_CHILD_VISIBLE_TABSTOP = 0x40000000 | 0x10000000 | 0x00010000


def setup_header(flags, key_root=0, key_path=""):
    """The builder's frame, font and button bar, the installed key and a layout for kind 0."""
    buttons = [pkgtool.control(pkgtool.PUSH_BUTTON, 1045, WS_CHILD_VISIBLE_TABSTOP, (237, 13, 312, 36)),
               pkgtool.control(pkgtool.PUSH_BUTTON, 1, WS_CHILD_VISIBLE_TABSTOP | 1, (321, 13, 396, 36)),
               pkgtool.control(pkgtool.PUSH_BUTTON, 2, WS_CHILD_VISIBLE_TABSTOP, (405, 13, 480, 36))]
    return pkgtool.setup_header(flags, colors=(0x00FF0000, 0), options=3, font_bytes=pkgtool.font(),
                                button_bar=(pkgtool.SYSTEM_COLOR, 48, buttons),
                                installed_key=(key_root, key_path),
                                page_layouts={0: pkgtool.page_layout()})


def variant_table(default_folder, pages=(0,)):
    groups = {0: ["Welcome", "", "Settings test"],
              7: ["Ferry Settings Test"] + [""] * 35,
              8: pkgtool.BUTTONS}
    return pkgtool.variant_table(folder=default_folder, pages=pages, groups=groups)


def folder_entry(name):
    """A FileTable entry that only makes the folders of its destination path."""
    return pkgtool.file_entry(name, flags=pkgtool.FOLDER_ENTRY | pkgtool.ALL_SYSTEMS)


def package(stub_bytes, header, table, entries):
    return stub_bytes + (pkgtool.Package()
                         .record(pkgtool.SETUP_HEADER, header)
                         .record(pkgtool.VARIANT_TABLE, table)
                         .record(pkgtool.FILE_TABLE, pkgtool.file_table(entries))
                         .end().data())


def toml_text(text):
    """`text` inside a TOML basic string."""
    return text.replace("\\", "\\\\")


def parse(output):
    return dict(line.split("=", 1) for line in output.splitlines() if "=" in line)


class SettingsTestCase(harness.WineTestCase):
    def probe(self, *args):
        code, out, err = self.wine.run(harness.test_program("settings_probe", self.arch), *args)
        self.assertEqual(code, 0, err)
        return parse(out)

    def unix_path(self, windows_path):
        """The Linux path of a C: path in the prefix, matching names without case."""
        path = self.wine.drive_c
        for part in windows_path[3:].split("\\"):
            if not part:
                continue
            matches = [p for p in path.iterdir() if p.name.lower() == part.lower()] \
                if path.is_dir() else []
            path = matches[0] if matches else path / part
        return path

    def registry_key(self):
        key = rf"HKCU\Software\FerrySettingsTest\{uuid.uuid4().hex[:8]}"
        self.addCleanup(self.wine.reg, "delete", key, "/f")
        return key


class SilentPackageCase(SettingsTestCase):
    """The real stub with a silent Package that makes one folder when it installs."""

    def setUp(self):
        super().setUp()
        if not self.stub().exists():
            self.skipTest("the stub is not built")
        self.install_dir = self.tmp / "installed"
        self.key = self.registry_key()
        self.key_path = self.key.split("\\", 1)[1] + r"\Installed"

    def write_setup(self, flags, key_root):
        header = setup_header(flags, key_root, self.key_path)
        table = variant_table(harness.Wine.windows_path(self.install_dir))
        setup = self.tmp / "setup.exe"
        setup.write_bytes(package(self.stub().read_bytes(), header, table, [folder_entry("made\\")]))
        return setup

    def run_setup(self, setup, *args):
        code, _, err = self.wine.run(setup, *args, cwd=self.tmp, timeout=300)
        return code, (self.install_dir / "made").is_dir()


class SkipIfInstalledAndSilent(SilentPackageCase):
    def test_installed_key_skips_the_run_and_its_absence_installs(self):
        setup = self.write_setup(SILENT, HKEY_CURRENT_USER)
        self.wine.reg("add", self.key + r"\Installed", "/f")
        self.assertEqual(self.run_setup(setup, "/A"), (0, False))
        self.wine.reg("delete", self.key + r"\Installed", "/f")
        self.assertEqual(self.run_setup(setup, "/A"), (0, True))

    def test_root_zero_never_skips(self):
        self.wine.reg("add", self.key + r"\Installed", "/f")
        setup = self.write_setup(SILENT, 0)
        self.assertEqual(self.run_setup(setup, "/A"), (0, True))

    def test_v_turns_a_silent_package_into_a_wizard_run(self):
        setup = self.write_setup(SILENT, 0)
        with harness.Xvfb() as xvfb:
            env = self.wine.env(DISPLAY=xvfb.display)
            proc = self.wine.start(setup, "/V", cwd=self.tmp, env=env)
            try:
                # The wizard opens its window and waits for the user; it must not have
                # installed anything silently before that.
                shown = self.wait_for_window_or_exit("OrlenClass", proc, env)
                self.assertTrue(shown or proc.returncode != 0,
                                "the program ended with 0 without showing the wizard")
                self.assertFalse((self.install_dir / "made").exists())
            finally:
                if proc.poll() is None:
                    subprocess.run([harness.WINE64, "taskkill", "/F", "/IM", "setup.exe"],
                                   env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, timeout=60)
                proc.communicate(timeout=60)
        # Without /V the same Package installs silently.
        self.assertEqual(self.run_setup(setup), (0, True))

    def wait_for_window_or_exit(self, window_class, proc, env):
        """True when a window of the class appeared; False when the program ended first."""
        deadline = time.time() + 60
        while time.time() < deadline and proc.poll() is None:
            _, out, _ = self.wine.run(harness.test_program("settings_probe", self.arch),
                                      "find-window", window_class, env=env)
            if parse(out).get("found") == "1":
                return True
            time.sleep(0.5)
        return False


class MalformedSettings(SilentPackageCase):
    """Settings the stub refuses: the run ends with -1 before anything is installed."""

    def test_each_malformed_record_is_invalid_data(self):
        good_header = setup_header(SILENT)
        table = variant_table(harness.Wine.windows_path(self.install_dir))
        cut_header = bytearray(good_header)
        struct.pack_into("<I", cut_header, 126, len(cut_header) - 20)  # layout past the end
        wild_path = bytearray(good_header)
        struct.pack_into("<I", wild_path, 104, 0x7FFFFFF0)
        wild_group = bytearray(table)
        struct.pack_into("<I", wild_group, 86 + 4 * 7, 0xFFFFFF00)
        cases = {
            "short SetupHeader": (good_header[:177], table),
            "page layout past the end": (bytes(cut_header), table),
            "key path outside": (bytes(wild_path), table),
            "message group outside": (good_header, bytes(wild_group)),
            "page without a layout": (good_header, variant_table("C:\\x", pages=(0, 2))),
            "kind without a page": (good_header, variant_table("C:\\x", pages=(8,))),
        }
        stub_bytes = self.stub().read_bytes()
        for what, (header, variant) in cases.items():
            setup = self.tmp / "setup.exe"
            setup.write_bytes(package(stub_bytes, header, variant, [folder_entry("made\\")]))
            self.assertEqual(self.run_setup(setup), (-1, False), what)


class SkipIfInstalledI686(SilentPackageCase):
    """The shipped 32-bit stub reads the installed key the same way (one slow run)."""

    arch = "win32"

    def test_installed_key_skips_the_run(self):
        setup = self.write_setup(SILENT, HKEY_CURRENT_USER)
        self.wine.reg("add", self.key + r"\Installed", "/f")
        self.assertEqual(self.run_setup(setup, "/A"), (0, False))


class VariablesAndDestinations(SettingsTestCase):
    def test_variables_read_the_system(self):
        r = self.probe("expand", "#Windows#", "#SYSTEM#", "#Program Files#\\Q", "#CommonFiles#",
                       "#SourceDir#", "#Date#", "#InstallDir#\\", "a#b#c")
        self.assertEqual(r["#Windows#"].lower(), r"c:\windows")
        self.assertEqual(r["#SYSTEM#"].lower(), r"c:\windows\system32")
        self.assertEqual(r["#Program Files#\\Q"], r"C:\Program Files\Q")
        self.assertEqual(r["#CommonFiles#"], r"C:\Program Files\Common Files")
        probe_dir = harness.test_program("settings_probe", self.arch).parent
        self.assertEqual(r["#SourceDir#"].lower(), harness.Wine.windows_path(probe_dir).lower())
        today = datetime.date.today()
        near = {(today + datetime.timedelta(days=d)).strftime("%Y%m%d") for d in (-1, 0, 1)}
        self.assertIn(r["#Date#"], near)
        self.assertEqual(r["#InstallDir#\\"], "C:\\ProbeApp\\")
        self.assertEqual(r["a#b#c"], "ac")

    def test_every_destination_code_lands_in_the_folder_windows_reports(self):
        r = self.probe("destinations", r"C:\Inst")
        expected = {0: r"C:\Inst\sub", 1: r["windows"], 2: r["system"], 3: r["fonts"],
                    4: r"C:\Inst", 5: r["desktop"], 6: r["common_desktop"],
                    7: r["temp"].rstrip("\\"), 8: r["windows"] + r"\Custom"}
        for code, folder in expected.items():
            self.assertEqual(r[f"status{code}"], "0")
            self.assertEqual(r[f"code{code}"].lower(), (folder + r"\probe.dat").lower(), code)
        for code in (1, 2, 3, 5, 6, 7):
            self.assertTrue(self.unix_path(expected[code]).is_dir(), expected[code])

    def test_create_folder_path(self):
        root = f"ferry-settings-{uuid.uuid4().hex[:8]}"
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(self.wine.drive_c / root)]))
        r = self.probe("mkdirs", rf"C:\{root}\A\B\file.txt")
        self.assertEqual(r["result"], "0")
        self.assertTrue((self.wine.drive_c / root / "A" / "B").is_dir())
        self.assertFalse((self.wine.drive_c / root / "A" / "B" / "file.txt").exists())
        self.assertEqual(self.probe("mkdirs", r"\\server\share\dir\file.txt")["result"], "1")


class DefaultInstallFolders(SettingsTestCase):
    def setUp(self):
        super().setUp()
        self.root = f"ferry-settings-{uuid.uuid4().hex[:8]}"
        base = self.wine.drive_c / self.root
        (base / "Old").mkdir(parents=True)
        (base / "Ini Place").mkdir()
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(base)]))
        self.key = self.registry_key()
        self.key_path = self.key.split("\\", 1)[1]
        self.base = rf"C:\{self.root}"

    def folder(self, *fields):
        return self.probe("default-folder", "default=#Program Files#\\Q", *fields)["folder"]

    def remember(self, name, value):
        self.wine.reg("add", self.key, "/v", name, "/d", value, "/f")

    def test_registry_value_naming_a_file_and_parent(self):
        self.remember("Exe", rf"{self.base.lower()}\OLD\app.exe")
        location = (f"key={self.key_path}", "value=Exe", "root=1")
        # The folder of the file, with the case the file system reports after the drive.
        self.assertEqual(self.folder(*location), rf"c:\{self.root}\Old")
        self.assertEqual(self.folder("default=#parent#", *location), rf"c:\{self.root}")
        self.remember("Dir", rf"{self.base}\Old")
        self.assertEqual(self.folder(f"key={self.key_path}", "value=Dir"), rf"{self.base}\Old")

    def test_gone_folders_are_ignored(self):
        for name, value in (("Gone", rf"{self.base}\Gone"), ("GoneExe", rf"{self.base}\Gone\a.exe"),
                            ("NoDot", rf"{self.base}\Old\app")):
            self.remember(name, value)
            self.assertEqual(self.folder(f"key={self.key_path}", f"value={name}"),
                             r"C:\Program Files\Q", name)

    def test_ini_entry(self):
        ini = self.tmp / "remember.ini"
        ini.write_text(f"[Setup]\r\nDir={self.base}\\ini place\r\n")
        location = (f"ini={harness.Wine.windows_path(ini)}", "section=Setup", "ikey=Dir")
        self.assertEqual(self.folder(*location), rf"{self.base}\Ini Place")
        # The registry location comes first when it holds a value.
        self.remember("Dir", rf"{self.base}\Old")
        self.assertEqual(self.folder(f"key={self.key_path}", "value=Dir", *location),
                         rf"{self.base}\Old")

    def test_each_variant_keeps_its_folder(self):
        r = self.probe("variants")
        self.assertEqual(r["select0"], r"C:\Program Files\First")
        self.assertEqual(r["select1"], r"C:\Second")
        self.assertEqual(r["back0"], r"C:\Program Files\First")
        self.assertEqual(r["back1"], r"C:\Changed By User")


class BuiltPackage(SettingsTestCase):
    """A two-Variant Package from `ferry build`, loaded by the stub's own loader."""

    def setUp(self):
        super().setUp()
        if not harness.FERRY.exists():
            self.skipTest("the builder is not built")
        self.root = f"ferry-settings-{uuid.uuid4().hex[:8]}"
        base = self.wine.drive_c / self.root
        (base / "Old").mkdir(parents=True)
        (base / "Ini Place" / "Deep").mkdir(parents=True)
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", str(base)]))
        self.key = self.registry_key()
        self.key_path = self.key.split("\\", 1)[1]
        self.ini = self.tmp / "remember.ini"
        self.ini.write_text(f"[Probe]\r\nDir=C:\\{self.root}\\Ini Place\\Deep\r\n")
        (self.tmp / "a.txt").write_text("a")
        key_path = toml_text(self.key_path)
        ini_path = toml_text(harness.Wine.windows_path(self.ini))
        manifest = self.tmp / "ferry.toml"
        manifest.write_text(f"""
[product]
name = "Settingsprobe"

[setup]
silent = true
frame-width = 500
frame-height = 360
installed-key = {{ root = "HKCU", path = "{key_path}\\\\Installed" }}
required-file = "#System#\\\\kernel32.dll"
download-location = "http://example.invalid/part"

[setup.font]
face = "Tahoma"

[[variant]]
name = "Full"
folder = "#Program Files#\\\\Probe"
folder-registry = {{ root = "HKCU", key = "{key_path}", value = "Dir" }}
pages = ["welcome", "directory", "confirmation", "installing", "end"]

[variant.messages]
"7.31" = "Broken."

[[variant.files]]
source = "a.txt"

[[variant]]
name = "Viewer"
folder = "#parent#"
folder-ini = {{ file = "{ini_path}", section = "Probe", key = "Dir" }}
pages = ["version", "welcome", "installing", "end"]
""")
        self.setup = self.tmp / "setup.exe"
        harness.ferry("build", manifest, "-o", self.setup, "--stub", self.stub_path())

    def stub_path(self):
        return harness.stub(self.arch)

    def test_every_field_and_text_is_in_place(self):
        self.wine.reg("add", self.key, "/v", "Dir", "/d", rf"c:\{self.root}\OLD\app.exe", "/f")
        r = self.probe("load", harness.Wine.windows_path(self.setup))
        self.assertEqual(r["loaded"], "1")
        self.assertEqual(r["silent"], "1")
        self.assertEqual(int(r["flags"], 16) & SILENT, SILENT)
        self.assertEqual(r["frame"], "500x360")
        self.assertEqual(r["font"], "Tahoma")
        self.assertEqual(r["installed_key"], f"0x80000001 {self.key_path}\\Installed")
        self.assertEqual(r["required_file"], r"#System#\kernel32.dll")
        self.assertEqual(r["download"], "http://example.invalid/part")
        self.assertEqual(set(r["layouts"].strip(",").split(",")), {"0", "3", "4", "5", "6", "10"})
        self.assertEqual((r["variants"], r["current"]), ("2", "0"))
        self.assertEqual((r["v0.name"], r["v1.name"]), ("Full", "Viewer"))
        self.assertEqual(r["v0.product"], "Settingsprobe")
        self.assertEqual(r["v0.pages"], "0,3,4,5,6")
        self.assertEqual(r["v1.pages"], "10,0,5,6")
        self.assertEqual(r["v0.files"], "2")  # Ferry's uninstaller and a.txt
        # Remembered folders: a registry value naming a file (case from the disk after
        # the drive), and "#parent#" of an INI entry.
        self.assertEqual(r["v0.folder"], rf"c:\{self.root}\Old")
        self.assertEqual(r["v1.folder"], rf"C:\{self.root}\Ini Place")
        self.assertIn("Settingsprobe", r["v0.msg7.0"])
        self.assertEqual(r["v0.msg7.31"], "Broken.")
        self.assertEqual(r["v1.msg7.31"], "This file contains invalid data.")
        for empty in ("msg7.36", "msg13.0", "msg9.0"):
            self.assertEqual(r[f"v0.{empty}"], "", empty)
        self.assertEqual(r["v0.msg8.1"], "&Next >")

    def test_v_clears_silent_in_the_loaded_header(self):
        r = self.probe("load", harness.Wine.windows_path(self.setup), "/V")
        self.assertEqual(r["silent"], "0")
        self.assertEqual(int(r["flags"], 16) & SILENT, 0)
        # Without a remembered folder the defaults stand, expanded.
        self.assertEqual(r["v0.folder"], r"C:\Program Files\Probe")


if __name__ == "__main__":
    unittest.main()
