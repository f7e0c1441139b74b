#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into tests/fuzz/corpus/ from real builder
output: small installers made by `ferry build` (with a 1 KB stand-in for the stub, so
that the seeds stay small), their records, and the example product's files. Run after
`make`; the corpora are committed, so this runs again only when formats change."""
import bz2
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parents[1]
FERRY = ROOT / "build" / "native" / "ferry"
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import pkgtool  # noqa: E402

MANIFESTS = {
    "lists": """
[product]
name = "Seed Lists"
[setup]
silent = true
[[variant]]
folder = '#Program Files#\\Seed'
[[variant.files]]
source = "app.exe"
groups = 'Seed;#Startup#'
group-shortcut = "Seed.lnk"
desktop-shortcut = "Seed.lnk"
event = 4
[[variant.folders]]
name = "logs"
[[variant.ini]]
file = '#InstallDir#\\seed.ini'
section = "S"
key = "K"
value = "#Date#"
[[variant.registry]]
root = "HKLM"
key = 'Software\\Seed'
name = "N"
dword = "#Date#"
[[variant.patches]]
file = "app.exe"
after = "MZ"
text = "#InstallDir#"
[[variant.associations]]
extension = "seed"
type = "Seed.Doc"
program = "app.exe"
""",
    "wizard": """
[product]
name = "Seed Wizard"
license = "license.txt"
license-markup = true
[package]
side-bitmaps = ["banner.bmp"]
[[background]]
picture = "banner.bmp"
[[variant]]
name = "Full"
pages = ["welcome", "license", "directory", "confirmation", "installing", "end"]
[variant.messages]
"0.1" = "<b>Welcome</b> to <link=http://example.com/>Seed</link>"
[[variant.files]]
source = "app.exe"
[[variant]]
name = "Small"
[[variant.files]]
source = "readme.txt"
flags = ["view"]
event = 4
""",
}


def build_installers(work):
    (work / "stub.exe").write_bytes(b"MZ" + bytes(1022))
    (work / "app.exe").write_bytes(b"MZ app " * 40)
    (work / "readme.txt").write_text("Read me.\n" * 20)
    (work / "license.txt").write_text("<b>Terms</b>\n" * 5)
    shutil.copy(ROOT / "examples" / "hello" / "banner.bmp", work / "banner.bmp")
    out = {}
    for name, text in MANIFESTS.items():
        (work / f"{name}.toml").write_text(text)
        for method in ("zlib", "bzip2"):
            setup = work / f"{name}-{method}.exe"
            subprocess.run([FERRY, "build", work / f"{name}.toml", "-o", setup, "--stub",
                            work / "stub.exe", "--method", method, "-q"], check=True)
            out[f"{name}-{method}"] = setup.read_bytes()
    return out


def installed_uninstallers(work):
    """Uninstall.exe as `ferry extract` writes it: the real i686 uninstaller (its PE
    headers say where the records start) followed by its texts and the log records."""
    out = {}
    image = ROOT / "build" / "win32" / "ferry-uninstall.exe"
    for name in ("lists", "wizard"):
        folder = work / f"x-{name}"
        setup = work / f"{name}-u.exe"
        subprocess.run([FERRY, "build", work / f"{name}.toml", "-o", setup, "--stub", work / "stub.exe",
                        "--uninstaller", image, "-q"], check=True)
        subprocess.run([FERRY, "extract", setup, folder], check=True, capture_output=True)
        out[f"{name}-uninstall"] = (folder / "Uninstall.exe").read_bytes()
    return out


def write(target, name, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def tiny_font(full_name):
    """A TrueType file of one table directory entry, "name", with one Macintosh full name."""
    name = full_name.encode()
    table = struct.pack(">HHH", 0, 1, 18) + struct.pack(">6H", 1, 0, 0, 4, len(name), 0) + name
    return struct.pack(">IHHHH", 0x10000, 1, 0, 0, 0) + b"name" + struct.pack(">III", 0, 28, len(table)) + table


def patch_seeds(work):
    """Patches by `ferry diff` against the base fuzz_patch.cpp holds, each behind the new
    file's size: a few bytes changed, a block moved, all new."""
    base = bytes((i * 131 + (i >> 7)) & 0xFF for i in range(4096))
    changed = bytearray(base)
    for i in range(100, 4096, 700):
        changed[i] ^= 0x5A
    news = {"edits": bytes(changed), "moved": base[2048:] + b"inserted" * 20 + base[:2048],
            "literals": bytes(range(256)) * 3}
    (work / "base").write_bytes(base)
    seeds = {}
    for name, new in news.items():
        (work / name).write_bytes(new)
        subprocess.run([str(FERRY), "diff", str(work / "base"), str(work / name), "-o", str(work / "patch")],
                       check=True, capture_output=True)
        seeds[name] = struct.pack("<H", len(new)) + (work / "patch").read_bytes()
    return seeds


def solid_seeds(work):
    """A small LZMA solid installer (for inspect) and, for solid_blocks, its first
    Variant's SolidBlocks record with its FileTable, and an LZMA and a copy item."""
    import lzma
    slot = b'level="asInvoker"' + b" " * 12
    (work / "lzma-stub.exe").write_bytes(b"MZ" + slot + bytes(1022 - len(slot)) + b"FERRY-DECODERS:lzma\0")
    (work / "a.txt").write_text("alpha beta gamma\n" * 30)
    (work / "b.txt").write_text("")
    (work / "c.txt").write_text("delta epsilon\n" * 20)
    (work / "solid.toml").write_text('[product]\nname = "Seed Solid"\n[package]\nmethod = "lzma"\n'
                                     '[[variant]]\nuninstaller = false\n'
                                     + "".join(f'[[variant.files]]\nsource = "{n}"\n' for n in ("a.txt", "b.txt"))
                                     + '[[variant.folders]]\nname = "logs"\n[[variant.files]]\nsource = "c.txt"\n')
    subprocess.run([FERRY, "build", work / "solid.toml", "-o", work / "solid.exe", "--stub", work / "lzma-stub.exe",
                    "-q"], check=True)
    data = (work / "solid.exe").read_bytes()

    def decode(item, size):
        if item[0] == 0:
            return item[1:]
        alone = item[1:6] + b"\xff" * 8 + item[6:]
        return lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(alone)[:size]

    records, at = {}, data.index(b"wwgT)H") + 6
    while True:
        kind, flags, size = struct.unpack_from("<HHI", data, at)
        if kind == 0x7F7F:
            break
        body = data[at + 8:at + 8 + size]
        if flags & 1:
            body = decode(body[4:], struct.unpack_from("<I", body)[0])
        records.setdefault(kind, body)
        at += 8 + size
    solid, table = records[0x1447], records[0x143A]
    stream = lzma.compress(b"solid block " * 40, format=lzma.FORMAT_ALONE)
    return data, {
        "record-and-table": bytes([0]) + struct.pack("<H", len(solid)) + solid + struct.pack("<I", 0xFFFFFFFF) + table,
        "item-lzma": bytes([1]) + struct.pack("<H", 480) + b"\x03" + stream[:5] + stream[13:],
        "item-copy": bytes([1]) + struct.pack("<H", 5) + b"\x00hello",
    }


def main():
    with tempfile.TemporaryDirectory() as tmp:
        installer, seeds = solid_seeds(Path(tmp))
        write("inspect", "solid-lzma", installer)
        for name, data in seeds.items():
            write("solid_blocks", name, data)
    with tempfile.TemporaryDirectory() as tmp:
        for name, data in patch_seeds(Path(tmp)).items():
            write("patch", name, data)
    with tempfile.TemporaryDirectory() as tmp:
        installers = build_installers(Path(tmp))
        uninstallers = installed_uninstallers(Path(tmp))
    for name, data in installers.items():
        write("loader", name, data)
        write("inspect", name, data)
    for name, data in uninstallers.items():
        write("uninstall_log", name, data)
    for method, packed in ((1, zlib.compress(b"stored item " * 50, 9)), (2, bz2.compress(b"bzip2 " * 80, 9)),
                           (3, pkgtool.lzma_stream(b"lzma item " * 60, 1 << 16)), (0, b"copied " * 40)):
        write("decode", f"method{method}", struct.pack("<H", 600) + bytes([method]) + packed)
    for i, text in enumerate(["plain text", "<b>bold</b> and <i>italic</i><u>u</u>",
                              "<link=readme.txt>read me</link> <fontsize=14>big</font>",
                              "<color=#FF0000>red</color>\r\nline<br>", "<unknown> < <link=x"]):
        write("markup", f"text{i}", text.encode())
    dib = (ROOT / "examples" / "hello" / "banner.bmp").read_bytes()[14:]
    write("small_readers", "dib", b"\x00" + dib)
    write("small_readers", "controls", b"\x01" + pkgtool.control(3, 1, 0x50010000, (0, 0, 80, 20))
          + pkgtool.control(15, 1000, 0x50000000, (10, 10, 300, 40)))
    table = pkgtool.file_table([pkgtool.file_entry("a.txt", file_size=3),
                                pkgtool.file_entry("b\\c.dll", flags=0x7E002, version=(1, 2, 0x409),
                                                   times=(1, 2, 3))])
    write("small_readers", "file_table", b"\x02" + table)
    write("small_readers", "font", b"\x03" + tiny_font("Seed Sans Bold"))
    write("small_readers", "command_line",
          b'\x04--silent "--dir=C:\\My -App/x" --log=C:/l.log /S"D:\\a b.exe" /B12 /V /? '
          b'--variant=2 --restart-exit-code=-3010 /ORIGIN=C:\\u.exe')
    write("builder_inputs", "manifest-hello", b"\x00" + (ROOT / "examples" / "hello" / "ferry.toml").read_bytes())
    write("builder_inputs", "manifest-lists", b"\x00" + MANIFESTS["lists"].encode())
    hello = ROOT / "build" / "win32" / "examples" / "hello" / "hello.exe"
    write("builder_inputs", "pe-hello", b"\x01" + hello.read_bytes())
    write("builder_inputs", "picture-png", b"\x02" + (ROOT / "examples" / "hello" / "emblem.png").read_bytes())
    write("builder_inputs", "picture-bmp", b"\x02" + (ROOT / "examples" / "hello" / "banner.bmp").read_bytes())


if __name__ == "__main__":
    main()
