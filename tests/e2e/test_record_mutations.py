"""A real installer damaged at every record: truncated at and inside each record, its
size, flags, decoded size and method byte changed, the EndRecord's payload size
changed. The installer runs silently on each under a time limit and must end by itself
with -1 or an install error code (never a crash), write nothing outside its own fresh
install folder, and leave no temporary file. The broad set runs on the 64-bit twin, also
over an LZMA build of the same product (its files in a solid block); a sample on the
shipped i686 stub."""
import random
import shutil
import struct
import sys
import textwrap
import uuid

import harness
import install_fixtures as fx
import wizard_walk as ww

INSTALL_ERRORS = {5, 10, 11, 12, 15, 16, 17, 18, 19, 20, 21, 31, 35, 1000}


def mutations(data, info):
    """[(description, bytes)] for every record of `data` (ferry inspect's records)."""
    out = []
    for r in info["records"]:
        at, rtype, size = r["offset"], r["type"], r["size"]
        name = f"{rtype} record at {at}"
        out.append((f"{name}: cut at its header", data[:at]))
        out.append((f"{name}: cut inside its header", data[:at + 4]))
        if rtype == "EndRecord":
            for payload in (0, 1, 0x7FFFFFFF, 0xFFFFFFFF):
                out.append((f"{name}: payload size {payload:#x}",
                            data[:at + 8] + struct.pack("<I", payload) + data[at + 12:]))
            continue
        out.append((f"{name}: cut inside its body", data[:at + 8 + size // 2]))
        for new_size in (0, size - 1, size + 1, 0xFFFFFFFF):
            out.append((f"{name}: size {new_size:#x}",
                        data[:at + 4] + struct.pack("<I", new_size & 0xFFFFFFFF) + data[at + 8:]))
        flags, = struct.unpack_from("<H", data, at + 2)
        out.append((f"{name}: flags {flags ^ 1:#x}", data[:at + 2] + struct.pack("<H", flags ^ 1) + data[at + 4:]))
        if flags & 1 and size >= 5:
            decoded, = struct.unpack_from("<I", data, at + 8)
            for new in (0, decoded * 2, 0xFFFFFFFF):
                out.append((f"{name}: decoded size {new:#x}",
                            data[:at + 8] + struct.pack("<I", new & 0xFFFFFFFF) + data[at + 12:]))
            for method in (0, 3, 4):
                out.append((f"{name}: method {method}", data[:at + 12] + bytes([method]) + data[at + 13:]))
    return out


class RecordMutations(harness.WineTestCase):

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:8]
        self.folder, self.linux = fx.install_folder(self.wine, self.tag)
        self.product = "Ferry Mutated " + self.tag
        self.addCleanup(shutil.rmtree, self.linux, True)
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + self.product, "/f")
        (self.tmp / "dist").mkdir()
        (self.tmp / "dist" / "app.exe").write_bytes(b"MZ" + bytes(range(256)) * 64)
        (self.tmp / "dist" / "readme.txt").write_text("read me\n" * 200)
        manifest = textwrap.dedent(f"""\
            [product]
            name = "{self.product}"
            [setup]
            silent = true
            [[variant]]
            folder = '{self.folder}'
            [[variant.files]]
            source = "app.exe"
            [[variant.files]]
            source = "readme.txt"
            method = "bzip2"
            [[variant.registry]]
            key = 'Software\\Ferry Mutated {self.tag}'
            name = "Home"
            string = "#InstallDir#"
            """)
        self.addCleanup(self.wine.reg, "delete", f"HKCU\\Software\\Ferry Mutated {self.tag}", "/f")
        self.setups = {}
        for arch in ("win64", "win32"):
            self.setups[arch] = ww.build(manifest, self.tmp / "dist", name=f"setup-{arch}.exe",
                                         stub=harness.stub(arch))
        # The same product in LZMA, its files in a solid block (a SolidBlocks record).
        self.setups["win64-lzma"] = ww.build(manifest.replace('method = "bzip2"', ""),
                                             self.tmp / "dist", name="setup-win64-lzma.exe",
                                             stub=harness.stub("win64"), extra=("--method", "lzma"))

    def watched(self):
        """The files that a run could leave outside its install folder: the temporary
        folders and the top of drive C:. A silent run's log ("<product> install.log" in
        the temporary folder) is left on purpose."""
        temp = self.wine.drive_c / "users"
        names = {p for p in self.wine.drive_c.iterdir() if p.name != "ferry-e2e"}
        names |= {p for p in temp.rglob("Temp/*") if not p.name.endswith(" install.log")}
        names |= {p for p in (self.wine.drive_c / "windows" / "temp").glob("*")}
        return names

    def run_mutated(self, arch, description, data):
        setup = self.tmp / f"mutated-{arch}.exe"
        setup.write_bytes(data)
        shutil.rmtree(self.linux, True)
        before = self.watched()
        print(f"[{arch}] {description}", file=sys.stderr, flush=True)
        with self.subTest(arch=arch, mutation=description):
            code, out, err = self.wine.run(setup, timeout=60)
            self.assertIn(code, INSTALL_ERRORS | {-1, 0}, f"exit code {code}; {err[-1500:]}")
            self.assertNotIn("Unhandled exception", err)
            self.assertEqual(sorted(map(str, self.watched() - before)), [])
            if self.linux.exists():
                left = [p.name for p in self.linux.rglob("*") if "$$" in p.name or p.name.startswith("~")]
                self.assertEqual(left, [])

    def test_damage_at_every_record_ends_cleanly(self):
        # Every case on the 64-bit twin; on the shipped stub, where each start is emulated
        # on some machines, a sample for what only a 32-bit build can get wrong (record
        # structures, the loader's calls).
        for setup, sample in (("win64", None), ("win64-lzma", None), ("win32", 3)):
            data = self.setups[setup].read_bytes()
            cases = mutations(data, ww.inspect(self.setups[setup]))
            if sample:
                cases = random.Random(7).sample(cases, sample)
            for description, mutated in cases:
                self.run_mutated(setup.split("-")[0], description, mutated)
