"""Ferry's uninstaller under Wine, with installers made by `ferry build`: Hello installed
and removed leaves the prefix's files and registry as they were, and the started program
returns only after everything is gone; files in use wait for `wineboot -r`; shared DLLs
follow their SharedDLLs counts; files the user added stay; damaged logs remove only what
can be read; the installer's RunOtherUninstallers runs it with /X; DLLs unregister
themselves, once with the i686 uninstaller (the calling convention of the entry point)."""
import re
import shutil
import subprocess
import textwrap
import time
import unittest
import uuid

import harness
import install_fixtures as fx
from test_builder_roundtrip import WINE_DLLS, make_corpus

UNINSTALL_KEY = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
SHARED_DLLS = r"HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs"
SESSION_MANAGER = r"HKLM\System\CurrentControlSet\Control\Session Manager"
SELFREG_KEY = r"HKCU\Software\Ferry Tests\SelfReg"

DONE, DAMAGED, CANCELLED, RESTART = 0, 13, 1602, 3010
TEXTS, FILES, SHORTCUTS, KEYS, EXTENSIONS, VALUES, END = (
    0x1234, 0x1235, 0x1236, 0x1237, 0x1239, 0x123A, 0x7F7F)


def uninstaller_image(arch):
    return harness.BUILD_DIRS[arch] / "ferry-uninstall.exe"


def log_records(data):
    """[(offset, type, size)] of the records after the program image of `data`."""
    pe = int.from_bytes(data[0x3C:0x40], "little")
    sections = int.from_bytes(data[pe + 6:pe + 8], "little")
    table = pe + 24 + int.from_bytes(data[pe + 20:pe + 22], "little")
    pos = max(int.from_bytes(data[table + 40 * i + 16:table + 40 * i + 20], "little")
              + int.from_bytes(data[table + 40 * i + 20:table + 40 * i + 24], "little")
              for i in range(sections))
    records = []
    while pos + 8 <= len(data):
        kind = int.from_bytes(data[pos:pos + 2], "little")
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        records.append((pos, kind, size))
        pos += 8 + size
    return records


def pending_renames(wine):
    """The paths Windows deletes or renames at the next restart."""
    code, out = wine.reg("query", SESSION_MANAGER, "/v", "PendingFileRenameOperations")
    m = re.search(r"REG_MULTI_SZ\s+(.*)", out) if code == 0 else None
    return [p for p in (m.group(1).strip().split("\\0") if m else []) if p]


def restart(wine):
    subprocess.run([harness.WINE64, "wineboot", "-r"], env=wine.env(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)


class UninstallCase(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        # A letter first: `reg query` joins the pending renames with "\0", so a folder
        # name starting with a digit would split a path where pending_renames splits.
        self.tag = "u" + uuid.uuid4().hex[:7]
        self.product = "Ferry Uninstall " + self.tag
        self.folder, self.linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, self.linux, True)
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + self.product, "/f")

    def build(self, variant_lines, files=(), product=None, name="setup.exe", folder=None):
        """An installer of `product` (default: this test's) with its files [(name, bytes)]."""
        for file_name, data in files:
            path = self.tmp / file_name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        manifest = self.tmp / (name + ".toml")
        manifest.write_text(f'[product]\nname = "{product or self.product}"\n'
                            f"[[variant]]\nfolder = '{folder or self.folder}'\n"
                            + textwrap.dedent(variant_lines))
        setup = self.tmp / "out" / name
        setup.parent.mkdir(exist_ok=True)
        harness.ferry("build", manifest, "-o", setup, "--silent", "-q", "--stub", self.stub(),
                      "--uninstaller", uninstaller_image(self.arch))
        return setup

    def install(self, setup):
        # /N: a product that starts itself at the end is not started by these runs.
        code, _, err = self.wine.run(setup, "/N", timeout=900)
        self.assertEqual(code, 0, err[-2000:])

    def uninstall(self, *args, folder=None, press=False, env=None):
        """Runs the installed Uninstall.exe through the driver; returns its Drive."""
        program = (folder or self.folder) + "\\Uninstall.exe"
        # The 64-bit driver starts an i686 uninstaller as well: one emulated start fewer
        # where 32-bit programs run under qemu.
        return harness.drive(self.wine, program, *args, press=press, timeout=600, env=env,
                             arch="win64")


class RoundTrip(UninstallCase):
    """examples/hello and a corpus of real DLLs in nested folders, installed and removed
    with /X and with the confirmation."""

    def clean_hello(self):
        shutil.rmtree(self.wine.drive_c / "Program Files" / "Hello", True)
        for links in self.wine.drive_c.glob("users/*/Desktop/Hello.lnk"):
            links.unlink()
        for group in self.wine.drive_c.glob("users/*/AppData/Roaming/Microsoft/Windows/"
                                            "Start Menu/Programs/Hello"):
            shutil.rmtree(group, True)
        for key in (UNINSTALL_KEY + "Hello", r"HKLM\Software\Ferry Examples",
                    r"HKCU\Software\Ferry Examples", r"HKCR\.hello", r"HKCR\Hello.Document"):
            self.wine.reg("delete", key, "/f")

    def files(self):
        """Every path below C:, but this suite's scratch folders."""
        root = self.wine.drive_c
        return {str(p.relative_to(root)) for p in root.rglob("*")
                if not str(p.relative_to(root)).startswith("ferry-e2e")}

    def registry(self):
        """{key: [lines]} of HKLM and HKCU, without the keys Wine rewrites on its own
        (the display driver's) and the restart-time renames, which are compared apart."""
        keys = {}
        for root in ("HKLM", "HKCU"):
            out = self.tmp / f"{root}.reg"
            self.wine.reg("export", root, harness.Wine.windows_path(out), "/y")
            key = None
            text = out.read_bytes().decode("utf-16")
            for line in text.replace("\\\r\n", "").splitlines():
                if line.startswith("["):
                    key = line
                    keys[key] = []
                elif key and line and "PendingFileRenameOperations" not in line:
                    keys[key].append(line)
        return {k: v for k, v in keys.items()
                if "\\Control\\Video\\" not in k and not k.endswith("\\Control\\Video]")}

    def build_hello(self):
        setup = self.tmp / "hello-setup.exe"
        harness.ferry("build", harness.ROOT / "examples" / "hello" / "ferry.toml", "-o", setup,
                      "--silent", "-q", "--stub", self.stub(),
                      "--uninstaller", uninstaller_image(self.arch))
        return setup

    def test_install_then_uninstall_leaves_the_prefix_as_it_was(self):
        self.clean_hello()
        setup = self.build_hello()
        files, registry, pending = self.files(), self.registry(), pending_renames(self.wine)
        self.install(setup)
        hello = self.wine.drive_c / "Program Files" / "Hello"
        self.assertTrue((hello / "hello.ini").exists())
        code, out = self.wine.reg("query", UNINSTALL_KEY + "Hello")
        self.assertIn("QuietUninstallString", out)
        self.assertIn('"C:\\Program Files\\Hello\\Uninstall.exe" /X', out)

        run = self.uninstall("/X", folder="C:\\Program Files\\Hello")
        # The started program returned with the work done: nothing is left to wait for.
        self.assertEqual(run.exit_code, DONE, run.stdout)
        self.assertFalse(hello.exists())
        self.assertEqual(self.files() ^ files, self.parked(pending) | self.run_logs(files))
        self.assertEqual(self.registry(), registry)

    def run_logs(self, files_before):
        """The installer's run log, which a silent installation leaves in the temporary
        folder for whoever looks back at it (a log of an earlier run is overwritten)."""
        return {p for p in self.files() - files_before
                if "/Temp/" in p and p.endswith(" install.log")}

    def parked(self, pending_before):
        """The started program's own file, moved to the uninstaller's private temporary
        folder while it ran and scheduled for deletion at restart with that folder: the
        one thing left behind. Their relative paths."""
        added = [p for p in pending_renames(self.wine) if p not in pending_before]
        self.assertEqual(len(added), 2, added)
        # The parked file, then its private folder, which is empty by then.
        self.assertRegex(added[0], r"\\Temp\\ferry\d+\\Un\d+\.exe\.origin$")
        self.assertEqual(added[1], added[0].rsplit("\\", 1)[0])
        return {p.split("C:\\", 1)[1].replace("\\", "/") for p in added}

    @unittest.skipUnless(WINE_DLLS.is_dir(), "Wine's i386 DLLs are not installed")
    def test_a_real_corpus_in_nested_folders(self):
        corpus = self.tmp / "corpus"
        make_corpus(corpus)
        target = self.wine.drive_c / "Program Files" / "Corpus"
        shutil.rmtree(target, True)
        self.wine.reg("delete", UNINSTALL_KEY + "Corpus", "/f")
        self.addCleanup(shutil.rmtree, target, True)
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + "Corpus", "/f")
        setup = self.tmp / "corpus-setup.exe"
        harness.ferry("build", "--dir", corpus, "--name", "Corpus", "--method", "zlib", "-o", setup,
                      "--silent", "-q", "--stub", self.stub(),
                      "--uninstaller", uninstaller_image(self.arch))
        files, registry, pending = self.files(), self.registry(), pending_renames(self.wine)
        self.install(setup)
        installed = sum(1 for p in target.rglob("*") if p.is_file())
        self.assertEqual(installed, 1 + sum(1 for p in corpus.rglob("*") if p.is_file()))
        run = self.uninstall("/X", folder="C:\\Program Files\\Corpus")
        self.assertEqual(run.exit_code, DONE, run.stdout)
        self.assertFalse(target.exists())
        self.assertEqual(self.files() ^ files, self.parked(pending) | self.run_logs(files))
        self.assertEqual(self.registry(), registry)

    def test_confirmation_progress_and_result_without_x(self):
        self.clean_hello()
        self.install(self.build_hello())
        with harness.Xvfb() as display:
            env = self.wine.env(DISPLAY=display.display)
            run = harness.drive(self.wine, "C:\\Program Files\\Hello\\Uninstall.exe",
                                press=True, timeout=300, env=env, arch=self.arch)
        self.assertEqual(run.exit_code, DONE, run.stdout)
        captions = [caption for caption, _ in run.boxes]
        self.assertEqual(captions, ["Hello Uninstall", "Hello Uninstall"], run.stdout)
        self.assertIn("Do you want to remove Hello", run.boxes[0][1])
        self.assertIn("Hello was removed from your computer.", run.boxes[1][1])
        # The progress window stays up behind the result.
        self.assertIn(("FerryUninstallProgress", "Hello Uninstall"), run.windows)
        self.assertFalse((self.wine.drive_c / "Program Files" / "Hello").exists())


class Answers(UninstallCase):

    def test_no_keeps_everything(self):
        self.install(self.build('[[variant.files]]\nsource = "app.exe"\n',
                                files=[("app.exe", b"MZ app")]))
        with harness.Xvfb() as display:
            run = self.uninstall(press="no", env=self.wine.env(DISPLAY=display.display))
        self.assertEqual(run.exit_code, CANCELLED, run.stdout)
        self.assertEqual(run.pressed, ["&No"])
        self.assertEqual(sorted(p.name for p in self.linux.iterdir()), ["Uninstall.exe", "app.exe"])
        self.assertEqual(self.wine.reg("query", UNINSTALL_KEY + self.product)[0], 0)


class RemovalRules(UninstallCase):

    def test_a_file_in_use_is_removed_at_the_restart(self):
        setup = self.build('[[variant.files]]\nsource = "app.exe"\n[[variant.files]]\n'
                           'source = "data.txt"\nname = \'sub\\data.txt\'\n',
                           files=[("app.exe", b"MZ app"), ("data.txt", b"data")])
        self.install(setup)
        release = self.tmp / "release"
        holder = self.wine.start(harness.test_program("lockfile", self.arch),
                                 self.folder + "\\sub\\data.txt", harness.Wine.windows_path(release))
        self.addCleanup(holder.communicate, timeout=60)
        self.addCleanup(release.touch)
        self.assertEqual(holder.stdout.readline().strip(), "locked")
        run = self.uninstall("/X")
        self.assertEqual(run.exit_code, RESTART, run.stdout)
        self.assertFalse((self.linux / "app.exe").exists())
        self.assertTrue((self.linux / "sub" / "data.txt").exists())
        pending = pending_renames(self.wine)
        self.assertIn("\\??\\" + self.folder + "\\sub\\data.txt", pending)
        release.touch()
        holder.communicate(timeout=60)
        restart(self.wine)
        self.assertFalse(self.linux.exists())

    def test_a_shared_dll_goes_with_the_last_product_that_counts_it(self):
        shared_folder = f"C:\\ferry-e2e\\{self.tag}-shared"
        shared_linux = fx.linux_path(self.wine, shared_folder)
        self.addCleanup(shutil.rmtree, shared_linux, True)
        self.addCleanup(self.wine.reg, "delete", SHARED_DLLS, "/v", shared_folder + "\\shared.dll", "/f")
        lines = (f"[[variant.files]]\nsource = \"shared.dll\"\nfolder = '{shared_folder}'\n"
                 'flags = ["shared-dll"]\n[[variant.files]]\nsource = "own.txt"\n')
        files = [("shared.dll", b"MZ shared"), ("own.txt", b"own")]
        first = self.build(lines, files)
        second_product = self.product + " two"
        second_folder = self.folder + "-two"
        self.addCleanup(shutil.rmtree, fx.linux_path(self.wine, second_folder), True)
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + second_product, "/f")
        second = self.build(lines, files, product=second_product, name="second.exe",
                            folder=second_folder)
        # The SharedDLLs table exists on Windows; the installer counts only into it.
        self.wine.reg("add", SHARED_DLLS, "/f")
        self.install(first)
        self.install(second)
        value = shared_folder + "\\shared.dll"
        self.assertIn("0x2", self.wine.reg("query", SHARED_DLLS, "/v", value)[1])

        self.assertEqual(self.uninstall("/X").exit_code, DONE)
        self.assertTrue((shared_linux / "shared.dll").exists())
        self.assertIn("0x1", self.wine.reg("query", SHARED_DLLS, "/v", value)[1])
        self.assertFalse(self.linux.exists())

        self.assertEqual(self.uninstall("/X", folder=second_folder).exit_code, DONE)
        self.assertFalse((shared_linux / "shared.dll").exists())
        self.assertNotEqual(self.wine.reg("query", SHARED_DLLS, "/v", value)[0], 0)

    def test_a_shared_dll_nobody_counts_stays(self):
        shared_folder = f"C:\\ferry-e2e\\{self.tag}-shared"
        shared_linux = fx.linux_path(self.wine, shared_folder)
        self.addCleanup(shutil.rmtree, shared_linux, True)
        setup = self.build(f"[[variant.files]]\nsource = \"shared.dll\"\nfolder = '{shared_folder}'\n"
                           'flags = ["shared-dll"]\n', [("shared.dll", b"MZ shared")])
        self.wine.reg("add", SHARED_DLLS, "/f")
        self.install(setup)
        self.wine.reg("delete", SHARED_DLLS, "/v", shared_folder + "\\shared.dll", "/f")
        self.assertEqual(self.uninstall("/X").exit_code, DONE)
        self.assertTrue((shared_linux / "shared.dll").exists())

    def test_a_font_leaves_the_font_table_with_its_file(self):
        font = f"ferrytest-{self.tag}.ttf"
        fonts_key = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts"
        value = f"Ferry Test {self.tag} (TrueType)"
        fonts = self.wine.drive_c / "windows" / "Fonts"
        self.addCleanup(lambda: (fonts / font).unlink(True))
        self.addCleanup(self.wine.reg, "delete", fonts_key, "/v", value, "/f")
        setup = self.build(f'[[variant.files]]\nsource = "{font}"\ndestination = "fonts"\n',
                           files=[(font, b"\0\1\0\0 not really a font")])
        self.install(setup)
        # The font table's value names the file, as the installer's font registration
        # writes it.
        self.wine.reg("add", fonts_key, "/v", value, "/d", font, "/f")
        before = self.wine.reg("query", fonts_key)[1].count("\n")
        self.assertEqual(self.uninstall("/X").exit_code, DONE)
        self.assertFalse((fonts / font).exists())
        self.assertNotEqual(self.wine.reg("query", fonts_key, "/v", value)[0], 0)
        self.assertEqual(self.wine.reg("query", fonts_key)[1].count("\n"), before - 1)

    def test_files_the_user_added_stay_with_their_folders(self):
        setup = self.build('[[variant.files]]\nsource = "app.exe"\n[[variant.files]]\n'
                           'source = "a.txt"\nname = \'docs\\a.txt\'\n[[variant.files]]\n'
                           'source = "b.txt"\nname = \'data\\b.txt\'\n'
                           '[variant.uninstaller]\nextensions = ["gid"]\n',
                           files=[("app.exe", b"MZ app"), ("a.txt", b"a"), ("b.txt", b"b")])
        self.install(setup)
        (self.linux / "docs" / "notes.txt").write_text("mine")
        (self.linux / "app.gid").write_text("made by the program")
        (self.linux / "docs" / "index.gid").write_text("made by the program")
        read_only = self.linux / "data" / "b.txt"
        read_only.chmod(0o444)  # Wine shows a file without write permission as read-only
        self.assertEqual(self.uninstall("/X").exit_code, DONE)
        self.assertEqual(sorted(str(p.relative_to(self.linux)) for p in self.linux.rglob("*")),
                         ["docs", "docs/notes.txt"])


class DamagedLogs(UninstallCase):
    """The installed uninstaller's own log, damaged in place before it runs."""

    def install_sample(self):
        setup = self.build('[[variant.files]]\nsource = "one.txt"\n[[variant.files]]\n'
                           'source = "two.txt"\ngroups = "Ferry Damaged"\n'
                           f'group-shortcut = "Two {self.tag}.lnk"\n'
                           '[variant.uninstaller]\nextensions = ["gid"]\n'
                           f'registry-keys = [{{ root = "HKCU", key = "Software\\\\Ferry Tests\\\\Damaged {self.tag}" }}]\n',
                           files=[("one.txt", b"1"), ("two.txt", b"2")])
        self.install(setup)
        self.key = f"HKCU\\Software\\Ferry Tests\\Damaged {self.tag}"
        self.wine.reg("add", self.key, "/v", "x", "/d", "y", "/f")
        self.addCleanup(self.wine.reg, "delete", self.key, "/f")
        (self.linux / "left.gid").write_text("run-time file")
        (self.linux / "user.txt").write_text("the user's")
        self.uninstaller = self.linux / "Uninstall.exe"
        return bytearray(self.uninstaller.read_bytes())

    def state(self):
        """What is still there, of what the installation made."""
        group = [p for p in self.wine.drive_c.glob(
            f"users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ferry Damaged/Two {self.tag}.lnk")]
        return {
            "files": (self.linux / "one.txt").exists() or (self.linux / "two.txt").exists(),
            "shortcut": bool(group),
            "key": self.wine.reg("query", self.key)[0] == 0,
            "extension": (self.linux / "left.gid").exists(),
            "entry": self.wine.reg("query", UNINSTALL_KEY + self.product)[0] == 0,
        }

    def test_each_record_cut_or_corrupted(self):
        # (what, record type, damage, what is still there afterwards)
        cases = [
            ("file list cut short", FILES, "cut", dict(files=True, shortcut=True, key=True,
                                                       extension=True, entry=True)),
            ("file list count too high", FILES, "count", dict(files=True, shortcut=False,
                                                              key=False, extension=False,
                                                              entry=False)),
            ("shortcut list cut short", SHORTCUTS, "cut", dict(files=False, shortcut=True,
                                                               key=True, extension=True,
                                                               entry=True)),
            ("shortcut list count too high", SHORTCUTS, "count", dict(files=False, shortcut=True,
                                                                      key=False, extension=False,
                                                                      entry=False)),
            ("key list with a path length past its record", KEYS, "length",
             dict(files=False, shortcut=False, key=True, extension=False, entry=True)),
            ("extension list count too high", EXTENSIONS, "count",
             dict(files=False, shortcut=False, key=False, extension=True, entry=False)),
            ("values of a later layout", VALUES, "count",
             dict(files=False, shortcut=False, key=False, extension=False, entry=False)),
        ]
        for what, kind, damage, left in cases:
            with self.subTest(what):
                self.tag = "u" + uuid.uuid4().hex[:7]  # a letter first, as in setUp
                self.product = "Ferry Uninstall " + self.tag
                self.folder, self.linux = fx.install_folder(self.wine, self.tag)
                self.addCleanup(shutil.rmtree, self.linux, True)
                self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + self.product, "/f")
                data = self.install_sample()
                pos, _, size = next(r for r in log_records(bytes(data)) if r[1] == kind)
                if damage == "cut":
                    data = data[:pos + 8 + size // 2]
                elif damage == "count":
                    data[pos + 8] += 1
                else:  # the first key's path length, after the count and the root
                    data[pos + 8 + 8:pos + 8 + 10] = (0xFFFF).to_bytes(2, "little")
                self.uninstaller.write_bytes(bytes(data))
                run = self.uninstall("/X")
                self.assertEqual(run.exit_code, DAMAGED, run.stdout)
                self.assertEqual(self.state(), left)
                # Never anything outside what was logged.
                self.assertEqual((self.linux / "user.txt").read_text(), "the user's")
                shortcut_group = list(self.wine.drive_c.glob(
                    "users/*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ferry Damaged"))
                for group in shortcut_group:
                    shutil.rmtree(group, True)


class OtherVariants(UninstallCase):

    def test_run_other_uninstallers_removes_the_other_variant_first(self):
        other_folder = self.folder + "-old"
        self.addCleanup(shutil.rmtree, fx.linux_path(self.wine, other_folder), True)
        old = self.build('[[variant.files]]\nsource = "old.txt"\n', [("old.txt", b"old")],
                         product=self.product + " Old", name="old.exe", folder=other_folder)
        self.addCleanup(self.wine.reg, "delete", UNINSTALL_KEY + self.product + " Old", "/f")
        self.install(old)
        self.assertTrue(fx.linux_path(self.wine, other_folder + "\\old.txt").exists())
        # The new installer holds both variants: the one to install first, the old one
        # second, with the flag that removes the other variants' installations first.
        manifest = self.tmp / "new.toml"
        (self.tmp / "new.txt").write_bytes(b"new")
        manifest.write_text(textwrap.dedent(f"""\
            [product]
            name = "{self.product}"
            [setup]
            flags = ["uninstall-other-variants", "silent"]
            [[variant]]
            folder = '{self.folder}'
            [[variant.files]]
            source = "new.txt"
            [[variant]]
            product-name = "{self.product} Old"
            folder = '{other_folder}'
            [[variant.files]]
            source = "old.txt"
            """))
        setup = self.tmp / "out" / "new.exe"
        harness.ferry("build", manifest, "-o", setup, "-q", "--stub", self.stub(),
                      "--uninstaller", uninstaller_image(self.arch))
        self.install(setup)
        self.assertFalse(fx.linux_path(self.wine, other_folder).exists())
        self.assertNotEqual(self.wine.reg("query", UNINSTALL_KEY + self.product + " Old")[0], 0)
        self.assertEqual((self.linux / "new.txt").read_bytes(), b"new")


class Registration(UninstallCase):
    """DllUnregisterServer runs before the DLL goes, with a DLL it imports found beside it;
    the i686 build proves the entry point's calling convention."""

    arch = "win32"

    def test_registered_dlls_unregister_before_they_go(self):
        self.addCleanup(self.wine.reg, "delete", SELFREG_KEY, "/f")
        lines = ""
        files = []
        for dll in ("selfreg.dll", "selfreg_importer.dll", "selfreg_helper.dll"):
            files.append((dll, harness.test_program(dll[:-4], self.arch).with_suffix(".dll").read_bytes()))
            flags = '["self-register"]' if dll != "selfreg_helper.dll" else "[]"
            lines += f'[[variant.files]]\nsource = "{dll}"\nflags = {flags}\n'
        self.install(self.build(lines, files))
        code, out = self.wine.reg("query", SELFREG_KEY)
        self.assertIn("selfreg.dll registered", out)
        run = self.uninstall("/X")
        self.assertEqual(run.exit_code, DONE, run.stdout)
        code, out = self.wine.reg("query", SELFREG_KEY)
        self.assertIn("selfreg.dll unregistered", out)
        self.assertRegex(out, r"selfreg_importer\.dll unregistered\s+REG_SZ\s+unregistered \S+")
        self.assertFalse(self.linux.exists())


if __name__ == "__main__":
    unittest.main()
