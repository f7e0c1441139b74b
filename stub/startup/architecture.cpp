/*
 * Tests the Arm64 option before the x64 one, so a Package carrying both is judged as Arm64.
 */
#include "startup/architecture.h"

#include "format/setup_header.h"

namespace ferry::stub {

namespace sh = format::setup_header;

const char* RequiredWindows(uint32_t options, NativeSystem system) {
  if (options & sh::kArchArm64) return system.machine == kMachineArm64 ? nullptr : "Arm64";
  if (!(options & sh::kArchX64)) return nullptr;
  if (system.machine == kMachineAmd64) return nullptr;
  // Arm64 Windows passes only with runs_x64 set and kArchX64Only clear.
  bool emulated = system.machine == kMachineArm64 && system.runs_x64 && !(options & sh::kArchX64Only);
  return emulated ? nullptr : "x64";
}

}  // namespace ferry::stub
