"""Packages made byte by byte for the install tests, including the malformed ones the
builder refuses to make: a stored item whose FileTable size or checksum is wrong, a
corrupted compressed stream, a payload split into volumes at chosen offsets.

A Package here is: the stub, the marker "wwgT)H", plain (uncompressed) records, the
EndRecord and the payload. Everything a silent install reads is filled in: a SetupHeader
with the Silent flag, one VariantTable per Variant with message group 7, its
UninstallExtras and its FileTable, and an optional UninstallerImage. The bytes are
written by pkgtool; this module describes entries and Variants and lays out the payload.
"""
import struct
import uuid
from dataclasses import dataclass, field
from pathlib import Path

import harness
import pkgtool
from pkgtool import (ALL_SYSTEMS, APPEND_UNINSTALL_LOG, CHECK_VERSION, END_RECORD, FOLDER_ENTRY, HAS_TIMES,
                     KIND_UNINSTALLER, NOT_LOGGED, ONLY_IF_MISSING, REGISTER_UNINSTALL,
                     REMEMBER_IN_INI, REMEMBER_IN_REGISTRY, SELF_REGISTER, SHARED_DLL, SILENT,
                     SOURCE_COPY, UNINSTALL_OTHER_VARIANTS, checksum, record)

GENERAL_MESSAGES = {
    0: "Setup",
    6: "The destination directory doesn't exist. Do you want it to be created?",
    10: "Cannot install the following file because it's in use:\n\n%s.",
    13: "Do you really want to quit the installation?",
    11: "There is not enough disk space in the target directory. Do you want to try anyway?",
    18: "File corrupt or unreadable:\n%s",
    21: "CRC error - cannot install the following file:\n%s",
    28: "Please insert disk number %d.",
    29: "%s\n\nThis file exists and is a more recent version than the file to install.\n\n"
        "Do you want to overwrite the installed version anyway?",
    31: "This file contains invalid data.",
    32: "Data error in the following file:\n%s\n\nDo you want to continue anyway?",
}

METHODS = {"copy": pkgtool.COPY, "zlib": pkgtool.ZLIB, "bzip2": pkgtool.BZIP2,
           "lzma": pkgtool.LZMA}


def stored_item(data, method="zlib"):
    return pkgtool.stored_item(data, METHODS[method])


@dataclass
class Entry:
    name: str                      # item 0: relative name, may hold subfolders
    data: bytes = b""
    flags: int = ALL_SYSTEMS
    kind: int = 0
    destination: int = 0
    custom_folder: str = ""        # item 9 for destination code 8
    desktop_shortcut: str = ""
    groups: str = ""               # item 1, with group_shortcut (item 2)
    group_shortcut: str = ""
    version: tuple = None          # (ms, ls, language) with CHECK_VERSION
    times: tuple = None            # three FILETIME integers with HAS_TIMES
    method: str = "zlib"
    stored: bytes = None           # override the stored item (corrupted streams)
    block: str = None              # the solid block it shares with the entries next to it
    file_size: int = None          # override what the FileTable records
    file_checksum: int = None

    def item(self):
        return self.stored if self.stored is not None else stored_item(self.data, self.method)


@dataclass
class Variant:
    entries: list
    product: str = "Ferry Test"
    folder: str = ""
    flags: int = REGISTER_UNINSTALL
    extras: bytes = b""
    key_root: int = 2
    key_path: str = ""
    value_name: str = ""
    ini: tuple = ("", "", "")
    messages: dict = field(default_factory=lambda: dict(GENERAL_MESSAGES))


def variant_table(v):
    """No pages (a silent run), the Variant's texts and general messages."""
    return pkgtool.variant_table(
        flags=v.flags, key_root=v.key_root, product=v.product, name="Default", folder=v.folder,
        key_path=v.key_path, value_name=v.value_name, ini_file=v.ini[0], ini_section=v.ini[1],
        ini_key=v.ini[2], groups={7: v.messages})


def file_entry(e, payload_offset, stored_size, block_offset=None):
    flags = e.flags | (CHECK_VERSION if e.version else 0) | (HAS_TIMES if e.times else 0)
    flags |= pkgtool.IN_BLOCK if block_offset is not None else 0
    own_checksum = 0 if e.kind & KIND_UNINSTALLER else checksum(e.data)
    return pkgtool.file_entry(
        e.name, kind=e.kind, payload_offset=payload_offset, stored_size=stored_size,
        file_size=len(e.data) if e.file_size is None else e.file_size,
        file_checksum=own_checksum if e.file_checksum is None else e.file_checksum,
        flags=flags, destination=e.destination, version=e.version, times=e.times,
        items=(e.groups, e.group_shortcut, "", "", e.desktop_shortcut, "", "", ""), custom_folder=e.custom_folder,
        block_offset=block_offset)


def block_items(entries):
    """Stored items of the entries, where entries next to each other with the same
    `block` share one item (the first one's method over their data one after another):
    a list of (entry, item bytes or None when it continues the block before, offset in
    its block or None)."""
    laid = []
    k = 0
    while k < len(entries):
        e = entries[k]
        if e.block is None:
            laid.append((e, e.item(), None))
            k += 1
            continue
        group = [e]
        while k + len(group) < len(entries) and entries[k + len(group)].block == e.block:
            group.append(entries[k + len(group)])
        item = e.stored if e.stored is not None else stored_item(b"".join(g.data for g in group), e.method)
        offset = 0
        for i, g in enumerate(group):
            laid.append((g, item if i == 0 else None, offset))
            offset += len(g.data)
        k += len(group)
    return laid


def build_package(stub, variants, uninstaller_image=None, volume_sizes=None, silent=True,
                  setup_flags=0, required_file=""):
    """Returns (installer bytes, [volume bytes, ...]).

    volume_sizes: payload bytes kept in the installer, then in each volume but the last
    (which takes the rest); None keeps the whole payload in the installer.
    """
    payload = bytearray()
    package = pkgtool.Package()
    # A silent run shows no frame: its size stays 0 by 0.
    package.record(pkgtool.SETUP_HEADER, pkgtool.setup_header(
        (SILENT if silent else 0) | setup_flags, frame=(0, 0), required_file=required_file))
    if uninstaller_image is not None:
        package.record(pkgtool.UNINSTALLER_IMAGE, uninstaller_image)
    for v in variants:
        entries = []
        block_at = block_size = 0
        for e, item, block_offset in block_items(v.entries):
            if block_offset is not None:
                if item is not None:
                    block_at, block_size = len(payload), len(item)
                    payload += item
                entries.append(file_entry(e, block_at, block_size, block_offset))
                continue
            item = b"" if e.flags & (FOLDER_ENTRY | SOURCE_COPY) else item
            entries.append(file_entry(e, len(payload), len(item)))
            payload += item
        package.record(pkgtool.VARIANT_TABLE, variant_table(v))
        if v.extras:
            package.record(pkgtool.UNINSTALL_EXTRAS, v.extras)
        package.record(pkgtool.FILE_TABLE, pkgtool.file_table(entries))
    pieces = [bytes(payload)]
    if volume_sizes:
        pieces, rest = [], bytes(payload)
        for size in volume_sizes:
            pieces.append(rest[:size])
            rest = rest[size:]
        pieces.append(rest)
    installer = Path(stub).read_bytes() + package.end(pieces[0]).data()
    volumes = [struct.pack("<I", len(p)) + p for p in pieces[1:]]
    return installer, volumes


def write_installer(folder, stub, variants, name="setup.exe", **kwargs):
    installer, volumes = build_package(stub, variants, **kwargs)
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    path = folder / name
    path.write_bytes(installer)
    for k, data in enumerate(volumes, 1):
        (folder / f"{path.stem}.D{k:02d}").write_bytes(data)
    return path


def corrupted_zlib(data):
    """A zlib stored item of `data` with 8 bytes in the middle of its stream flipped."""
    stored = bytearray(stored_item(data))
    middle = len(stored) // 2
    for i in range(middle, middle + 8):
        stored[i] ^= 0xA5
    return bytes(stored)


def uninstaller_data(texts=b"uninstaller texts"):
    """An uninstaller entry's own data: a 4660 record and the open end record."""
    return record(0x1234, texts) + struct.pack("<HHI", pkgtool.END_RECORD, 0, 0)


def read_log(path, image_size):
    """The records after the UninstallerImage of an uninstaller file: [(type, flags, body)]."""
    data = Path(path).read_bytes()[image_size:]
    out, pos = [], 0
    while pos < len(data):
        rtype, flags, size = struct.unpack_from("<HHI", data, pos)
        out.append((rtype, flags, data[pos + 8:pos + 8 + size]))
        pos += 8 + size
    return out


def file_records(body):
    """[(folder, name, flags)] of a 4661 body."""
    count, = struct.unpack_from("<I", body, 0)
    pos, out = 4, []
    for _ in range(count):
        n, = struct.unpack_from("<H", body, pos)
        folder = body[pos + 2:pos + 2 + n].decode("latin-1")
        pos += 2 + n
        n, = struct.unpack_from("<H", body, pos)
        name = body[pos + 2:pos + 2 + n].decode("latin-1")
        pos += 2 + n
        out.append((folder, name, body[pos]))
        pos += 1
    assert pos == len(body), "file list body has bytes left over"
    return out


WINE_DLLS = Path("/usr/lib/i386-linux-gnu/wine/i386-windows")


def wine_corpus(limit_bytes, source=WINE_DLLS):
    """Wine's own i386 DLLs up to `limit_bytes`, spread over nested folders by their
    first letters: [(relative Windows name, bytes)], in a stable order."""
    out, total = [], 0
    for path in sorted(source.iterdir()):
        if not path.is_file():
            continue
        size = path.stat().st_size
        if total + size > limit_bytes:
            continue
        total += size
        name = path.name
        depth = len(out) % 3  # top level, one folder down, two folders down
        folders = [name[0], name[:2]][:depth]
        out.append(("\\".join(folders + [name]), path.read_bytes()))
    return out


def copy_corpus(corpus, folder):
    """Writes [(relative Windows name, bytes)] below `folder`."""
    for name, data in corpus:
        path = Path(folder).joinpath(*name.split("\\"))
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)


def install_folder(wine, tag):
    """A fresh install folder on drive C: (Windows path, Linux path)."""
    linux = wine.drive_c / "ferry-e2e" / tag
    return "C:\\ferry-e2e\\" + tag, linux


def linux_path(wine, windows_path):
    assert windows_path[1:3] == ":\\" and windows_path[0].upper() == "C"
    return wine.drive_c / Path(*windows_path[3:].split("\\"))


class BuiltProductCase(harness.WineTestCase):
    """Installs of products built by `ferry build`: each test's product has a name of its
    own (`product_prefix` and a tag) whose "Uninstall" key goes when the test ends."""

    product_prefix = "Ferry Probe "

    def setUp(self):
        super().setUp()
        self.tag = uuid.uuid4().hex[:10]
        self.product = self.product_prefix + self.tag
        self.addCleanup(self.wine.reg, "delete",
                        "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                        + self.product, "/f")

    def assert_installed(self, corpus, folder):
        """Every file of [(relative Windows name, bytes)] below `folder`, and no
        temporary file left there."""
        for name, data in corpus:
            path = folder.joinpath(*name.split("\\"))
            self.assertTrue(path.is_file(), name)
            self.assertEqual(path.read_bytes(), data, name)
        self.assertEqual(sorted(p.name for p in folder.rglob("*.$$*")), [])
