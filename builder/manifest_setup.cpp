// [setup] (the SetupHeader: flags, colours, the frame, the font, the button bar, the
// installed-product key, the page layouts' kinds and pictures) and [title-style] (the
// BackgroundStyle), with the fonts both hold.
#include "builder/manifest_sections.h"
#include "builder/names.h"
#include "builder/style.h"
#include "format/setup_header.h"

namespace ferry::builder::manifest {
namespace {

// Changes just the fields whose keys are present, so a font that already holds values from a style
// or from the struct's defaults keeps the rest. Done at the end refuses a misspelt font key, since
// the parent's own Done sees no further than the key "font".
void ReadFont(Table t, Font& f) {
  if (auto v = t.Str("face")) f.face = *v;
  if (auto v = t.Int("height", INT32_MIN, INT32_MAX)) f.height = int32_t(*v);
  if (auto v = t.Int("width", INT32_MIN, INT32_MAX)) f.width = int32_t(*v);
  if (auto v = t.Int("escapement", INT32_MIN, INT32_MAX)) f.escapement = int32_t(*v);
  if (auto v = t.Int("orientation", INT32_MIN, INT32_MAX)) f.orientation = int32_t(*v);
  if (auto v = t.Int("weight", 0, 1000)) f.weight = int32_t(*v);
  if (auto v = t.Bool("italic")) f.italic = *v;
  if (auto v = t.Bool("underline")) f.underline = *v;
  if (auto v = t.Bool("strike-out")) f.strike_out = *v;
  if (auto v = t.Int("charset", 0, 255)) f.charset = uint8_t(*v);
  if (auto v = t.Int("out-precision", 0, 255)) f.out_precision = uint8_t(*v);
  if (auto v = t.Int("clip-precision", 0, 255)) f.clip_precision = uint8_t(*v);
  if (auto v = t.Int("quality", 0, 255)) f.quality = uint8_t(*v);
  if (auto v = t.Int("pitch-and-family", 0, 255)) f.pitch_and_family = uint8_t(*v);
  t.Done();
}

}  // namespace

void ReadSetup(Table t, Model& m, PictureShelf& shelf) {
  Setup& s = m.setup;
  // The style first: it sets the defaults that the keys below change.
  if (auto v = t.Str("style")) {
    std::optional<Style> style = StyleNamed(*v);
    if (!style) t.Fail("style", "\"" + *v + "\" is no style: use \"modern\" or \"classic\"");
    ApplyStyle(*style, s);
  }
  // A present list replaces the flags that the style set, it does not add to them; passing s.flags
  // as the default keeps them when the key is absent.
  s.flags = Bits(t, "flags", SetupFlagNames(), s.flags);
  // Runs after `flags` and so wins over it: `silent = false` clears the bit even when the list
  // names it, and an absent key leaves the bit as it was.
  if (auto v = t.Bool("silent"))
    s.flags =
        *v ? s.flags | format::setup_header::kSilent : s.flags & ~format::setup_header::kSilent;
  if (auto v = Color(t, "back-color-top")) s.back_color_top = *v;
  if (auto v = Color(t, "back-color-bottom")) s.back_color_bottom = *v;
  if (auto v = t.Int("frame-width", 1, 10000)) s.frame_width = int32_t(*v);
  if (auto v = t.Int("frame-height", 1, 10000)) s.frame_height = int32_t(*v);
  s.options = Bits(t, "options", SetupOptionNames(), s.options);
  if (auto f = t.Sub("font")) {
    ReadFont(*f, s.font);
    // Set by the mere presence of the table, even an empty one that changes no field.
    s.font_given = true;
  }
  if (auto v = Color(t, "button-bar-color")) s.button_bar_color = *v;
  if (auto v = t.Int("button-bar-height", 0, 10000)) s.button_bar_height = int32_t(*v);
  if (auto k = t.Sub("installed-key")) {
    // Predefined registry handles are 0x80000000 plus the root's code: without a `root` key the
    // code is 2, which gives 0x80000002, HKEY_LOCAL_MACHINE. The view's bits are ORed into the
    // same number.
    s.installed_key_root = 0x80000000u + (RootCode(*k, "root", 2) | RegistryView(m.architecture));
    if (auto p = k->Str("path")) s.installed_key_path = *p;
    else k->Fail("path", "the installed-product key needs a path");
    k->Done();
  }
  if (auto v = t.Str("required-file")) s.required_file = *v;
  if (auto v = t.Str("download-location")) s.download_location = *v;
  // Pages needs the key to be there, so Get tests for it first; when it is absent the kinds set so
  // far stay.
  if (t.Get("page-layouts")) s.layout_kinds = Pages(t, "page-layouts");
  if (auto v = PictureRef(t, "side-picture", shelf)) s.side_picture = *v;
  if (auto v = PictureRef(t, "banner-picture", shelf)) s.banner_picture = *v;
  t.Done();
}

// Like ReadSetup, keeps what `s` already holds for each absent key.
void ReadTitleStyle(Table t, TitleStyle& s) {
  if (auto v = Color(t, "shadow-color")) s.shadow_color = *v;
  if (auto v = Color(t, "text-color")) s.text_color = *v;
  if (auto v = t.Str("align")) {
    if (*v != "left" && *v != "right") t.Fail("align", "expected \"left\" or \"right\"");
    // 1 means right and 0 left; the check before leaves no third text to fall into the 0 case.
    s.alignment = *v == "right" ? 1 : 0;
  }
  if (auto f = t.Sub("font")) ReadFont(*f, s.font);
  t.Done();
}

}  // namespace ferry::builder::manifest
