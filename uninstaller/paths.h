// Paths of logged items: relative folders (".", ".\sub") lie below the install folder,
// absolute ones stand as they are. Portable; every result fits its buffer or is refused.
#pragma once
#include <cstddef>

#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {

// The folder of a logged item. `install_folder` has no trailing backslash.
bool LoggedFolderPath(const char* install_folder, const Counted& folder, char* out,
                      size_t capacity);
// The folder joined with `name`.
bool LoggedItemPath(const char* install_folder, const Counted& folder, const Counted& name,
                    char* out, size_t capacity);
// Cuts `path` at its last backslash (the parent folder); false when it has none left
// or the parent would be a bare drive ("C:").
bool ToParentFolder(char* path);
// True when `path` is `folder` or lies below it (ignoring case).
bool IsWithinFolder(const char* path, const char* folder);

}  // namespace ferry::uninstaller
