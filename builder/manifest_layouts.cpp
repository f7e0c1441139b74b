// [layouts]: a page's PageLayout changed key by key, its controls and its banner's
// controls edited, added or removed, and the button bar's controls.
#include "builder/layouts.h"
#include "builder/manifest_sections.h"
#include "builder/names.h"

namespace ferry::builder::manifest {
namespace {

// Reads one control's changes. Optional fields stay empty when their key is absent, which keeps
// "not mentioned" apart from a value such as visible = false. A text does not go into the edit but
// into texts, under the message that fills the control.
ControlEdit ReadControl(Table t, int kind, ControlList list, Model& m,
                        std::map<std::pair<int, int>, std::string>& texts) {
  ControlEdit e;
  // The position is copied into the edit because the table does not outlive this call.
  e.where = m.where.Of(t.path());
  auto id = t.Int("id", 0, 0xFFFF);
  if (!id) t.Fail("id", "a control needs an id");
  e.id = uint16_t(*id);
  if (auto v = t.Str("class")) {
    auto k = Lookup(ControlClassNames(), *v);
    if (!k)
      t.Fail("class", "unknown class '" + *v + "' (known: " + NameList(ControlClassNames()) + ")");
    e.kind = uint16_t(*k);
  }
  // The key is looked up first so that a missing style leaves the field unset, which differs from
  // a style with no bits.
  if (t.Get("style")) e.style = NamedBits(t, "style", ControlStyleNames());
  if (t.Get("ex-style")) e.ex_style = NamedBits(t, "ex-style", ControlExStyleNames());
  e.visible = t.Bool("visible");
  e.edit_look = t.Bool("edit-look");
  e.remove = t.Bool("remove").value_or(false);
  if (const toml::node* n = t.Get("rect")) {
    const toml::array* a = n->as_array();
    std::array<int32_t, 4> r{};
    // A value that is no array gives a null pointer, so this test must come before any element is
    // read.
    if (!a || a->size() != 4) t.Fail("rect", "expected [left, top, right, bottom] in pixels");
    for (size_t i = 0; i < 4; ++i) {
      const toml::node& v = *a->get(i);
      // The range is checked on the 64-bit value, before the cast could cut it down to something
      // that looks valid.
      if (!v.is_integer() || v.as_integer()->get() < -32768 || v.as_integer()->get() > 32767)
        t.Fail("rect", "expected [left, top, right, bottom] in pixels (-32768 to 32767)");
      r[i] = int32_t(v.as_integer()->get());
    }
    // Equal edges pass, so [10, 10, 10, 30] is a control of no width, while [10, 10, 5, 30] is
    // refused.
    if (r[2] < r[0] || r[3] < r[1])
      t.Fail("rect", "right must not be left of left, nor bottom above top");
    e.rect = r;
  }
  if (auto text = t.Str("text")) {
    // The message depends on the page, the list and the id together, so the id has to be read
    // before the text.
    auto id_of = ControlMessage(kind, list, e.id);
    if (!id_of)
      t.Fail("text", "the installer puts no message text into control " + std::to_string(e.id) +
                         " here; texts go to page controls 1000 to 1003, banner controls 1046 "
                         "and 1047, the Directory page's 1017 and 1018, the End page's 1014 and "
                         "1015 and the buttons 1045, 1 and 2");
    // Two controls that map to the same message share one entry, and the one read later wins.
    texts[*id_of] = *text;
  }
  t.Done();
  return e;
}

void ReadControls(Table& t, const std::string& name, int kind, ControlList list, Model& m,
                  std::map<std::pair<int, int>, std::string>& texts,
                  std::vector<ControlEdit>& out) {
  // Edits are appended to out in the order in which Tables returns them.
  for (Table& c : t.Tables(name)) out.push_back(ReadControl(c, kind, list, m, texts));
}

// The page kind is only passed on, to find the messages behind its controls. Colours and pictures
// that are absent come back empty.
void ReadLayout(Table t, int kind, LayoutEdit& e, Model& m, PictureShelf& shelf,
                std::map<std::pair<int, int>, std::string>& texts) {
  if (t.Get("flags")) e.flags = NamedBits(t, "flags", LayoutFlagNames());
  e.page_color = Color(t, "page-color");
  e.text_color = Color(t, "text-color");
  e.edit_color = Color(t, "edit-color");
  if (auto v = t.Int("side-width", 0, 10000)) e.side_width = int32_t(*v);
  e.side_color = Color(t, "side-color");
  // Both pictures of a layout go through the one shelf, so files named here are numbered together
  // with the side bitmaps of the Package.
  e.side_picture = PictureRef(t, "side-picture", shelf);
  if (auto v = t.Int("banner-height", 0, 10000)) e.banner_height = int32_t(*v);
  e.banner_color = Color(t, "banner-color");
  e.banner_text_color = Color(t, "banner-text-color");
  e.banner_picture = PictureRef(t, "banner-picture", shelf);
  e.replace_controls = t.Bool("replace-controls").value_or(false);
  e.replace_banner_controls = t.Bool("replace-banner-controls").value_or(false);
  ReadControls(t, "controls", kind, ControlList::kPage, m, texts, e.controls);
  ReadControls(t, "banner-controls", kind, ControlList::kBanner, m, texts, e.banner_controls);
  t.Done();
}

}  // namespace

// Each key of the table is a page name, apart from button-bar, which is handled first because it
// is not among the page names.
void ReadLayouts(Table t, Model& m, PictureShelf& shelf,
                 std::map<std::pair<int, int>, std::string>& texts) {
  for (const std::string& name : t.KeysOf()) {
    if (name == "button-bar") {
      Table bar = *t.Sub(name);
      m.setup.button_bar.replace_controls = bar.Bool("replace-controls").value_or(false);
      // The bar belongs to no single page, so it passes 0 as the kind and relies on the list to
      // tell its controls apart.
      ReadControls(bar, "controls", 0, ControlList::kButtonBar, m, texts,
                   m.setup.button_bar.controls);
      bar.Done();
      continue;
    }
    auto kind = Lookup(PageNames(), name);
    if (!kind) {
      t.Get(name);
      t.Fail(name,
             "unknown page '" + name + "' (known: " + NameList(PageNames()) + ", button-bar)");
    }
    // Indexing creates the layout of a page on first use, so only pages the manifest mentions are
    // added here.
    ReadLayout(*t.Sub(name), int(*kind), m.setup.layouts[uint8_t(*kind)], m, shelf, texts);
  }
  t.Done();
}

}  // namespace ferry::builder::manifest
