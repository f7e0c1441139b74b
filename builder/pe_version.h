// The file version and language of a Windows executable, read from its own VERSIONINFO
// resource. Every offset in the file is checked before use.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace ferry::builder {

struct PeVersion {
  uint32_t version_ms = 0;  // VS_FIXEDFILEINFO dwFileVersionMS
  uint32_t version_ls = 0;  // dwFileVersionLS
  uint32_t language = 0;    // the first Translation's language id, else the resource's
};

// A file that is not a PE image or has no readable version resource; what() says which.
class PeVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version of `file`; throws PeVersionError when it has none.
PeVersion ReadPeVersion(const std::vector<uint8_t>& file);

}  // namespace ferry::builder
