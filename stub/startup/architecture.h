// Whether this Windows can run the product: a 64-bit Package needs 64-bit Windows of its
// kind. Portable: the rule, table-tested natively; architecture_win.cpp asks Windows.
#pragma once
#include <cstdint>

#include "format/pe_machine.h"

namespace ferry::stub {

using format::kMachineAmd64;
using format::kMachineArm64;
using format::kMachineI386;

struct NativeSystem {
  uint16_t machine = kMachineI386;  // the processor Windows itself runs on
  bool runs_x64 = false;            // Arm64 Windows that runs x64 programs (Windows 11)
};

// `options`: the SetupHeader options (kArchX64, kArchArm64, kArchX64Only).
// Returns: null when `system` runs the product; else the Windows it needs, for the
// message: "x64" or "Arm64".
const char* RequiredWindows(uint32_t options, NativeSystem system);

// Defined by the platform layer: IsWow64Process2 where Windows has it (Windows 10 1511
// and later, and every Arm64 Windows), else GetNativeSystemInfo (Windows XP and later);
// Windows without either is 32-bit.
NativeSystem DetectNativeSystem();

}  // namespace ferry::stub
