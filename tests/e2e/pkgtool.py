"""The tests' Package writer: every record the tests put into an installer, field by
field, well-formed or deliberately broken.

The builder (`ferry build`) only writes valid Packages; the tests also need records
that lie, streams that do not decode and payloads that stop short. This module writes
the container: the marker, 8-byte record headers, plain or compressed bodies (u32
decoded size, then a stored item: method byte 1 zlib or 2 bzip2 and the stream), the
SetupHeader with its button bar and page layouts, VariantTables with their message
groups, FileTable entries, the EndRecord with its payload size, and the payload.
Texts are written in the installer's ANSI code page (Latin-1 here).
"""
import bz2
import lzma
import struct
import zlib
from pathlib import Path

MARKER = b"wwgT)H"
SEARCH_WINDOW_END = 200_000

# Record types.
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
UNINSTALL_EXTRAS = 0x1445
END_RECORD = 0x7F7F
RECORD_COMPRESSED = 0x1

# Stored item methods.
COPY, ZLIB, BZIP2, LZMA = 0, 1, 2, 3

# SetupHeader flags.
UNINSTALL_OTHER_VARIANTS = 0x1
SILENT = 0x4000

# VariantFlags and VariantFlags2.
REMEMBER_IN_REGISTRY, REMEMBER_IN_INI = 0x4, 0x8
APPEND_UNINSTALL_LOG, REGISTER_UNINSTALL = 0x10, 0x20
FOLDER_CHANGEABLE, SHOW_VIEW_BUTTON, SHOW_LAUNCH_OPTION = 0x2, 0x40, 0x80
PAGE_NAME_IN_TITLE = 0x20000000
# What `ferry build` gives a Variant unless the manifest says otherwise.
BUILDER_VARIANT_FLAGS = FOLDER_CHANGEABLE | REGISTER_UNINSTALL | SHOW_VIEW_BUTTON | SHOW_LAUNCH_OPTION

# FileTable entry flags, kinds and destination codes.
CHECK_VERSION, CHECK_LANGUAGE, HAS_TIMES = 0x2, 0x4, 0x8
SOURCE_COPY, ONLY_IF_MISSING, NOT_LOGGED = 0x20, 0x40, 0x80
FOLDER_ENTRY, SHARED_DLL, SELF_REGISTER = 0x200, 0x400, 0x1000
ALL_SYSTEMS = 0x7E000
IN_BLOCK = 0x100000
KIND_UNINSTALLER = 0x2
DEST_CUSTOM = 8

# Registry roots as handle values.
HKEY_CURRENT_USER = 0x80000001

# Page layouts.
SYSTEM_COLOR = 0xFFFFFFFF
PUSH_BUTTON = 3

CAPTION = "Loader Test Install Program"
INVALID_DATA = "This file contains invalid data."
BUTTONS = ["< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"]


def text(value):
    """A text with its NUL."""
    return value.encode("latin-1") + b"\0"


def checksum(data):
    """The payload checksum: rotate left by one bit, then add the byte."""
    value = 0
    for b in data:
        value = (((value << 1) | (value >> 31)) + b) & 0xFFFFFFFF
    return value


def lzma_stream(data, dictionary=1 << 20):
    """The LZMA properties and data with the end marker: the .lzma format without its
    8 size bytes."""
    alone = lzma.compress(data, format=lzma.FORMAT_ALONE,
                          filters=[{"id": lzma.FILTER_LZMA1, "preset": 6, "dict_size": dictionary}])
    return alone[:5] + alone[13:]


def stored_item(data, method=ZLIB):
    """One method byte and the compressed stream."""
    streams = {COPY: lambda d: bytes(d), ZLIB: lambda d: zlib.compress(d, 9),
               BZIP2: lambda d: bz2.compress(d, 9), LZMA: lzma_stream}
    return bytes([method]) + streams[method](data)


def record(rtype, body, method=None, flags=None, size=None, decoded_size=None):
    """A record header and its body; `method` compresses the body. `size`, `flags` and
    `decoded_size` replace the true values in the header to make broken records. The
    uninstall log uses the same framing."""
    if method is not None:
        payload = struct.pack("<I", len(body) if decoded_size is None else decoded_size)
        payload += stored_item(body, method)
        flags = RECORD_COMPRESSED if flags is None else flags
    else:
        payload = bytes(body)
        flags = 0 if flags is None else flags
    return struct.pack("<HHI", rtype, flags, len(payload) if size is None else size) + payload


def end_record(payload_size):
    """The EndRecord: its size field and its body both give the payload's size."""
    return struct.pack("<HHII", END_RECORD, 0, payload_size, payload_size)


def control(kind, ident, style, rect, ex_style=0, extra=0):
    """A 32-byte control record: kind, id, style, extended style, extra, rectangle."""
    return struct.pack("<HHIII4i", kind, ident, style, ex_style, extra, *rect)


def font(face="Arial", height=-11, weight=400):
    """A LOGFONTA of 60 bytes."""
    return struct.pack("<5i8B32s", height, 0, 0, 0, weight, 0, 0, 0, 0, 0, 0, 0, 0, face.encode())


def page_layout(page_controls=(), banner_controls=(), flags=0, *, side=(0, SYSTEM_COLOR, 0),
                banner=(0, SYSTEM_COLOR, SYSTEM_COLOR, 0)):
    """A PageLayout in system page colours and its controls. side = (width, colour,
    picture index); banner = (height, colour, text colour, picture index); by default
    neither pane shows."""
    header = struct.pack("<11I", flags, SYSTEM_COLOR, SYSTEM_COLOR, SYSTEM_COLOR, *side, *banner)
    page_at = len(header) + 12
    header += struct.pack("<2H2I", len(page_controls), len(banner_controls), page_at,
                          page_at + 32 * len(page_controls))
    return header + b"".join(page_controls) + b"".join(banner_controls)


def dib(width, height, pixel, *, bits=24, header=None):
    """A packed DIB: BITMAPINFOHEADER and bottom-up 24-bit rows, pixel(x, y) giving the
    (r, g, b) of column x of row y counted from the top. `header` = {field: value}
    replaces header fields (width, height, planes, bits, compression, size_image,
    colours_used, header_size) to make damaged pictures."""
    fields = dict(header_size=40, width=width, height=height, planes=1, bits=bits,
                  compression=0, size_image=0, colours_used=0)
    fields.update(header or {})
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in reversed(range(height)):
        row = b"".join(bytes((b, g, r)) for r, g, b in (pixel(x, y) for x in range(width)))
        rows.append(row + bytes(stride - len(row)))
    info = struct.pack("<IiiHHIIiiII", fields["header_size"], fields["width"], fields["height"],
                       fields["planes"], fields["bits"], fields["compression"],
                       fields["size_image"], 0, 0, fields["colours_used"], 0)
    return info + b"".join(rows)


def bmp_file(packed_dib):
    """A BMP file: the 14-byte file header before a packed DIB of 24-bit pixels."""
    return struct.pack("<2sIHHI", b"BM", 14 + len(packed_dib), 0, 0, 54) + packed_dib


def side_bitmaps(pictures, offsets=None):
    """The SideBitmaps record: N, N offsets, the pictures. `offsets` replaces the table."""
    at = 4 + 4 * len(pictures)
    table = []
    for picture in pictures:
        table.append(at)
        at += len(picture)
    return struct.pack(f"<I{len(pictures)}I", len(pictures), *(offsets or table)) + b"".join(pictures)


def setup_header(flags=0, *, colors=(0, 0), frame=(490, 348), options=0, font_bytes=None,
                 button_bar=None, installed_key=None, required_file="", page_layouts=None):
    """A SetupHeader: 178 bytes of fields, then its data area in field order.

    button_bar = (colour, height, [control records]); installed_key = (root handle
    value, key path) marks the product as installed; page_layouts = {kind: layout}.
    """
    body = bytearray(178)
    struct.pack_into("<3I2iI", body, 0, flags, *colors, *frame, options)
    if font_bytes:
        body[24:84] = font_bytes
    if button_bar:
        color, height, controls = button_bar
        struct.pack_into("<IiII", body, 84, color, height, len(controls), len(body) if controls else 0)
        body += b"".join(controls)
    if installed_key:
        root, path = installed_key
        struct.pack_into("<I", body, 100, root)
        if path:
            struct.pack_into("<I", body, 104, len(body))
            body += text(path)
    if required_file:
        struct.pack_into("<I", body, 108, len(body))
        body += text(required_file)
    for kind, layout in sorted((page_layouts or {}).items()):
        struct.pack_into("<I", body, 126 + 4 * kind, len(body))
        body += layout
    return bytes(body)


# VariantTable text fields and their offsets, in record order.
VARIANT_TEXTS = {"product": 12, "name": 24, "folder": 32, "key_path": 44, "value_name": 48,
                 "ini_file": 56, "ini_section": 60, "ini_key": 64}


def message_group(texts):
    """A message group: u16 count, then the texts. `texts` is a list, or a dict by
    index whose gaps are empty texts."""
    if isinstance(texts, dict):
        texts = [texts.get(i, "") for i in range(max(texts) + 1 if texts else 0)]
    return struct.pack("<H", len(texts)) + b"".join(text(t) for t in texts)


def variant_table(*, flags=0, flags2=0, key_root=0, pages=(), groups=None, **texts):
    """A VariantTable: 138 bytes of fields, then the non-empty texts (keywords of
    VARIANT_TEXTS) in record order and the message groups {group: texts} in group order.
    The page sequence holds `pages` and its end byte 255."""
    body = bytearray(138)
    struct.pack_into("<II", body, 0, flags, flags2)
    struct.pack_into("<I", body, 40, key_root)
    sequence = (bytes(pages) + b"\xff")[:15]
    body[68:68 + len(sequence)] = sequence
    for name in texts:
        if name not in VARIANT_TEXTS:
            raise TypeError(f"a VariantTable has no text {name!r}")
    for name, offset in VARIANT_TEXTS.items():
        if texts.get(name):
            struct.pack_into("<I", body, offset, len(body))
            body += text(texts[name])
    for group, group_texts in sorted((groups or {}).items()):
        struct.pack_into("<I", body, 86 + 4 * group, len(body))
        body += message_group(group_texts)
    return bytes(body)


def file_entry(name, *, kind=0, payload_offset=0, stored_size=0, file_size=0, file_checksum=0,
               flags=ALL_SYSTEMS, destination=0, version=None, times=None, items=("",) * 8,
               custom_folder="", block_offset=None):
    """A FileTable entry. `version` = (ms, ls, language) goes into the version block
    (flags CHECK_VERSION or CHECK_LANGUAGE), `times` = three FILETIME integers into the
    times block (HAS_TIMES), `block_offset` after them (IN_BLOCK); `items` are items 1
    to 8; item 9 follows for DEST_CUSTOM."""
    entry = struct.pack("<HHHIIIIIIHi", 0, kind, 0, payload_offset, stored_size, file_size,
                        file_checksum, flags, destination, 0, 0)
    if flags & (CHECK_VERSION | CHECK_LANGUAGE):
        ms, ls, language = version
        entry += struct.pack("<IIIII", ms, ls, 0, 0, language)
    if flags & HAS_TIMES:
        entry += struct.pack("<QQQ", *times)
    if flags & IN_BLOCK:
        entry += struct.pack("<I", block_offset)
    strings = [name, *items] + ([custom_folder] if destination == DEST_CUSTOM else [])
    entry = bytearray(entry + b"".join(text(s) for s in strings))
    struct.pack_into("<H", entry, 0, len(entry))
    return bytes(entry)


def file_table(entries=()):
    """A FileTable: the entry count, then the entries."""
    return struct.pack("<I", len(entries)) + b"".join(entries)


def loader_variant_table(pages=()):
    """The loader tests' VariantTable: the builder's default flags, `pages`, group 7
    with 7.0 the caption and 7.31 the invalid-data text, and the buttons of group 8."""
    return variant_table(flags=BUILDER_VARIANT_FLAGS, flags2=PAGE_NAME_IN_TITLE, name="Default",
                         pages=pages,
                         groups={7: {0: CAPTION, 31: INVALID_DATA}, 8: BUTTONS})


class Package:
    """Records in order, then the EndRecord and the payload."""

    def __init__(self):
        self.parts = []

    def raw(self, data):
        """Bytes placed as they are (a header that lies, a truncated record)."""
        self.parts.append(bytes(data))
        return self

    def record(self, rtype, body, method=None, flags=None, size=None, decoded_size=None):
        """A record (see record())."""
        self.parts.append(record(rtype, body, method, flags, size, decoded_size))
        return self

    def end(self, payload=b"", announced=None):
        """The EndRecord announcing `announced` bytes (default: the payload's length)."""
        self.parts.append(end_record(len(payload) if announced is None else announced) + payload)
        return self

    def standard(self, flags=0, method=ZLIB, installed_key=None, welcome=True):
        """SetupHeader, TitleText, one VariantTable and an empty FileTable; with `welcome`
        the wizard shows a Welcome page (without controls) until it is closed."""
        layouts = {0: page_layout()} if welcome else None
        self.record(SETUP_HEADER, setup_header(flags, installed_key=installed_key,
                                               page_layouts=layouts), method=method)
        self.record(TITLE_TEXT, b"Loader Test\0")
        self.record(VARIANT_TABLE, loader_variant_table(pages=(0,) if welcome else ()),
                    method=method)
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
