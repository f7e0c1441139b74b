#include "builder/scope_check.h"

#include <string>

#include "builder/model_check.h"
#include "builder/languages.h"
#include "builder/texts.h"
#include "builder/windows_names.h"
#include "format/file_table.h"
#include "format/registry_view.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;

// Refuses for a per-user Package, warns for one that asks.
class Findings {
 public:
  explicit Findings(Model& m) : m_(m) {}
  void Add(const std::string& key, const std::string& per_user, const std::string& if_chosen) {
    std::string where = m_.where.Of(key) + ": ";
    if (m_.scope == Scope::kUser) throw ModelError(where + per_user);
    m_.warnings.push_back(where + if_chosen);
  }

 private:
  Model& m_;
};

// The entry's key `field` when the manifest gave it, else the entry itself (a file of a
// tree is named by the tree).
std::string EntryKey(const Model& m, const FileItem& f, const std::string& field) {
  std::string key = f.key + "." + field;
  return m.where.at.count(key) ? key : f.key;
}

// The machine's folder that `f` is written to, or "" when the user may write there.
std::string MachineFolder(const FileItem& f) {
  if (f.destination == ft::kDestWindows) return "the Windows folder";
  if (f.destination == ft::kDestSharedFiles) return "the system folder";
  if (f.destination != ft::kDestCustom) return "";
  std::string folder = FoldedName(f.custom_folder);
  for (const char* variable : {"#windows#", "#system#", "#commonfiles#", "#commonfiles (x86)#"})
    if (folder.rfind(variable, 0) == 0) return "'" + f.custom_folder + "'";
  return "";
}

void CheckEntry(const Model& m, const FileItem& f, Findings& findings) {
  if (std::string folder = MachineFolder(f); !folder.empty()) {
    findings.Add(
        EntryKey(m, f, f.destination == ft::kDestCustom ? "folder" : "destination"),
        folder +
            " belongs to the whole machine: a per-user installation has no rights to write there",
        folder +
            " belongs to the whole machine: an installation for the current user alone has no "
            "rights to write there and fails");
  }
  if (f.flags & ft::kSharedDll) {
    findings.Add(
        EntryKey(m, f, "flags"),
        "shared-dll counts the file's users in the machine's SharedDLLs list, which a per-user "
        "installation does not keep",
        "shared-dll: an installation for the current user alone keeps no SharedDLLs count");
  }
}

void CheckRegistry(const Variant& v, const std::string& key, Findings& findings) {
  for (size_t j = 0; j < v.registry.size(); ++j) {
    if ((v.registry[j].root & format::kRootKeyMask) != format::kRootLocalMachine) continue;
    findings.Add(key + ".registry[" + std::to_string(j) + "].root",
                 "a per-user installation writes nothing under HKEY_LOCAL_MACHINE; use HKCU",
                 "HKLM: an installation for the current user alone writes this value under "
                 "HKEY_CURRENT_USER instead");
  }
}

}  // namespace

// Where the user chose, a run without rights can be started again with the other choice.
void AddAskHint(Variant& v, const std::string& product, Style style) {
  namespace msg = format::variant_table::message;
  std::pair<int, int> id{int(msg::kNeedsAdministrator.group), int(msg::kNeedsAdministrator.index)};
  if (v.messages.count(id)) return;
  std::string text = DefaultMessages(id.first, product, style)[size_t(id.second)];
  v.messages[id] = text + (style == Style::kModern
                               ? "\n\nStart Setup again and choose \"Install for me only\"."
                               : "\n\nStart the installer again and choose \"Install for me only\".");
}

void CheckScope(Model& m) {
  // The hint is English: a Package in another first language keeps its set's text.
  if (m.scope == Scope::kAsk && EnglishFirst(m))
    for (Variant& v : m.variants) AddAskHint(v, m.product, m.setup.style);
  if (m.scope == Scope::kMachine) return;
  Findings findings(m);
  for (size_t i = 0; i < m.variants.size(); ++i) {
    const Variant& v = m.variants[i];
    for (const FileItem& f : v.files) CheckEntry(m, f, findings);
    CheckRegistry(v, "variant[" + std::to_string(i) + "]", findings);
  }
}

}  // namespace ferry::builder
