"""examples/hello's winget manifest: the fields winget's singleton schema (1.6.0)
requires, the switches and exit codes Ferry's installers have, and the product facts
of examples/hello/ferry.toml."""
import re
import tomllib
import unittest
from pathlib import Path

import yaml

ROOT = Path(__file__).resolve().parents[2]
MANIFEST = ROOT / "examples" / "hello" / "winget" / "FerryExamples.Hello.yaml"

# The "required" lists of manifest.singleton.1.6.0.json (winget-cli's schemas).
REQUIRED = ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
            "License", "ShortDescription", "Installers", "ManifestType", "ManifestVersion"]
INSTALLER_REQUIRED = ["Architecture", "InstallerUrl", "InstallerSha256"]
RETURN_RESPONSES = {
    "packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
    "missingDependency", "diskFull", "insufficientMemory", "invalidParameter", "noNetwork",
    "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall", "rebootInitiated",
    "cancelledByUser", "alreadyInstalled", "downgrade", "blockedByPolicy", "systemNotSupported",
    "custom"}


def readme_exit_codes():
    """The codes in the first column of README.md's installer exit-code table."""
    text = (ROOT / "README.md").read_text()
    table = text.split("### Exit codes of the installer", 1)[1].split("\n\n", 2)[1]
    codes = set()
    for row in table.splitlines()[2:]:
        cell = row.split("|")[1]
        codes |= {int(n) for n in re.findall(r"-?\d+", cell)}
    return codes


def stub_switches():
    """The --names the installer's switch parser knows (stub/startup/automation.cpp)."""
    source = (ROOT / "stub" / "startup" / "automation.cpp").read_text()
    table = source.split("kNameTexts[kNames] = {", 1)[1].split("};", 1)[0]
    return set(re.findall(r'"([a-z-]+)"', table))


class WingetManifest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.manifest = yaml.safe_load(MANIFEST.read_text())
        cls.installer = cls.manifest["Installers"][0]

    def test_required_fields_of_the_singleton_schema(self):
        for key in REQUIRED:
            self.assertIn(key, self.manifest)
            self.assertNotIn(self.manifest[key], (None, ""), key)
        self.assertEqual(self.manifest["ManifestType"], "singleton")
        self.assertRegex(str(self.manifest["ManifestVersion"]), r"^1\.\d+\.\d+$")
        self.assertEqual(len(self.manifest["Installers"]), 1)
        for key in INSTALLER_REQUIRED:
            self.assertIn(key, self.installer)
        self.assertRegex(self.installer["InstallerSha256"], r"^[A-Fa-f0-9]{64}$")
        self.assertRegex(self.installer["InstallerUrl"], r"^https?://")
        self.assertEqual(self.installer.get("InstallerType", self.manifest.get("InstallerType")),
                         "exe")

    def test_switches_are_the_installers_own(self):
        switches = self.installer["InstallerSwitches"]
        self.assertIn("<INSTALLPATH>", switches["InstallLocation"])
        self.assertIn("<LOGPATH>", switches["Log"])
        self.assertIn("--silent", switches["Silent"].split())
        known = stub_switches()
        for value in switches.values():
            for name in re.findall(r"--([a-z-]+)", value):
                self.assertIn(name, known, value)

    def test_expected_return_codes_come_from_the_readme_table(self):
        documented = readme_exit_codes()
        self.assertTrue({0, -1, -2, 3010, 1602} <= documented, documented)
        codes = [c["InstallerReturnCode"] for c in self.installer["ExpectedReturnCodes"]]
        self.assertEqual(len(codes), len(set(codes)))
        for entry in self.installer["ExpectedReturnCodes"]:
            self.assertNotEqual(entry["InstallerReturnCode"], 0)
            self.assertIn(entry["InstallerReturnCode"], documented)
            self.assertIn(entry["ReturnResponse"], RETURN_RESPONSES)
        # The codes the Custom switches ask for are mapped.
        custom = self.installer["InstallerSwitches"]["Custom"]
        for code in re.findall(r"exit-code=(-?\d+)", custom):
            self.assertIn(int(code), codes)

    def test_product_facts_match_the_example(self):
        product = tomllib.loads((ROOT / "examples" / "hello" / "ferry.toml").read_text())["product"]
        self.assertEqual(self.manifest["PackageName"], product["name"])
        self.assertEqual(str(self.manifest["PackageVersion"]), product["version"])
        self.assertEqual(self.manifest["Publisher"], product["publisher"])
        # winget's Scope says who the installer installs for, as the manifest's scope does.
        self.assertEqual(self.installer["Scope"], product.get("scope", "machine"))
        # winget's Architecture names the product's, as the manifest's architecture does.
        winget_architecture = {"x86": "x86", "x64": "x64", "x64-only": "x64", "arm64": "arm64"}
        self.assertEqual(self.installer["Architecture"],
                         winget_architecture[product.get("architecture", "x86")])


if __name__ == "__main__":
    unittest.main()
