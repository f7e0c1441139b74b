// [[variant]]: a VariantTable's settings, its page sequence, [variant.messages], its
// uninstaller, and the entries and lists of the files that follow it
// (manifest_files.cpp, manifest_lists.cpp, manifest_associations.cpp).
#include <algorithm>
#include <cstdio>

#include "builder/associations.h"
#include "builder/manifest.h"
#include "builder/manifest_sections.h"
#include "builder/messages/text_set.h"
#include "builder/names.h"
#include "builder/texts.h"

namespace ferry::builder::manifest {
namespace {

namespace fs = std::filesystem;

std::string JoinCodes(const std::vector<std::string>& codes) {
  std::string list;
  for (const std::string& code : codes) list += (list.empty() ? "" : ", ") + code;
  return list;
}

constexpr const char kMessageIdExpected[] =
    "a message key is a MessageId such as \"7.31\" (groups 0 to 12)";

// "g.i": message group g (0 to 12) and text index i (0 to 65535).
std::optional<std::pair<int, int>> ParseMessageId(const std::string& text) {
  int g = -1, i = -1;
  char extra;
  // The extra %c catches trailing text: "7.31" fills two fields and passes, "7.31x" fills three
  // and "7" one, and both are refused.
  if (std::sscanf(text.c_str(), "%d.%d%c", &g, &i, &extra) != 2) return std::nullopt;
  if (g < 0 || g >= kMessageGroupCount || i < 0 || i > 0xFFFF) return std::nullopt;
  return std::pair{g, i};
}

// Tells a message group's table, such as 7, from a language's table, such as "de", inside
// [variant.messages].
bool IsNumber(const std::string& key) {
  return !key.empty() && key.find_first_not_of("0123456789") == std::string::npos;
}

// Keys are MessageIds: "7.31" = "..." quoted, or unquoted 7.31 = "...", which TOML
// reads as the table 7 holding the key 31.
void ReadOverrides(Table& t, MessageOverrides& out) {
  // First the tables that unquoted keys make, then the quoted keys. Both write to the same map, so
  // a text given in both spellings ends as the quoted one.
  for (const std::string& group : t.KeysOf()) {
    const toml::node* n = t.Get(group);
    // Tables with other names are passed over here, as they are in the loop below; in
    // [variant.messages] they are languages, which ReadMessages takes up after this call.
    if (!n->is_table() || !IsNumber(group)) continue;
    Table sub = *t.Sub(group);
    for (const std::string& index : sub.KeysOf()) {
      // Puts the two halves together again: table "7" with key "31" gives "7.31" and the id {7,
      // 31}, so both spellings meet the same range check.
      auto id = ParseMessageId(group + "." + index);
      if (!id) sub.Fail(index, kMessageIdExpected);
      auto text = sub.Str(index);
      // The index came from KeysOf, so the key exists, and Str has either returned its text or
      // thrown.
      out[*id] = *text;
    }
  }
  for (const std::string& id : t.KeysOf()) {
    if (t.Get(id)->is_table()) continue;
    auto message_id = ParseMessageId(id);
    if (!message_id) t.Fail(id, kMessageIdExpected);
    auto text = t.Str(id);
    if (!text) t.Fail(id, "expected a string");
    out[*message_id] = *text;
  }
}

// [variant.messages] holds the first language's texts; [variant.messages.CODE] a
// language's of `[product] languages`.
void ReadMessages(Table t, Variant& v, const Model& m) {
  ReadOverrides(t, v.messages);
  for (const std::string& code : t.KeysOf()) {
    if (!t.Get(code)->is_table() || IsNumber(code)) continue;
    const messages::TextSet* set = messages::FindTextSet(code);
    // Searches for the code of the text set that was found, not for the key as typed, and stores
    // under the entry of m.languages. A code without a text set ends in the same error as one that
    // the product does not list.
    auto listed = set ? std::find(m.languages.begin(), m.languages.end(), set->code) : m.languages.end();
    if (listed == m.languages.end())
      t.Fail(code, "'" + code + "' is not a language of the Package (product.languages: " +
                       JoinCodes(m.languages) + ")");
    Table sub = *t.Sub(code);
    ReadOverrides(sub, v.language_overrides[*listed]);
  }
}

// The root defaults to 1 (HKCU), unlike the folder and installed-product keys, which default to 2
// (HKLM).
RemovedKey ReadRemovedKey(Table t, Architecture architecture) {
  RemovedKey k;
  k.root = RootCodeWithView(t, 1, architecture);
  k.path = t.Str("key").value_or("");
  // The uninstaller removes the key with everything below it: never a whole root or a
  // first-level key such as "Software".
  if (k.path.empty() || k.path.front() == '\\' || k.path.back() == '\\' ||
      k.path.find('\\') == std::string::npos || k.path.find("\\\\") != std::string::npos)
    t.Fail("key",
           "a removed key needs a path of two levels at least, such as \"Software\\\\Vendor\"");
  t.Done();
  return k;
}

// `uninstaller = false`: none; `true` or a table: Ferry's own, or the table's image.
std::optional<UninstallerImage> ReadUninstaller(Table& variant, Context& c,
                                                Architecture architecture) {
  // The caller has tested that the key is there, so `n` is not null. A value that is neither a
  // boolean nor a table fails in Sub below.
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
    // The error_code form keeps a file system error from throwing its own exception: it counts as
    // "no such file" and is reported with the manifest's line.
    if (!fs::is_regular_file(uninstaller.image, ec))
      u->Fail("image", "no such file '" + *image + "'");
  }
  if (auto name = u->Str("name")) uninstaller.name = *name;
  if (auto e = u->Strings("extensions")) uninstaller.extensions = *e;
  for (Table& k : u->Tables("registry-keys"))
    uninstaller.registry_keys.push_back(ReadRemovedKey(k, architecture));
  // In the order of uninstaller.texts, index by index; a key moved here would put its text in
  // another's place. Texts left out are stored as "".
  static const char* const kTextKeys[] = {"title", "question", "progress",
                                          "done",  "restart",  "damaged"};
  for (size_t i = 0; i < uninstaller.texts.size(); ++i)
    uninstaller.texts[i] = u->Str(kTextKeys[i]).value_or("");
  uninstaller.never_ask = u->Bool("never-ask").value_or(false);
  uninstaller.display_icon = u->Str("display-icon").value_or("");
  u->Done();
  return uninstaller;
}

// Takes defaults from the product first, then lets keys replace them, so `m` must hold the
// product's name, scope, languages and architecture before the call. `names` holds the names of
// all variants, later ones included, and `pages_given` must not be null.
Variant ReadVariant(Table t, Context& c, Model& m, const VariantNames& names, bool* pages_given) {
  Variant v;
  v.product_name = m.product;
  // Built from the Package's product name; a `product-name` set for this variant does not change
  // the folder, which takes `folder` for that.
  v.default_folder = DefaultInstallFolder(m.scope, m.product);
  if (auto s = t.Str("name")) v.variant_name = *s;
  if (auto s = t.Str("product-name")) v.product_name = *s;
  v.flags = Bits(t, "flags", VariantFlagNames(), v.flags);
  v.flags2 = Bits(t, "flags2", VariantFlag2Names(), v.flags2);
  if (auto s = t.Str("folder")) v.default_folder = *s;
  if (auto r = t.Sub("folder-registry")) {
    v.folder_key_root = RootCode(*r, "root", 2) | RegistryView(m.architecture);
    v.folder_key_path = r->Str("key").value_or("");
    v.folder_value_name = r->Str("value").value_or("");
    if (v.folder_key_path.empty())
      r->Fail("key", "the remembered-folder registry location needs a key");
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
  if (auto msgs = t.Sub("messages")) ReadMessages(*msgs, v, m);
  // try_emplace keeps an existing entry, so a text for "2.3" in [variant.messages] wins over the
  // licence file. This works because the messages are read first; the file is still read and can
  // still fail.
  if (t.Get("license")) v.messages.try_emplace({2, 3}, LicenseText(t, "license", c));
  if (t.Get("uninstaller")) v.uninstaller = ReadUninstaller(t, c, m.architecture);
  if (auto from = t.Str("patch-from")) {
    auto index = VariantIndex(names, *from);
    if (!index) t.Fail("patch-from", "no variant named '" + *from + "'");
    // Stored as an index into the manifest's order of variants, which is also the order in which
    // ReadVariants fills m.variants.
    v.patch_from = *index;
  }
  for (Table& f : t.Tables("files")) v.files.push_back(ReadFile(f, c, names));
  for (Table& f : t.Tables("folders")) v.files.push_back(ReadFolder(f));
  for (Table& f : t.Tables("trees")) ReadTree(f, c, v, m);
  v.ini = ReadList<format::lists::IniValue>(t, "ini", ReadIniValue);
  v.registry = ReadList<format::lists::RegValue>(
      t, "registry", [&](Table& e) { return ReadRegValue(e, m.architecture); });
  v.patches = ReadList<format::lists::FilePatch>(t, "patches", ReadFilePatch);
  // Comes after files, folders and trees because ReadAssociation looks at the files of `v`, and
  // after the three lists, whose assignments would replace what was put in them before.
  for (Table& a : t.Tables("associations"))
    AddAssociation(ReadAssociation(a, v), RegistryView(m.architecture), v);
  t.Done();
  return v;
}

}  // namespace

// Returns the first match, so when two variants share a name a reference leads to the earlier one.
std::optional<size_t> VariantIndex(const VariantNames& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return i;
  return std::nullopt;
}

// Two passes: the first gathers the names, the second reads each table in full with that list at
// hand. The returned flags run parallel to the tables.
std::vector<bool> ReadVariants(Table& root, Context& c, Model& m) {
  auto variants = root.Tables("variant");
  if (variants.empty())
    throw ManifestError(c.file() + ":1: variant: the manifest needs at least one [[variant]]");
  std::vector<bool> pages_given;
  VariantNames names;  // a patch base may name a Variant before or after its own
  for (size_t i = 0; i < variants.size(); ++i) {
    const toml::node* n = variants[i].Get("name");
    // An unnamed variant is listed under the default name that ReadVariant will leave it with,
    // which keeps the indexes in step. A name of the wrong type also gets the default for now and
    // fails in ReadVariant's own Str.
    names.push_back(n && n->is_string() ? n->as_string()->get() : Variant().variant_name);
  }
  for (size_t i = 0; i < variants.size(); ++i) {
    // Index 16 is the seventeenth variant. The check sits in the loop, so a mistake in one of the
    // first 16 is reported before the excess.
    if (i == 16) variants[i].Fail("name", "a Package holds at most 16 variants");
    bool given = false;
    m.variants.push_back(ReadVariant(variants[i], c, m, names, &given));
    pages_given.push_back(given);
  }
  return pages_given;
}

}  // namespace ferry::builder::manifest
