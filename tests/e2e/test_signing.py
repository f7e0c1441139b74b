"""Signed installers: `ferry build --sign-command` signs the written installer with the
vendor's tool (here osslsigncode and a self-signed certificate made by the test), the
signature verifies, and the signed installer, its certificate table appended after the
payload, still finds its Package and installs under Wine, with and without volume files.
A signing tool that fails, or one that damages the file, fails the build."""
import os
import shutil
import subprocess
import uuid

import harness


class Signing(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.key, self.cert = self.tmp / "key.pem", self.tmp / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.key,
                        "-out", self.cert, "-days", "2", "-subj", "/CN=Ferry Test Signer"],
                       check=True, capture_output=True)
        self.signer = self.tmp / "sign.sh"
        self.signer.write_text(
            "#!/bin/sh\nset -e\n"
            f"osslsigncode sign -certs '{self.cert}' -key '{self.key}' -n 'Signed Product' "
            '-in "$1" -out "$1.signed" >/dev/null\nmv "$1.signed" "$1"\n')
        self.product = self.tmp / "product"
        self.files = {"app.exe": b"MZ" + os.urandom(20000), "data\\notes.txt": b"notes\n" * 3000}
        for name, data in self.files.items():
            path = self.product / name.replace("\\", "/")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)

    def build(self, *extra, check=True):
        self.name = "Ferry Signed " + uuid.uuid4().hex[:8]
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + self.name, "/f")
        out = self.tmp / "dist" / "setup.exe"
        out.parent.mkdir(exist_ok=True)
        proc = harness.ferry("build", "--dir", self.product, "--name", self.name, "--silent", "-o", out,
                             "--stub", self.stub(), "-q", *extra, check=check)
        return out, proc

    def verify(self, setup):
        return subprocess.run(["osslsigncode", "verify", "-CAfile", self.cert, "-in", setup],
                              capture_output=True, text=True)

    def install_and_compare(self, setup):
        code, out, err = self.wine.run(setup, timeout=300)
        self.assertEqual(code, 0, err[-2000:])
        folder = self.wine.drive_c / "Program Files" / self.name
        self.addCleanup(shutil.rmtree, folder, True)
        for name, data in self.files.items():
            self.assertEqual((folder / name.replace("\\", "/")).read_bytes(), data, name)

    def test_a_signed_installer_verifies_and_installs(self):
        for extra in ([], ["--volume-size", "4000"]):
            with self.subTest(volumes=bool(extra)):
                setup, _ = self.build("--sign-command", f"sh '{self.signer}'", *extra)
                check = self.verify(setup)
                self.assertIn("Succeeded", check.stdout, check.stdout + check.stderr)
                self.assertEqual(bool(list(setup.parent.glob("setup.D*"))), bool(extra))
                self.install_and_compare(setup)
                for volume in setup.parent.glob("setup.D*"):
                    volume.unlink()

    def test_a_failing_or_damaging_signer_fails_the_build(self):
        _, proc = self.build("--sign-command", "false", check=False)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("--sign-command failed (exit code 1)", proc.stderr)
        cut = self.tmp / "cut.sh"
        cut.write_text('#!/bin/sh\ntruncate -s -100 "$1"\n')
        _, proc = self.build("--sign-command", f"sh '{cut}'", check=False)
        self.assertNotEqual(proc.returncode, 0)
        self.assertIn("no longer holds its Package whole", proc.stderr)
