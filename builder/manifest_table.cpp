/*
 * Reads typed values out of parsed TOML tables and reports mistakes as a ManifestError with file,
 * line and key. The typed readers go through Table::Get, which marks a key as asked for and
 * records its position in the shared Locations. Table::Done then refuses the keys that were not
 * asked for, so it has to come after the last read, optional keys included. Sub and Tables hand
 * out child tables with used sets of their own, and each of these needs its own Done. The free
 * functions build on these readers and map names and texts to the model's numbers.
 */
#include "builder/manifest_table.h"

#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/manifest_paths.h"
#include "format/registry_view.h"

namespace ferry::builder::manifest {

namespace fs = std::filesystem;

std::string Context::Where(const toml::node& node, const std::string& key) const {
  return file_ + ":" + std::to_string(node.source().begin.line) + ": " + key;
}

void Context::Fail(const toml::node& node, const std::string& key, const std::string& why) const {
  throw ManifestError(Where(node, key) + ": " + why);
}

// Keyed by the full name, so asking for the same key again just writes the same position once
// more.
void Context::Note(const toml::node& node, const std::string& key) {
  where_->at[key] = Where(node, key);
}

fs::path Context::Resolve(const std::string& p) const { return ResolveManifestPath(base_, p); }

const toml::node* Table::Get(const std::string& name) {
  // Marked before the lookup, even when the key is absent, and a reader that later fails on the
  // type has marked it too.
  used_.insert(name);
  const toml::node* n = t_.get(name);
  if (n) c_.Note(*n, Key(name));
  return n;
}

std::optional<std::string> Table::Str(const std::string& name) {
  const toml::node* n = Get(name);
  if (!n) return std::nullopt;
  if (!n->is_string()) c_.Fail(*n, Key(name), "expected a string");
  return n->as_string()->get();
}

std::optional<int64_t> Table::Int(const std::string& name, int64_t lo, int64_t hi) {
  const toml::node* n = Get(name);
  if (!n) return std::nullopt;
  if (!n->is_integer()) c_.Fail(*n, Key(name), "expected an integer");
  int64_t v = n->as_integer()->get();
  if (v < lo || v > hi)
    c_.Fail(
        *n, Key(name),
        std::to_string(v) + " is out of range " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

std::optional<bool> Table::Bool(const std::string& name) {
  const toml::node* n = Get(name);
  if (!n) return std::nullopt;
  if (!n->is_boolean()) c_.Fail(*n, Key(name), "expected true or false");
  return n->as_boolean()->get();
}

std::optional<std::vector<std::string>> Table::Strings(const std::string& name) {
  const toml::node* n = Get(name);
  if (!n) return std::nullopt;
  if (!n->is_array()) c_.Fail(*n, Key(name), "expected an array of strings");
  std::vector<std::string> out;
  for (const toml::node& item : *n->as_array()) {
    // Reports at the item, so in an array over several lines the message gives the line of the
    // wrong element.
    if (!item.is_string()) c_.Fail(item, Key(name), "expected an array of strings");
    out.push_back(item.as_string()->get());
  }
  return out;
}

// The child refers to the node inside the parsed document instead of copying it, so the document
// must outlive each Table made from it.
std::optional<Table> Table::Sub(const std::string& name) {
  const toml::node* n = Get(name);
  if (!n) return std::nullopt;
  if (!n->is_table()) c_.Fail(*n, Key(name), "expected a table");
  return Table(c_, *n->as_table(), Key(name));
}

std::vector<Table> Table::Tables(const std::string& name) {
  std::vector<Table> out;
  const toml::node* n = Get(name);
  if (!n) return out;
  // The array-of-tables test is false for an empty array, so `files = []` is let through on its
  // own and yields no tables.
  if (!n->is_array_of_tables() && !(n->is_array() && n->as_array()->empty()))
    c_.Fail(*n, Key(name), "expected an array of tables ([[" + Key(name) + "]])");
  size_t i = 0;
  for (const toml::node& item : *n->as_array()) {
    // Indexes count from 0: the third [[variant.files]] of the first variant becomes
    // "variant[0].files[2]". Noting it gives the entry itself a position, besides those of its
    // keys.
    std::string key = Key(name) + "[" + std::to_string(i++) + "]";
    c_.Note(item, key);
    out.emplace_back(c_, *item.as_table(), key);
  }
  return out;
}

void Table::Done() const {
  for (auto&& [k, v] : t_)
    if (!used_.count(std::string(k.str()))) c_.Fail(v, Key(std::string(k.str())), "unknown key");
}

// An absent key has no position, so the message then points at the table and names its path; this
// is how a missing required key is reported.
void Table::Fail(const std::string& name, const std::string& why) const {
  const toml::node* n = t_.get(name);
  c_.Fail(n ? *n : static_cast<const toml::node&>(t_), n ? Key(name) : path_, why);
}

std::vector<std::string> Table::KeysOf() const {
  std::vector<std::string> keys;
  for (auto&& [k, v] : t_) keys.push_back(std::string(k.str()));
  return keys;
}

// An empty list is not an absent key: `flags = []` returns 0 and so clears the defaults, while
// leaving the key out returns `def`.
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

uint32_t NamedBits(Table& t, const std::string& name, std::span<const Named> names) {
  const toml::node* n = t.Get(name);
  if (n->is_integer()) return uint32_t(*t.Int(name, 0, 0xFFFFFFFFll));
  if (!n->is_array()) t.Fail(name, "expected a list of names (or a number)");
  uint32_t bits = 0;
  for (const toml::node& item : *n->as_array()) {
    // A number outside 32 bits does not match here and falls to the string test below, which
    // refuses it.
    if (item.is_integer() && item.as_integer()->get() >= 0 &&
        item.as_integer()->get() <= 0xFFFFFFFFll) {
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

std::optional<uint32_t> Color(Table& t, const std::string& name) {
  const toml::node* n = t.Get(name);
  if (!n) return std::nullopt;
  if (n->is_integer()) {
    int64_t v = n->as_integer()->get();
    // -1 is let in beside the unsigned 32-bit range because the cast turns it into 0xFFFFFFFF, the
    // same value as "system".
    if (v < -1 || v > 0xFFFFFFFFll) t.Fail(name, "not a COLORREF value");
    return uint32_t(v);
  }
  if (n->is_string()) {
    std::string s = n->as_string()->get();
    if (s == "system") return 0xFFFFFFFFu;
    // Exactly seven characters, with six hex digits after the '#', so the stoul below can neither
    // throw nor overflow.
    if (s.size() == 7 && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      uint32_t rgb = uint32_t(std::stoul(s.substr(1), nullptr, 16));
      // A COLORREF holds red in its lowest byte, so red and blue change places: "#102030" is read
      // as 0x102030 and returned as 0x302010.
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

uint32_t RootCodeWithView(Table& t, uint32_t def, Architecture architecture) {
  uint32_t root = RootCode(t, "root", def);
  auto view = t.Str("view");
  if (!view) return root | RegistryView(architecture);
  // The 32-bit view is the root code with no view bit added, and a Package of either width may ask
  // for it.
  if (*view == "32") return root;
  if (*view != "64") t.Fail("view", "expected \"32\" or \"64\", not '" + *view + "'");
  if (!Is64Bit(architecture))
    t.Fail("view",
           "only a 64-bit Package (architecture = \"x64\", \"x64-only\" or \"arm64\") "
           "writes to the 64-bit registry view");
  return root | format::kRootView64;
}

std::vector<uint8_t> Pages(Table& t, const std::string& name) {
  std::vector<uint8_t> kinds;
  // Strings returns nothing for an absent key, and the dereference relies on the caller having
  // tested for it.
  std::vector<std::string> names = *t.Strings(name);
  for (const std::string& s : names) {
    auto v = Lookup(PageNames(), s);
    if (!v) t.Fail(name, "unknown page '" + s + "' (known: " + NameList(PageNames()) + ")");
    kinds.push_back(uint8_t(*v));
  }
  return kinds;
}

std::string ListText(Table& t, const std::string& name, bool required) {
  auto s = t.Str(name);
  // Tests presence, not content: a required text written as "" passes. An optional one left out
  // comes back as "" as well, so callers can't tell the two apart.
  if (!s && required) t.Fail(name, "this entry needs " + name);
  if (s && s->find('\0') != std::string::npos)
    t.Fail(name, "the text must not hold a NUL character");
  return s.value_or("");
}

uint64_t FileTime(Table& t, const std::string& name) {
  const toml::node* n = t.Get(name);
  // A date without a time, or a time alone, is another TOML type and is refused here.
  if (!n->is_date_time()) t.Fail(name, "expected a date and time such as 2024-05-01T12:00:00Z");
  toml::date_time dt = n->as_date_time()->get();
  // Days from civil (proleptic Gregorian), then seconds since 1970, UTC.
  int y = dt.date.year, mo = dt.date.month, d = dt.date.day;
  // Counts the year from March, so that a leap day falls at its end: January and February belong
  // to the year before.
  y -= mo <= 2;
  int era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = unsigned(y - era * 400);
  unsigned doy = (153 * unsigned(mo + (mo > 2 ? -3 : 9)) + 2) / 5 + unsigned(d) - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01, and 146097 the days of a 400-year
  // era. For 2024-05-01: era 5, yoe 24, doy 61, doe 8827, so 730485 + 8827 - 719468 = 19844 days.
  int64_t days = int64_t(era) * 146097 + int64_t(doe) - 719468;
  int64_t secs = days * 86400 + dt.time.hour * 3600 + dt.time.minute * 60 + dt.time.second;
  // The offset is local time minus UTC, so it is subtracted: 12:00+02:00 has 120 minutes and
  // becomes 10:00 UTC. A time written without an offset is taken as UTC.
  if (dt.offset) secs -= int64_t(dt.offset->minutes) * 60;
  return FileTimeFromUnix(secs, dt.time.nanosecond);
}

}  // namespace ferry::builder::manifest
