// [[variant.files]], [[variant.folders]] and [[variant.trees]]: FileTable entries, with
// what they share (destination, flags, shortcuts), their times and version, and the
// base a file may be stored as a patch against.
#include "builder/dir_source.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/manifest_sections.h"
#include "builder/windows_names.h"
#include "format/file_table.h"

namespace ferry::builder::manifest {
namespace {

namespace fs = std::filesystem;
namespace ft = format::file_table;

// Shared by files, folders and trees. A field whose key is absent keeps what the FileItem held
// before, so callers can set up f first and add their own flags afterwards.
void ReadEntryCommon(Table& t, FileItem& f) {
  // Fail must not return: the code is dereferenced right after the test, here and in the other
  // readers.
  if (auto v = t.Str("destination")) {
    auto code = Lookup(DestinationNames(), *v);
    if (!code)
      t.Fail("destination",
             "unknown destination '" + *v + "' (known: " + NameList(DestinationNames()) + ")");
    f.destination = *code;
  }
  if (auto v = t.Str("folder")) {
    f.custom_folder = *v;
    // A folder alone implies the custom destination. With a destination beside it, that one must
    // be custom too, so folder = "C:\Data" passes alone but fails next to any other destination.
    if (!t.Get("destination")) f.destination = ft::kDestCustom;
    else if (f.destination != ft::kDestCustom)
      t.Fail("folder", "a folder needs destination = \"custom\"");
  }
  uint32_t flags = Bits(t, "flags", EntryFlagNames(), 0);
  uint32_t systems = Bits(t, "systems", SystemNames(), ft::kSystemMask);
  // The system bits are cleared before the new set goes in; with a plain OR, a manifest could add
  // systems to the preset ones but never take one away.
  f.flags = (f.flags & ~ft::kSystemMask) | flags | systems;
  // The event is a small number kept in its own bits of the flags. It is ORed in, so 0 leaves the
  // flags as they are.
  if (auto v = t.Int("event", 0, 4)) f.flags |= uint32_t(*v) << ft::kEventShift;
  if (auto v = t.Int("icon-index", 0, 0xFFFF)) f.icon_index = uint16_t(*v);
  // The position of a key here is its index in shortcut_items, and the loop below counts to 8.
  // Moving a key changes the slot it fills, and indexes 1 and 4 must stay the two shortcut names.
  static const char* kItems[] = {
      "groups",           "group-shortcut",        "group-shortcut-args",   "group-shortcut-icon",
      "desktop-shortcut", "desktop-shortcut-args", "desktop-shortcut-icon", "run-args"};
  for (size_t i = 0; i < 8; ++i)
    if (auto v = t.Str(kItems[i])) f.shortcut_items[i] = *v;
  // Shortcut names are file names saved as they are: one without an extension would be
  // no link to Windows, so it gets ".lnk".
  for (size_t i : {size_t(1), size_t(4)}) {
    // A reference, so that the suffix lands in the entry itself: "Hello" is stored as "Hello.lnk".
    std::string& name = f.shortcut_items[i];
    if (name.empty()) continue;
    if (name.find_first_of("\\/:") != std::string::npos) {
      t.Fail(kItems[i], "a shortcut name is a file name, without folders");
    } else if (name.find('.') == std::string::npos) {
      name += ".lnk";
    }
  }
}

// Call it after ReadEntryCommon: the version step looks at the check flags that the manifest set
// there.
void ReadTimesAndVersion(Table& t, FileItem& f) {
  if (auto v = t.Bool("keep-times")) f.keep_times = *v;
  // The one time given serves as all three file times. Either this or keep-times is enough to
  // raise kHasFileTimes below.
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
    // Naming a version asks for the version test by itself, unless the flags already chose a test,
    // which then stands.
    if (!(f.flags & (ft::kCheckVersion | ft::kCheckLanguage))) f.flags |= ft::kCheckVersion;
  }
  if (auto v = t.Int("language", 0, 0xFFFF)) f.language = uint32_t(*v);
}

// patch-base = "VARIANT" or { variant = "VARIANT", name = "NAME" } (the name defaults
// to the file's own).
void ReadPatchBase(Table& t, FileItem& f, const VariantNames& names) {
  const toml::node* n = t.Get("patch-base");
  if (!n) return;
  // The name starts as the file's own, so ReadFile must have settled f.name before it calls this.
  std::string variant, name = f.name;
  if (n->is_string()) {
    variant = n->as_string()->get();
  } else if (n->is_table()) {
    // The inner table gets the full key as its path, so errors inside it still name the file entry
    // they belong to.
    Table base(t.context(), *n->as_table(), t.Key("patch-base"));
    variant = base.Str("variant").value_or("");
    if (auto v = base.Str("name")) name = *v;
    base.Done();
  } else {
    t.Fail("patch-base", "expected a Variant name or { variant = \"...\", name = \"...\" }");
  }
  // The base is stored as an index into the Variant names, so names must list the Variants in the
  // order that index is later used with.
  auto index = VariantIndex(names, variant);
  if (!index) t.Fail("patch-base", "no variant named '" + variant + "'");
  if (f.source.empty()) t.Fail("patch-base", "only a file with a source can be a patch");
  f.patch_base = PatchBaseRef{*index, name};
}

}  // namespace

// The order matters: the common part sets the flags that decide whether a source is needed, and
// the name must be known before the patch base is read.
FileItem ReadFile(Table t, Context& c, const VariantNames& base_names) {
  FileItem f;
  f.key = t.path();
  ReadEntryCommon(t, f);
  auto source = t.Str("source");
  auto name = t.Str("name");
  // External and source-copy files carry no data in the Package, so they alone may leave out the
  // source; they then need a name.
  bool no_data = f.flags & (ft::kExternal | ft::kSourceCopy);
  if (f.flags & ft::kFolderEntry) t.Fail("flags", "folders are listed under [[variant.folders]]");
  if (source) {
    f.source = c.Resolve(*source);
    // With an error code the test answers false instead of throwing, so a path that can't be
    // examined is reported under its key as well.
    std::error_code ec;
    if (!fs::is_regular_file(f.source, ec)) t.Fail("source", "no such file '" + *source + "'");
  } else if (!no_data) {
    t.Fail("source", "a file needs a source (or the flag source-copy or external)");
  }
  // Without a name the last part of the source is used: "bin/app.exe" installs as "app.exe".
  if (name) f.name = *name;
  else if (source) f.name = f.source.filename().string();
  else t.Fail("name", "a file without a source needs a name");
  if (auto m = t.Str("method")) {
    f.method = ParseMethod(*m);
    if (!f.method) t.Fail("method", "expected zlib, bzip2, lzma or auto");
  }
  ReadTimesAndVersion(t, f);
  ReadPatchBase(t, f, base_names);
  if ((f.flags & (ft::kCheckVersion | ft::kCheckLanguage)) && !f.version_ms && f.source.empty())
    t.Fail("flags", "the version test needs a source file or a version");
  // Without a source there is no file to take times from. This comes after ReadTimesAndVersion,
  // which may just have raised the flag.
  if (f.source.empty()) f.flags &= ~ft::kHasFileTimes;
  t.Done();
  return f;
}

// A folder is a FileItem without a source, told apart by kFolderEntry and by a name that ends in
// one backslash: "Data" and "Data\" both become "Data\".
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

// Expands the tree while the manifest is read: each file found becomes a FileItem of its own at
// the end of v.files, as if it had been listed.
void ReadTree(Table t, Context& c, Variant& v, Model& m) {
  auto source = t.Str("source");
  if (!source) t.Fail("source", "a tree needs a source folder");
  fs::path dir = c.Resolve(*source);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) t.Fail("source", "no such folder '" + *source + "'");
  std::string target = t.Str("target").value_or("");
  while (!target.empty() && target.back() == '\\') target.pop_back();
  // Destination, flags and shortcuts are read once into this pattern, which is copied for each
  // file; source, name, method and key are then set per file.
  FileItem common;
  ReadEntryCommon(t, common);
  std::optional<Method> method;
  if (auto s = t.Str("method")) {
    method = ParseMethod(*s);
    if (!method) t.Fail("method", "expected zlib, bzip2, lzma or auto");
  }
  if (auto keep = t.Bool("keep-times")) common.keep_times = *keep;
  // These flags describe single entries or files without data, while each file of a tree has a
  // source and takes its name from the folder.
  if (common.flags &
      (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy | ft::kCheckVersion | ft::kCheckLanguage))
    t.Fail("flags", "a tree takes no folder-entry, external, source-copy or version flags");
  t.Done();
  for (const fs::path& rel : ListFiles(dir)) {
    FileItem f = common;
    f.source = dir / rel;
    // With target "docs", the file "a.txt" gets the name "docs\a.txt". The trailing backslashes
    // were stripped above so that the separator isn't doubled.
    f.name = target.empty() ? WindowsName(rel) : target + "\\" + WindowsName(rel);
    f.method = method;
    if (f.keep_times) f.flags |= ft::kHasFileTimes;
    // The key joins the tree's path and the file's relative path, which keeps it distinct for each
    // file of the tree.
    f.key = t.path() + "/" + rel.generic_string();
    // No line of the manifest holds this key, so its position is made up from the tree's source
    // line plus the file in brackets. Later errors about one file then lead to the tree that
    // brought it in.
    m.where.at[f.key + ".name"] =
        m.where.Of(t.path() + ".source") + " (" + rel.generic_string() + ")";
    m.where.at[f.key + ".source"] = m.where.at[f.key + ".name"];
    m.where.at[f.key] = m.where.at[f.key + ".name"];
    v.files.push_back(std::move(f));
  }
}

}  // namespace ferry::builder::manifest
