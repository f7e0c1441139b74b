/*
 * Turns UTF-8 text into std::filesystem paths: ResolveManifestPath has ManifestPath settle the
 * separators, which hands the text to PathFromUtf8, and then puts the base folder before a result
 * that is not absolute.
 */
#include "builder/manifest_paths.h"

#include <algorithm>

namespace ferry::builder {

std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path ManifestPath(std::string text) {
  // Windows' paths take both separators already.
  if constexpr (std::filesystem::path::preferred_separator == '/') std::replace(text.begin(), text.end(), '\\', '/');
  return PathFromUtf8(text);
}

std::filesystem::path ResolveManifestPath(const std::filesystem::path& base, const std::string& text) {
  std::filesystem::path p = ManifestPath(text);
  return p.is_absolute() ? p : base / p;
}

}  // namespace ferry::builder
