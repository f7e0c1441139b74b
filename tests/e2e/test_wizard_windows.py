"""The wizard's windows under Wine and Xvfb, looked at from outside while the installer
runs: tests/win/wizard_probe.exe starts it, prints every window of the wizard (class,
place, text, font, the character formats of RichEdit texts), the test takes a
screenshot and reads its pixels, then the probe presses Exit and answers Yes.

Every screenshot is kept under build/shots/ for a person to look at.
"""
import json
import subprocess
import textwrap
import time
import unittest

import harness
import pkgtool

SHOTS = harness.ROOT / "build" / "shots"
SCREEN = (1024, 768)
FRAME_ROLES = ("banner", "side", "bar", "page")  # the frame's dialogs, oldest first

DITHER = [0, 3, 1, 4, 2, 5, 3, 6,
          7, 4, 6, 3, 5, 2, 4, 1,
          2, 5, 3, 6, 4, 7, 5, 0,
          1, 6, 0, 5, 7, 4, 6, 3,
          4, 7, 5, 0, 6, 1, 7, 2,
          3, 0, 2, 7, 1, 6, 0, 5,
          6, 1, 7, 2, 0, 3, 1, 4,
          5, 2, 4, 1, 3, 0, 2, 7]

BOLD, LINK, AUTOCOLOR = 0x1, 0x20, 0x40000000
WS_DISABLED = 0x08000000


def rgb(colorref):
    return (colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)


def hex_rgb(text):
    value = int(text.lstrip("#"), 16)
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


def gradient(top, bottom, y, height):
    """Row y of the background gradient: each channel moves with the square of the
    distance from the top, truncated toward zero. Colours are (r, g, b)."""
    out = []
    for start, end in zip(top, bottom):
        product = y * y * (end - start)
        step = abs(product) // (height * height)
        out.append(start + (step if product >= 0 else -step))
    return tuple(out)


class Image:
    """A screenshot's pixels, read through ImageMagick's binary PPM."""

    def __init__(self, png):
        data = subprocess.run(["convert", str(png), "-depth", "8", "ppm:-"], check=True,
                              capture_output=True, timeout=60).stdout
        fields, at = [], 0
        while len(fields) < 4:  # magic, width, height, maximum; comments start with '#'
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at)
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]
        self.path = png

    def __call__(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def region(self, left, top, right, bottom):
        """The set of colours in a rectangle."""
        return {self(x, y) for y in range(top, bottom) for x in range(left, right)}


class Wizard:
    """What the probe printed."""

    def __init__(self, lines, stderr):
        self.lines, self.stderr = lines, stderr
        self.panes, self.controls, self.formats, self.default_formats = {}, {}, {}, {}
        self.ready = self.alive = False
        self.exit_code = None
        self.shot = None
        for line in lines:
            word, _, rest = line.partition(" ")
            fields = rest.split("|")
            if word == "SCREEN":
                self.screen = tuple(int(v) for v in fields)
            elif word == "SYSCOLORS":
                self.shadow, self.highlight, self.face = (rgb(int(v, 16)) for v in fields)
            elif word == "BACKGROUND":
                self.background_class = fields[0]
                self.background_style = int(fields[1], 16)
                self.background_rect = tuple(int(v) for v in fields[2:6])
                self.client_origin = tuple(int(v) for v in fields[6:8])
                self.client_size = tuple(int(v) for v in fields[8:10])
                self.caption = fields[10]
            elif word == "FRAME":
                self.frame_rect = tuple(int(v) for v in fields[1:5])
                self.frame_origin = tuple(int(v) for v in fields[5:7])
                self.frame_size = tuple(int(v) for v in fields[7:9])
                self.frame_is_child = bool(int(fields[0], 16) & 0x40000000)  # WS_CHILD
            elif word == "PANE":
                self.panes[int(fields[0])] = (fields[1] == "1", tuple(int(v) for v in fields[2:6]))
            elif word == "CONTROL":
                pane, ident = int(fields[0]), int(fields[1])
                self.controls.setdefault(pane, {})[ident] = dict(
                    cls=fields[2], visible=fields[3] == "1",
                    rect=tuple(int(v) for v in fields[4:8]), style=int(fields[8], 16),
                    ex_style=int(fields[9], 16), font=(fields[10], int(fields[11])),
                    text="|".join(fields[12:]))
            elif word == "DEFAULTFORMAT":
                pane, ident, face, height = fields
                self.default_formats[(int(pane), int(ident))] = (face, int(height))
            elif word == "FORMAT":
                pane, ident, _, effects, colour, height = fields
                self.formats.setdefault((int(pane), int(ident)), []).append(
                    (int(effects, 16), int(colour, 16), int(height)))
            elif word == "READY":
                self.ready = True
            elif word == "ALIVE":
                self.alive = rest == "1"
            elif word == "EXIT":
                self.exit_code = int(rest)

    def role(self, name):
        """The frame's dialog by role: (visible, (x, y, w, h)) in the frame's client area."""
        return self.panes[FRAME_ROLES.index(name)]

    def controls_of(self, name):
        return self.controls.get(FRAME_ROLES.index(name), {})

    def format_of(self, name, ident):
        return self.formats[(FRAME_ROLES.index(name), ident)]

    def screen_point(self, role, x, y):
        """A point of a pane's client area on the screen."""
        px, py = self.role(role)[1][:2]
        return self.frame_origin[0] + px + x, self.frame_origin[1] + py + y


class WizardWindows(harness.DisplayTestCase):

    # ---- running an installer under the probe --------------------------------------

    def show(self, installer, shot_name, env=None):
        """Runs `installer` under the probe; returns the Wizard with its screenshot."""
        go = self.tmp / f"go-{shot_name}"
        proc = self.wine.start(harness.test_program("wizard_probe", self.arch), "--timeout",
                               str(harness.limit(90, self.arch)),
                               "--go", harness.Wine.windows_path(go), "--",
                               harness.Wine.windows_path(installer),
                               env=self.wine.env(DISPLAY=self.display.display, **(env or {})))
        lines, shot = [], None
        try:
            for line in iter(proc.stdout.readline, ""):
                lines.append(line.rstrip("\n"))
                if line.startswith("READY"):
                    time.sleep(0.5)
                    shot = self.display.screenshot(SHOTS / f"{shot_name}.png")
                    break
            go.write_text("go")
            out, err = proc.communicate(timeout=harness.limit(150, self.arch))
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        wizard = Wizard(lines + out.splitlines(), err)
        self.assertTrue(wizard.ready, "\n".join(wizard.lines) + err[-3000:])
        wizard.shot = Image(shot)
        # The program ran until the test was done with it, and then Exit (Yes to the
        # question, OK to what follows) ended it as a user leaving the wizard does.
        self.assertTrue(wizard.alive, wizard.lines)
        self.assertEqual(wizard.exit_code, 0, wizard.lines)
        return wizard

    def build(self, body, name="setup.exe", files=None):
        """An installer from manifest text; the product is one small file."""
        (self.tmp / "a.txt").write_text("a\n")
        for file_name, data in (files or {}).items():
            (self.tmp / file_name).write_bytes(data)
        manifest = self.tmp / "ferry.toml"
        manifest.write_text(textwrap.dedent(body) + textwrap.dedent("""
            [[variant]]
            name = "Default"
            pages = ["welcome"]
            [[variant.files]]
            source = "a.txt"
            """))
        out = self.tmp / name
        harness.ferry("build", manifest, "-o", out, "--stub", self.stub(), "-q")
        return out

    def inspect(self, installer):
        return json.loads(harness.ferry("inspect", installer, "--json").stdout)

    # ---- checks shared by several tests ----------------------------------------------

    def assert_panes(self, wizard, frame, bar_height, side, banner):
        """The geometry table: button bar, side pane, banner pane and page window."""
        width, height = frame
        self.assertEqual(wizard.frame_size, frame)
        self.assertEqual(wizard.role("bar"), (True, (0, height - bar_height, width, bar_height)))
        self.assertEqual(wizard.role("page"), (True, (side, banner, width - side,
                                                      height - bar_height - banner)))
        if side:
            self.assertEqual(wizard.role("side"), (True, (0, 0, side, height - bar_height)))
        else:
            self.assertFalse(wizard.role("side")[0])
        if banner:
            self.assertEqual(wizard.role("banner"), (True, (side, 0, width - side, banner)))
        else:
            self.assertFalse(wizard.role("banner")[0])

    def assert_full_screen_frame(self, wizard):
        left, top, right, bottom = wizard.frame_rect
        self.assertFalse(wizard.frame_is_child)
        self.assertEqual((left, top), (SCREEN[0] // 2 - (right - left) // 2,
                                       SCREEN[1] // 2 - (bottom - top) // 2))

    def assert_controls(self, wizard, role, records, texts=None, font=("Arial", -11)):
        """Every ControlRecord of a list as a window: id, class, place, style, font, text."""
        classes = {"rich-edit": "RichEdit20A", "static": "Static", "edit": "Edit",
                   "button": "Button", "check-box": "Button", "radio-button": "Button",
                   "group-box": "Button", "progress-bar": "msctls_progress32"}
        live = wizard.controls_of(role)
        self.assertEqual(sorted(live), sorted(r["id"] for r in records))
        for record in records:
            control = live[record["id"]]
            left, top, right, bottom = record["rect"]
            with self.subTest(role=role, id=record["id"]):
                self.assertEqual(control["cls"], classes[record["class"]])
                self.assertEqual(control["rect"], (left, top, right - left, bottom - top))
                # Pages enable and disable buttons (Back on the Welcome page).
                self.assertEqual(control["style"] & ~WS_DISABLED, record["style"])
                if control["cls"] == "RichEdit20A":
                    # A RichEdit holds its font as its default format, in twips.
                    face, twips = wizard.default_formats[(FRAME_ROLES.index(role), record["id"])]
                    self.assertEqual((face, -twips // 15), font)
                else:
                    self.assertEqual(control["font"], font)
                if texts and record["id"] in texts:
                    self.assertEqual(control["text"], texts[record["id"]])

    def assert_dithered(self, wizard, top, bottom, points):
        """8 x 8 blocks of the true-colour gradient: pixel (x, y) of the client area takes
        colour DITHER[row * 8 + x % 8] of its band, where the band's colours are the
        gradient every 8 rows from the band's top and row 0 of the matrix is the
        bottom row of the block."""
        ox, oy = wizard.client_origin
        height = wizard.client_size[1]
        for bx, by in points:
            for y in range(by, by + 8):
                band = y - y % 8
                colours = [gradient(top, bottom, min(band + 8 * k, height), height)
                           for k in range(8)]
                got = [wizard.shot(ox + x, oy + y) for x in range(bx, bx + 8)]
                want = [colours[DITHER[(7 - y % 8) * 8 + x % 8]] for x in range(bx, bx + 8)]
                self.assertEqual(got, want, f"client row {y} at x {bx}")


class Geometry(WizardWindows):

    def test_hello_welcome_page(self):
        installer = self.tmp / "hello.exe"
        harness.ferry("build", harness.ROOT / "examples" / "hello" / "ferry.toml", "-o", installer,
                      "--stub", self.stub(), "-q")
        info = self.inspect(installer)
        header = info["setup_header"]
        welcome = header["page_layouts"][0]
        wizard = self.show(installer, "hello-welcome")

        self.assertEqual(wizard.screen[:2], SCREEN)
        self.assertEqual(wizard.background_class, "OrlenClass")
        self.assertEqual(wizard.background_rect, (0, 0) + SCREEN)
        self.assertEqual(wizard.caption, "Hello Install Program")
        self.assert_full_screen_frame(wizard)
        self.assert_panes(wizard, (490, 348), 48, side=164, banner=0)
        self.assert_controls(wizard, "page", welcome["page_controls"], {
            1000: "Welcome to the Hello Install program.",
            1001: "This program allows you to install Hello on your hard drive."})
        self.assert_controls(wizard, "bar", header["button_bar_controls"],
                             {1045: "< &Back", 1: "&Next >", 2: "E&xit"})
        self.assertTrue(wizard.controls_of("bar")[1045]["style"] & WS_DISABLED)

        # The gradient, dithered on a true-colour display, left of the frame and below
        # the title.
        self.assert_dithered(wizard, hex_rgb("#000080"), (0, 0, 0),
                             [(0, 96), (8, 200), (120, 400), (200, 648)])
        # The emblem at the bottom right of the client area.
        ox, oy = wizard.client_origin
        cw, ch = wizard.client_size
        emblem = wizard.shot.region(ox + cw - 200, oy + ch - 60, ox + cw, oy + ch)
        self.assertGreater(len(emblem), 3)
        # The side pane: its picture fills it, the 3D line runs down its right edge
        # (shadow: half the pane colour; highlight: white).
        side_colour = rgb(welcome["side_color"])
        shadow = tuple(c >> 1 for c in side_colour)
        for y in (0, 150, 299):
            self.assertEqual(wizard.shot(*wizard.screen_point("side", 162, y)), shadow)
            self.assertEqual(wizard.shot(*wizard.screen_point("side", 163, y)), (255, 255, 255))
        # The button bar's line along its top, in the system colours.
        for x in (0, 245, 489):
            self.assertEqual(wizard.shot(*wizard.screen_point("bar", x, 0)), wizard.shadow)
            self.assertEqual(wizard.shot(*wizard.screen_point("bar", x, 1)), wizard.highlight)

    def test_windowed_frame_and_a_page_without_panes(self):
        # A window exactly large enough for the frame, its client area centred; the page
        # fills everything above the button bar. The font comes from the manifest.
        installer = self.build("""
            [product]
            name = "Windowed"
            [setup]
            flags = []
            frame-width = 400
            frame-height = 300
            button-bar-height = 40
            [setup.font]
            face = "Tahoma"
            height = -13
            [layouts.welcome]
            side-width = 0
            """)
        records = self.inspect(installer)["setup_header"]["page_layouts"][0]["page_controls"]
        wizard = self.show(installer, "windowed-welcome")
        left, top, right, bottom = wizard.background_rect
        self.assertEqual(wizard.background_class, "OrlenClass")
        self.assertEqual(wizard.client_size, (400, 300))
        self.assertEqual(wizard.client_origin, ((SCREEN[0] - (right - left)) // 2,
                                                (SCREEN[1] - (bottom - top)) // 2))
        self.assertTrue(wizard.frame_is_child)
        self.assertEqual(wizard.frame_origin, wizard.client_origin)
        self.assert_panes(wizard, (400, 300), 40, side=0, banner=0)
        self.assert_controls(wizard, "page", records, font=("Tahoma", -13))

    def test_windowed_frame_larger_than_the_screen(self):
        installer = self.build("""
            [product]
            name = "Large"
            [setup]
            flags = []
            frame-width = 1100
            frame-height = 800
            """)
        wizard = self.show(installer, "windowed-larger-than-screen")
        # The client area starts at the screen's corner, the caption above it off the
        # screen. (The system keeps a top-level window within the screen's tracking
        # size, so the client area is cut to it.)
        self.assertEqual(wizard.client_origin, (0, 0))

    def test_banner_and_side_pane(self):
        # Both panes: the banner right of the side pane, the page below the banner; the
        # banner's 57 x 57 picture centred vertically in 60 rows, one pixel from the
        # right edge; the side picture at the top left with its sunken frame; both 3D
        # lines.
        side_picture = pkgtool.dib(100, 80, lambda x, y: (200, 40 + x, 30 + y))
        banner_picture = pkgtool.dib(57, 57, lambda x, y: (30, 90 + x, 200 - y))
        installer = self.build("""
            [product]
            name = "Panes"
            [setup]
            flags = ["full-screen", "gradient"]
            side-picture = "side.bmp"
            banner-picture = "banner.bmp"
            [layouts.welcome]
            side-width = 120
            side-color = "#406080"
            banner-height = 60
            banner-color = "#F0E0D0"
            flags = ["side-separator", "side-picture-frame", "banner-separator",
                     "banner-center-picture", "banner-picture-right"]
            """, files={"side.bmp": pkgtool.bmp_file(side_picture),
                        "banner.bmp": pkgtool.bmp_file(banner_picture)})
        info = self.inspect(installer)
        layout = info["setup_header"]["page_layouts"][0]
        wizard = self.show(installer, "banner-and-side")
        self.assert_full_screen_frame(wizard)
        self.assert_panes(wizard, (490, 348), 48, side=120, banner=60)
        self.assert_controls(wizard, "banner", layout["banner_controls"], {1046: "Welcome"})
        self.assert_controls(wizard, "page", layout["page_controls"])
        shot = wizard.shot

        def side(x, y):
            return shot(*wizard.screen_point("side", x, y))

        def banner(x, y):
            return shot(*wizard.screen_point("banner", x, y))

        side_colour, banner_colour = hex_rgb("#406080"), hex_rgb("#F0E0D0")
        half = lambda c: tuple(v >> 1 for v in c)  # noqa: E731
        white = (255, 255, 255)
        # The side picture inside its frame: shadow along the top and left, white along
        # the bottom and right.
        self.assertEqual([side(x, y) for x, y in ((5, 5), (50, 40), (98, 78))],
                         [(200, 40 + x, 30 + y) for x, y in ((5, 5), (50, 40), (98, 78))])
        self.assertEqual({side(x, 0) for x in range(0, 99)} | {side(0, y) for y in range(79)},
                         {half(side_colour)})
        self.assertEqual({side(x, 79) for x in range(100)} | {side(99, y) for y in range(80)},
                         {white})
        self.assertEqual(side(60, 150), side_colour)
        self.assertEqual((side(118, 150), side(119, 150)), (half(side_colour), white))
        # The banner picture at (width - 57 - 1, 1).
        bw = 490 - 120
        self.assertEqual(banner(bw - 58, 1), (30, 90, 200))
        self.assertEqual(banner(bw - 2, 57), (30, 90 + 56, 200 - 56))
        self.assertEqual((banner(bw - 1, 1), banner(bw - 58, 0)), (banner_colour, banner_colour))
        self.assertEqual((banner(10, 58), banner(10, 59)), (half(banner_colour), white))


class Background(WizardWindows):

    def placement_installer(self, flags, picture):
        return self.build(f"""
            [product]
            name = "Placement"
            [setup]
            flags = {json.dumps(["full-screen"] + flags)}
            back-color-top = "#204060"
            frame-width = 240
            frame-height = 160
            [[background]]
            picture = "back.bmp"
            """, files={"back.bmp": pkgtool.bmp_file(picture)})

    def test_picture_placement(self):
        width, height = 320, 240

        def pixel(x, y):
            return (x * 255 // (width - 1), y * 255 // (height - 1), 0x60)

        picture = pkgtool.dib(width, height, pixel)
        solid = hex_rgb("#204060")
        single = {
            "top-left": ([], (0, 0)),
            "centred": (["center-horizontally", "center-vertically"], (352, 264)),
            "right": (["align-right"], (704, 0)),
            "bottom": (["align-bottom"], (0, 528)),
            "right-wins-over-centre": (["center-horizontally", "align-right"], (704, 0)),
        }
        for name, (flags, (x0, y0)) in single.items():
            with self.subTest(name):
                wizard = self.show(self.placement_installer(flags, picture), f"picture-{name}")
                for x, y in self.visible_points(wizard):
                    inside = x0 <= x < x0 + width and y0 <= y < y0 + height
                    want = pixel(x - x0, y - y0) if inside else solid
                    self.assertEqual(wizard.shot(x, y), want, (x, y))
        with self.subTest("tile wins over stretch"):
            wizard = self.show(self.placement_installer(["tile-picture", "stretch-picture"],
                                                        picture), "picture-tiled")
            for x, y in self.visible_points(wizard):
                self.assertEqual(wizard.shot(x, y), pixel(x % width, y % height), (x, y))
        with self.subTest("stretch"):
            wizard = self.show(self.placement_installer(["stretch-picture"], picture),
                               "picture-stretched")
            for x, y in self.visible_points(wizard):
                want = pixel(x * width // SCREEN[0], y * height // SCREEN[1])
                got = wizard.shot(x, y)
                self.assertTrue(all(abs(a - b) <= 6 for a, b in zip(got, want)), (x, y, got, want))

    def visible_points(self, wizard):
        """A grid of screen points outside the frame and the title."""
        left, top, right, bottom = wizard.frame_rect
        for y in range(3, SCREEN[1], 23):
            for x in range(5, SCREEN[0], 29):
                if left - 2 <= x < right + 2 and top - 2 <= y < bottom + 2:
                    continue
                if x < 420 and y < 90:
                    continue
                yield x, y

    def test_solid_colour_and_rows_on_nt4(self):
        # Without the gradient flag: one colour. With it on Windows NT 4: a solid
        # colour per row, the gradient's row colour.
        solid = self.build("""
            [product]
            name = "Solid"
            [setup]
            flags = ["full-screen"]
            back-color-top = "#336699"
            back-color-bottom = "#FFFFFF"
            """)
        wizard = self.show(solid, "solid")
        self.assertEqual(wizard.shot.region(0, 100, 250, 760), {hex_rgb("#336699")})

        rows = self.build("""
            [product]
            name = "Rows"
            [setup]
            flags = ["full-screen", "gradient"]
            back-color-top = "#F08020"
            back-color-bottom = "#1040C0"
            """, name="rows.exe")
        key = r"HKCU\Software\Wine\AppDefaults\rows.exe"
        self.wine.reg("add", key, "/v", "Version", "/d", "nt40", "/f")
        self.addCleanup(self.wine.reg, "delete", key, "/f")
        wizard = self.show(rows, "rows-nt4")
        top, bottom = hex_rgb("#F08020"), hex_rgb("#1040C0")
        for y in range(100, SCREEN[1], 7):
            self.assertEqual(wizard.shot.region(0, y, 250, y + 1),
                             {gradient(top, bottom, y, SCREEN[1])}, y)

    def test_dithered_gradient(self):
        installer = self.build("""
            [product]
            name = "Dither"
            [setup]
            flags = ["full-screen", "gradient"]
            back-color-top = "#F08020"
            back-color-bottom = "#1040C0"
            """)
        wizard = self.show(installer, "dithered")
        self.assertEqual(wizard.client_origin, (0, 0))
        self.assert_dithered(wizard, hex_rgb("#F08020"), hex_rgb("#1040C0"),
                             [(0, 96), (48, 104), (200, 400), (64, 752), (960, 760)])

    def test_title_and_shadow(self):
        # The shadow is the title moved 4 pixels right and down (only down when the
        # title is right-aligned): every visible shadow pixel is a title pixel moved so,
        # and every title pixel moved so is shadow or title.
        for align, offset in (("left", (4, 4)), ("right", (0, 4))):
            with self.subTest(align):
                installer = self.build(f"""
                    [product]
                    name = "Shadowed"
                    [setup]
                    flags = ["full-screen"]
                    back-color-top = "#204060"
                    [title-style]
                    shadow-color = "#FF00FF"
                    text-color = "#FFFF00"
                    align = "{align}"
                    [title-style.font]
                    face = "Arial"
                    height = 50
                    weight = 900
                    quality = 3
                    """)
                wizard = self.show(installer, f"title-{align}")
                text, shadow = set(), set()
                for y in range(0, 120):
                    for x in range(SCREEN[0]):
                        colour = wizard.shot(x, y)
                        if colour == (255, 255, 0):
                            text.add((x, y))
                        elif colour == (255, 0, 255):
                            shadow.add((x, y))
                self.assertTrue(text and shadow)
                dx, dy = offset
                moved = {(x + dx, y + dy) for x, y in text}
                self.assertLessEqual(shadow, moved)
                self.assertLessEqual(moved, shadow | text)
                if align == "left":
                    self.assertGreaterEqual(min(x for x, _ in text), 10)
                    self.assertLess(min(x for x, _ in text), 20)
                else:
                    self.assertLessEqual(max(x for x, _ in text), SCREEN[0] - 14)
                    self.assertGreater(max(x for x, _ in text), SCREEN[0] - 30)


class Texts(WizardWindows):

    def test_richedit_runs(self):
        installer = self.build("""
            [product]
            name = "Runs"
            [setup]
            flags = ["full-screen", "gradient"]
            [layouts.welcome]
            text-color = "#336699"
            [[layouts.welcome.controls]]
            id = 1000
            text = "<b>Bold</b> <red>red</red> <fontsize=14>big</font> <link=http://example.org/>site</link>"
            """)
        wizard = self.show(installer, "richedit-runs")
        control = wizard.controls_of("page")[1000]
        self.assertEqual(control["text"], "Bold red big site")
        formats = wizard.format_of("page", 1000)
        base = 0x996633  # the page text colour as a COLORREF
        normal = formats[4][2]
        for i, (effects, colour, size) in enumerate(formats):
            with self.subTest(position=i):
                self.assertEqual(bool(effects & BOLD), i < 4)
                self.assertEqual(bool(effects & LINK), 13 <= i < 17)
                self.assertFalse(effects & AUTOCOLOR)
                self.assertEqual(colour, 0x0000FF if 5 <= i < 8 else base)
                self.assertEqual(size, 280 if 9 <= i < 12 else normal)
        self.assertNotEqual(normal, 280)


class Malformed(WizardWindows):
    """Packages the builder would refuse: controls of unknown kinds, picture indexes
    above N, damaged pictures. Nothing of them shows, the rest does, nothing crashes."""

    SIDE, BANNER = (0x40, 0x60, 0x80), (0xE0, 0xD0, 0xC0)
    TOP, BOTTOM = (0xF0, 0x80, 0x20), (0x10, 0x40, 0xC0)

    def package(self, side_pictures, side_index, banner_index, background, offsets=None):
        ws_child_visible = 0x50000000
        page = [pkgtool.control(1, 1000, ws_child_visible, (10, 10, 200, 30)),
                pkgtool.control(7, 1001, ws_child_visible, (10, 40, 200, 60)),
                pkgtool.control(99, 1002, ws_child_visible, (10, 70, 200, 90)),
                pkgtool.control(15, 1003, ws_child_visible | 0x804, (10, 100, 200, 140), 4),
                pkgtool.control(4, 1004, ws_child_visible | 0x3, (10, 150, 200, 170))]
        colorref = lambda c: c[0] | c[1] << 8 | c[2] << 16  # noqa: E731
        layout = pkgtool.page_layout(page, flags=0x110,
                                     side=(100, colorref(self.SIDE), side_index),
                                     banner=(50, colorref(self.BANNER), pkgtool.SYSTEM_COLOR,
                                             banner_index))
        buttons = [pkgtool.control(3, ident, ws_child_visible, rect) for ident, rect in
                   ((1045, (100, 8, 170, 30)), (1, (180, 8, 250, 30)), (2, (260, 8, 330, 30)))]
        header = pkgtool.setup_header(0x2 | 0x4, colors=(colorref(self.TOP), colorref(self.BOTTOM)),
                                      frame=(340, 260), font_bytes=pkgtool.font(),
                                      button_bar=(pkgtool.SYSTEM_COLOR, 40, buttons),
                                      page_layouts={0: layout})
        variant = pkgtool.variant_table(
            flags=pkgtool.BUILDER_VARIANT_FLAGS, name="Default", pages=(0,),
            groups={0: {0: "Welcome", 2: "Plain text", 5: "Rich text"},
                    7: {0: pkgtool.CAPTION, 14: "Leave?"}, 8: pkgtool.BUTTONS})
        package = pkgtool.Package()
        package.record(pkgtool.SETUP_HEADER, header)
        package.record(pkgtool.SIDE_BITMAPS, pkgtool.side_bitmaps(side_pictures, offsets))
        package.record(pkgtool.BACKGROUND_BITMAP, background)
        package.record(pkgtool.VARIANT_TABLE, variant)
        package.record(pkgtool.FILE_TABLE, pkgtool.file_table())
        package.end()
        return pkgtool.write_installer(self.stub(), package, self.tmp / "setup.exe")

    def test_bad_controls_and_pictures_show_nothing(self):
        good = lambda x, y: (255, 0, 0)  # noqa: E731
        picture = pkgtool.dib(40, 30, good)
        cut = picture[:-200]
        background_of = lambda **fields: pkgtool.bmp_file(pkgtool.dib(40, 30, good, header=fields))  # noqa: E731
        cases = {
            # side index above N; a banner picture of 8 bits with 300 colour table
            # entries; background rows beyond its record
            "index-above-n": ([picture, pkgtool.dib(40, 30, good, bits=8,
                                                   header={"colours_used": 300})], None, 3, 2,
                              background_of(height=90)),
            # the last side picture's rows cut short by the record's end; the banner
            # picture's offset past the record's end; a background of 7 bits per pixel
            "cut-short": ([picture, cut], [1 << 20, 12 + len(picture)], 2, 1,
                          background_of(bits=7)),
            # a header size larger than the picture; a background of width 0
            "header-sizes": ([pkgtool.dib(40, 30, good, header={"header_size": 5000}), picture],
                             [12, 0], 1, 2, background_of(width=0)),
        }
        for name, (pictures, table, side_index, banner_index, background) in cases.items():
            with self.subTest(name):
                installer = self.package(pictures, side_index, banner_index, background, table)
                wizard = self.show(installer, f"malformed-{name}")
                page = wizard.controls_of("page")
                self.assertEqual(sorted(page), [1000, 1003, 1004])
                self.assertEqual((page[1000]["cls"], page[1003]["cls"], page[1004]["cls"]),
                                 ("Static", "RichEdit20A", "Button"))
                self.assertEqual(page[1000]["text"], "Plain text")
                self.assertEqual(page[1003]["text"], "Rich text")
                shot = wizard.shot
                # No picture anywhere: the panes show their colours (and their lines),
                # the background its gradient.
                sx, sy = wizard.screen_point("side", 0, 0)
                self.assertEqual(shot.region(sx, sy, sx + 97, sy + 215), {self.SIDE})
                bx, by = wizard.screen_point("banner", 0, 0)
                self.assertEqual(shot.region(bx, by, bx + 240, by + 47), {self.BANNER})
                self.assert_dithered(wizard, self.TOP, self.BOTTOM, [(0, 0), (32, 16), (8, 400)])


class PaletteDisplay(WizardWindows):
    """A 256-colour display: the palette paths run for real."""

    depth = 8

    def test_gradient_in_rows_with_a_picture_palette(self):
        picture = pkgtool.dib(64, 48, lambda x, y: (x * 4, y * 5, 128))
        installer = self.build("""
            [product]
            name = "Palette"
            [setup]
            flags = ["full-screen", "gradient", "align-right", "align-bottom"]
            back-color-top = "#F08020"
            back-color-bottom = "#1040C0"
            [[background]]
            picture = "back.bmp"
            """, files={"back.bmp": pkgtool.bmp_file(picture)})
        wizard = self.show(installer, "palette-display")
        self.assertEqual(wizard.screen[2:], (8, 1))
        # The row-by-row path: each row is one solid brush, which Wine lays onto a
        # palette display as at most two palette colours; the 8 x 8 pattern of the
        # true-colour path would mix up to eight. (The colours themselves are not
        # compared: the screenshot reads the root window's colormap, not Wine's.)
        rows = [wizard.shot.region(0, y, 250, y + 1) for y in range(100, SCREEN[1], 3)]
        self.assertLessEqual(max(len(row) for row in rows), 2)

if __name__ == "__main__":
    unittest.main()
