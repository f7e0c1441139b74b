"""The run modes that the entry chooses after loading: post-restart mode (/B<n>),
skip-if-installed (/A), another source file (/S), and the switches that gate them. The
programs post-restart mode starts are tested in test_programs_and_fonts."""
import shutil
import unittest

import harness
import pkgtool


class RunModes(harness.DisplayTestCase):
    def drive(self, program, *args):
        result = harness.drive(self.wine, program, *args, press=True,
                               env=self.wine.debug_env(DISPLAY=self.display.display))
        self.assertFalse(result.timed_out, result.stdout)
        return result

    def installer(self, package, name="setup.exe"):
        return pkgtool.write_installer(self.stub(), package, self.tmp / name)

    def test_post_restart_mode_needs_a_copy_without_payload_and_a_known_variant(self):
        # The post-restart copy ends right after the payload size field.
        copy = self.installer(pkgtool.Package().standard().end(b"", announced=4000))
        cases = [
            (["/B1"], 0),
            (["/B1", "/N"], 0),
            (["/B2"], -1),               # the Package holds one Variant only
        ]
        for args, code in cases:
            with self.subTest(args=args):
                result = self.drive(copy, *args)
                self.assertEqual(result.exit_code, code, result.stdout)
                self.assertFalse(result.reached_wizard)
        # A file with its payload still behind the EndRecord is no post-restart copy.
        full = self.installer(pkgtool.Package().standard().end(b"p" * 10), "full.exe")
        result = self.drive(full, "/B1")
        self.assertEqual(result.boxes, [(pkgtool.CAPTION, pkgtool.INVALID_DATA)])
        self.assertEqual(result.exit_code, -1)

    def test_skip_if_installed(self):
        installed = (pkgtool.HKEY_CURRENT_USER, r"Software\Wine")  # exists in every prefix
        missing = (pkgtool.HKEY_CURRENT_USER, r"Software\Ferry\NotInstalledHere")
        cases = [
            (installed, ["/A"], True),
            (missing, ["/A"], False),
            (None, ["/A"], False),       # no installed key: never skips
            (installed, [], False),      # without /A the key is not asked
        ]
        for key, args, skipped in cases:
            with self.subTest(key=key, args=args):
                setup = self.installer(pkgtool.Package().standard(installed_key=key).end(b"p"))
                result = self.drive(setup, *args)
                self.assertEqual(result.reached_wizard, not skipped, result.stderr)
                if skipped:
                    self.assertEqual(result.exit_code, 0)

    def test_source_switch_reads_another_file(self):
        folder = self.tmp / "with space"
        folder.mkdir()
        package_file = self.installer(pkgtool.Package().standard().end(b"p"), "with space/pkg.exe")
        bare = shutil.copy(self.stub(), self.tmp / "bare.exe")
        # The driver quotes the path because of its space: /S "Z:\...\with space\pkg.exe" /V
        result = self.drive(bare, "/S", self.wine.windows_path(package_file), "/V")
        self.assertTrue(result.reached_wizard, str(result))
        missing = self.drive(bare, "/S" + self.wine.windows_path(self.tmp / "none.exe"))
        self.assertEqual(missing.exit_code, -1)
        self.assertFalse(missing.reached_wizard)

    def test_show_wizard_switch_overrides_a_silent_package(self):
        setup = self.installer(pkgtool.Package().standard(flags=pkgtool.SILENT).end(b"p"))
        self.assertTrue(self.drive(setup, "/V").reached_wizard)


if __name__ == "__main__":
    unittest.main()
