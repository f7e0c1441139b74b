// What the builder reads from a Windows executable's own headers: the machine it is
// built for and its file version and language (its VERSIONINFO resource). Every offset
// in the file is checked before use.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>

#include "format/pe_machine.h"

namespace ferry::builder {

using format::kMachineAmd64;
using format::kMachineArm64;
using format::kMachineI386;

struct PeMachine {
  uint16_t machine = 0;
  // A .NET assembly that runs in a process of whatever architecture starts it: i386 in
  // its header, with a CLR header that does not ask for 32 bits.
  bool any_cpu = false;
};

// The machine of `file`, or none when it is not a PE image (no "MZ" header, no PE
// signature where it points, or headers cut short).
std::optional<PeMachine> ReadPeMachine(std::span<const uint8_t> file);

struct PeVersion {
  uint32_t version_ms = 0;  // VS_FIXEDFILEINFO dwFileVersionMS
  uint32_t version_ls = 0;  // dwFileVersionLS
  uint32_t language = 0;    // the first Translation's language id, else the resource's
};

// Where a resource's data lies in the file.
struct ResourceSpan {
  size_t offset = 0, size = 0;
};

inline constexpr uint32_t kResourceManifest = 24;  // RT_MANIFEST

// The data of the first resource of `type` (kResourceManifest, ...) in `file`; none when
// it is no PE image, has no such resource, or the resource lies outside the file.
std::optional<ResourceSpan> FindResourceData(std::span<const uint8_t> file, uint32_t type);

// A file that is not a PE image or has no readable version resource; what() says which.
class PeVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The version of `file`; throws PeVersionError when it has none.
PeVersion ReadPeVersion(std::span<const uint8_t> file);

}  // namespace ferry::builder
