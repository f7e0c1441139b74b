"""The example product: examples/hello/ferry.toml built as it ships and installed
silently under Wine, then everything it integrates with Windows read back: its files,
the Start-menu group and desktop shortcuts, the .hello association, the registry and
INI values and the remembered install folder."""
import re
import shutil

import harness
import install_fixtures as fx

CSIDL_PROGRAMS = 2
CSIDL_DESKTOPDIRECTORY = 0x10
HELLO_KEY = "HKLM\\Software\\Ferry Examples\\Hello"


def reg_default(wine, key, name=None):
    """The data of a REG_SZ value (the default one without `name`), or None."""
    code, out = wine.reg("query", key, *(["/v", name] if name else ["/ve"]))
    match = re.search(r"REG_SZ\s+(.*)", out) if code == 0 else None
    return match.group(1).strip() if match else None


class Hello(harness.WineTestCase):

    def probe(self, *args):
        code, out, err = self.wine.run(harness.test_program("shortcut_probe", self.arch), *args)
        self.assertEqual(code, 0, out + err[-2000:])
        return dict(line.partition("=")[::2] for line in out.splitlines())

    def clean_up(self, folder, shortcuts):
        shutil.rmtree(fx.linux_path(self.wine, folder), True)
        for link in shortcuts:
            path = fx.linux_path(self.wine, link)
            path.unlink(missing_ok=True)
            if path.parent.name == "Hello":
                shutil.rmtree(path.parent, True)
        for key in ("HKCR\\.hello", "HKCR\\Hello.Document", HELLO_KEY,
                    "HKCU\\Software\\Ferry Examples\\Hello",
                    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Hello"):
            self.wine.reg("delete", key, "/f")

    def test_hello_installs_and_integrates_with_windows(self):
        setup = self.tmp / "hello-setup.exe"
        harness.ferry("build", harness.ROOT / "examples" / "hello" / "ferry.toml", "-o", setup,
                      "--stub", self.stub(), "--silent", "-q")
        groups = self.probe("folder", CSIDL_PROGRAMS)["folder"]
        desktop = self.probe("folder", CSIDL_DESKTOPDIRECTORY)["folder"]
        shortcuts = [groups + "\\Hello\\Hello.lnk", desktop + "\\Hello.lnk"]
        # /N: Hello is not launched at the end of this unattended run.
        code, out, err = self.wine.run(setup, "/N", timeout=300)
        folder = reg_default(self.wine, HELLO_KEY, "InstallDir")
        self.addCleanup(self.clean_up, folder or "C:\\none", shortcuts)
        self.assertEqual(code, 0, err[-2000:])
        self.assertIsNotNone(folder, "the install folder is remembered in the registry")
        folder = folder.rstrip("\\")
        linux = fx.linux_path(self.wine, folder)
        hello = (harness.BUILD_DIRS["win32"] / "examples/hello/hello.exe").read_bytes()
        self.assertEqual((linux / "hello.exe").read_bytes(), hello)
        for name in ("readme.txt", "welcome.hello"):
            self.assertEqual((linux / name).read_bytes(),
                             (harness.ROOT / "examples" / "hello" / name).read_bytes())
        self.assertTrue((linux / "logs").is_dir())
        # Both shortcuts start the installed program from its folder.
        links = self.probe(*shortcuts)
        for n in ("1", "2"):
            self.assertEqual((links[n + ".loaded"], links[n + ".target"].lower(),
                              links[n + ".workdir"].lower()),
                             ("yes", (folder + "\\hello.exe").lower(), folder.lower()))
        # .hello documents open with Hello.
        self.assertEqual(reg_default(self.wine, "HKCR\\.hello"), "Hello.Document")
        self.assertEqual(reg_default(self.wine, "HKCR\\Hello.Document"), "Hello document")
        self.assertEqual(reg_default(self.wine, "HKCR\\Hello.Document\\shell\\open\\command"),
                         f'"{folder}\\hello.exe" "%1"')
        # The settings the manifest writes once the files are in place.
        self.assertEqual(reg_default(self.wine, "HKCU\\Software\\Ferry Examples\\Hello", "Greeting"),
                         f"Hello from {folder}")
        ini = (linux / "hello.ini").read_text()
        self.assertRegex(ini, r"\[Hello\]\s+InstalledOn=20\d{6}")
