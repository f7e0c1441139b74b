"""Installers in several languages under Wine: the wizard takes the language of the
user's Windows, which Wine derives from LANG (only for locales glibc has: scripts/setup.sh
generates de_DE, fr_FR and ja_JP; LC_ALL and LC_MESSAGES, when set, win over LANG, so the
test clears them), or the one --language names; the uninstaller speaks the language the
product was installed in. Each run sets the environment of that one Wine program: the
prefix stays shared, and Wine needs no prefix of its own per locale.

Two Packages, built once for the class: one in English, German and French (all three fit
code page 1252, so its texts are ANSI) and one that adds Japanese and Chinese (a UTF-8
Package). wizard_driver reports window texts in UTF-8, so the tests compare them whole."""
import shutil
import tempfile
import uuid

import harness
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "languages"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"


class Languages(harness.DisplayTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        harness.TMP_ROOT.mkdir(parents=True, exist_ok=True)
        cls.folder = harness.Path(tempfile.mkdtemp(prefix="languages-", dir=harness.TMP_ROOT))
        cls.addClassCleanup(shutil.rmtree, cls.folder, True)
        cls.name = "Sprachen " + uuid.uuid4().hex[:8]
        cls.western = cls.build_package("western", ["en", "de", "fr"])
        cls.eastern = cls.build_package("eastern", ["en", "de", "fr", "ja", "zh-CN"])

    @classmethod
    def build_package(cls, tag, languages):
        lines = ["[setup]", 'style = "modern"', "[product]", f"name = {ww.toml_text(cls.name)}",
                 'scope = "user"', f"languages = {ww.json.dumps(languages)}", "[[variant]]",
                 *ww.file_entries(cls.folder / tag / "src", [("app.txt", b"hello")])]
        uninstaller = harness.BUILD_DIRS[cls.arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", cls.folder / tag / "dist",
                        stub=harness.stub(cls.arch), extra=("--uninstaller", uninstaller))

    def setUp(self):
        super().setUp()
        self.addCleanup(self.wine.reg, "delete", f"HKCU\\{UNINSTALL}{self.name}", "/f")

    def env(self, lang):
        env = self.wine.env(DISPLAY=self.display.display, LANG=lang)
        env.pop("LC_ALL", None)
        env.pop("LC_MESSAGES", None)
        return env

    def welcome(self, setup, *args, lang="C.UTF-8", shot=None):
        steps = ["page"] + ([f"shot:{shot}"] if shot else []) + ["exit", "yes", "if-box:ok"]
        walk = ww.run_wizard(self.wine, self.display, setup, steps, *args, shots=SHOTS,
                             env=self.env(lang))
        self.assertTrue(walk.pages, walk.stdout)
        return walk

    def test_only_the_package_with_east_asian_languages_is_utf8(self):
        texts = {tag: ww.inspect(getattr(self, tag))["setup_header"]["texts"]
                 for tag in ("western", "eastern")}
        self.assertEqual(texts, {"western": "ANSI (code page 1252)", "eastern": "UTF-8"})

    def test_the_wizard_speaks_the_users_language_or_the_one_asked_for(self):
        # (Package, LANG, switches, the Welcome page's title, a text of its body)
        cases = [
            ("western", "de_DE.UTF-8", (), "Willkommen",
             f"Willkommen beim Setup-Assistenten für {self.name}"),
            ("western", "de_DE.UTF-8", ("--language=fr",), "Bienvenue",
             f"Cet assistant va installer {self.name} sur votre ordinateur."),
            # A language the Package does not hold: English, its first.
            ("western", "ja_JP.UTF-8", (), "Welcome",
             f"This wizard will install {self.name} on your computer."),
            ("eastern", "ja_JP.UTF-8", (), "ようこそ",
             f"このウィザードは、{self.name} をコンピューターにインストールします。"),
            ("eastern", "de_DE.UTF-8", ("--language=zh-CN",), "欢迎",
             f"此向导将在你的计算机上安装 {self.name}。"),
        ]
        for tag, lang, args, title, text in cases:
            with self.subTest(package=tag, lang=lang, args=args):
                shot = f"language-{tag}-{(args[0][11:] if args else lang[:2]).lower()}"
                walk = self.welcome(getattr(self, tag), *args, lang=lang, shot=shot)
                page = walk.pages[0]
                self.assertEqual(page.title, title, walk.stdout)
                self.assertIn(text, page.shown().values(), walk.stdout)

    def test_an_unknown_language_is_a_switch_not_understood(self):
        code, _, _ = self.wine.run(self.western, "--silent", "--language=xx")
        self.assertEqual(code, -1)

    def test_the_uninstaller_speaks_the_installed_language(self):
        setup = self.western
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
