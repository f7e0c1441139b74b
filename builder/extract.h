// `ferry extract`: decodes the files of one variant into a folder and checks each
// against the size and PayloadChecksum its FileTable entry records.
#pragma once
#include <filesystem>
#include <ostream>

#include "builder/package_reader.h"

namespace ferry::builder {

struct ExtractSummary {
  size_t files = 0;
  size_t folders = 0;
  size_t skipped = 0;  // entries without data in the payload (source copies, external files,
                       // patches whose base is read from the source folder)
  uint64_t bytes = 0;
};

// Files with destination code 0 go to DIR\item 0; other destinations to
// DIR/_<destination name>/<base name>. Throws std::runtime_error on the first entry
// that fails, naming it; names that would leave DIR are refused.
ExtractSummary ExtractVariant(const PackageView& package, size_t variant,
                              const std::filesystem::path& dir);

}  // namespace ferry::builder
