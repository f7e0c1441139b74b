// The programs of a Package that do not fit its architecture: a 64-bit program in an x86
// Package (32-bit Windows cannot run it), a 32-bit one in a 64-bit Package (installed
// where 64-bit Windows keeps 64-bit programs), an x64 one in an arm64 Package and the
// reverse. Only a warning: a product may ship a helper of another architecture on
// purpose.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "builder/architecture.h"
#include "builder/model.h"
#include "builder/pe_image.h"

namespace ferry::builder {

// A PE image the Package installs.
struct PackagedImage {
  std::string name;    // the entry's name (item 0)
  std::string folder;  // NamedFolder of its entry
  PeMachine image;
};

// The folder, with variables, that `f` goes to when the manifest names it: the variant's
// default folder for the install folder, the custom folder; "" for the others.
std::string NamedFolder(const Variant& v, const FileItem& f);

// One warning naming the images that do not fit `architecture` (at most ten by name),
// or none. Images for the 32-bit folders (#Program Files (x86)#, #CommonFiles (x86)#)
// are expected to be 32-bit, whatever the Package.
std::optional<std::string> ArchitectureWarning(Architecture architecture,
                                               const std::vector<PackagedImage>& images);

}  // namespace ferry::builder
