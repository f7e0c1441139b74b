/*
 * Completes a Model, or throws a ModelError that names the setting at fault. FinishModel drives
 * the work: it derives options, registry roots and languages, gives each variant with an
 * uninstaller a generated file entry and registry values, and then runs the setup and variant
 * checks, so the generated entries meet the same limits as the given ones. The Check functions
 * return nothing and stop at the first problem. They share the Model's `where`, which turns a key
 * such as "variant[0].pages" into the place shown in the message.
 */
#include "builder/model_check.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "builder/languages.h"
#include "builder/layouts.h"
#include "builder/look.h"
#include "builder/names.h"
#include "builder/product_record.h"
#include "builder/records.h"
#include "builder/scope_check.h"
#include "builder/text_encoding.h"
#include "builder/texts.h"
#include "builder/windows_names.h"
#include "format/file_table.h"
#include "format/lists.h"
#include "format/registry_view.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;
using format::variant_table::IsPageKind;

[[noreturn]] void Refuse(const Locations& where, const std::string& key, const std::string& why) {
  throw ModelError(where.Of(key) + ": " + why);
}

void CheckLength(const Locations& where, const std::string& key, const std::string& text,
                 size_t limit) {
  if (text.size() > limit)
    Refuse(where, key, "text of " + std::to_string(text.size()) + " characters; at most " +
                           std::to_string(limit) + " fit");
}

// Reads `uninstall_key_root` from the variant, so FinishModel must have set it before this runs. A
// number is also handed over as decimal text; kRegNumber alone tells it from a string.
format::lists::RegValue UninstallValue(const Variant& v, const std::string& name,
                                       const std::string& data, bool number = false) {
  format::lists::RegValue value;
  value.root = v.uninstall_key_root;
  value.key = UninstallKeyPath(v.product_name);
  value.name = name;
  value.data = data;
  if (number) value.flags |= format::lists::kRegNumber;
  return value;
}

// Adds up the files as they lie on disk, before any compression. Entries without a source path,
// such as the generated uninstaller entry with its inline data, count nothing.
uint64_t SourceBytes(const Variant& v) {
  uint64_t total = 0;
  for (const FileItem& f : v.files) {
    std::error_code ec;
    if (!f.source.empty()) total += std::filesystem::file_size(f.source, ec) * !ec;
  }
  return total;
}

// The installer writes DisplayName and UninstallString; the rest of what Windows' list
// of programs shows comes from the variant's registry values, written after them.
void AddUninstallEntryValues(const Model& m, Variant& v) {
  if (!v.uninstaller || v.product_name.empty() ||
      !(v.flags & format::variant_table::kRegisterUninstall)) {
    return;
  }
  // The path in QuietUninstallString is quoted because an install folder may contain spaces.
  // EstimatedSize is in KiB, rounded up: 1 byte gives (1 + 1023) / 1024 = 1, and 1025 bytes give
  // 2.
  std::vector<format::lists::RegValue> values = {
      UninstallValue(v, "QuietUninstallString", "\"#InstallDir#\\" + v.uninstaller->name + "\" /X"),
      UninstallValue(v, "InstallLocation", "#InstallDir#"),
      UninstallValue(v, "EstimatedSize", std::to_string((SourceBytes(v) + 1023) / 1024), true),
      UninstallValue(v, "NoModify", "1", true),
      UninstallValue(v, "NoRepair", "1", true),
  };
  if (!m.version.empty()) values.push_back(UninstallValue(v, "DisplayVersion", m.version));
  if (!m.publisher.empty()) values.push_back(UninstallValue(v, "Publisher", m.publisher));
  // How a later installer of the product finds this copy (the Product record's id).
  if (CarriesProductRecord(m)) values.push_back(UninstallValue(v, "FerryProductId", m.update.id));
  if (!v.uninstaller->display_icon.empty())
    values.push_back(UninstallValue(v, "DisplayIcon", v.uninstaller->display_icon));
  v.registry.insert(v.registry.begin(), values.begin(), values.end());
}

void CheckSetup(const Model& m) {
  const Locations& w = m.where;
  const Setup& s = m.setup;
  CheckLength(w, "setup.installed-key.path", s.installed_key_path, 255);
  CheckLength(w, "setup.required-file", s.required_file, kMaxPath);
  CheckLength(w, "setup.download-location", s.download_location, kMaxPath);
  CheckLength(w, "setup.font.face", s.font.face, 31);
  CheckLength(w, "title-style.font.face", m.title_style.font.face, 31);
  // The view bit is removed before the range test, so a root passes with or without it. These are
  // Windows' own handle values, not the codes 0 to 3 that folder-registry.root uses; 0 means that
  // no key is set.
  uint32_t installed_root = s.installed_key_root & ~format::kRootView64;
  if (s.installed_key_root != 0 && (installed_root < 0x80000000u || installed_root > 0x80000006u))
    Refuse(w, "setup.installed-key.root", "not a predefined registry root");
  if (s.installed_key_root != 0 && s.installed_key_path.empty())
    Refuse(w, "setup.installed-key.path", "a root needs a key path");
  if (s.frame_width <= 0 || s.frame_height <= 0 || s.button_bar_height < 0 ||
      s.button_bar_height > s.frame_height)
    Refuse(w, "setup", "the frame must be larger than its button bar");
  for (uint8_t k : s.layout_kinds)
    if (!IsPageKind(k)) Refuse(w, "setup.page-layouts", "kind " + std::to_string(k) + " has no page");
}

void CheckPages(const Model& m, const Variant& v, const std::string& key) {
  const Locations& w = m.where;
  if (v.pages.empty()) Refuse(w, key + ".pages", "a variant needs at least one page");
  if (v.pages.size() > kMaxPages)
    Refuse(w, key + ".pages", std::to_string(v.pages.size()) + " pages; at most 14 fit");
  // With no layouts listed, the variant's pages are not compared with them; once at least one is
  // listed, each page must be among them.
  const auto& layouts = m.setup.layout_kinds;
  for (uint8_t kind : v.pages) {
    if (!IsPageKind(kind)) Refuse(w, key + ".pages", "kind " + std::to_string(kind) + " has no page");
    if (!layouts.empty() && std::find(layouts.begin(), layouts.end(), kind) == layouts.end())
      Refuse(w, key + ".pages", "page '" + ValueName(PageNames(), kind) +
                                    "' has no layout (setup.page-layouts)");
  }
}

// `prefix` is "variant[0].messages" or, for a further language's, "variant[0].messages.de".
void CheckOverrides(const Model& m, const MessageOverrides& overrides, const std::string& prefix) {
  for (const auto& [id, text] : overrides) {
    std::string name = prefix + "." + std::to_string(id.first) + "." + std::to_string(id.second);
    // The id is a pair of group and number, and the number must fit in 16 bits. Both are tested
    // before MessageLimit is asked, where 0 stands for no limit.
    if (id.first < 0 || id.first >= kMessageGroupCount || id.second < 0 || id.second > 0xFFFF)
      Refuse(m.where, name, "no such MessageId (groups 0 to 12)");
    size_t limit = MessageLimit(id.first, id.second);
    if (limit) CheckLength(m.where, name, text, limit);
  }
}

void CheckMessages(const Model& m, const Variant& v, const std::string& key) {
  CheckOverrides(m, v.messages, key + ".messages");
  for (const auto& [code, overrides] : v.language_overrides)
    CheckOverrides(m, overrides, key + ".messages." + code);
}

void CheckFile(const Model& m, const FileItem& f) {
  const Locations& w = m.where;
  if (f.name.empty()) Refuse(w, f.key + ".name", "an entry needs a name");
  CheckLength(w, f.key + ".name", f.name, kMaxPath);
  if (!(f.flags & ft::kFolderEntry) && !f.name.empty() && f.name.back() == '\\')
    Refuse(w, f.key + ".name", "a file name may not end with a backslash");
  if (f.destination == ft::kDestInstallFolder && !IsSafeRelativeName(f.name))
    Refuse(w, f.key + ".name", "'" + f.name + "' must stay below the install folder");
  if (f.destination > ft::kDestMax) Refuse(w, f.key + ".destination", "no such destination");
  std::string problem = WindowsNameProblem(f.name);
  if (!problem.empty()) Refuse(w, f.key + ".name", problem);
  if (f.destination == ft::kDestCustom) {
    if (f.custom_folder.empty()) Refuse(w, f.key + ".folder", "a custom destination needs a folder");
    CheckLength(w, f.key + ".folder", f.custom_folder, kMaxPath);
  }
  if ((f.flags & ft::kDownload) &&
      (f.flags & (ft::kExternal | ft::kSourceCopy | ft::kFolderEntry) || f.kind != 0)) {
    Refuse(w, f.key + ".flags", "a downloaded part holds a file's stored data: not with "
                                "external, source-copy or on a folder");
  }
  if ((f.flags & ft::kDownload) && m.setup.download_location.empty())
    Refuse(w, f.key + ".flags", "the download flag needs setup.download-location");
  // Encodes the entry once with an empty Placement and discards the bytes, so that an entry that
  // is too long is reported under its own key.
  try {
    FileEntryBytes(f, Placement{});
  } catch (const std::length_error& e) {
    Refuse(w, f.key, std::string("the entry does not fit in 65535 bytes (") + e.what() + ")");
  }
}

// Two entries whose names differ only in letter case are one file on Windows: the
// second would silently replace the first.
void CheckOneFilePerName(const Model& m, const Variant& v) {
  // Maps destination, folder and name to the first entry found there. emplace leaves that entry in
  // place, so a clash can quote both names: "Readme.txt" and "README.TXT" get the letter-case
  // message, two equal names the installed-twice one. Folder entries may repeat.
  std::map<std::string, const FileItem*> seen;
  for (const FileItem& f : v.files) {
    if (f.flags & ft::kFolderEntry) continue;
    std::string where = std::to_string(f.destination) + "|" + FoldedName(f.custom_folder) + "|" + FoldedName(f.name);
    auto [it, added] = seen.emplace(where, &f);
    if (!added && it->second->name != f.name)
      Refuse(m.where, f.key + ".name", "'" + f.name + "' and '" + it->second->name +
                                           "' differ only in letter case: Windows stores them as one file");
    if (!added && it->second->name == f.name)
      Refuse(m.where, f.key + ".name", "'" + f.name + "' is installed twice to the same place");
  }
}

// A file of the install folder whose path would pass Windows' 259-character limit on a
// typical system does not install there.
void CheckInstalledPathLengths(const Model& m, const Variant& v, const std::string& key) {
  // The 1 added below is the backslash between folder and name. With an expanded folder of 40
  // characters, a name of 218 makes 259 and passes; 219 makes 260 and is refused.
  size_t folder = TypicalExpandedLength(v.default_folder, Is64Bit(m.architecture));
  for (const FileItem& f : v.files) {
    if (f.destination != ft::kDestInstallFolder || folder + 1 + f.name.size() <= kMaxPath) continue;
    Refuse(m.where, f.key + ".name",
           "'" + f.name + "' would be " + std::to_string(folder + 1 + f.name.size()) +
               " characters long below the install folder (" + key + ".folder, about " +
               std::to_string(folder) + " characters once expanded); Windows allows " + std::to_string(kMaxPath));
  }
}

void CheckVariant(const Model& m, const Variant& v, size_t index) {
  const Locations& w = m.where;
  std::string key = "variant[" + std::to_string(index) + "]";
  CheckPages(m, v, key);
  CheckMessages(m, v, key);
  CheckLength(w, key + ".product-name", v.product_name, 200);
  CheckLength(w, key + ".name", v.variant_name, 255);
  CheckLength(w, key + ".folder", v.default_folder, kMaxPath);
  CheckLength(w, key + ".folder-registry.key", v.folder_key_path, 255);
  CheckLength(w, key + ".folder-registry.value", v.folder_value_name, kMaxPath);
  CheckLength(w, key + ".folder-ini.file", v.folder_ini_file, kMaxPath);
  CheckLength(w, key + ".folder-ini.section", v.folder_ini_section, kMaxPath);
  CheckLength(w, key + ".folder-ini.key", v.folder_ini_key, kMaxPath);
  // Only the view bit may be set beside the code; another extra bit makes the remainder larger
  // than 3.
  if ((v.folder_key_root & ~format::kRootView64) > 3)
    Refuse(w, key + ".folder-registry.root", "not a root key code (0 to 3)");
  for (const FileItem& f : v.files) CheckFile(m, f);
  CheckOneFilePerName(m, v);
  CheckInstalledPathLengths(m, v, key);
}

}  // namespace

bool IsSafeRelativeName(const std::string& name) {
  // A leading separator would start at the drive's root and leave the folder; a colon, tested
  // next, could name a drive, as in "C:x".
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.find(':') != std::string::npos) return false;
  // Walks the parts between separators of either kind and compares whole parts, so "a..b" passes
  // while "a\..\b" fails at its second part, even though that path would end up inside the folder.
  // A trailing separator gives one last empty part, which passes.
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Changes `m` step by step, later steps relying on earlier ones. A ModelError can leave it partly
// completed, so a refused Model is not fit to build from.
void FinishModel(Model& m) {
  if (m.variants.empty()) throw ModelError(m.where.Of("variant") + ": a Package needs a variant");
  if (m.variants.size() > format::variant_table::kMaxVariants)
    Refuse(m.where, "variant[16]", "a Package holds at most 16 variants");
  // Clears the bits that the scope and the architecture own before setting them, so a value
  // already in the options cannot survive beside the derived one.
  m.setup.options =
      (m.setup.options & ~ScopeOptionMask()) | ScopeOptionBits(m.scope, m.ask_default);
  m.setup.options =
      (m.setup.options & ~ArchitectureOptionMask()) | ArchitectureOptionBits(m.architecture);
  for (Variant& v : m.variants) {
    v.uninstall_key_root = format::kRootLocalMachine | RegistryView(m.architecture);
    if (Is64Bit(m.architecture))  // the vendor's own text, where given, stays
      v.messages.emplace(std::pair{int(format::variant_table::kGroupAutomation), 6},
                         FirstLanguageUnsupportedText(m, v.product_name));
  }
  CheckScope(m);
  FinishProductUpdate(m);
  ResolveLanguages(m);  // the uninstallers' data below carries every language's texts
  // One UninstallerImage record serves every variant: the image that variants name, or
  // Ferry's own when none does.
  std::filesystem::path image;
  // Looks at every variant before an image is handed out, because the one that names it may come
  // after others that name none. If only variant[1] names one, the uninstaller of variant[0] gets
  // it too; if none does, the path stays empty.
  for (size_t i = 0; i < m.variants.size(); ++i) {
    const Variant& v = m.variants[i];
    if (!v.uninstaller || v.uninstaller->image.empty()) continue;
    if (!image.empty() && image != v.uninstaller->image)
      Refuse(m.where, "variant[" + std::to_string(i) + "].uninstaller.image",
             "every variant must name the same uninstaller image");
    image = v.uninstaller->image;
  }
  for (size_t i = 0; i < m.variants.size(); ++i) {
    Variant& v = m.variants[i];
    if (!v.uninstaller) continue;
    std::string key = "variant[" + std::to_string(i) + "].uninstaller";
    v.uninstaller->image = image;
    FileItem entry;
    entry.kind = ft::kKindUninstaller;
    entry.name = v.uninstaller->name;
    entry.flags = ft::kSystemMask;
    entry.inline_data = UninstallerEntryData(v, m.setup.style);
    entry.key = key;
    // Points problems with the generated entry's name at the uninstaller's own location;
    // try_emplace keeps a location already recorded for the name.
    m.where.at.try_emplace(key + ".name", m.where.Of(key));
    // An uninstaller entry already in first place is kept as it is, and the registry values are
    // not added a second time, so repeating this step makes no duplicates.
    if (v.files.empty() || !(v.files.front().kind & ft::kKindUninstaller)) {
      v.files.insert(v.files.begin(), std::move(entry));
      AddUninstallEntryValues(m, v);
    }
  }
  CheckSetup(m);
  FinishLook(m);
  // Runs after the entries are inserted, so the uninstaller's name also goes through the
  // name-clash test. Texts are encoded last, once the checks have measured them.
  for (size_t i = 0; i < m.variants.size(); ++i) CheckVariant(m, m.variants[i], i);
  EncodePackageTexts(m);
}

}  // namespace ferry::builder
