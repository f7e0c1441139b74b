// The file version and language of a Windows executable, read from its own VERSIONINFO
// resource. Every offset in the file is checked before use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ferry::builder {

struct PeVersion {
  uint32_t version_ms = 0;  // VS_FIXEDFILEINFO dwFileVersionMS
  uint32_t version_ls = 0;  // dwFileVersionLS
  uint32_t language = 0;    // the first Translation's language id, else the resource's
};

// False with `error` set when the file is not a PE image or has no version resource.
bool ReadPeVersion(const std::vector<uint8_t>& file, PeVersion* out, std::string* error);

}  // namespace ferry::builder
