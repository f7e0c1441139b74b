"""Shortcuts from an installer made by `ferry build`, run silently under Wine: program
groups (nested ones, the Start menu and Startup folders, the program-groups folder
itself, the all-users folders on NT) and desktop shortcuts, each read back through the
shell's link object by tests/win/shortcut_probe, and the uninstall log's shortcut list."""
import shutil
import struct
import textwrap
import uuid

import harness
import install_fixtures as fx

CSIDL_PROGRAMS = 2
SHORTCUT_LIST = 0x1236
FILE_LIST = 0x1235
IMAGE = b"MZ" + bytes(range(256)) * 16  # an uninstaller image: only its log is read


def shortcut_records(body):
    """[(depth, folder, name)] of a 4662 body; every byte accounted for."""
    count, = struct.unpack_from("<I", body, 0)
    pos, out = 4, []
    for _ in range(count):
        depth = body[pos]
        pos += 1
        texts = []
        for _ in range(2):
            n, = struct.unpack_from("<H", body, pos)
            texts.append(body[pos + 2:pos + 2 + n].decode("latin-1"))
            pos += 2 + n
        out.append((depth, *texts))
    assert pos == len(body), "shortcut list body has bytes left over"
    return out


class ShortcutCase(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.folder, self.linux = fx.install_folder(self.wine, self.tag)
        self.product = "Ferry Links " + self.tag
        self.addCleanup(shutil.rmtree, self.linux, True)
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        + self.product, "/f")

    def install(self, variant_lines):
        (self.tmp / "app.exe").write_bytes(b"MZ app")
        (self.tmp / "tool.exe").write_bytes(b"MZ tool")
        (self.tmp / "image.exe").write_bytes(IMAGE)
        manifest = self.tmp / "setup.toml"
        manifest.write_text(f'[product]\nname = "{self.product}"\n[setup]\nsilent = true\n'
                            f"[[variant]]\nfolder = '{self.folder}'\n"
                            + textwrap.dedent(variant_lines))
        setup = self.tmp / "out" / "setup.exe"
        setup.parent.mkdir()
        harness.ferry("build", manifest, "-o", setup, "--stub", self.stub(), "-q")
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])

    def remove_afterwards(self, windows_path):
        path = fx.linux_path(self.wine, windows_path)
        self.addCleanup(lambda: shutil.rmtree(path, True) if path.is_dir() else path.unlink(True))

    def probe(self, links):
        """{link: {field: value}} for each Windows path in `links`."""
        code, out, err = self.wine.run(harness.test_program("shortcut_probe", self.arch), *links)
        self.assertEqual(code, 0, err[-2000:])
        fields = {}
        for line in out.splitlines():
            key, _, value = line.partition("=")
            n, _, field = key.partition(".")
            fields.setdefault(links[int(n) - 1], {})[field] = value
        return fields

    def shell_folder(self, csidl):
        code, out, err = self.wine.run(harness.test_program("shortcut_probe", self.arch),
                                       "folder", csidl)
        self.assertEqual(code, 0, out + err[-2000:])
        return out.strip().partition("=")[2]

    def log(self):
        records = fx.read_log(self.linux / "Uninstall.exe", len(IMAGE))
        types = [t for t, _, _ in records]
        self.assertEqual(types[-1], 0x7F7F)
        return records, types

    def install_for_all_users(self):
        """Installs one file whose shortcuts ask for the all-users folders; returns the
        folders of its group shortcut and of its desktop shortcut, both read back."""
        t = self.tag
        self.install(f"""\
            uninstaller = {{ image = "image.exe", name = "Uninstall.exe" }}

            [[variant.files]]
            source = "app.exe"
            groups = 'Ferry {t} Shared'
            group-shortcut = "Shared {t}.lnk"
            desktop-shortcut = "Shared {t}.lnk"
            flags = ["group-shortcut-all-users", "desktop-shortcut-all-users"]
            """)
        records, types = self.log()
        shortcuts = shortcut_records(records[types.index(SHORTCUT_LIST)][2])
        self.assertEqual(len(shortcuts), 1)
        depth, folder, name = shortcuts[0]
        self.remove_afterwards(folder)
        self.assertEqual((depth, name), (0, f"Shared {t}.lnk"))
        desktop = [f for f, n, _ in fx.file_records(records[types.index(FILE_LIST)][2])
                   if n == name]
        self.assertEqual(len(desktop), 1)
        self.remove_afterwards(desktop[0] + "\\" + name)
        found = self.probe([folder + "\\" + name, desktop[0] + "\\" + name])
        for fields in found.values():
            self.assertEqual((fields["loaded"], fields["target"]), ("yes", self.folder + "\\app.exe"))
        return folder, desktop[0]

    def check_groups_nested_groups_special_folders_and_desktop(self):
        t = self.tag
        self.install(f"""\
            uninstaller = {{ image = "image.exe", name = "Uninstall.exe" }}

            [[variant.files]]
            source = "app.exe"
            groups = 'Ferry {t};Ferry {t}\\Tools\\Deep;#Startup#;#start menu#;'
            group-shortcut = "App {t}.lnk"
            group-shortcut-args = "--from-group"
            group-shortcut-icon = 'res\\app.ico'
            icon-index = 2
            desktop-shortcut = "App {t}.lnk"
            desktop-shortcut-args = "--from-desktop"

            [[variant.files]]
            source = "app.exe"
            name = "readme.txt"

            [[variant.files]]
            source = "tool.exe"
            name = 'bin\\tool.exe'
            groups = ';..\\Escape {t}'
            group-shortcut = "Tool {t}.lnk"
            """)
        records, types = self.log()
        self.assertEqual(types.count(SHORTCUT_LIST), 1)
        shortcut_list = records[types.index(SHORTCUT_LIST)][2]
        self.assertGreater(types.index(SHORTCUT_LIST), types.index(FILE_LIST))
        shortcuts = shortcut_records(shortcut_list)
        for depth, folder, name in shortcuts:
            self.remove_afterwards(folder + "\\" + name)
        self.assertEqual(struct.unpack_from("<I", shortcut_list)[0], 5)
        # Table order, groups in list order; the group leading out of the program-groups
        # folder makes no shortcut and no record.
        (d1, group, n1), (d2, deep, n2), (d3, startup, n3), (d4, start, n4), (d5, programs, n5) = shortcuts
        self.assertEqual([d1, d2, d3, d4, d5], [0, 2, 0, 0, 0])
        self.assertEqual([n1, n2, n3, n4], [f"App {t}.lnk"] * 4)
        self.assertEqual(n5, f"Tool {t}.lnk")
        self.assertEqual(group, programs + f"\\Ferry {t}")
        self.assertEqual(deep, programs + f"\\Ferry {t}\\Tools\\Deep")
        self.assertTrue(programs.lower().endswith("\\start menu\\programs"), programs)
        self.assertEqual(start + "\\Programs", programs)
        self.assertEqual(startup.lower(), programs.lower() + "\\startup")
        self.remove_afterwards(group)
        self.assertFalse(fx.linux_path(self.wine, programs).parent.joinpath(f"Escape {t}").exists())

        desktop = [f for f, n, _ in fx.file_records(records[types.index(FILE_LIST)][2])
                   if n == f"App {t}.lnk"]
        self.assertEqual(len(desktop), 1)
        desktop_link = desktop[0] + f"\\App {t}.lnk"
        self.remove_afterwards(desktop_link)

        links = [f + "\\" + n for _, f, n in shortcuts] + [desktop_link]
        found = self.probe(links)
        app, tool = self.folder + "\\app.exe", self.folder + "\\bin\\tool.exe"
        for link in links[:4]:
            with self.subTest(link):
                self.assertEqual(found[link], {
                    "loaded": "yes", "target": app, "arguments": "--from-group",
                    "workdir": self.folder, "icon": self.folder + "\\res\\app.ico",
                    "icon_index": "2"})
        self.assertEqual(found[links[4]], {
            "loaded": "yes", "target": tool, "arguments": "", "workdir": self.folder + "\\bin",
            "icon": "", "icon_index": "0"})
        self.assertEqual(found[desktop_link], {
            "loaded": "yes", "target": app, "arguments": "--from-desktop",
            "workdir": self.folder, "icon": "", "icon_index": "0"})


class Shortcuts(ShortcutCase):

    def test_groups_nested_groups_special_folders_and_desktop(self):
        self.check_groups_nested_groups_special_folders_and_desktop()

    def test_all_users_folders_on_nt_and_an_empty_list_when_none_is_made(self):
        group, desktop = self.install_for_all_users()
        self.assertTrue(group.lower().startswith("c:\\programdata\\"), group)
        self.assertTrue(desktop.lower().startswith("c:\\users\\public\\"), desktop)

        # A group that cannot be made (it leads out of the program-groups folder): the
        # list is still written, with a count of 0.
        t = self.tag
        shutil.rmtree(self.linux, True)
        self.tmp = self.tmp / "again"
        self.tmp.mkdir()
        self.install(f"""\
            uninstaller = {{ image = "image.exe", name = "Uninstall.exe" }}

            [[variant.files]]
            source = "app.exe"
            groups = '..'
            group-shortcut = "Nowhere {t}.lnk"
            """)
        records, types = self.log()
        self.assertEqual(records[types.index(SHORTCUT_LIST)][2], struct.pack("<I", 0))

    def test_without_an_uninstaller_the_group_shortcuts_are_still_made(self):
        t = self.tag
        self.install(f"""\
            [[variant.files]]
            source = "app.exe"
            groups = 'Ferry {t} Bare'
            group-shortcut = "Bare {t}.lnk"
            """)
        programs = self.shell_folder(CSIDL_PROGRAMS)
        self.remove_afterwards(programs + f"\\Ferry {t} Bare")
        link = programs + f"\\Ferry {t} Bare\\Bare {t}.lnk"
        self.assertEqual(self.probe([link])[link]["target"], self.folder + "\\app.exe")

    def test_shortcut_names_with_folders_in_a_package_make_no_links_and_no_records(self):
        # The builder refuses such names; a Package made otherwise may carry them.
        t = self.tag
        setup = fx.write_installer(self.tmp / "dist", self.stub(), [fx.Variant([
            fx.Entry("app.exe", b"MZ app", groups=f"Ferry {t} Crafted",
                     group_shortcut=f"..\\..\\Escape {t}.lnk",
                     desktop_shortcut=f"..\\Escape {t}.lnk"),
            fx.Entry("Uninstall.exe", fx.uninstaller_data(), kind=fx.KIND_UNINSTALLER),
        ], product=self.product, folder=self.folder)], uninstaller_image=IMAGE)
        code, out, err = self.wine.run(setup, timeout=600)
        self.assertEqual(code, 0, err[-2000:])
        records, types = self.log()
        self.assertEqual(records[types.index(SHORTCUT_LIST)][2], struct.pack("<I", 0))
        names = [n for _, n, _ in fx.file_records(records[types.index(FILE_LIST)][2])]
        self.assertNotIn(f"Escape {t}.lnk", names)
        programs = fx.linux_path(self.wine, self.shell_folder(CSIDL_PROGRAMS))
        self.remove_afterwards(self.shell_folder(CSIDL_PROGRAMS) + f"\\Ferry {t} Crafted")
        escaped = [p for root in (self.wine.drive_c / "users", programs.parent.parent)
                   for p in root.rglob(f"Escape {t}*")]
        self.assertEqual(escaped, [])


class ShortcutsI686(ShortcutCase):
    """The shipped 32-bit stub makes the same links through the same COM interfaces,
    and on Windows 98 ignores the all-users flags (slow runs where 32-bit code is
    emulated)."""

    arch = "win32"

    def test_i686_stub_makes_group_and_desktop_shortcuts(self):
        self.check_groups_nested_groups_special_folders_and_desktop()

    def test_windows_98_ignores_the_all_users_flags(self):
        # The Windows version a 32-bit program sees: only the i686 stub can be asked.
        self.wine.set_windows_version("win98")
        self.addCleanup(self.wine.set_windows_version, "win7")
        group, desktop = self.install_for_all_users()
        for folder in (group, desktop):
            self.assertFalse(folder.lower().startswith(("c:\\programdata\\", "c:\\users\\public\\")),
                             folder)
        self.assertTrue(group.lower().endswith(f"\\programs\\ferry {self.tag} shared"), group)


if __name__ == "__main__":
    import unittest
    unittest.main()
