// Paths as a manifest or the command line writes them, made paths of the system the
// builder runs on.
#pragma once
#include <filesystem>
#include <string>

namespace ferry::builder {

// UTF-8 text as a path. Windows' std::filesystem reads a narrow string in the ANSI
// code page; manifests and ferry's arguments (see CommandLineArguments) are UTF-8.
std::filesystem::path PathFromUtf8(const std::string& text);

// `text` as a path: a backslash separates folders on every system, so "bin\app.exe" and
// "bin/app.exe" name the same file whether the manifest is built on Windows or Linux.
// Drive letters ("C:\product\bin") and UNC paths are Windows' own: ferry.exe reads them
// as absolute paths; on Linux they name nothing (a manifest's existence checks then
// report the path as written).
std::filesystem::path ManifestPath(std::string text);

// ManifestPath(text) relative to `base` (the manifest's folder) unless it is absolute.
std::filesystem::path ResolveManifestPath(const std::filesystem::path& base, const std::string& text);

}  // namespace ferry::builder
