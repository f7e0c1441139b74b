"""UTF-8 installers under Wine. A product named "Grüße 张三 <tag>" whose files and
folders have Chinese, Cyrillic and accented names and whose licence is Japanese installs
silently into a folder with such a name and through the wizard; the installed names, the
"Uninstall" entry (read back through RegQueryValueExW), the Start-menu shortcut (through
IShellLinkW), the remembered folder and the names in the uninstall log come back right,
and the uninstaller removes everything. The same installer without the manifest element
that makes Windows run it in UTF-8 (what Windows before 10 version 1903 does with it)
refuses with exit code 1150 and its own message, and writes nothing."""
import os
import shutil
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "utf8"
CODE_PAGE_ELEMENT = (b'<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">'
                     b'UTF-8</activeCodePage>')
NEEDS_NEWER_WINDOWS = 1150
REFUSAL = "This installer needs Windows 10 version 1903 or later."
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
LICENSE = ("ソフトウェア使用許諾契約書\r\n"
           "本ソフトウェアをインストールする前に、以下の条項をよくお読みください。\r\n")
FILES = [
    ("程序.exe", b"MZ not really a program"),
    ("文档\\说明.txt", "说明：这是一个测试文件。\r\n".encode()),
    ("Документы\\Résumé.pdf", b"%PDF-1.4 Resume"),
    ("Документы\\Ça va — naïve.txt", b"accents"),
]
SHORTCUT_ARGUMENTS = "--открыть «Grüße»"


def without_code_page_element(setup, out):
    """A copy of `setup` whose installer program's manifest lacks the UTF-8 element, as
    the builder's RemoveUtf8CodePage leaves it: blanks in its place, nothing moved."""
    data = setup.read_bytes()
    at = data.find(CODE_PAGE_ELEMENT)
    assert 0 <= at < data.find(b"wwgT)H"), "the installer program asks for UTF-8"
    out.write_bytes(data[:at] + b" " * len(CODE_PAGE_ELEMENT) + data[at + len(CODE_PAGE_ELEMENT):])
    return out


class Utf8Case(harness.DisplayTestCase):
    """A UTF-8 product of this test's own name, built for the stub of `arch`."""

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.product = f"Grüße 张三 {self.tag}"
        self.remembered_key = f"Software\\Ferry Tests\\Grüße {self.tag}"
        self.env = self.wine.env(LANG="C.UTF-8", DISPLAY=self.display.display)
        self.addCleanup(self.wine.reg, "delete", "HKLM\\" + UNINSTALL_KEY + self.product, "/f")
        self.addCleanup(self.wine.reg, "delete", "HKCU\\" + self.remembered_key, "/f")

    def build(self):
        for name, data in FILES:
            path = self.tmp / "src" / os.path.join(*name.split("\\"))
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        (self.tmp / "license.txt").write_text(LICENSE, encoding="utf-8")
        files = [f'[[variant.files]]\nsource = {ww.toml_text(self.tmp / "src" / FILES[0][0])}\n'
                 f'name = "{FILES[0][0]}"\ngroups = "{self.product}"\n'
                 f'group-shortcut = "{self.product}.lnk"\n'
                 f'group-shortcut-args = "{SHORTCUT_ARGUMENTS}"\n']
        for folder in ("文档", "Документы"):
            files.append(f'[[variant.trees]]\nsource = {ww.toml_text(self.tmp / "src" / folder)}\n'
                         f'target = "{folder}"\n')
        manifest = (f'[product]\nname = "{self.product}"\nlicense = {ww.toml_text(self.tmp / "license.txt")}\n'
                    f'[package]\nmethod = "zlib"\n'
                    f'[[variant]]\nfolder = "#Program Files#\\\\{self.product}"\n'
                    'flags = ["folder-changeable", "register-uninstall", "remember-folder-in-registry"]\n'
                    f'folder-registry = {{ root = "HKCU", key = {ww.toml_text(self.remembered_key)}, '
                    f'value = "Ordner" }}\n' + "".join(files))
        # The uninstaller of the stub's kind, which reaches the registry view it wrote.
        setup = ww.build(manifest, self.tmp / "dist", stub=self.stub(),
                         extra=("--uninstaller", self.uninstaller_program()))
        self.assertEqual(ww.inspect(setup)["setup_header"]["texts"], "UTF-8")
        return setup

    def uninstaller_program(self):
        return harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe"

    def probe(self, *args):
        code, out, err = self.wine.run(harness.test_program("unicode_probe"), *args, env=self.env)
        self.assertEqual(code, 0, err[-1000:])
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def uninstall_value(self, name):
        # The "Uninstall" entry of an x86 product is in the registry view of the stub's kind.
        root = "HKLM32" if self.arch == "win32" else "HKLM"
        return self.probe("value", root, UNINSTALL_KEY + self.product, name).get("value")

    def shortcut(self):
        links = [p for top in ("users", "ProgramData") for p in (self.drive_c / top).rglob(f"{self.product}.lnk")]
        self.assertEqual(len(links), 1, links)
        return links[0]

    def assert_installed(self, folder_windows, folder):
        for name, data in FILES:
            self.assertEqual(folder.joinpath(*name.split("\\")).read_bytes(), data, name)
        self.assertEqual(self.uninstall_value("DisplayName"), self.product)
        self.assertEqual(self.uninstall_value("UninstallString"), f'"{folder_windows}\\Uninstall.exe"')
        self.assertEqual(self.uninstall_value("InstallLocation"), folder_windows)
        remembered = self.probe("value", "HKCU", self.remembered_key, "Ordner")
        self.assertEqual(remembered.get("value"), folder_windows)
        link = self.probe("link", self.wine.windows_path(self.shortcut()))
        self.assertEqual(link.get("loaded"), "yes")
        self.assertEqual(link.get("target"), folder_windows + "\\" + FILES[0][0])
        self.assertEqual(link.get("arguments"), SHORTCUT_ARGUMENTS)
        # The log after the uninstaller's image holds the names as the installer wrote them.
        image = self.uninstaller_program().stat().st_size
        log = fx.read_log(folder / "Uninstall.exe", image)
        files = fx.file_records(next(body for kind, _, body in log if kind == 0x1235))
        logged = {(d.encode("latin-1").decode(), n.encode("latin-1").decode()) for d, n, _ in files}
        for name, _ in FILES:
            parts = name.split("\\")
            self.assertIn((".\\" + "\\".join(parts[:-1]) if len(parts) > 1 else ".", parts[-1]), logged)

    def uninstall(self, folder_windows, folder):
        code, _, err = self.wine.run(folder / "Uninstall.exe", "/X", env=self.env, timeout=300)
        self.assertEqual(code, 0, err[-1000:])
        self.assertFalse(folder.exists(), sorted(map(str, folder.rglob("*"))) if folder.exists() else "")
        self.assertIsNone(self.uninstall_value("DisplayName"))
        self.assertEqual([p for top in ("users", "ProgramData")
                          for p in (self.drive_c / top).rglob(f"{self.product}.lnk")], [])

    def silent_install_and_removal(self):
        setup = self.build()
        folder_windows = f"C:\\ferry-e2e\\{self.tag}\\Zielordner Grüße 张三 Документы"
        folder = fx.linux_path(self.wine, folder_windows)
        self.addCleanup(shutil.rmtree, folder.parent, True)
        code, _, err = self.wine.run(setup, "--silent", f"--dir={folder_windows}", env=self.env,
                                     timeout=300)
        self.assertEqual(code, 0, err[-2000:])
        self.assert_installed(folder_windows, folder)
        self.uninstall(folder_windows, folder)


class Utf8Install(Utf8Case):

    def test_silent_install_into_a_folder_named_outside_the_code_page(self):
        self.silent_install_and_removal()

    def test_wizard_shows_the_japanese_licence_and_installs(self):
        setup = self.build()
        shots = SHOTS / "wizard"
        shutil.rmtree(shots, True)
        walk = ww.run_wizard(self.wine, self.display, setup, [
            "page", "shot:1-welcome",
            "next", "page", "shot:2-license",
            "click:1002", "next", "page", "shot:3-directory",
            "next", "yes", "page", "next", "page:End", "shot:4-end", "exit"],
            shots=shots, timeout=300, env=self.env)
        self.assertFalse(walk.timed_out, walk.stdout)
        self.assertIsNone(walk.failed_step, walk.stdout)
        self.assertEqual(walk.titles(), ["Welcome", "License", "Directory", "Confirmation", "End"],
                         walk.stdout)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        folder_windows = self.probe("value", "HKCU", self.remembered_key, "Ordner").get("value")
        self.assertTrue(folder_windows and folder_windows.endswith("\\" + self.product), folder_windows)
        folder = fx.linux_path(self.wine, folder_windows)
        self.addCleanup(shutil.rmtree, folder, True)
        self.assert_installed(folder_windows, folder)
        self.uninstall(folder_windows, folder)

    def test_refused_where_windows_does_not_run_it_in_utf8(self):
        # Without the element this prefix runs programs in its own code page, as Windows
        # before 10 version 1903 runs every program.
        self.assertNotEqual(self.probe("acp").get("acp"), "65001")
        setup = without_code_page_element(self.build(), self.tmp / "dist" / "old-windows.exe")
        folder_windows = f"C:\\ferry-e2e\\{self.tag}\\Zielordner Grüße"
        folder = fx.linux_path(self.wine, folder_windows)
        self.addCleanup(shutil.rmtree, folder.parent, True)
        temps = [p for p in (self.drive_c / "users").glob("*/AppData/Local/Temp")] + [self.drive_c / "windows" / "temp"]
        temp_files = lambda: {p for t in temps for p in t.rglob("*")}  # noqa: E731
        before = temp_files()
        log = self.tmp / "refused.log"
        code, _, _ = self.wine.run(setup, "--silent", f"--dir={folder_windows}",
                                   f"--log={self.wine.windows_path(log)}", env=self.env)
        self.assertEqual(code, NEEDS_NEWER_WINDOWS & 0xFF)  # Wine reports it modulo 256
        self.assertFalse(log.exists(), "not even the log the command line asks for")
        shots = SHOTS / "refusal"
        shutil.rmtree(shots, True)
        walk = ww.run_wizard(self.wine, self.display, setup, ["sleep:1500", "shot:refusal", "ok"],
                             f"--dir={folder_windows}", shots=shots, timeout=120, env=self.env)
        self.assertEqual(walk.boxes, [("Setup", REFUSAL)], walk.stdout)
        self.assertEqual(walk.exit_code, NEEDS_NEWER_WINDOWS, walk.stdout)
        self.assertFalse(folder.exists())
        self.assertIsNone(self.uninstall_value("DisplayName"))
        self.assertEqual(self.probe("value", "HKCU", self.remembered_key, "Ordner"), {})
        self.assertEqual(sorted(temp_files() - before), [], "no log, no temporary copy")


class Utf8InstallShippedStub(Utf8Case):
    """The shipped i686 installer program and uninstaller (whose manifest loses its
    identity to make room for the element) under 32-bit Wine."""

    arch = "win32"

    def test_silent_install_and_removal(self):
        self.silent_install_and_removal()


if __name__ == "__main__":
    import unittest
    unittest.main()
