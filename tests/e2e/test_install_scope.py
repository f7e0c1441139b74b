"""Install scope under Wine: a per-user Package writes nothing for the machine (no
HKEY_LOCAL_MACHINE value, no file under Program Files or the Windows folder) and its
uninstaller takes it all back; a Package that asks shows the question and, for all users,
runs an elevated copy through the shell's "runas" verb; a write that Windows denies stops
with error 740; the private temporary folder keeps other users out.

Wine gives every program an administrator's rights, so the denials come from the 64-bit
twin's test seam (FERRY_TEST_DENY), and the access list is read back as Wine keeps it (from
the folder's Unix permissions)."""
import re
import shutil
import uuid

import harness
import wizard_walk as ww

SHOTS = harness.ROOT / "build" / "shots" / "install_scope"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
# Welcome, Directory (creating the folder), Confirmation, then End once installed.
WALK = ["page", "next", "page", "next", "yes", "page", "next", "page:End", "exit"]
FILES = [("app.txt", b"installed for one user"), ("docs\\read-me.txt", b"read me")]
# The question's controls (stub/resources/ferry.rc, dialog 133).
ALL_USERS, CURRENT_USER = 1001, 1002


def home_value(root, key):
    """A registry value of the manifest: the install folder as "Home" of `key`."""
    return (f'[[variant.registry]]\nroot = "{root}"\nkey = \'{key}\'\nname = "Home"\n'
            'string = "#InstallDir#"\n')


def user_profile(wine):
    """The Linux folder of the prefix user's profile (C:\\users\\<name>)."""
    users = wine.drive_c / "users"
    return next(p for p in sorted(users.iterdir()) if p.name != "Public" and not p.is_symlink())


class ScopeCase(harness.DisplayTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.name = "Scope " + self.tag
        for root in ("HKLM", "HKCU"):
            self.addCleanup(self.wine.reg, "delete", f"{root}\\{UNINSTALL}{self.name}", "/f")
        self.addCleanup(self.wine.reg, "delete", "HKCU\\Software\\Ferry Scope", "/f")
        self.profile = user_profile(self.wine)
        self.user_programs = self.profile / "AppData" / "Local" / "Programs"
        self.addCleanup(shutil.rmtree, self.user_programs / self.name, True)
        self.addCleanup(shutil.rmtree, self.wine.drive_c / "Program Files" / self.name, True)

    def product(self, scope, registry=""):
        lines = ["[product]", f"name = {ww.toml_text(self.name)}", f'scope = "{scope}"',
                 "[[variant]]", *ww.file_entries(self.tmp / "src", FILES)]
        lines += ['groups = ""', f'group-shortcut = "{self.tag}.lnk"',
                  "flags = [\"group-shortcut-all-users\"]"]
        lines.append(registry)
        uninstaller = harness.BUILD_DIRS[self.arch] / "ferry-uninstall.exe"
        return ww.build("\n".join(lines) + "\n", self.tmp / "dist", stub=self.stub(),
                        extra=("--uninstaller", uninstaller))

    def query(self, key, value):
        code, out = self.wine.reg("query", key, "/v", value)
        if code != 0:
            return None
        match = re.search(rf"{value}\s+REG_\w+\s+(.*)", out)
        return match.group(1).strip() if match else None

    def start_menu_shortcut(self):
        return (self.profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" /
                "Programs" / f"{self.tag}.lnk")


class PerUser(ScopeCase):

    def test_a_per_user_package_installs_and_uninstalls_without_touching_the_machine(self):
        key = f"Software\\Ferry Scope\\{self.tag}"
        removed = f"[variant.uninstaller]\nregistry-keys = [{{ root = \"HKCU\", key = '{key}' }}]\n"
        setup = self.product("user", registry=home_value("HKCU", key) + removed)
        before = self.machine_state()
        walk = ww.run_wizard(self.wine, self.display, setup, [], "--silent")
        self.assertEqual(walk.exit_code, 0, walk.stdout)

        folder = self.user_programs / self.name
        for name, data in FILES:
            self.assertEqual((folder / name.replace("\\", "/")).read_bytes(), data)
        self.assertTrue(self.start_menu_shortcut().is_file())  # the user's, not all users'
        entry = f"HKCU\\{UNINSTALL}{self.name}"
        uninstall = self.query(entry, "UninstallString")
        # Quoted, so that Windows never tries "C:\users\...\Programs\Scope.exe" first.
        self.assertEqual(uninstall, f'"C:\\users\\{self.profile.name}\\AppData\\Local\\Programs\\'
                                    f'{self.name}\\Uninstall.exe"')
        self.assertEqual(self.query(entry, "QuietUninstallString"), uninstall + " /X")
        self.assertIsNone(self.query(f"HKLM\\{UNINSTALL}{self.name}", "UninstallString"))
        self.assertEqual(self.query(f"HKCU\\{key}", "Home"), uninstall.strip('"')[:-14])
        self.assert_machine_unchanged(before)

        # What Windows' list of programs runs, with the silent switch a package manager adds.
        code, _, err = self.wine.run(folder / "Uninstall.exe", "/X")
        self.assertEqual(code, 0, err[-2000:])
        self.assertFalse(folder.exists())
        self.assertFalse(self.start_menu_shortcut().exists())
        self.assertIsNone(self.query(entry, "UninstallString"))
        self.assertIsNone(self.query(f"HKCU\\{key}", "Home"))
        self.assert_machine_unchanged(before)

    def test_the_wizard_installs_a_per_user_package_into_the_users_programs(self):
        setup = self.product("user")
        walk = ww.run_wizard(self.wine, self.display, setup, WALK)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual(walk.pages[1].text(1004),
                         f"C:\\users\\{self.profile.name}\\AppData\\Local\\Programs\\{self.name}")
        self.assertTrue((self.user_programs / self.name / "app.txt").is_file())

    def test_switches_that_ask_for_the_other_scope_are_refused(self):
        for scope, switch in (("user", "--all-users"), ("machine", "--current-user")):
            with self.subTest(scope=scope):
                setup = self.product(scope)
                walk = ww.run_wizard(self.wine, self.display, setup, [], "--silent", switch)
                self.assertEqual((walk.exit_code, walk.pages), (-1, []), walk.stdout)
                self.assertFalse((self.user_programs / self.name).exists())
                self.assertFalse((self.wine.drive_c / "Program Files" / self.name).exists())


class Asked(ScopeCase):

    def test_the_question_then_me_only_installs_for_the_user(self):
        # The Package names HKLM (the builder warns): a per-user run writes it under HKCU.
        key = f"Software\\Ferry Scope\\{self.tag}"
        setup = self.product("ask", registry=home_value("HKLM", key))
        walk = ww.run_wizard(self.wine, self.display, setup,
                             [f"box-click:{CURRENT_USER}", "shot:question", "ok", *WALK],
                             shots=SHOTS)
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual(walk.boxes[0][1], f"Who should {self.name} be installed for?")
        self.assertTrue((self.user_programs / self.name / "app.txt").is_file())
        self.assertTrue(self.query(f"HKCU\\{UNINSTALL}{self.name}", "UninstallString"))
        self.assertTrue(self.query(f"HKCU\\{key}", "Home"))
        self.assertIsNone(self.query(f"HKLM\\{key}", "Home"))
        self.assertIsNone(self.query(f"HKLM\\{UNINSTALL}{self.name}", "UninstallString"))

    def test_all_users_runs_an_elevated_copy_whose_exit_code_the_installer_returns(self):
        setup = self.product("ask")
        log = self.tmp / "setup.log"
        # The elevated copy, with every switch and --all-users, drives its own wizard.
        walk = ww.run_wizard(self.wine, self.display, setup,
                             [f"box-click:{ALL_USERS}", "ok", "follow-child", *WALK],
                             f"--log={self.wine.windows_path(log)}", "--cancel-exit-code=7")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        self.assertEqual(len(walk.pages), 4, walk.stdout)  # the copy's wizard, driven
        self.assertTrue((self.wine.drive_c / "Program Files" / self.name / "app.txt").is_file())
        self.assertTrue(self.query(f"HKLM\\{UNINSTALL}{self.name}", "UninstallString"))
        lines = log.read_text(encoding="latin-1").splitlines()
        command = next(line for line in lines if line.startswith("command line: "))
        self.assertTrue(command.endswith(" --cancel-exit-code=7 --all-users"), lines)

        # Leaving the copy's wizard: its exit code (--cancel-exit-code, passed on) is the
        # installer's. Installed no more (an installed copy would decide the scope without
        # the question).
        shutil.rmtree(self.wine.drive_c / "Program Files" / self.name, True)
        self.wine.reg("delete", f"HKLM\\{UNINSTALL}{self.name}", "/f")
        walk = ww.run_wizard(self.wine, self.display, setup,
                             [f"box-click:{ALL_USERS}", "ok", "follow-child", "page", "exit",
                              "yes", "if-box:ok"],
                             "--cancel-exit-code=7")
        self.assertEqual(walk.exit_code, 7, walk.stdout)


class Denied(ScopeCase):

    def test_a_denied_folder_or_file_stops_with_the_rights_error_and_leaves_nothing(self):
        setup = self.product("user")
        for operation in ("folder", "file"):
            with self.subTest(operation=operation):
                log = self.tmp / f"{operation}.log"
                env = self.wine.env(DISPLAY=self.display.display, FERRY_TEST_DENY=operation)
                walk = ww.run_wizard(self.wine, self.display, setup, [], "--silent",
                                     f"--log={self.wine.windows_path(log)}", env=env)
                self.assertEqual(walk.exit_code, 740, walk.stdout)
                text = log.read_text(encoding="latin-1")
                self.assertIn("error 740: Administrator rights are needed to install "
                              f"{self.name} here.", text)
                folder = self.user_programs / self.name
                self.assertEqual(list(folder.rglob("*")) if folder.exists() else [], [])
                self.assertIsNone(self.query(f"HKCU\\{UNINSTALL}{self.name}", "UninstallString"))


class PrivateFolder(harness.WineTestCase):

    def test_the_private_temporary_folder_lets_no_other_user_in(self):
        code, out, err = self.wine.run(harness.test_program("install_probe"), "private-folder")
        self.assertEqual(code, 0, err[-2000:])
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.assertRegex(values["private_path"], r"\\ferry\d+\\$")
        private, plain = values["private_access"], values["plain_access"]
        owner = re.match(r"O:(S-[\d-]+)", private).group(1)
        self.assertIn("(A;OICI;FA;;;SY)", private)
        self.assertIn(f"(A;OICI;FA;;;{owner})", private)
        # Everyone, the Users, the authenticated users: none of them may even look inside;
        # a folder made the plain way beside it lets everyone read.
        for others in (";WD)", ";BU)", ";AU)"):
            self.assertNotIn(others, private)
        self.assertIn(";WD)", plain)


class MachineUninstaller(ScopeCase):

    def test_an_uninstaller_without_rights_runs_its_copy_through_the_uac_prompt(self):
        setup = self.product("machine")
        walk = ww.run_wizard(self.wine, self.display, setup, [], "--silent")
        self.assertEqual(walk.exit_code, 0, walk.stdout)
        folder = self.wine.drive_c / "Program Files" / self.name
        self.assertTrue((folder / "app.txt").is_file())
        # As Windows' list of programs starts it for a user whose token is filtered: the
        # copy that does the work is started with "runas", and its exit code comes back.
        env = self.wine.env(FERRY_TEST_DENY="rights")
        code, _, err = self.wine.run(folder / "Uninstall.exe", "/X", env=env)
        self.assertEqual(code, 0, err[-2000:])
        self.assertFalse(folder.exists())
        self.assertIsNone(self.query(f"HKLM\\{UNINSTALL}{self.name}", "UninstallString"))
