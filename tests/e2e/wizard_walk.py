"""Walking an installer's wizard under Xvfb with tests/win/wizard_driver.exe: small
products made by the builder from a manifest, and what the driver saw, parsed."""
import json
import re
import struct
from dataclasses import dataclass, field
from pathlib import Path

import harness


@dataclass
class Page:
    title: str
    banner: dict = field(default_factory=dict)     # id -> text
    controls: dict = field(default_factory=dict)   # id -> Control
    buttons: dict = field(default_factory=dict)    # id -> (enabled, caption)

    def text(self, ident):
        return self.controls[ident].text

    def shown(self):
        """The texts of the visible controls that show one, by id."""
        return {i: c.text for i, c in self.controls.items() if c.visible and c.text}


@dataclass
class Control:
    cls: str
    visible: bool
    enabled: bool
    checked: bool
    text: str


class Walk:
    """What wizard_driver printed (see its header comment)."""

    def __init__(self, stdout):
        self.stdout = stdout
        self.pages, self.boxes, self.browsers, self.shots = [], [], [], []
        self.events = []            # ("page", title) and ("box", caption, text) in order
        self.end_session = []
        self.exit_code = None
        self.timed_out = False
        self.failed_step = None
        page = None
        for line in stdout.splitlines():
            word, _, rest = line.partition(" ")
            rest = rest.replace("\\n", "\n")
            if word == "PAGE":
                page = Page(rest)
                self.pages.append(page)
                self.events.append(("page", rest))
            elif word == "BANNER":
                ident, _, text = rest.partition("|")
                page.banner[int(ident)] = text
            elif word == "CONTROL":
                ident, cls, visible, enabled, checked, text = rest.split("|", 5)
                page.controls[int(ident)] = Control(cls, visible == "1", enabled == "1",
                                                    checked == "1", text)
            elif word == "BUTTON":
                ident, enabled, caption = rest.split("|", 2)
                page.buttons[int(ident)] = (enabled == "1", caption)
            elif word == "BOX":
                caption, _, text = rest.partition("|")
                self.boxes.append((caption, text))
                self.events.append(("box", caption, text))
            elif word == "BROWSER":
                caption, ok, text = rest.split("|", 2)
                self.browsers.append((caption, ok == "1", text))
            elif word == "SHOT":
                path, _, rect = rest.partition("|")
                self.shots.append((path, tuple(int(v) for v in rect.split(","))))
            elif word == "ENDSESSION":
                self.end_session.append(rest)
            elif word == "EXIT":
                self.exit_code = int(rest)
            elif word == "TIMEOUT":
                self.timed_out = True
            elif word == "STEP-FAILED":
                self.failed_step = rest

    def titles(self):
        return [p.title for p in self.pages]


BACK, NEXT, EXIT = 1045, 1, 2


def plain(markup):
    """A message text as a control shows it once rendered: tags gone, CR LF as LF."""
    return re.sub(r"<[^>]*>", "", markup).replace("\r\n", "\n")


def run_wizard(wine, display, setup, steps, *args, shots=None, timeout=120, session=False,
               env=None):
    """Runs `setup` under wizard_driver with `steps`; returns a Walk."""
    options = []
    if shots is not None:
        Path(shots).mkdir(parents=True, exist_ok=True)
        options += ["--shots", wine.windows_path(shots)]
    if session:
        options.append("--session")
    kind = harness.arch_of(setup)
    options += harness.patience(timeout, kind)
    _, out, _ = wine.run(harness.test_program("wizard_driver"), *options, *steps, "--",
                         wine.windows_path(setup), *args,
                         env=env or wine.env(DISPLAY=display.display), timeout=timeout + 60,
                         arch=kind)
    return Walk(out)


def build(manifest_text, folder, name="setup.exe", stub=None, extra=()):
    """Writes ferry.toml into `folder` and builds it; returns the installer's path."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "ferry.toml").write_text(manifest_text)
    out = folder / name
    harness.ferry("build", folder / "ferry.toml", "-o", out, "--stub", stub or harness.stub(),
                  "-q", *extra)
    return out


def inspect(setup):
    return json.loads(harness.ferry("inspect", setup, "--json").stdout)


def messages(setup, variant=0):
    """{(group, index): text} of a Variant, as the builder wrote them."""
    out = {}
    for group in inspect(setup)["variants"][variant]["message_groups"]:
        for i, text in enumerate(group["texts"]):
            out[(group["group"], i)] = text
    return out


def toml_text(value):
    """A TOML basic string."""
    return json.dumps(str(value))


def file_entries(folder, files):
    """Writes each (name, data) of `files` below `folder` and returns the manifest lines of
    their `[[variant.files]]` entries, in that order."""
    lines = []
    for name, data in files:
        source = Path(folder) / name.replace("\\", "/")
        source.parent.mkdir(parents=True, exist_ok=True)
        source.write_bytes(data)
        lines += ["[[variant.files]]", f"source = {toml_text(source)}", f"name = {toml_text(name)}"]
    return lines


def records(data, marker_offset):
    """[(offset, type, size)] of the records after the marker, up to the EndRecord."""
    pos, out = marker_offset + 6, []
    while True:
        rtype, _, size = struct.unpack_from("<HHI", data, pos)
        out.append((pos, rtype, size))
        if rtype == 0x7F7F:
            return out
        pos += 8 + size


def with_record(setup, rtype, body, out):
    """A copy of the installer `setup` with one more record before the EndRecord."""
    data = Path(setup).read_bytes()
    end = records(data, inspect(setup)["marker_offset"])[-1][0]
    record = struct.pack("<HHI", rtype, 0, len(body)) + body
    Path(out).write_bytes(data[:end] + record + data[end:])
    return Path(out)
