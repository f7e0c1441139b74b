// Reads a TOML manifest into a Model. Errors name the manifest file, the line and the
// key at fault: "ferry.toml:12: variant[1].files[3].source: no such file 'bin/x.dll'".
#pragma once
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "builder/model.h"

namespace ferry::builder {

class ManifestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Relative paths in the manifest count from the manifest's folder. `name` is how the
// manifest is called in messages (the path as given on the command line). `scope` and
// `architecture`, when given, replace the manifest's own (`ferry build --scope`,
// `--architecture`), before the defaults and the checks that depend on them.
Model ReadManifest(const std::filesystem::path& path, std::optional<Scope> scope = std::nullopt,
                   std::optional<Architecture> architecture = std::nullopt);
Model ParseManifest(const std::string& text, const std::string& name,
                    const std::filesystem::path& base_dir,
                    std::optional<Scope> scope = std::nullopt,
                    std::optional<Architecture> architecture = std::nullopt);

// The manifest's [package] method, when it names one.
std::optional<Method> ParseMethod(const std::string& name);

}  // namespace ferry::builder
