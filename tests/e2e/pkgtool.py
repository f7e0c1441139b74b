"""A small Package writer for the loader tests: well-formed and deliberately broken.

The builder (`ferry build`) only writes valid Packages; these tests also need records
that lie, streams that do not decode and payloads that stop short, so this module
writes the container field by field: the marker, 8-byte record headers, plain or
compressed bodies (u32 decoded size, then a stored item: method byte 1 zlib or 2
bzip2 and the stream), the EndRecord with its payload size, and the payload.
"""
import bz2
import struct
import zlib
from pathlib import Path

MARKER = b"wwgT)H"
SEARCH_WINDOW_END = 200_000

SETUP_HEADER = 0x1435
SIDE_BITMAPS = 0x1436
BACKGROUND_BITMAP = 0x1437
TITLE_TEXT = 0x1438
FILE_TABLE = 0x143A
PAGE_PREVIEW = 0x143B
BACKGROUND_STYLE = 0x143D
VARIANT_TABLE = 0x143E
UNINSTALLER_IMAGE = 0x143F
RESOLUTION_LIST = 0x1444
END_RECORD = 0x7F7F

SILENT = 0x4000
ZLIB, BZIP2 = 1, 2

CAPTION = "Loader Test Install Program"
INVALID_DATA = "This file contains invalid data."


def stored_item(data, method=ZLIB):
    """One method byte and the compressed stream."""
    stream = zlib.compress(data, 9) if method == ZLIB else bz2.compress(data, 9)
    return bytes([method]) + stream


HKEY_CURRENT_USER = 0x80000001


def setup_header(flags=0, installed_key=None):
    """The smallest valid SetupHeader: 178 bytes, no page layouts, no button bar;
    `installed_key` = (root handle value, key path) marks the product as installed."""
    body = bytearray(178)
    struct.pack_into("<I", body, 0, flags)
    struct.pack_into("<iiI", body, 12, 490, 348, 0)  # frame size, Options
    if installed_key:
        root, path = installed_key
        struct.pack_into("<II", body, 100, root, len(body))
        body += path.encode() + b"\0"
    return bytes(body)


def variant_table(name="Default", general=None, pages=(255,), default_folder=None):
    """A VariantTable with message group 7 (general messages) and group 8 (buttons).

    `general` maps indexes of group 7 to texts; the defaults give 7.0 the caption and
    7.31 the invalid-data text. The page sequence is empty unless `pages` says otherwise.
    """
    texts = {0: CAPTION, 31: INVALID_DATA}
    texts.update(general or {})
    body = bytearray(138)
    struct.pack_into("<II", body, 0, 0xE2, 0x20000000)
    seq = bytes(pages)[:15]
    body[68:68 + len(seq)] = seq
    data = bytearray()

    def place(blob):
        offset = 138 + len(data)
        data.extend(blob)
        return offset

    struct.pack_into("<I", body, 24, place(name.encode() + b"\0"))
    if default_folder is not None:
        struct.pack_into("<I", body, 32, place(default_folder.encode() + b"\0"))
    count = max(texts) + 1
    group7 = struct.pack("<H", count) + b"".join(
        texts.get(i, "").encode() + b"\0" for i in range(count))
    struct.pack_into("<I", body, 86 + 4 * 7, place(group7))
    buttons = ["< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"]
    group8 = struct.pack("<H", len(buttons)) + b"".join(t.encode() + b"\0" for t in buttons)
    struct.pack_into("<I", body, 86 + 4 * 8, place(group8))
    return bytes(body + data)


def file_table(entries=b"", count=0):
    return struct.pack("<I", count) + entries


class Package:
    """Records in order, then the EndRecord and the payload."""

    def __init__(self):
        self.parts = []

    def raw(self, data):
        """Bytes placed as they are (a header that lies, a truncated record)."""
        self.parts.append(bytes(data))
        return self

    def record(self, rtype, body, method=None, flags=None, size=None, decoded_size=None):
        """A record; `method` compresses its body. `size`, `flags` and `decoded_size`
        replace the true values in the header to make broken records."""
        if method is not None:
            stored = stored_item(body, method)
            payload = struct.pack("<I", len(body) if decoded_size is None else decoded_size)
            payload += stored
            flags = 1 if flags is None else flags
        else:
            payload = body
            flags = 0 if flags is None else flags
        header = struct.pack("<HHI", rtype, flags, len(payload) if size is None else size)
        self.parts.append(header + payload)
        return self

    def end(self, payload=b"", announced=None):
        """The EndRecord announcing `announced` bytes (default: the payload's length)."""
        size = len(payload) if announced is None else announced
        self.parts.append(struct.pack("<HHII", END_RECORD, 0, size, size) + payload)
        return self

    def standard(self, flags=0, method=ZLIB, installed_key=None, **variant):
        """SetupHeader, TitleText, one VariantTable and an empty FileTable."""
        self.record(SETUP_HEADER, setup_header(flags, installed_key), method=method)
        self.record(TITLE_TEXT, b"Loader Test\0")
        self.record(VARIANT_TABLE, variant_table(**variant), method=method)
        self.record(FILE_TABLE, file_table(), method=method)
        return self

    def data(self):
        return MARKER + b"".join(self.parts)


def write_installer(stub, package, out, marker_at=None):
    """The stub, zero padding up to `marker_at` (when given), then the Package."""
    program = Path(stub).read_bytes()
    if marker_at is not None:
        if marker_at < len(program):
            raise ValueError(f"the stub is {len(program)} bytes; cannot place the marker at {marker_at}")
        program += bytes(marker_at - len(program))
    Path(out).write_bytes(program + package.data())
    return Path(out)
