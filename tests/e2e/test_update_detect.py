"""An installed copy of the product recognised by its product id under Wine: a later
version updates it in its own folder (a silent run's --dir to another folder is ignored,
the wizard shows the installed folder read-only and says "update"), an older version is
refused with exit code 1638 and leaves everything as it was, the same version repairs, and
a Package that asks for the scope follows a per-user copy."""
import re
import shutil
import uuid

import harness
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "update_detect"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
BROWSE, FOLDER_FIELD = 1005, 1004
NEWER_INSTALLED = 1638


class UpdateCase(harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.name = "Update " + self.tag
        self.folder_name = "Upd" + self.tag
        for root in ("HKLM", "HKCU"):
            self.addCleanup(self.wine.reg, "delete", f"{root}\\{UNINSTALL}{self.name}", "/f")
        self.addCleanup(shutil.rmtree, self.wine.drive_c / self.folder_name, True)

    def version(self, number, scope="machine"):
        """The product's installer of version `number` ("1.0"): app.txt says which it is."""
        source = self.tmp / f"src-{number}-{scope}"
        lines = ["[product]", f"name = {ww.toml_text(self.name)}", f'version = "{number}"',
                 f'id = "com.example.update-{self.tag}"', f'scope = "{scope}"', "[[variant]]",
                 *ww.file_entries(source, [("app.txt", f"version {number}".encode())])]
        uninstaller = harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", self.tmp / f"dist-{number}-{scope}", stub=self.stub(),
                        extra=("--uninstaller", uninstaller))

    def folder(self, leaf):
        return f"C:\\{self.folder_name}\\{leaf}"

    def silent(self, setup, *args):
        """Runs `setup` silently with a log; returns (exit code, the log's text)."""
        log = self.tmp / f"run-{uuid.uuid4().hex[:6]}.log"
        walk = ww.run_wizard(self.wine, self.display, setup, [], "--silent",
                             f"--log={self.wine.windows_path(log)}", *args)
        return walk.exit_code, log.read_text(encoding="latin-1") if log.exists() else walk.stdout

    def query(self, root, value):
        code, out = self.wine.reg("query", f"{root}\\{UNINSTALL}{self.name}", "/v", value)
        match = re.search(rf"{value}\s+REG_\w+\s+(.*)", out) if code == 0 else None
        return match.group(1).strip() if match else None

    def app_text(self, leaf):
        path = self.wine.drive_c / self.folder_name / leaf / "app.txt"
        return path.read_text() if path.exists() else None


class Update(UpdateCase):

    def test_a_later_version_updates_the_installed_copy_in_its_own_folder(self):
        code, log = self.silent(self.version("1.0"), f"--dir={self.folder('first')}")
        self.assertEqual(code, 0, log)
        self.assertEqual(self.query("HKLM", "FerryProductId"), f"com.example.update-{self.tag}")

        code, log = self.silent(self.version("2.0"), f"--dir={self.folder('second')}")
        self.assertEqual(code, 0, log)
        self.assertEqual(self.app_text("first"), "version 2.0")
        self.assertFalse((self.wine.drive_c / self.folder_name / "second").exists())
        self.assertEqual(self.query("HKLM", "DisplayVersion"), "2.0")
        self.assertIn(f"installed: 1.0 in {self.folder('first')}", log)
        self.assertIn("update of: 1.0", log)
        self.assertIn(f"--dir ignored: an update stays in the installed folder: {self.folder('second')}", log)
        self.assertIn(f"install folder: {self.folder('first')}", log)

    def test_the_wizard_says_update_and_keeps_the_installed_folder(self):
        code, log = self.silent(self.version("1.0"), f"--dir={self.folder('first')}")
        self.assertEqual(code, 0, log)
        walk = ww.run_wizard(self.wine, self.display, self.version("2.1"),
                             ["page", "shot:update-welcome", "next", "page", "shot:update-directory",
                              "next", "page", "shot:update-ready", "next", "page:End", "exit"],
                             shots=SHOTS)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        welcome, directory, ready = walk.pages[:3]
        self.assertEqual(welcome.text(1001), f"{self.name} 1.0 is installed on this computer. "
                                             "This wizard will update it to version 2.1.")
        self.assertEqual(directory.text(FOLDER_FIELD), self.folder("first"))
        self.assertFalse(directory.controls[BROWSE].enabled)
        self.assertEqual(ready.text(1000), f"Setup is ready to update {self.name} from version 1.0 "
                                           "to version 2.1.")
        self.assertEqual(self.app_text("first"), "version 2.1")

    def test_an_older_version_is_refused_and_changes_nothing(self):
        code, log = self.silent(self.version("2.0"), f"--dir={self.folder('first')}")
        self.assertEqual(code, 0, log)
        older = self.version("1.0")
        code, log = self.silent(older)
        self.assertEqual(code, NEWER_INSTALLED, log)
        refusal = (f"A newer version of {self.name} (2.0) is already installed on this computer. "
                   "To install version 1.0, uninstall the newer version first.")
        self.assertIn(f"error: {refusal}", log)
        walk = ww.run_wizard(self.wine, self.display, older, ["ok"])
        self.assertEqual(walk.exit_code, NEWER_INSTALLED, walk.stdout)
        self.assertEqual([text for _, text in walk.boxes], [refusal])
        self.assertEqual(walk.pages, [])
        self.assertEqual(self.app_text("first"), "version 2.0")
        self.assertEqual(self.query("HKLM", "DisplayVersion"), "2.0")
        # Unless the switch allows it.
        code, log = self.silent(older, "--allow-downgrade")
        self.assertEqual(code, 0, log)
        self.assertEqual(self.app_text("first"), "version 1.0")

    def test_the_same_version_repairs(self):
        setup = self.version("1.0")
        code, log = self.silent(setup, f"--dir={self.folder('first')}")
        self.assertEqual(code, 0, log)
        (self.wine.drive_c / self.folder_name / "first" / "app.txt").unlink()
        code, log = self.silent(setup)
        self.assertEqual(code, 0, log)
        self.assertIn("repair of: 1.0", log)
        self.assertEqual(self.app_text("first"), "version 1.0")


class Scope(UpdateCase):

    def test_a_package_that_asks_follows_a_per_user_copy(self):
        code, log = self.silent(self.version("1.0", "user"), f"--dir={self.folder('mine')}")
        self.assertEqual(code, 0, log)
        self.assertIsNotNone(self.query("HKCU", "DisplayVersion"))
        # --all-users says otherwise: the installed copy wins, and the log says so.
        code, log = self.silent(self.version("2.0", "ask"), "--all-users")
        self.assertEqual(code, 0, log)
        self.assertIn("install scope switch ignored", log)
        self.assertIn("install scope: current user, as the installed copy", log)
        self.assertEqual(self.app_text("mine"), "version 2.0")
        self.assertEqual(self.query("HKCU", "DisplayVersion"), "2.0")
        self.assertIsNone(self.query("HKLM", "DisplayVersion"))
