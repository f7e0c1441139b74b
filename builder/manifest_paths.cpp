#include "builder/manifest_paths.h"

#include <algorithm>

namespace ferry::builder {

std::filesystem::path ManifestPath(std::string text) {
  // Windows' paths take both separators already.
  if constexpr (std::filesystem::path::preferred_separator == '/') std::replace(text.begin(), text.end(), '\\', '/');
  return std::filesystem::path(text);
}

std::filesystem::path ResolveManifestPath(const std::filesystem::path& base, const std::string& text) {
  std::filesystem::path p = ManifestPath(text);
  return p.is_absolute() ? p : base / p;
}

}  // namespace ferry::builder
