// The machine types of PE images (IMAGE_FILE_HEADER Machine) that Packages deal with:
// the builder reads them from the files it packs, the installer gets them from Windows.
#pragma once
#include <cstdint>

namespace ferry::format {

inline constexpr uint16_t kMachineI386 = 0x014C;
inline constexpr uint16_t kMachineAmd64 = 0x8664;
inline constexpr uint16_t kMachineArm64 = 0xAA64;

}  // namespace ferry::format
