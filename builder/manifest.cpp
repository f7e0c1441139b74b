#include "builder/manifest.h"

#include "format/lists.h"

#include <toml++/toml.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "builder/associations.h"
#include "builder/windows_names.h"
#include "builder/dir_source.h"
#include "builder/manifest_paths.h"
#include "builder/io.h"
#include "builder/layouts.h"
#include "builder/look.h"
#include "builder/model_check.h"
#include "builder/names.h"
#include "builder/texts.h"
#include "builder/pictures.h"
#include "format/file_table.h"
#include "format/lists.h"
#include "format/setup_header.h"
#include "format/uninstaller_data.h"

namespace ferry::builder {
namespace {

namespace fs = std::filesystem;
namespace ft = format::file_table;

constexpr const char kMessageIdExpected[] =
    "a message key is a MessageId such as \"7.31\" (groups 0 to 12)";

// "g.i": message group g (0 to 12) and text index i (0 to 65535).
std::optional<std::pair<int, int>> ParseMessageId(const std::string& text) {
  int g = -1, i = -1;
  char extra;
  if (std::sscanf(text.c_str(), "%d.%d%c", &g, &i, &extra) != 2) return std::nullopt;
  if (g < 0 || g >= kMessageGroupCount || i < 0 || i > 0xFFFF) return std::nullopt;
  return std::pair{g, i};
}

class Context {
 public:
  Context(std::string file, fs::path base, Locations* where)
      : file_(std::move(file)), base_(std::move(base)), where_(where) {}

  std::string Where(const toml::node& node, const std::string& key) const {
    return file_ + ":" + std::to_string(node.source().begin.line) + ": " + key;
  }
  [[noreturn]] void Fail(const toml::node& node, const std::string& key, const std::string& why) const {
    throw ManifestError(Where(node, key) + ": " + why);
  }
  void Note(const toml::node& node, const std::string& key) { where_->at[key] = Where(node, key); }
  fs::path Resolve(const std::string& p) const { return ResolveManifestPath(base_, p); }

 private:
  std::string file_;
  fs::path base_;
  Locations* where_;
};

// A table of the manifest: hands out its keys and refuses the ones nobody asked for.
class Table {
 public:
  Table(Context& c, const toml::table& t, std::string path) : c_(c), t_(t), path_(std::move(path)) {}

  std::string Key(const std::string& name) const { return path_.empty() ? name : path_ + "." + name; }
  const toml::node* Get(const std::string& name) {
    used_.insert(name);
    const toml::node* n = t_.get(name);
    if (n) c_.Note(*n, Key(name));
    return n;
  }
  std::optional<std::string> Str(const std::string& name) {
    const toml::node* n = Get(name);
    if (!n) return std::nullopt;
    if (!n->is_string()) c_.Fail(*n, Key(name), "expected a string");
    return n->as_string()->get();
  }
  std::optional<int64_t> Int(const std::string& name, int64_t lo, int64_t hi) {
    const toml::node* n = Get(name);
    if (!n) return std::nullopt;
    if (!n->is_integer()) c_.Fail(*n, Key(name), "expected an integer");
    int64_t v = n->as_integer()->get();
    if (v < lo || v > hi)
      c_.Fail(*n, Key(name), std::to_string(v) + " is out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }
  std::optional<bool> Bool(const std::string& name) {
    const toml::node* n = Get(name);
    if (!n) return std::nullopt;
    if (!n->is_boolean()) c_.Fail(*n, Key(name), "expected true or false");
    return n->as_boolean()->get();
  }
  std::optional<std::vector<std::string>> Strings(const std::string& name) {
    const toml::node* n = Get(name);
    if (!n) return std::nullopt;
    if (!n->is_array()) c_.Fail(*n, Key(name), "expected an array of strings");
    std::vector<std::string> out;
    for (const toml::node& item : *n->as_array()) {
      if (!item.is_string()) c_.Fail(item, Key(name), "expected an array of strings");
      out.push_back(item.as_string()->get());
    }
    return out;
  }
  std::optional<Table> Sub(const std::string& name) {
    const toml::node* n = Get(name);
    if (!n) return std::nullopt;
    if (!n->is_table()) c_.Fail(*n, Key(name), "expected a table");
    return Table(c_, *n->as_table(), Key(name));
  }
  std::vector<Table> Tables(const std::string& name) {
    std::vector<Table> out;
    const toml::node* n = Get(name);
    if (!n) return out;
    if (!n->is_array_of_tables() && !(n->is_array() && n->as_array()->empty()))
      c_.Fail(*n, Key(name), "expected an array of tables ([[" + Key(name) + "]])");
    size_t i = 0;
    for (const toml::node& item : *n->as_array()) {
      std::string key = Key(name) + "[" + std::to_string(i++) + "]";
      c_.Note(item, key);
      out.emplace_back(c_, *item.as_table(), key);
    }
    return out;
  }
  // Every key must have been asked for: a misspelt key is an error, not a default.
  void Done() const {
    for (auto&& [k, v] : t_)
      if (!used_.count(std::string(k.str()))) c_.Fail(v, Key(std::string(k.str())), "unknown key");
  }
  // Fails at `name` (or at the table when the key is absent).
  [[noreturn]] void Fail(const std::string& name, const std::string& why) const {
    const toml::node* n = t_.get(name);
    c_.Fail(n ? *n : static_cast<const toml::node&>(t_), n ? Key(name) : path_, why);
  }
  std::vector<std::string> KeysOf() const {
    std::vector<std::string> keys;
    for (auto&& [k, v] : t_) keys.push_back(std::string(k.str()));
    return keys;
  }
  Context& context() { return c_; }
  const std::string& path() const { return path_; }

 private:
  Context& c_;
  const toml::table& t_;
  std::string path_;
  std::set<std::string> used_;
};

uint32_t Bits(Table& t, const std::string& name, std::span<const Named> names, uint32_t def) {
  auto list = t.Strings(name);
  if (!list) return def;
  uint32_t bits = 0;
  for (const std::string& s : *list) {
    auto v = Lookup(names, s);
    if (!v) t.Fail(name, "unknown name '" + s + "' (known: " + NameList(names) + ")");
    bits |= *v;
  }
  return bits;
}

std::optional<uint32_t> Color(Table& t, const std::string& name) {
  const toml::node* n = t.Get(name);
  if (!n) return std::nullopt;
  if (n->is_integer()) {
    int64_t v = n->as_integer()->get();
    if (v < -1 || v > 0xFFFFFFFFll) t.Fail(name, "not a COLORREF value");
    return uint32_t(v);
  }
  if (n->is_string()) {
    std::string s = n->as_string()->get();
    if (s == "system") return 0xFFFFFFFFu;
    if (s.size() == 7 && s[0] == '#' && s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      uint32_t rgb = uint32_t(std::stoul(s.substr(1), nullptr, 16));
      return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
  }
  t.Fail(name, "expected a colour: \"#RRGGBB\", \"system\" or a COLORREF number");
}

uint32_t RootCode(Table& t, const std::string& name, uint32_t def) {
  auto s = t.Str(name);
  if (!s) return def;
  auto v = Lookup(RootNames(), *s);
  if (!v) t.Fail(name, "unknown registry root '" + *s + "' (known: HKCR, HKCU, HKLM, HKU)");
  return *v;
}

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

std::vector<uint8_t> Pages(Table& t, const std::string& name) {
  std::vector<uint8_t> kinds;
  std::vector<std::string> names = *t.Strings(name);
  for (const std::string& s : names) {
    auto v = Lookup(PageNames(), s);
    if (!v) t.Fail(name, "unknown page '" + s + "' (known: " + NameList(PageNames()) + ")");
    kinds.push_back(uint8_t(*v));
  }
  return kinds;
}

// --- The wizard's look: pictures, page layouts, background pictures, licence ---------

// Pictures named by path, each read once and numbered in SideBitmaps order.
struct PictureShelf {
  Model& m;
  std::map<fs::path, uint32_t> index;
  // `reuse`: a file read before keeps its number (package.side-bitmaps numbers every
  // entry of its list).
  uint32_t Add(Context& c, const std::string& path, const std::string& where, bool reuse = true) {
    fs::path p = c.Resolve(path).lexically_normal();
    auto it = index.find(p);
    if (reuse && it != index.end()) return it->second;
    try {
      m.side_bitmaps.push_back(ReadPicture(p, path, where));
    } catch (const PictureError& e) {
      throw ManifestError(e.what());
    }
    return index.try_emplace(p, uint32_t(m.side_bitmaps.size())).first->second;
  }
};

// A picture field: a SideBitmaps number (0 for none) or a BMP or PNG file.
std::optional<uint32_t> PictureRef(Table& t, const std::string& name, PictureShelf& shelf) {
  const toml::node* n = t.Get(name);
  if (!n) return std::nullopt;
  if (n->is_integer()) return uint32_t(*t.Int(name, 0, 0xFFFF));
  if (n->is_string()) return shelf.Add(t.context(), n->as_string()->get(), t.context().Where(*n, t.Key(name)));
  t.Fail(name, "expected a picture: a BMP or PNG file, or a number in package.side-bitmaps (0: none)");
}

uint32_t NamedBits(Table& t, const std::string& name, std::span<const Named> names) {
  const toml::node* n = t.Get(name);
  if (n->is_integer()) return uint32_t(*t.Int(name, 0, 0xFFFFFFFFll));
  if (!n->is_array()) t.Fail(name, "expected a list of names (or a number)");
  uint32_t bits = 0;
  for (const toml::node& item : *n->as_array()) {
    if (item.is_integer() && item.as_integer()->get() >= 0 && item.as_integer()->get() <= 0xFFFFFFFFll) {
      bits |= uint32_t(item.as_integer()->get());
      continue;
    }
    if (!item.is_string()) t.Fail(name, "expected a list of names (or a number)");
    std::string s = item.as_string()->get();
    auto v = Lookup(names, s);
    if (!v) t.Fail(name, "unknown name '" + s + "' (known: " + NameList(names) + ")");
    bits |= *v;
  }
  return bits;
}

ControlEdit ReadControl(Table t, int kind, ControlList list, Model& m,
                        std::map<std::pair<int, int>, std::string>& texts) {
  ControlEdit e;
  e.where = m.where.Of(t.path());
  auto id = t.Int("id", 0, 0xFFFF);
  if (!id) t.Fail("id", "a control needs an id");
  e.id = uint16_t(*id);
  if (auto v = t.Str("class")) {
    auto k = Lookup(ControlClassNames(), *v);
    if (!k) t.Fail("class", "unknown class '" + *v + "' (known: " + NameList(ControlClassNames()) + ")");
    e.kind = uint16_t(*k);
  }
  if (t.Get("style")) e.style = NamedBits(t, "style", ControlStyleNames());
  if (t.Get("ex-style")) e.ex_style = NamedBits(t, "ex-style", ControlExStyleNames());
  e.visible = t.Bool("visible");
  e.edit_look = t.Bool("edit-look");
  e.remove = t.Bool("remove").value_or(false);
  if (const toml::node* n = t.Get("rect")) {
    const toml::array* a = n->as_array();
    std::array<int32_t, 4> r{};
    if (!a || a->size() != 4) t.Fail("rect", "expected [left, top, right, bottom] in pixels");
    for (size_t i = 0; i < 4; ++i) {
      const toml::node& v = *a->get(i);
      if (!v.is_integer() || v.as_integer()->get() < -32768 || v.as_integer()->get() > 32767)
        t.Fail("rect", "expected [left, top, right, bottom] in pixels (-32768 to 32767)");
      r[i] = int32_t(v.as_integer()->get());
    }
    if (r[2] < r[0] || r[3] < r[1]) t.Fail("rect", "right must not be left of left, nor bottom above top");
    e.rect = r;
  }
  if (auto text = t.Str("text")) {
    auto id_of = ControlMessage(kind, list, e.id);
    if (!id_of)
      t.Fail("text", "the installer puts no message text into control " + std::to_string(e.id) +
                         " here; texts go to page controls 1000 to 1003, banner controls 1046 "
                         "and 1047, the Directory page's 1017 and 1018, the End page's 1014 and "
                         "1015 and the buttons 1045, 1 and 2");
    texts[*id_of] = *text;
  }
  t.Done();
  return e;
}

void ReadControls(Table& t, const std::string& name, int kind, ControlList list, Model& m,
                  std::map<std::pair<int, int>, std::string>& texts, std::vector<ControlEdit>& out) {
  for (Table& c : t.Tables(name)) out.push_back(ReadControl(c, kind, list, m, texts));
}

void ReadLayout(Table t, int kind, LayoutEdit& e, Model& m, PictureShelf& shelf,
                std::map<std::pair<int, int>, std::string>& texts) {
  if (t.Get("flags")) e.flags = NamedBits(t, "flags", LayoutFlagNames());
  e.page_color = Color(t, "page-color");
  e.text_color = Color(t, "text-color");
  e.edit_color = Color(t, "edit-color");
  if (auto v = t.Int("side-width", 0, 10000)) e.side_width = int32_t(*v);
  e.side_color = Color(t, "side-color");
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

// [layouts.<page>] for each page name, and [layouts.button-bar].
void ReadLayouts(Table t, Model& m, PictureShelf& shelf,
                 std::map<std::pair<int, int>, std::string>& texts) {
  for (const std::string& name : t.KeysOf()) {
    if (name == "button-bar") {
      Table bar = *t.Sub(name);
      m.setup.button_bar.replace_controls = bar.Bool("replace-controls").value_or(false);
      ReadControls(bar, "controls", 0, ControlList::kButtonBar, m, texts, m.setup.button_bar.controls);
      bar.Done();
      continue;
    }
    auto kind = Lookup(PageNames(), name);
    if (!kind) {
      t.Get(name);
      t.Fail(name, "unknown page '" + name + "' (known: " + NameList(PageNames()) + ", button-bar)");
    }
    ReadLayout(*t.Sub(name), int(*kind), m.setup.layouts[uint8_t(*kind)], m, shelf, texts);
  }
  t.Done();
}

// [[background]]: a picture for the background window, one per screen size.
void ReadBackgrounds(Table& root, Context& c, Model& m) {
  for (Table& t : root.Tables("background")) {
    Background b;
    auto file = t.Str("picture");
    if (!file) t.Fail("picture", "a background needs a picture (a BMP or PNG file)");
    try {
      b.picture = ReadPicture(c.Resolve(*file), *file, m.where.Of(t.Key("picture")));
    } catch (const PictureError& e) {
      throw ManifestError(e.what());
    }
    b.screen_width = b.picture.width;
    b.screen_height = b.picture.height;
    if (const toml::node* n = t.Get("screen")) {
      const toml::array* a = n->as_array();
      if (!a || a->size() != 2 || !a->get(0)->is_integer() || !a->get(1)->is_integer() ||
          a->get(0)->as_integer()->get() < 1 || a->get(1)->as_integer()->get() < 1 ||
          a->get(0)->as_integer()->get() > 100000 || a->get(1)->as_integer()->get() > 100000)
        t.Fail("screen", "expected [width, height] of a screen in pixels, such as [1024, 768]");
      b.screen_width = int32_t(a->get(0)->as_integer()->get());
      b.screen_height = int32_t(a->get(1)->as_integer()->get());
    }
    t.Done();
    m.backgrounds.push_back(std::move(b));
  }
}

// A licence file's text: a UTF-8 byte-order mark dropped, line ends made CR LF, and
// shown as written unless `license-markup` says it uses the markup of message texts.
std::string LicenseText(Table& t, const std::string& name, Context& c) {
  auto path = t.Str(name);
  fs::path p = c.Resolve(*path);
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) t.Fail(name, "no such file '" + *path + "'");
  std::vector<uint8_t> bytes = ReadWholeFile(p);
  size_t at = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
  std::string text;
  for (; at < bytes.size(); ++at) {
    char ch = char(bytes[at]);
    if (ch == '\0') t.Fail(name, "'" + *path + "' is not a text file (it holds NUL bytes)");
    if (ch == '\r') continue;
    if (ch == '\n') text += '\r';
    text += ch;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) t.Fail(name, "'" + *path + "' is empty");
  return t.Bool(name + "-markup").value_or(false) ? text : EscapeMarkup(text);
}

void ReadSetup(Table t, Model& m, PictureShelf& shelf) {
  Setup& s = m.setup;
  s.flags = Bits(t, "flags", SetupFlagNames(), s.flags);
  if (auto v = t.Bool("silent")) s.flags = *v ? s.flags | format::setup_header::kSilent
                                             : s.flags & ~format::setup_header::kSilent;
  if (auto v = Color(t, "back-color-top")) s.back_color_top = *v;
  if (auto v = Color(t, "back-color-bottom")) s.back_color_bottom = *v;
  if (auto v = t.Int("frame-width", 1, 10000)) s.frame_width = int32_t(*v);
  if (auto v = t.Int("frame-height", 1, 10000)) s.frame_height = int32_t(*v);
  s.options = Bits(t, "options", SetupOptionNames(), s.options);
  if (auto f = t.Sub("font")) ReadFont(*f, s.font);
  if (auto v = Color(t, "button-bar-color")) s.button_bar_color = *v;
  if (auto v = t.Int("button-bar-height", 0, 10000)) s.button_bar_height = int32_t(*v);
  if (auto k = t.Sub("installed-key")) {
    s.installed_key_root = 0x80000000u + RootCode(*k, "root", 2);
    if (auto p = k->Str("path")) s.installed_key_path = *p;
    else k->Fail("path", "the installed-product key needs a path");
    k->Done();
  }
  if (auto v = t.Str("required-file")) s.required_file = *v;
  if (auto v = t.Str("download-location")) s.download_location = *v;
  if (t.Get("page-layouts")) s.layout_kinds = Pages(t, "page-layouts");
  if (auto v = PictureRef(t, "side-picture", shelf)) s.side_picture = *v;
  if (auto v = PictureRef(t, "banner-picture", shelf)) s.banner_picture = *v;
  t.Done();
}

void ReadTitleStyle(Table t, TitleStyle& s) {
  if (auto v = Color(t, "shadow-color")) s.shadow_color = *v;
  if (auto v = Color(t, "text-color")) s.text_color = *v;
  if (auto v = t.Str("align")) {
    if (*v != "left" && *v != "right") t.Fail("align", "expected \"left\" or \"right\"");
    s.alignment = *v == "right" ? 1 : 0;
  }
  if (auto f = t.Sub("font")) ReadFont(*f, s.font);
  t.Done();
}

uint64_t FileTime(Table& t, const std::string& name) {
  const toml::node* n = t.Get(name);
  if (!n->is_date_time()) t.Fail(name, "expected a date and time such as 2024-05-01T12:00:00Z");
  toml::date_time dt = n->as_date_time()->get();
  // Days from civil (proleptic Gregorian), then seconds since 1970, UTC.
  int y = dt.date.year, mo = dt.date.month, d = dt.date.day;
  y -= mo <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * unsigned(mo + (mo > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468;
  int64_t secs = days * 86400 + dt.time.hour * 3600 + dt.time.minute * 60 + dt.time.second;
  if (dt.offset) secs -= int64_t(dt.offset->minutes) * 60;
  return FileTimeFromUnix(secs, dt.time.nanosecond);
}

void ReadEntryCommon(Table& t, FileItem& f) {
  if (auto v = t.Str("destination")) {
    auto code = Lookup(DestinationNames(), *v);
    if (!code) t.Fail("destination", "unknown destination '" + *v + "' (known: " + NameList(DestinationNames()) + ")");
    f.destination = *code;
  }
  if (auto v = t.Str("folder")) {
    f.custom_folder = *v;
    if (!t.Get("destination")) f.destination = ft::kDestCustom;
    else if (f.destination != ft::kDestCustom) t.Fail("folder", "a folder needs destination = \"custom\"");
  }
  uint32_t flags = Bits(t, "flags", EntryFlagNames(), 0);
  uint32_t systems = Bits(t, "systems", SystemNames(), ft::kSystemMask);
  f.flags = (f.flags & ~ft::kSystemMask) | flags | systems;
  if (auto v = t.Int("event", 0, 4)) f.flags |= uint32_t(*v) << ft::kEventShift;
  if (auto v = t.Int("icon-index", 0, 0xFFFF)) f.icon_index = uint16_t(*v);
  static const char* kItems[] = {"groups", "group-shortcut", "group-shortcut-args",
                                 "group-shortcut-icon", "desktop-shortcut",
                                 "desktop-shortcut-args", "desktop-shortcut-icon", "run-args"};
  for (size_t i = 0; i < 8; ++i)
    if (auto v = t.Str(kItems[i])) f.shortcut_items[i] = *v;
  // Shortcut names are file names saved as they are: one without an extension would be
  // no link to Windows, so it gets ".lnk".
  for (size_t i : {size_t(1), size_t(4)}) {
    std::string& name = f.shortcut_items[i];
    if (name.empty()) continue;
    if (name.find_first_of("\\/:") != std::string::npos) {
      t.Fail(kItems[i], "a shortcut name is a file name, without folders");
    } else if (name.find('.') == std::string::npos) {
      name += ".lnk";
    }
  }
}

void ReadTimesAndVersion(Table& t, FileItem& f) {
  if (auto v = t.Bool("keep-times")) f.keep_times = *v;
  if (t.Get("time")) {
    uint64_t ft_value = FileTime(t, "time");
    f.times = FileTimes{ft_value, ft_value, ft_value};
  }
  if (f.keep_times || f.times) f.flags |= ft::kHasFileTimes;
  if (auto v = t.Str("version")) {
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(v->c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4 || a > 0xFFFF ||
        b > 0xFFFF || c > 0xFFFF || d > 0xFFFF)
      t.Fail("version", "expected four numbers such as \"1.2.0.0\"");
    f.version_ms = (a << 16) | b;
    f.version_ls = (c << 16) | d;
    if (!(f.flags & (ft::kCheckVersion | ft::kCheckLanguage))) f.flags |= ft::kCheckVersion;
  }
  if (auto v = t.Int("language", 0, 0xFFFF)) f.language = uint32_t(*v);
}

// Variant names so far, then the names of the later Variants; a base names one of them.
using VariantNames = std::vector<std::string>;

std::optional<size_t> VariantIndex(const VariantNames& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return std::nullopt;
}

// patch-base = "VARIANT" or { variant = "VARIANT", name = "NAME" } (the name defaults
// to the file's own).
void ReadPatchBase(Table& t, FileItem& f, const VariantNames& names) {
  const toml::node* n = t.Get("patch-base");
  if (!n) return;
  std::string variant, name = f.name;
  if (n->is_string()) {
    variant = n->as_string()->get();
  } else if (n->is_table()) {
    Table base(t.context(), *n->as_table(), t.Key("patch-base"));
    variant = base.Str("variant").value_or("");
    if (auto v = base.Str("name")) name = *v;
    base.Done();
  } else {
    t.Fail("patch-base", "expected a Variant name or { variant = \"...\", name = \"...\" }");
  }
  auto index = VariantIndex(names, variant);
  if (!index) t.Fail("patch-base", "no variant named '" + variant + "'");
  if (f.source.empty()) t.Fail("patch-base", "only a file with a source can be a patch");
  f.patch_base = PatchBaseRef{*index, name};
}

FileItem ReadFile(Table t, Context& c, const VariantNames& base_names) {
  FileItem f;
  f.key = t.path();
  ReadEntryCommon(t, f);
  auto source = t.Str("source");
  auto name = t.Str("name");
  bool no_data = f.flags & (ft::kExternal | ft::kSourceCopy);
  if (f.flags & ft::kFolderEntry) t.Fail("flags", "folders are listed under [[variant.folders]]");
  if (source) {
    f.source = c.Resolve(*source);
    std::error_code ec;
    if (!fs::is_regular_file(f.source, ec)) t.Fail("source", "no such file '" + *source + "'");
  } else if (!no_data) {
    t.Fail("source", "a file needs a source (or the flag source-copy or external)");
  }
  if (name) f.name = *name;
  else if (source) f.name = f.source.filename().string();
  else t.Fail("name", "a file without a source needs a name");
  if (auto m = t.Str("method")) {
    f.method = ParseMethod(*m);
    if (!f.method)
      t.Fail("method", "expected zlib, bzip2 or auto");
  }
  ReadTimesAndVersion(t, f);
  ReadPatchBase(t, f, base_names);
  if ((f.flags & (ft::kCheckVersion | ft::kCheckLanguage)) && !f.version_ms && f.source.empty())
    t.Fail("flags", "the version test needs a source file or a version");
  if (f.source.empty()) f.flags &= ~ft::kHasFileTimes;
  t.Done();
  return f;
}

FileItem ReadFolder(Table t) {
  FileItem f;
  f.key = t.path();
  ReadEntryCommon(t, f);
  f.flags |= ft::kFolderEntry;
  auto name = t.Str("name");
  if (!name || name->empty()) t.Fail("name", "a folder entry needs a name");
  f.name = *name;
  if (f.name.back() != '\\') f.name += '\\';
  t.Done();
  return f;
}

// [[variant.trees]]: every file below a folder, under `target` in the install folder.
void ReadTree(Table t, Context& c, Variant& v, Model& m) {
  auto source = t.Str("source");
  if (!source) t.Fail("source", "a tree needs a source folder");
  fs::path dir = c.Resolve(*source);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) t.Fail("source", "no such folder '" + *source + "'");
  std::string target = t.Str("target").value_or("");
  while (!target.empty() && target.back() == '\\') target.pop_back();
  FileItem common;
  ReadEntryCommon(t, common);
  std::optional<Method> method;
  if (auto s = t.Str("method")) {
    method = ParseMethod(*s);
    if (!method) t.Fail("method", "expected zlib, bzip2 or auto");
  }
  if (auto keep = t.Bool("keep-times")) common.keep_times = *keep;
  if (common.flags & (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy | ft::kCheckVersion | ft::kCheckLanguage))
    t.Fail("flags", "a tree takes no folder-entry, external, source-copy or version flags");
  t.Done();
  for (const fs::path& rel : ListFiles(dir)) {
    FileItem f = common;
    f.source = dir / rel;
    f.name = target.empty() ? WindowsName(rel) : target + "\\" + WindowsName(rel);
    f.method = method;
    if (f.keep_times) f.flags |= ft::kHasFileTimes;
    f.key = t.path() + "/" + rel.generic_string();
    m.where.at[f.key + ".name"] = m.where.Of(t.path() + ".source") + " (" + rel.generic_string() + ")";
    m.where.at[f.key + ".source"] = m.where.at[f.key + ".name"];
    m.where.at[f.key] = m.where.at[f.key + ".name"];
    v.files.push_back(std::move(f));
  }
}

void ReadMessages(Table t, Variant& v) {
  // Keys are MessageIds: "7.31" = "..." quoted, or unquoted 7.31 = "...", which TOML
  // reads as the table 7 holding the key 31.
  for (const std::string& group : t.KeysOf()) {
    const toml::node* n = t.Get(group);
    if (!n->is_table()) continue;
    Table sub = *t.Sub(group);
    for (const std::string& index : sub.KeysOf()) {
      auto id = ParseMessageId(group + "." + index);
      if (!id) sub.Fail(index, kMessageIdExpected);
      auto text = sub.Str(index);
      v.messages[*id] = *text;
    }
  }
  for (const std::string& id : t.KeysOf()) {
    if (t.Get(id)->is_table()) continue;
    auto message_id = ParseMessageId(id);
    if (!message_id) t.Fail(id, kMessageIdExpected);
    auto text = t.Str(id);
    if (!text) t.Fail(id, "expected a string");
    v.messages[*message_id] = *text;
  }
}

// A text of a list entry: present when `required`, and without NUL characters.
std::string ListText(Table& t, const std::string& name, bool required) {
  auto s = t.Str(name);
  if (!s && required) t.Fail(name, "this entry needs " + name);
  if (s && s->find('\0') != std::string::npos) t.Fail(name, "the text must not hold a NUL character");
  return s.value_or("");
}

uint8_t KeepExisting(Table& t, uint8_t flag) { return t.Bool("keep-existing").value_or(false) ? flag : 0; }

format::lists::IniValue ReadIniValue(Table t) {
  format::lists::IniValue v;
  v.file = ListText(t, "file", true);
  v.section = ListText(t, "section", true);
  v.key = ListText(t, "key", true);
  v.value = ListText(t, "value", true);
  if (v.file.empty()) t.Fail("file", "the INI file must not be empty");
  if (v.section.empty()) t.Fail("section", "the section must not be empty");
  if (v.key.empty()) t.Fail("key", "the key must not be empty");
  v.flags = KeepExisting(t, format::lists::kIniOnlyIfEmpty);
  t.Done();
  return v;
}

bool IsDecimal(const std::string& s) {
  size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
  return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
}

RemovedKey ReadRemovedKey(Table t) {
  RemovedKey k;
  k.root = RootCode(t, "root", 1);
  k.path = t.Str("key").value_or("");
  // The uninstaller removes the key with everything below it: never a whole root or a
  // first-level key such as "Software".
  if (k.path.empty() || k.path.front() == '\\' || k.path.back() == '\\' ||
      k.path.find('\\') == std::string::npos || k.path.find("\\\\") != std::string::npos)
    t.Fail("key", "a removed key needs a path of two levels at least, such as \"Software\\\\Vendor\"");
  t.Done();
  return k;
}

// `uninstaller = false`: none; `true` or a table: Ferry's own, or the table's image.
std::optional<UninstallerImage> ReadUninstaller(Table& variant, Context& c) {
  const toml::node* n = variant.Get("uninstaller");
  if (n->is_boolean()) {
    if (!n->as_boolean()->get()) return std::nullopt;
    return UninstallerImage{};
  }
  auto u = variant.Sub("uninstaller");
  UninstallerImage uninstaller;
  if (auto image = u->Str("image")) {
    uninstaller.image = c.Resolve(*image);
    std::error_code ec;
    if (!fs::is_regular_file(uninstaller.image, ec)) u->Fail("image", "no such file '" + *image + "'");
  }
  if (auto name = u->Str("name")) uninstaller.name = *name;
  if (auto e = u->Strings("extensions")) uninstaller.extensions = *e;
  for (Table& k : u->Tables("registry-keys")) uninstaller.registry_keys.push_back(ReadRemovedKey(k));
  static const char* const kTextKeys[] = {"title", "question", "progress", "done", "restart", "damaged"};
  for (size_t i = 0; i < uninstaller.texts.size(); ++i)
    uninstaller.texts[i] = u->Str(kTextKeys[i]).value_or("");
  uninstaller.never_ask = u->Bool("never-ask").value_or(false);
  uninstaller.display_icon = u->Str("display-icon").value_or("");
  u->Done();
  return uninstaller;
}

format::lists::RegValue ReadRegValue(Table t) {
  format::lists::RegValue v;
  v.root = RootCode(t, "root", 1);
  v.key = ListText(t, "key", true);
  if (v.key.empty()) t.Fail("key", "the key path must not be empty");
  v.name = ListText(t, "name", false);
  for (const char* other : {"expand-string", "multi-string", "binary", "qword", "type"})
    if (t.Get(other)) t.Fail(other, "a registry value is either string = \"...\" or dword = N");
  const toml::node* string = t.Get("string");
  const toml::node* dword = t.Get("dword");
  if (!string == !dword) t.Fail("string", "a registry value needs exactly one of string and dword");
  if (string) {
    v.data = ListText(t, "string", true);
  } else if (dword->is_integer()) {
    v.data = std::to_string(*t.Int("dword", -2147483648LL, 4294967295LL));
    v.flags |= format::lists::kRegNumber;
  } else {
    v.data = ListText(t, "dword", true);
    // A text is expanded at install time; without variables it must be a number already.
    if (v.data.find('#') == std::string::npos && !IsDecimal(v.data))
      t.Fail("dword", "expected a number, or a text with variables that expands to one");
    v.flags |= format::lists::kRegNumber;
  }
  v.flags |= KeepExisting(t, format::lists::kRegOnlyIfEmpty);
  t.Done();
  return v;
}

format::lists::FilePatch ReadFilePatch(Table t) {
  format::lists::FilePatch p;
  p.file = ListText(t, "file", true);
  if (p.file.empty()) t.Fail("file", "the patched file must not be empty");
  p.text = ListText(t, "text", true);
  if (p.text.empty()) t.Fail("text", "a patch needs a text to write");
  auto offset = t.Int("offset", 0, 0xFFFFFFFELL);
  auto after = t.Str("after");
  if (offset.has_value() == after.has_value())
    t.Fail("offset", "a patch needs exactly one of offset (a byte position) and after (a text to find)");
  if (offset) {
    p.offset = uint32_t(*offset);
  } else {
    if (after->empty()) t.Fail("after", "the text to find must not be empty");
    if (after->size() > format::lists::kMaxPatternLength)
      t.Fail("after", "the text to find is longer than " +
                          std::to_string(format::lists::kMaxPatternLength) + " bytes");
    p.offset = format::lists::kPatchSearch;
    p.pattern.assign(after->begin(), after->end());
  }
  t.Done();
  return p;
}

template <class T, class Read>
std::vector<T> ReadList(Table& t, const std::string& name, Read read);

// The program of an association: an installed file of the install folder by its name,
// or a path with variables.
std::string AssociatedProgram(Table& t, const Variant& v) {
  std::string program = ListText(t, "program", true);
  for (const FileItem& f : v.files) {
    if (FoldedName(f.name) == FoldedName(program) &&
        (f.destination == format::file_table::kDestInstallFolder ||
         f.destination == format::file_table::kDestInstallFolderBase))
      return "#InstallDir#\\" + program;
  }
  if (program.find('#') == std::string::npos && program.find(':') == std::string::npos)
    t.Fail("program", "'" + program + "' is neither an installed file of the install folder nor a path with variables");
  return program;
}

Association ReadAssociation(Table t, const Variant& v) {
  Association a;
  a.extension = ListText(t, "extension", true);
  if (!a.extension.empty() && a.extension[0] == '.') a.extension.erase(0, 1);
  if (a.extension.empty() || a.extension.find_first_of("\\/.: ") != std::string::npos)
    t.Fail("extension", "an extension is one word without dots, slashes or blanks (\"hello\")");
  a.type = ListText(t, "type", true);
  if (a.type.empty() || a.type.find('\\') != std::string::npos || a.type[0] == '.')
    t.Fail("type", "the file type needs a name without backslashes (\"Hello.Document\")");
  if (format::uninstaller_data::IsSharedClassKey(a.type.data(), a.type.size()))
    t.Fail("type", "'" + a.type + "' is a key Windows shares between all programs; name the product's own type");
  a.description = ListText(t, "description", false);
  a.program = AssociatedProgram(t, v);
  a.arguments = ListText(t, "arguments", false);
  if (auto icon = t.Int("icon-index", 0, 65535)) a.icon_index = int(*icon);
  t.Done();
  return a;
}

template <class T, class Read>
std::vector<T> ReadList(Table& t, const std::string& name, Read read) {
  std::vector<T> out;
  for (Table& e : t.Tables(name)) out.push_back(read(e));
  if (out.size() > 0xFFFF) t.Fail(name, "at most 65535 entries");
  return out;
}

Variant ReadVariant(Table t, Context& c, Model& m, const VariantNames& names, bool* pages_given) {
  Variant v;
  v.product_name = m.product;
  v.default_folder = "#Program Files#\\" + m.product;
  if (auto s = t.Str("name")) v.variant_name = *s;
  if (auto s = t.Str("product-name")) v.product_name = *s;
  v.flags = Bits(t, "flags", VariantFlagNames(), v.flags);
  v.flags2 = Bits(t, "flags2", VariantFlag2Names(), v.flags2);
  if (auto s = t.Str("folder")) v.default_folder = *s;
  if (auto r = t.Sub("folder-registry")) {
    v.folder_key_root = RootCode(*r, "root", 2);
    v.folder_key_path = r->Str("key").value_or("");
    v.folder_value_name = r->Str("value").value_or("");
    if (v.folder_key_path.empty()) r->Fail("key", "the remembered-folder registry location needs a key");
    r->Done();
  }
  if (auto r = t.Sub("folder-ini")) {
    v.folder_ini_file = r->Str("file").value_or("");
    v.folder_ini_section = r->Str("section").value_or("");
    v.folder_ini_key = r->Str("key").value_or("");
    if (v.folder_ini_file.empty() || v.folder_ini_section.empty() || v.folder_ini_key.empty())
      r->Fail("file", "the remembered-folder INI location needs file, section and key");
    r->Done();
  }
  *pages_given = t.Get("pages") != nullptr;
  if (*pages_given) v.pages = Pages(t, "pages");
  if (auto msgs = t.Sub("messages")) ReadMessages(*msgs, v);
  if (t.Get("license")) v.messages.try_emplace({2, 3}, LicenseText(t, "license", c));
  if (t.Get("uninstaller")) v.uninstaller = ReadUninstaller(t, c);
  if (auto from = t.Str("patch-from")) {
    auto index = VariantIndex(names, *from);
    if (!index) t.Fail("patch-from", "no variant named '" + *from + "'");
    v.patch_from = *index;
  }
  for (Table& f : t.Tables("files")) v.files.push_back(ReadFile(f, c, names));
  for (Table& f : t.Tables("folders")) v.files.push_back(ReadFolder(f));
  for (Table& f : t.Tables("trees")) ReadTree(f, c, v, m);
  v.ini = ReadList<format::lists::IniValue>(t, "ini", ReadIniValue);
  v.registry = ReadList<format::lists::RegValue>(t, "registry", ReadRegValue);
  v.patches = ReadList<format::lists::FilePatch>(t, "patches", ReadFilePatch);
  for (Table& a : t.Tables("associations")) AddAssociation(ReadAssociation(a, v), v);
  t.Done();
  return v;
}


}  // namespace

std::optional<Method> ParseMethod(const std::string& name) {
  if (name == "zlib") return Method::kZlib;
  if (name == "bzip2") return Method::kBzip2;
  if (name == "auto") return Method::kAuto;
  return std::nullopt;
}

Model ParseManifest(const std::string& text, const std::string& name, const fs::path& base_dir) {
  toml::table doc;
  try {
    doc = toml::parse(text, name);
  } catch (const toml::parse_error& e) {
    throw ManifestError(name + ":" + std::to_string(e.source().begin.line) + ": " +
                        std::string(e.description()));
  }
  Model m;
  Context c(name, base_dir, &m.where);
  Table root(c, doc, "");
  auto product = root.Sub("product");
  if (!product) throw ManifestError(name + ":1: product: the manifest needs a [product] table");
  auto product_name = product->Str("name");
  if (!product_name || product_name->empty()) product->Fail("name", "the product needs a name");
  m.product = *product_name;
  m.title = product->Str("title").value_or(m.product);
  m.version = product->Str("version").value_or("");
  m.publisher = product->Str("publisher").value_or("");
  std::optional<std::string> license;
  if (product->Get("license")) license = LicenseText(*product, "license", c);
  product->Done();
  PictureShelf shelf{m, {}};
  if (auto pkg = root.Sub("package")) {
    if (auto v = pkg->Int("volume-size", 0, 0xFFFFFFFFll)) m.volume_size = uint64_t(*v);
    if (auto v = pkg->Strings("side-bitmaps"))
      for (size_t i = 0; i < v->size(); ++i)
        shelf.Add(c, (*v)[i], m.where.Of("package.side-bitmaps") + "[" + std::to_string(i) + "]", false);
    if (auto v = pkg->Str("method")) {
      auto method = ParseMethod(*v);
      if (!method) pkg->Fail("method", "expected zlib, bzip2 or auto");
      m.default_method = method;
    }
    pkg->Done();
  }
  if (auto setup = root.Sub("setup")) ReadSetup(*setup, m, shelf);
  if (auto style = root.Sub("title-style")) ReadTitleStyle(*style, m.title_style);
  auto variants = root.Tables("variant");
  if (variants.empty()) throw ManifestError(name + ":1: variant: the manifest needs at least one [[variant]]");
  std::vector<bool> pages_given;
  VariantNames names;  // a patch base may name a Variant before or after its own
  for (size_t i = 0; i < variants.size(); ++i) {
    const toml::node* n = variants[i].Get("name");
    names.push_back(n && n->is_string() ? n->as_string()->get() : Variant().variant_name);
  }
  for (size_t i = 0; i < variants.size(); ++i) {
    if (i == 16) variants[i].Fail("name", "a Package holds at most 16 variants");
    bool given = false;
    m.variants.push_back(ReadVariant(variants[i], c, m, names, &given));
    pages_given.push_back(given);
  }
  std::map<std::pair<int, int>, std::string> control_texts;
  if (auto layouts = root.Sub("layouts")) ReadLayouts(*layouts, m, shelf, control_texts);
  ReadBackgrounds(root, c, m);
  for (size_t i = 0; i < m.variants.size(); ++i) {
    Variant& v = m.variants[i];
    // A variant's own messages win over control texts, and both over the licence file.
    for (const auto& [id, text] : control_texts) v.messages.try_emplace(id, text);
    if (license) v.messages.try_emplace({2, 3}, *license);
    if (!pages_given[i]) v.pages = DefaultPages(v, m.product, m.variants.size());
  }
  root.Done();
  try {
    FinishModel(m);
  } catch (const ModelError& e) {
    throw ManifestError(e.what());
  }
  return m;
}

Model ReadManifest(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ManifestError(path.string() + ": cannot read the manifest");
  std::stringstream text;
  text << in.rdbuf();
  return ParseManifest(text.str(), path.string(), path.parent_path());
}

}  // namespace ferry::builder
