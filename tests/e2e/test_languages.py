"""Installers in several languages under Wine: the wizard takes the language of the
user's Windows, which Wine derives from LANG (only for locales glibc has: scripts/setup.sh
generates de_DE, fr_FR and ja_JP; LC_ALL and LC_MESSAGES, when set, win over LANG, so the
test clears them), or the one --language names; the uninstaller speaks the language the
product was installed in. Each run sets the environment of that one Wine program: the
prefix stays shared, and Wine needs no prefix of its own per locale.

Until the Package's texts are converted to its code page (or made UTF-8), accented and
Japanese letters do not show right; these tests assert on ASCII words of each set."""
import shutil
import uuid

import harness
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "languages"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class Languages(harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.name = "Sprachen " + uuid.uuid4().hex[:8]
        self.addCleanup(self.wine.reg, "delete", f"HKCU\\{UNINSTALL}{self.name}", "/f")

    def build(self):
        lines = ["[product]", f"name = {ww.toml_text(self.name)}", 'scope = "user"',
                 'languages = ["en", "de", "fr"]', "[[variant]]",
                 *ww.file_entries(self.tmp / "src", [("app.txt", b"hello")])]
        uninstaller = harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", self.tmp / "dist", stub=self.stub(),
                        extra=("--uninstaller", uninstaller))

    def env(self, lang):
        env = self.wine.env(DISPLAY=self.display.display, LANG=lang)
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        return env

    def welcome(self, setup, *args, lang="C.UTF-8", shot=None):
        steps = ["page"] + ([f"shot:{shot}"] if shot else []) + ["exit", "yes"]
        walk = ww.run_wizard(self.wine, self.display, setup, steps, *args, shots=SHOTS,
                             env=self.env(lang))
        self.assertTrue(walk.pages, walk.stdout)
        return walk

    def test_the_wizard_speaks_the_users_language_or_the_one_asked_for(self):
        setup = self.build()
        german = self.welcome(setup, lang="de_DE.UTF-8", shot="language-de")
        self.assertIn("Willkommen", german.pages[0].title, german.stdout)
        french = self.welcome(setup, "--language=fr", lang="de_DE.UTF-8")
        self.assertIn("Bienvenue", french.pages[0].title, french.stdout)
        # A language the Package does not hold: English, its first.
        other = self.welcome(setup, lang="ja_JP.UTF-8")
        self.assertIn("Welcome", other.pages[0].title, other.stdout)

    def test_an_unknown_language_is_a_switch_not_understood(self):
        code, _, _ = self.wine.run(self.build(), "--silent", "--language=xx")
        self.assertEqual(code, -1)

    def test_the_uninstaller_speaks_the_installed_language(self):
        setup = self.build()
        log = self.tmp / "install.log"
        code, _, _ = self.wine.run(setup, "--silent", "--language=de",
                                   f"--log={self.wine.windows_path(log)}")
        self.assertEqual(code, 0)
        self.assertIn("language: de", log.read_text(errors="replace"))
        profile = next(p for p in sorted((self.wine.drive_c / "users").iterdir())
                       if p.name != "Public" and not p.is_symlink())
        folder = profile / "AppData" / "Local" / "Programs" / self.name
        self.addCleanup(shutil.rmtree, folder, True)
        run = harness.drive(self.wine, folder / "Uninstall.exe", press=True, timeout=300,
                            env=self.env("C.UTF-8"), arch=self.arch)
        self.assertTrue(run.boxes, run.stdout)
        self.assertIn("Deinstallation von", run.boxes[0][0], run.stdout)
        self.assertFalse((folder / "app.txt").exists())
