"""Markup under Wine: texts rendered into real RichEdit 2.0, RichEdit 1.0 and static
controls by the stub's own renderer (tests/win/markup_probe.exe), read back with
EM_GETCHARFORMAT at every character position; the link table; and a click on a link
that opens its target through the association of a test extension.
"""
import unittest

import harness

BOLD, ITALIC, UNDERLINE, STRIKEOUT, LINK, AUTOCOLOR = 1, 2, 4, 8, 0x20, 0x40000000
ENM_SELCHANGE, ENM_LINK = 0x80000, 0x4000000


class Rendered:
    """What the probe printed for one text: plain text and the format of each position."""

    def __init__(self, values, n):
        self.text = values[f"text.{n}"]
        self.end = int(values.get(f"end.{n}", "0"))
        self.event_mask = int(values.get(f"eventmask.{n}", "0"), 16)
        self.selection = values.get(f"selection.{n}")
        self.formats = []
        for i in range(self.end):
            effects, color, height = values[f"fmt.{n}.{i}"].split(",")
            self.formats.append((int(effects, 16), int(color, 16), int(height)))
        self.links = {int(k.rsplit(".", 1)[1]): v for k, v in values.items()
                      if k.startswith(f"link.{n}.")}

    def effects(self, i):
        return self.formats[i][0] & ~AUTOCOLOR

    def color(self, i):
        """The colour at position i, or None when the control's automatic colour shows."""
        effects, color, _ = self.formats[i]
        return None if effects & AUTOCOLOR else color

    def height(self, i):
        return self.formats[i][2]


class MarkupTest(harness.DisplayTestCase):

    def probe(self, *args):
        code, out, err = self.wine.run(harness.test_program("markup_probe", self.arch), *args,
                                       env=self.wine.env(DISPLAY=self.display.display))
        self.assertEqual(code, 0, out + err)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.assertNotIn("error", values, out)
        return values

    def render(self, cls, place, *texts):
        values = self.probe("render", cls, place, *texts)
        return [Rendered(values, n) for n in range(len(texts))]

    def test_runs_on_richedit2(self):
        texts = ["<b>Done</b>.", "<B>x</B>", "<b >x</b>", "<b>a<b>b</b>c</b>",
                 "<i>i</i><u>u</u><s>s</s><black>k</black><white>w</white><red>r</red>"
                 "<green>g</green><blue>b</blue>",
                 "<fontsize=12>Big</font>", "<fontsize=1x2>y</font>",
                 "<red>a<blue>b</blue>c</red>", "x<b>open to the end",
                 "see <link=http://example.org/>site</link>!", "<link=>none</link>",
                 "a~<b>b</b>~~c<i>d</i>"]
        (done, upper, spaced, nested, colours, size, size_digits, overlap, unclosed, link,
         empty_link, lines) = self.render("RichEdit20A", "none", *texts)

        self.assertEqual(done.text, "Done.")
        self.assertEqual([done.effects(i) for i in range(5)], [BOLD] * 4 + [0])
        self.assertEqual((upper.text, upper.effects(0)), ("x", BOLD))
        self.assertEqual(spaced.text, "<b >x</b>")
        self.assertEqual({spaced.effects(i) for i in range(len(spaced.text))}, {0})
        self.assertEqual(nested.text, "abc</b>")
        self.assertEqual([nested.effects(i) for i in range(3)], [BOLD, BOLD, 0])

        self.assertEqual(colours.text, "iuskwrgb")
        self.assertEqual([colours.effects(i) for i in range(3)], [ITALIC, UNDERLINE, STRIKEOUT])
        self.assertEqual([colours.color(i) for i in range(3, 8)],
                         [0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000])
        self.assertIsNone(colours.color(0))

        self.assertEqual([size.height(i) for i in range(3)], [240] * 3)
        self.assertEqual(size_digits.height(0), 240)
        self.assertNotEqual(done.height(0), 240)

        # Runs apply in the order of their closing tags: the later red wins over blue.
        self.assertEqual([overlap.color(i) for i in range(3)], [0x0000FF] * 3)
        self.assertEqual(unclosed.effects(0), 0)
        self.assertEqual({unclosed.effects(i) for i in range(1, len(unclosed.text))}, {BOLD})

        self.assertEqual(link.text, "see site!")
        self.assertEqual([link.effects(i) & LINK for i in range(9)],
                         [0] * 4 + [LINK] * 4 + [0])
        self.assertEqual(link.links, {4: "http://example.org/"})
        self.assertTrue(empty_link.effects(0) & LINK)
        self.assertEqual(empty_link.links, {})

        # RichEdit 2.0 keeps each line break as one paragraph mark: runs after line
        # breaks still land on their own letters.
        self.assertEqual(lines.text, "a~b~~cd")
        self.assertEqual([lines.effects(i) for i in range(7)], [0, 0, BOLD, 0, 0, 0, ITALIC])

        for rendered in (done, colours, link, lines):
            self.assertEqual(rendered.event_mask, ENM_LINK | ENM_SELCHANGE)
            low, high = rendered.selection.split(",")
            self.assertEqual(low, high, "no selection is left")

    def test_base_colour_of_the_place(self):
        for place, base in (("page", 0x804020), ("banner", 0x112233), ("none", None)):
            plain, tagged = self.render("RichEdit20A", place, "no tags", "<red>x</red>y")
            with self.subTest(place=place):
                self.assertEqual({plain.color(i) for i in range(len(plain.text))}, {base})
                self.assertEqual([tagged.color(0), tagged.color(1)], [0x0000FF, base])

    def test_richedit1_and_static(self):
        done, lines = self.render("RICHEDIT", "none", "<b>Done</b>.", "a~<b>b</b>c")
        self.assertEqual(done.text, "Done.")
        self.assertEqual([done.effects(i) for i in range(5)], [BOLD] * 4 + [0])
        self.assertEqual(lines.text, "a~bc")
        # Version 1.0 keeps CRLF as two characters, so byte positions are its positions.
        self.assertEqual([lines.effects(i) for i in range(5)], [0, 0, 0, BOLD, 0])

        values = self.probe("render", "STATIC", "page", "<b>Done</b>.", "<link=x>y</link>")
        self.assertEqual(values["text.0"], "Done.")
        self.assertEqual(values["text.1"], "y")
        self.assertFalse([k for k in values if k.startswith(("fmt.", "link."))])

    def test_link_table(self):
        values = self.probe("slots")
        self.assertEqual(values["kept"], "50")
        self.assertEqual(values["last"], "dropped")
        self.assertEqual(values["replaced"], "again")
        self.assertEqual(values["old"], "gone")
        self.assertEqual(values["cleared"], "gone")
        self.assertEqual(values["after_teardown"], "gone")

    def activate(self, text, cp_min, cp_max):
        folder = self.tmp / "Product"
        folder.mkdir(exist_ok=True)
        (folder / "readme.fmk").write_text("read me\n")
        marker = self.tmp / "opened.txt"
        values = self.probe("activate", harness.Wine.windows_path(folder),
                            harness.Wine.windows_path(marker), text, cp_min, cp_max)
        return values["opened"], harness.Wine.windows_path(folder)

    def test_click_opens_the_expanded_target(self):
        opened, folder = self.activate(r"See <link=#InstallDir#\readme.fmk>Read me</link>", 4, 11)
        self.assertEqual(opened.lower(), (folder + r"\readme.fmk").lower())

    def test_click_on_a_link_without_target_opens_its_text(self):
        # The file does not exist, so the shell's "open" fails and the program
        # registered for the text's extension receives it.
        text = r"C:\missing folder\doc.fmk"
        opened, _ = self.activate(f"<link=>{text}</link>", 0, len(text))
        self.assertEqual(opened, text)
        opened, _ = self.activate(f"<link=>{text}</link>", 0, -1)
        self.assertEqual(opened, text)


if __name__ == "__main__":
    unittest.main()
