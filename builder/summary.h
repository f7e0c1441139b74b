// What `ferry build` reports once the installer is written.
#pragma once
#include <filesystem>
#include <string>

#include "builder/package_writer.h"

namespace ferry::builder {

// Two lines: what was written, then entries and variants, the files' bytes in and the
// bytes stored for them (payload and downloaded parts) with their ratio, the bytes
// written with the installer program, and the time taken; with `verbose`, then one line per entry (variant, name,
// size, stored bytes, how it is stored).
std::string BuildSummary(const BuildResult& result, const std::filesystem::path& output, double seconds,
                         bool verbose);

}  // namespace ferry::builder
