// Which files may be stored as patches, and against which entry of which Variant.
#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// A base entry: index into model.variants and into that Variant's files (the FileTable
// index, once FinishModel has put the uninstaller entry first).
struct BaseChoice {
  size_t variant = 0;
  size_t entry = 0;
};

// For every Variant and file, the base to try a patch against: the file's own
// `patch-base`, or its Variant's `patch-from` matched by name (ignoring case, as Windows
// does). A base that would itself become a patch is replaced by its own base, so no
// patch ever needs another patch. A `patch-from` name without a usable base gets none.
// Throws std::runtime_error naming the manifest place of a `patch-base` that names no
// usable file: none of that name, a folder, an external file, the uninstaller, a source
// copy without a source or with another name, or its own Variant.
std::vector<std::vector<std::optional<BaseChoice>>> PlanPatchBases(const Model& m);

// Returns: true when the entry carries data of its own, in the payload or in a
// downloaded part.
bool CarriesPayloadData(const FileItem& f);

}  // namespace ferry::builder
