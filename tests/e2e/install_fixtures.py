"""Packages made byte by byte for the install tests, including the malformed ones the
builder refuses to make: a stored item whose FileTable size or checksum is wrong, a
corrupted compressed stream, a payload split into volumes at chosen offsets.

A Package here is: the stub, the marker "wwgT)H", plain (uncompressed) records, the
EndRecord and the payload. Everything a silent install reads is filled in: a SetupHeader
with the Silent flag, one VariantTable per Variant with message group 7, its
UninstallExtras and its FileTable, and an optional UninstallerImage.
"""
import bz2
import struct
import zlib
from dataclasses import dataclass, field
from pathlib import Path

MARKER = b"wwgT)H"
SETUP_HEADER, FILE_TABLE, VARIANT_TABLE = 0x1435, 0x143A, 0x143E
UNINSTALLER_IMAGE, UNINSTALL_EXTRAS, END_RECORD = 0x143F, 0x1445, 0x7F7F
SILENT = 0x4000
ALL_SYSTEMS = 0x7E000

# Entry flags and kinds.
CHECK_VERSION, SOURCE_COPY, ONLY_IF_MISSING = 0x2, 0x20, 0x40
FOLDER_ENTRY, SHARED_DLL, SELF_REGISTER = 0x200, 0x400, 0x1000
HAS_TIMES, NOT_LOGGED = 0x8, 0x80
KIND_UNINSTALLER = 0x2

# VariantFlags.
REGISTER_UNINSTALL, APPEND_UNINSTALL_LOG = 0x20, 0x10
REMEMBER_IN_REGISTRY, REMEMBER_IN_INI = 0x4, 0x8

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


def checksum(data):
    value = 0
    for b in data:
        value = (((value << 1) | (value >> 31)) + b) & 0xFFFFFFFF
    return value


def stored_item(data, method="zlib"):
    if method == "zlib":
        return b"\x01" + zlib.compress(data, 9)
    return b"\x02" + bz2.compress(data, 9)


def record(rtype, body, flags=0):
    return struct.pack("<HHI", rtype, flags, len(body)) + body


@dataclass
class Entry:
    name: str                      # item 0: relative name, may hold subfolders
    data: bytes = b""
    flags: int = ALL_SYSTEMS
    kind: int = 0
    destination: int = 0
    custom_folder: str = ""        # item 9 for destination code 8
    desktop_shortcut: str = ""
    version: tuple = None          # (ms, ls, language) with CHECK_VERSION
    times: tuple = None            # three FILETIME integers with HAS_TIMES
    method: str = "zlib"
    stored: bytes = None           # override the stored item (corrupted streams)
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


UNINSTALL_OTHER_VARIANTS = 0x1


def setup_header(flags=SILENT, required_file=""):
    body = bytearray(178)
    struct.pack_into("<I", body, 0, flags)
    if required_file:
        struct.pack_into("<I", body, 108, len(body))
        body += required_file.encode("latin-1") + b"\0"
    return bytes(body)


def message_group(texts):
    count = max(texts) + 1 if texts else 0
    out = struct.pack("<H", count)
    for i in range(count):
        out += texts.get(i, "").encode("latin-1") + b"\0"
    return out


def variant_table(v):
    body = bytearray(138)
    struct.pack_into("<II", body, 0, v.flags, 0)
    data = bytearray()

    def text(offset_field, value):
        if value:
            struct.pack_into("<I", body, offset_field, 138 + len(data))
            data.extend(value.encode("latin-1") + b"\0")

    text(12, v.product)
    text(24, "Default")
    text(32, v.folder)
    struct.pack_into("<I", body, 40, v.key_root)
    text(44, v.key_path)
    text(48, v.value_name)
    text(56, v.ini[0])
    text(60, v.ini[1])
    text(64, v.ini[2])
    body[68] = 255  # no pages: silent
    struct.pack_into("<I", body, 86 + 4 * 7, 138 + len(data))
    data.extend(message_group(v.messages))
    return bytes(body + data)


def file_entry(e, payload_offset, stored_size):
    flags = e.flags
    if e.version:
        flags |= CHECK_VERSION
    if e.times:
        flags |= HAS_TIMES
    fixed = struct.pack("<HHHIIIIII", 0, e.kind, 0, payload_offset, stored_size,
                        len(e.data) if e.file_size is None else e.file_size,
                        (0 if e.kind & KIND_UNINSTALLER else checksum(e.data))
                        if e.file_checksum is None else e.file_checksum,
                        flags, e.destination)
    fixed += struct.pack("<Hi", 0, 0)
    if flags & (CHECK_VERSION | 0x4):
        ms, ls, language = e.version
        fixed += struct.pack("<IIIII", ms, ls, 0, 0, language)
    if flags & HAS_TIMES:
        fixed += struct.pack("<QQQ", *e.times)
    items = [e.name, "", "", "", "", e.desktop_shortcut, "", "", ""]
    if e.destination == 8:
        items.append(e.custom_folder)
    strings = b"".join(s.encode("latin-1") + b"\0" for s in items)
    entry = bytearray(fixed + strings)
    struct.pack_into("<H", entry, 0, len(entry))
    return bytes(entry)


def build_package(stub, variants, uninstaller_image=None, volume_sizes=None, silent=True,
                  setup_flags=0, required_file=""):
    """Returns (installer bytes, [volume bytes, ...]).

    volume_sizes: payload bytes kept in the installer, then in each volume but the last
    (which takes the rest); None keeps the whole payload in the installer.
    """
    payload = bytearray()
    records = record(SETUP_HEADER, setup_header((SILENT if silent else 0) | setup_flags,
                                                required_file))
    if uninstaller_image is not None:
        records += record(UNINSTALLER_IMAGE, uninstaller_image)
    for v in variants:
        table = struct.pack("<I", len(v.entries))
        for e in v.entries:
            item = b"" if e.flags & (FOLDER_ENTRY | SOURCE_COPY) else e.item()
            table += file_entry(e, len(payload), len(item))
            payload += item
        records += record(VARIANT_TABLE, variant_table(v))
        if v.extras:
            records += record(UNINSTALL_EXTRAS, v.extras)
        records += record(FILE_TABLE, table)
    pieces = [bytes(payload)]
    if volume_sizes:
        pieces, rest = [], bytes(payload)
        for size in volume_sizes:
            pieces.append(rest[:size])
            rest = rest[size:]
        pieces.append(rest)
    first = pieces[0]
    installer = (Path(stub).read_bytes() + MARKER + records
                 + struct.pack("<HHI", END_RECORD, 0, len(first)) + struct.pack("<I", len(first))
                 + first)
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


def uninstaller_data(texts=b"uninstaller texts"):
    """An uninstaller entry's own data: a 4660 record and the open end record."""
    return record(0x1234, texts) + struct.pack("<HHI", END_RECORD, 0, 0)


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


def install_folder(wine, tag):
    """A fresh install folder on drive C: (Windows path, Linux path)."""
    linux = wine.drive_c / "ferry-e2e" / tag
    return "C:\\ferry-e2e\\" + tag, linux


def linux_path(wine, windows_path):
    assert windows_path[1:3] == ":\\" and windows_path[0].upper() == "C"
    return wine.drive_c / Path(*windows_path[3:].split("\\"))
