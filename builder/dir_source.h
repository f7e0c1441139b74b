// `ferry build --dir`: one variant holding every file below a folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// The regular files below `dir`, as paths relative to it, sorted by their bytes so the
// order never depends on the file system. Throws for a symbolic link loop or an
// unreadable folder.
std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& dir);

// A relative path with Windows separators ("sub\name.ext").
std::string WindowsName(const std::filesystem::path& relative);

// Installed below "#Program Files#\NAME" ("#User Programs#\NAME" for a per-user Package);
// `silent` sets the SetupHeader's Silent flag.
Model ModelFromDirectory(const std::filesystem::path& dir, const std::string& name, bool silent,
                         Scope scope = Scope::kMachine);

}  // namespace ferry::builder
