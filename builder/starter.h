// `ferry new`: a folder with a commented starter manifest and a file to install.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ferry::builder {

// Why `name` cannot name a product (and the folder `ferry new` makes for it), or ""
// when it can: it must be one folder name Windows can create (no separator, drive, "..",
// device name or character Windows refuses), without '#' (the installer's variables),
// at most 64 characters.
std::string ProductNameProblem(const std::string& name);

// The starter manifest for product `name`, with a new random product id and every key
// commented (ProductNameProblem(name) must be "").
std::string StarterManifest(const std::string& name);

// Writes `folder`/ferry.toml and `folder`/files/readme.txt for product `name`; the
// folder may exist but must not hold a ferry.toml. Returns the files written.
// Throws std::runtime_error naming the problem.
std::vector<std::filesystem::path> WriteStarter(const std::filesystem::path& folder, const std::string& name);

}  // namespace ferry::builder
