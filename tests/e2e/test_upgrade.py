"""Version 2 of a product installed silently over version 1 under Wine: files, shortcuts
and registry values that version 2 no longer installs are gone, a configuration file the
user changed stays, Windows' list has one entry with version 2, and Uninstall.exe then
removes everything once."""
import re
import textwrap
import uuid

import harness
import test_uninstaller as tu

UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"


class UpgradeInPlace(tu.UninstallCase):

    def setUp(self):
        super().setUp()
        self.values_key = f"HKLM\\Software\\Ferry Tests\\Upgrade {self.tag}"
        self.addCleanup(self.wine.reg, "delete", self.values_key, "/f")
        self.group = f"Ferry Upgrade {self.tag}"

    def version(self, number, files, entries, registry):
        """The product's installer of version `number`, its files [(name, bytes)] written
        by the [[variant.files]] tables `entries`, and its registry values [(name, data)]."""
        source = self.tmp / f"v{number}"
        source.mkdir()
        for name, data in files:
            (source / name).write_bytes(data)
        key = self.values_key.split("\\", 1)[1].replace("\\", "\\\\")
        values = "".join(f'[[variant.registry]]\nroot = "HKLM"\nkey = "{key}"\nname = "{name}"\n'
                         f'string = "{data}"\n' for name, data in registry)
        manifest = source / "ferry.toml"
        manifest.write_text(f'[product]\nname = "{self.product}"\nversion = "{number}"\n'
                            f"[[variant]]\nfolder = '{self.folder}'\n"
                            + textwrap.dedent(entries) + values
                            + f'[variant.uninstaller]\nregistry-keys = [{{ root = "HKLM", '
                              f'key = "{key}" }}]\n')
        setup = self.tmp / f"setup-{number}.exe"
        harness.ferry("build", manifest, "-o", setup, "--silent", "-q", "--stub", self.stub(),
                      "--uninstaller", tu.uninstaller_image(self.arch))
        return setup

    def run_setup(self, setup, expected_code=0):
        """Runs `setup` silently; returns its run log."""
        log = self.tmp / f"run-{uuid.uuid4().hex[:6]}.log"
        code, _, err = self.wine.run(setup, "/N", f"--log={self.wine.windows_path(log)}",
                                     timeout=900)
        text = log.read_text(encoding="latin-1") if log.exists() else err[-2000:]
        if expected_code is None:
            self.assertNotEqual(code, 0, text)
        else:
            self.assertEqual(code, expected_code, text)
        return text

    def desktop_links(self):
        return list(self.drive_c.glob(f"users/*/Desktop/B {self.tag}.lnk"))

    def group_folders(self):
        return list(self.drive_c.glob(
            f"users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/{self.group}"))

    def value(self, name):
        code, out = self.wine.reg("query", self.values_key, "/v", name)
        match = re.search(rf"{name}\s+REG_SZ\s+(.*)", out) if code == 0 else None
        return match.group(1).strip() if match else None

    def entries(self):
        """The "Uninstall" entries of this test's product: {key: DisplayVersion}."""
        _, out = self.wine.reg("query", "HKLM\\" + UNINSTALL, "/s", "/v", "DisplayVersion")
        found, key = {}, None
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                key = line.strip()
            elif "DisplayVersion" in line and key and self.tag in key:
                found[key] = line.split("REG_SZ", 1)[1].strip()
        return found

    def test_version_2_over_version_1_leaves_only_version_2(self):
        v1 = self.version("1.0", [("a.txt", b"a1"), ("b.txt", b"b1"), ("c.txt", b"c1"),
                                  ("config.ini", b"[defaults]\n")],
                          f"""\
            [[variant.files]]
            source = "a.txt"
            [[variant.files]]
            source = "b.txt"
            desktop-shortcut = "B {self.tag}.lnk"
            [[variant.files]]
            source = "c.txt"
            groups = "{self.group}"
            group-shortcut = "C {self.tag}.lnk"
            [[variant.files]]
            source = "config.ini"
            flags = ["only-if-missing"]
            """, [("Old", "dropped by version 2"), ("Kept", "#InstallDir#")])
        self.run_setup(v1)
        self.assertTrue(self.desktop_links())
        self.assertTrue(self.group_folders())
        self.assertEqual(self.value("Old"), "dropped by version 2")
        (self.linux / "config.ini").write_bytes(b"[user]\nchanged\n")

        v2 = self.version("2.0", [("a.txt", b"a2"), ("c.txt", b"c2"), ("config.ini", b"[v2]\n")],
                          """\
            [[variant.files]]
            source = "a.txt"
            [[variant.files]]
            source = "c.txt"
            [[variant.files]]
            source = "config.ini"
            flags = ["only-if-missing"]
            """, [("Kept", "#InstallDir#")])
        log = self.run_setup(v2)
        self.assertIn("previous version removed, exit code 0", log)
        self.assertEqual((self.linux / "a.txt").read_bytes(), b"a2")
        self.assertEqual((self.linux / "c.txt").read_bytes(), b"c2")
        self.assertFalse((self.linux / "b.txt").exists())
        self.assertEqual((self.linux / "config.ini").read_bytes(), b"[user]\nchanged\n")
        self.assertEqual(self.desktop_links(), [])
        self.assertEqual(self.group_folders(), [])
        self.assertIsNone(self.value("Old"))
        self.assertEqual(self.value("Kept"), self.folder)
        self.assertEqual(list(self.entries().values()), ["2.0"])
        # The copy of the previous log went with the run's private folder.
        self.assertNotIn("previous uninstaller restored", log)

        self.assertEqual(self.uninstall("/X").exit_code, tu.DONE)
        self.assertFalse(self.linux.exists(), sorted(map(str, self.linux.rglob("*"))))
        self.assertEqual(self.entries(), {})
        code, _ = self.wine.reg("query", self.values_key)
        self.assertNotEqual(code, 0)

    def test_a_failed_update_leaves_the_previous_log_usable(self):
        v1 = self.version("1.0", [("a.txt", b"a1"), ("b.txt", b"b1")], """\
            [[variant.files]]
            source = "a.txt"
            [[variant.files]]
            source = "b.txt"
            """, [("Old", "1")])
        self.run_setup(v1)
        uninstaller = (self.linux / "Uninstall.exe").read_bytes()
        # A file where version 2 needs a folder: its second file cannot be written, after
        # its uninstaller was.
        (self.linux / "sub").write_bytes(b"in the way")
        (self.tmp / "tree").mkdir()
        (self.tmp / "tree" / "x.txt").write_bytes(b"x2")
        v2 = self.version("2.0", [("a.txt", b"a2")], f"""\
            [[variant.files]]
            source = "a.txt"
            [[variant.trees]]
            source = '{self.tmp / "tree"}'
            target = "sub"
            """, [])
        log = self.run_setup(v2, expected_code=None)
        self.assertIn("previous uninstaller restored", log)
        self.assertNotIn("previous version removed", log)
        self.assertEqual((self.linux / "Uninstall.exe").read_bytes(), uninstaller)
        self.assertEqual((self.linux / "b.txt").read_bytes(), b"b1")
        self.assertEqual(self.value("Old"), "1")

        (self.linux / "sub").unlink()
        self.assertEqual(self.uninstall("/X").exit_code, tu.DONE)
        self.assertFalse(self.linux.exists(), sorted(map(str, self.linux.rglob("*"))))
        self.assertEqual(self.entries(), {})
