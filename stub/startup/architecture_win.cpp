// What Windows runs on, asked in ways every Windows version survives: the functions newer
// versions added are looked up at run time.
#include <windows.h>

#include "common/system_library_win.h"
#include "common/test_seams_win.h"
#include "startup/architecture.h"

namespace ferry::stub {
namespace {

using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
using GetNativeSystemInfoFunction = void(WINAPI*)(SYSTEM_INFO*);
using GetMachineTypeAttributesFunction = HRESULT(WINAPI*)(USHORT, int*);

constexpr int kUserEnabled = 0x1;  // MACHINE_ATTRIBUTES: user-mode programs of the kind run

// One call site for the three look-ups: 16 bytes smaller than three of
// NewerSystemFunction's.
template <typename Function>
Function Kernel32Function(const char* name) {
  return NewerSystemFunction<Function>("kernel32.dll", name);
}

uint16_t MachineOfArchitecture(WORD architecture) {
  switch (architecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return kMachineAmd64;
    case 12: return kMachineArm64;  // PROCESSOR_ARCHITECTURE_ARM64
    case PROCESSOR_ARCHITECTURE_INTEL: return kMachineI386;
    default: return 0;  // Itanium and others: runs neither kind of 64-bit product
  }
}

}  // namespace

NativeSystem DetectNativeSystem() {
  NativeSystem system;
  if (SystemForTest(&system.machine, &system.runs_x64)) return system;
  USHORT process = 0, native = 0;
  auto is_wow64_process2 = Kernel32Function<IsWow64Process2Function>("IsWow64Process2");
  auto get_native_system_info = Kernel32Function<GetNativeSystemInfoFunction>("GetNativeSystemInfo");
  if (is_wow64_process2 && is_wow64_process2(GetCurrentProcess(), &process, &native)) {
    system.machine = native;
  } else if (get_native_system_info) {
    SYSTEM_INFO info = {};
    get_native_system_info(&info);
    system.machine = MachineOfArchitecture(info.wProcessorArchitecture);
  }
  // Windows 11 on Arm64 says whether it runs x64 programs; Windows 10 on Arm64 does not.
  auto attributes_of = Kernel32Function<GetMachineTypeAttributesFunction>("GetMachineTypeAttributes");
  int attributes = 0;
  system.runs_x64 = system.machine == kMachineArm64 && attributes_of &&
                    attributes_of(kMachineAmd64, &attributes) == S_OK && (attributes & kUserEnabled);
  return system;
}

}  // namespace ferry::stub
