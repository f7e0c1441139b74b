"""The system changes after copying, from installers made by `ferry build`: registry
values of each type, INI values and text patches read back after a silent install;
SharedDLLs counts over several products; DLLs registering themselves in the installer's
process (one importing a DLL beside it, one that does not load), once with the i686 stub."""
import re
import shutil
import subprocess
import textwrap
import uuid

import harness
import install_fixtures as fx

SHARED_DLLS = r"HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs"
SELFREG_KEY = r"HKCU\Software\Ferry Tests\SelfReg"
IMAGE = b"MZ" + bytes(range(256)) * 16  # an uninstaller image: only its log is read


def reg_values(wine, key):
    """{value name: (type, data)} of one key; {} when it does not exist."""
    code, out = wine.reg("query", key)
    values = {}
    if code != 0:
        return values
    for line in out.splitlines():
        m = re.match(r"^    (.*?)    (REG_\w+)    ?(.*)$", line)
        if m:
            values[m.group(1)] = (m.group(2), m.group(3))
    return values


class ListsTestCase(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]

    def install(self, toml, files=(), name="setup.exe", stub=None):
        """Builds an installer from `toml` (the product, [setup] silent and the Variant's
        lines follow) with `files` [(name, bytes)] beside it, runs it silently."""
        for file_name, data in files:
            (self.tmp / file_name).write_bytes(data)
        product = f"Ferry Lists {self.tag} {name}"
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product, "/f")
        manifest = self.tmp / (name + ".toml")
        manifest.write_text(f'[product]\nname = "{product}"\n[setup]\nsilent = true\n'
                            + textwrap.dedent(toml))
        setup = self.tmp / "out" / name
        setup.parent.mkdir(exist_ok=True)
        harness.ferry("build", manifest, "-o", setup, "--stub", stub or self.stub(), "-q")
        code, out, err = self.wine.run(setup, timeout=900)
        self.assertEqual(code, 0, err[-2000:])


class SystemLists(ListsTestCase):

    def test_registry_ini_and_patches_are_written(self):
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        key = f"HKCU\\Software\\Ferry Tests\\Lists {self.tag}"
        lm_key = f"HKLM\\Software\\Ferry Tests\\Lists {self.tag}"
        self.addCleanup(self.wine.reg, "delete", key, "/f")
        self.addCleanup(self.wine.reg, "delete", lm_key, "/f")
        # Values that "keep-existing" entries meet: a long string stays, a 0 and an empty
        # string are overwritten.
        for name, kind, data in [("Kept", "REG_SZ", "old " * 100), ("Zero", "REG_DWORD", "0"),
                                 ("Empty", "REG_SZ", "")]:
            self.wine.reg("add", key, "/v", name, "/t", kind, "/d", data, "/f")

        big = bytes(i * 7 % 251 for i in range(40000))
        straddle = bytearray(b"." * 40000)
        straddle[16382:16386] = b"key="
        files = [
            ("app.ini", b"[Main]\r\nKept=old\r\nEmpty=\r\n"),
            ("config.txt", b"name=probe\r\npath=" + b"_" * 60 + b"\r\nend\r\npath=second\r\n"),
            ("big.bin", big),
            ("straddle.txt", bytes(straddle)),
            ("short.txt", b"0123456789"),
        ]
        toml = f"""\
            [[variant]]
            folder = '{folder}'
            """ + "".join(f'[[variant.files]]\nsource = "{n}"\n' for n, _ in files) + f"""
            [[variant.ini]]
            file = "APP.INI"
            section = "Main"
            key = "Kept"
            value = "new"
            keep-existing = true
            [[variant.ini]]
            file = "app.ini"
            section = "Main"
            key = "Empty"
            value = "filled"
            keep-existing = true
            [[variant.ini]]
            file = '#InstallDir#\\fresh.ini'
            section = "Paths"
            key = "Home"
            value = '#InstallDir#\\bin'

            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Home"
            string = '#InstallDir#\\bin'
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            string = "the default value"
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Answer"
            dword = 42
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Minus"
            dword = -2
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Kept"
            string = "new"
            keep-existing = true
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Zero"
            dword = 7
            keep-existing = true
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Empty"
            string = "filled"
            keep-existing = true
            [[variant.registry]]
            key = 'Software\\Ferry Tests\\Lists {self.tag}\\Deeper\\Still'
            name = "Missing"
            dword = "5"
            keep-existing = true
            [[variant.registry]]
            root = "HKLM"
            key = 'Software\\Ferry Tests\\Lists {self.tag}'
            name = "Machine"
            string = "yes"

            [[variant.patches]]
            file = "config.txt"
            after = "path="
            text = "#InstallDir#"
            [[variant.patches]]
            file = "big.bin"
            offset = 16382
            text = "ABCD"
            [[variant.patches]]
            file = "straddle.txt"
            after = "key="
            text = "found"
            [[variant.patches]]
            file = "short.txt"
            offset = 8
            text = "WXYZ"
            [[variant.patches]]
            file = "short.txt"
            offset = 100
            text = "far"
            [[variant.patches]]
            file = '#InstallDir#\\missing.txt'
            offset = 0
            text = "new"
            """
        self.install(toml, files)

        values = reg_values(self.wine, key)
        self.assertEqual(values["Home"], ("REG_SZ", folder + "\\bin"))
        self.assertEqual(values["(Default)"], ("REG_SZ", "the default value"))
        self.assertEqual(values["Answer"], ("REG_DWORD", "0x2a"))
        self.assertEqual(values["Minus"], ("REG_DWORD", "0xfffffffe"))
        self.assertEqual(values["Kept"][1].strip(), ("old " * 100).strip())
        self.assertEqual(values["Zero"], ("REG_DWORD", "0x7"))
        self.assertEqual(values["Empty"], ("REG_SZ", "filled"))
        self.assertEqual(reg_values(self.wine, key + r"\Deeper\Still")["Missing"], ("REG_DWORD", "0x5"))
        self.assertEqual(reg_values(self.wine, lm_key)["Machine"], ("REG_SZ", "yes"))

        ini = (linux / "app.ini").read_bytes()
        self.assertIn(b"Kept=old", ini)
        self.assertIn(b"Empty=filled", ini)
        fresh = (linux / "fresh.ini").read_bytes()
        self.assertIn(b"[Paths]", fresh)
        self.assertIn(b"Home=" + folder.encode() + b"\\bin", fresh)

        # Texts are written over the bytes after the first occurrence, never inserted.
        config = (linux / "config.txt").read_bytes()
        expected = bytearray(files[1][1])
        at = expected.index(b"path=") + 5
        expected[at:at + len(folder)] = folder.encode()
        self.assertEqual(config, bytes(expected))
        patched = bytearray(big)
        patched[16382:16386] = b"ABCD"
        self.assertEqual((linux / "big.bin").read_bytes(), bytes(patched))
        self.assertEqual((linux / "straddle.txt").read_bytes()[16386:16391], b"found")
        # A text may run past the end and extend the file; one that would start beyond
        # the end is not written.
        self.assertEqual((linux / "short.txt").read_bytes(), b"01234567WXYZ")
        self.assertFalse((linux / "missing.txt").exists())
        # No temporary file is left beside the patched files.
        self.assertEqual(sorted(p.name for p in linux.iterdir()),
                         sorted([n for n, _ in files] + ["fresh.ini", "Uninstall.exe"]))

    def test_shared_dll_counts_once_per_product(self):
        shared = f"C:\\ferry-e2e\\shared-{self.tag}"
        self.addCleanup(shutil.rmtree, fx.linux_path(self.wine, shared), True)
        path = shared + "\\common.dll"
        self.addCleanup(self.wine.reg, "delete", SHARED_DLLS, "/v", path, "/f")

        def product(name):
            folder, linux = fx.install_folder(self.wine, f"{self.tag}-{name}")
            self.addCleanup(shutil.rmtree, linux, True)
            self.install(f"""\
                [[variant]]
                folder = '{folder}'
                uninstaller = {{ image = "image.exe", name = "Uninstall.exe" }}
                [[variant.files]]
                source = "common.dll"
                destination = "custom"
                folder = '{shared}'
                flags = ["shared-dll"]
                """, [("common.dll", b"MZ shared"), ("image.exe", IMAGE)], name=name + ".exe")
            log = fx.read_log(linux / "Uninstall.exe", len(IMAGE))
            records = [r for t, _, body in log if t == 0x1235 for r in fx.file_records(body)]
            return [flags for folder_name, file_name, flags in records if file_name == "common.dll"]

        def count():
            return reg_values(self.wine, SHARED_DLLS).get(path)

        # Without the SharedDLLs key nothing is counted, and the log does not claim it.
        self.wine.reg("delete", SHARED_DLLS, "/f")
        self.assertEqual(product("first"), [0])
        self.assertIsNone(count())
        self.wine.reg("add", SHARED_DLLS, "/f")
        self.assertEqual(product("second"), [0x01])
        self.assertEqual(count(), ("REG_DWORD", "0x1"))
        self.assertEqual(product("third"), [0x01])
        self.assertEqual(count(), ("REG_DWORD", "0x2"))


def selfreg_manifest(folder, broken):
    return f"""\
        [[variant]]
        folder = '{folder}'
        [[variant.files]]
        source = "selfreg.dll"
        flags = ["self-register"]
        [[variant.files]]
        source = "selfreg_importer.dll"
        flags = ["self-register"]
        [[variant.files]]
        source = "selfreg_helper.dll"
        flags = ["self-register"]          # no DllRegisterServer: loaded and released
        [[variant.files]]
        source = "{broken}"
        flags = ["self-register"]
        """


class SelfRegistration(ListsTestCase):

    def dlls(self, arch):
        build = harness.BUILD_DIRS[arch] / "tests"
        return [(n, (build / n).read_bytes())
                for n in ("selfreg.dll", "selfreg_importer.dll", "selfreg_helper.dll")]

    def run_registration(self, arch):
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        self.wine.reg("delete", SELFREG_KEY, "/f")
        self.addCleanup(self.wine.reg, "delete", SELFREG_KEY, "/f")
        files = self.dlls(arch) + [("broken.dll", b"MZ but not a program")]
        self.install(selfreg_manifest(folder, "broken.dll"), files, stub=harness.stub(arch))
        return folder, linux, files

    def test_dlls_register_in_process_and_unregister_before_replacement(self):
        folder, linux, files = self.run_registration("win64")
        values = reg_values(self.wine, SELFREG_KEY)
        self.assertEqual(values, {
            "selfreg.dll registered": ("REG_SZ", "registered"),
            # Its import was found beside it, in the install folder.
            "selfreg_importer.dll registered": ("REG_SZ", "registered with its helper"),
        })
        # The broken DLL was skipped, and the installation went on to its end.
        self.assertEqual((linux / "broken.dll").read_bytes(), b"MZ but not a program")

        # Installed again over the same files: each DLL's DllUnregisterServer runs before
        # it is replaced, then it registers again.
        self.wine.reg("delete", SELFREG_KEY, "/f")
        self.install(selfreg_manifest(folder, "broken.dll"), files, name="again.exe")
        self.assertEqual(set(reg_values(self.wine, SELFREG_KEY)), {
            "selfreg.dll unregistered", "selfreg.dll registered",
            "selfreg_importer.dll unregistered", "selfreg_importer.dll registered"})

    def test_a_dll_beside_the_installer_is_never_loaded_for_a_product_dll(self):
        # The importer is installed without its helper; a helper planted beside setup.exe
        # (a downloads folder) must not be taken: the importer fails to load and is skipped.
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        self.wine.reg("delete", SELFREG_KEY, "/f")
        self.addCleanup(self.wine.reg, "delete", SELFREG_KEY, "/f")
        dlls = dict(self.dlls("win64"))
        (self.tmp / "out").mkdir()
        (self.tmp / "out" / "selfreg_helper.dll").write_bytes(dlls["selfreg_helper.dll"])
        self.install(f"""\
            [[variant]]
            folder = '{folder}'
            [[variant.files]]
            source = "selfreg_importer.dll"
            flags = ["self-register"]
            [[variant.files]]
            source = "selfreg.dll"
            flags = ["self-register"]
            """, [(n, dlls[n]) for n in ("selfreg_importer.dll", "selfreg.dll")])
        self.assertEqual(set(reg_values(self.wine, SELFREG_KEY)), {"selfreg.dll registered"})

    def test_a_locked_dll_registers_itself_after_the_restart(self):
        folder, linux = fx.install_folder(self.wine, self.tag)
        self.addCleanup(shutil.rmtree, linux, True)
        self.wine.reg("delete", SELFREG_KEY, "/f")
        self.addCleanup(self.wine.reg, "delete", SELFREG_KEY, "/f")
        dll = dict(self.dlls("win64"))["selfreg.dll"]
        linux.mkdir(parents=True)
        (linux / "selfreg.dll").write_bytes(dll + b"an older build")
        flag = self.tmp / "release"
        locker = self.wine.start(harness.test_program("lockfile"),
                                 self.wine.windows_path(linux / "selfreg.dll"),
                                 self.wine.windows_path(flag))
        self.assertEqual(locker.stdout.readline().strip(), "locked")

        def release():
            flag.touch()
            locker.communicate(timeout=60)
        self.addCleanup(lambda: locker.poll() is not None or release())

        (self.tmp / "selfreg.dll").write_bytes(dll)
        product = f"Ferry Lists {self.tag} restart"
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product, "/f")
        manifest = self.tmp / "setup.toml"
        manifest.write_text(f'[product]\nname = "{product}"\n[setup]\nsilent = true\n'
                            f"[[variant]]\nfolder = '{folder}'\n[[variant.files]]\n"
                            'source = "selfreg.dll"\nflags = ["self-register"]\n')
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        code, out, err = self.wine.run(setup, timeout=300)
        self.assertEqual(code, -2, err[-2000:])  # a restart is needed
        self.assertNotIn("selfreg.dll registered", reg_values(self.wine, SELFREG_KEY))

        release()
        subprocess.run([harness.WINE64, "wineboot", "-r"], env=self.wine.env(), check=True,
                       timeout=300, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertEqual((linux / "selfreg.dll").read_bytes(), dll)
        # regsvr32 loads the new DLL in its own process; its value names it.
        self.assertEqual(reg_values(self.wine, SELFREG_KEY).get("selfreg.dll registered"),
                         ("REG_SZ", "registered"))

    def test_i686_stub_calls_the_entry_points(self):
        # Only a 32-bit build has two calling conventions to get wrong.
        self.arch = "win32"
        self.run_registration("win32")
        values = reg_values(self.wine, SELFREG_KEY)
        self.assertEqual(values.get("selfreg.dll registered"), ("REG_SZ", "registered"))
        self.assertEqual(values.get("selfreg_importer.dll registered"),
                         ("REG_SZ", "registered with its helper"))


if __name__ == "__main__":
    import unittest
    unittest.main()
