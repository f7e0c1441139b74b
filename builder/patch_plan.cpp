/*
 * Decides, for each file of each variant, which file of another variant a patch may be made from.
 * PlanPatchBases first asks Choose for a direct base per file, then a second pass rewrites those
 * choices in place until none points at a file that is itself a patch. The plan keeps a slot for
 * every file, empty or not, so its indexes match those of the model.
 */
#include "builder/patch_plan.h"

#include <stdexcept>
#include <strings.h>

#include "format/file_table.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;

// The first match wins. The uninstaller entry is passed over, so even its exact name does not find
// it.
std::optional<size_t> FindByName(const Variant& v, const std::string& name) {
  for (size_t i = 0; i < v.files.size(); ++i) {
    const FileItem& f = v.files[i];
    if (f.kind & ft::kKindUninstaller) continue;
    if (strcasecmp(f.name.c_str(), name.c_str()) == 0) return i;
  }
  return std::nullopt;
}

// Why `base` cannot serve as the base of `file`; null when it can.
const char* Unusable(const FileItem& file, const FileItem& base) {
  if (base.flags & ft::kFolderEntry) return "is a folder";
  if (base.flags & ft::kExternal) return "is an external file";
  if (base.source.empty()) return "has no source file to compare with";
  if ((base.flags & ft::kSourceCopy) && strcasecmp(base.name.c_str(), file.name.c_str()) != 0)
    return "is a source copy of another name (the installer reads the base by the patched file's name)";
  return nullptr;
}

bool MayBePatched(const FileItem& f) {
  return CarriesPayloadData(f) && !(f.kind & (ft::kKindUninstaller)) && !f.source.empty();
}

// An explicit patch_base takes precedence and throws when it cannot be used; a base looked up
// through patch_from is optional, so a missing or unusable one just yields none.
std::optional<BaseChoice> Choose(const Model& m, size_t v, const FileItem& f) {
  const std::string where = m.where.Of(f.key + ".patch-base");
  if (f.patch_base) {
    const PatchBaseRef& ref = *f.patch_base;
    if (ref.variant == v) throw std::runtime_error(where + ": a patch's base must be in another variant");
    auto index = FindByName(m.variants[ref.variant], ref.name);
    if (!index)
      throw std::runtime_error(where + ": variant '" + m.variants[ref.variant].variant_name +
                               "' has no file '" + ref.name + "'");
    if (const char* why = Unusable(f, m.variants[ref.variant].files[*index]))
      throw std::runtime_error(where + ": the base '" + ref.name + "' " + why);
    return BaseChoice{ref.variant, *index};
  }
  const Variant& variant = m.variants[v];
  if (!variant.patch_from || *variant.patch_from == v) return std::nullopt;
  auto index = FindByName(m.variants[*variant.patch_from], f.name);
  if (!index || Unusable(f, m.variants[*variant.patch_from].files[*index])) return std::nullopt;
  return BaseChoice{*variant.patch_from, *index};
}

}  // namespace

bool CarriesPayloadData(const FileItem& f) {
  return (f.flags & (ft::kFolderEntry | ft::kExternal | ft::kSourceCopy)) == 0;
}

std::vector<std::vector<std::optional<BaseChoice>>> PlanPatchBases(const Model& m) {
  std::vector<std::vector<std::optional<BaseChoice>>> plan(m.variants.size());
  for (size_t v = 0; v < m.variants.size(); ++v) {
    for (const FileItem& f : m.variants[v].files)
      plan[v].push_back(MayBePatched(f) ? Choose(m, v, f) : std::nullopt);
  }
  // Follow each base to one that stays whole; a cycle of bases leaves the file whole.
  for (size_t v = 0; v < plan.size(); ++v) {
    for (auto& choice : plan[v]) {
      // `choice` refers to the plan's own slot, so later files follow the shortened path. If A and
      // B name each other, A's choice moves from B to A itself and stays there until the hop limit
      // resets it; B then finds A whole and keeps it as its base.
      for (size_t hops = 0; choice && plan[choice->variant][choice->entry]; ++hops) {
        if (hops > m.variants.size() * 2) {
          choice.reset();
          break;
        }
        choice = plan[choice->variant][choice->entry];
      }
      // A chain may lead back to the variant it started from, say 0 to 1 to 0, and a base must lie
      // in another variant.
      if (choice && choice->variant == v) choice.reset();
    }
  }
  return plan;
}

}  // namespace ferry::builder
