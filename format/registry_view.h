// Root key codes as Packages and uninstall logs store them: 0 HKEY_CLASSES_ROOT,
// 1 HKEY_CURRENT_USER, 2 HKEY_LOCAL_MACHINE, 3 HKEY_USERS in the low byte, and
// kRootView64 above it for a key in the 64-bit view of the registry. A 32-bit program on
// 64-bit Windows sees the 32-bit view unless it asks (KEY_WOW64_64KEY); the builder sets
// the bit on the registry entries of a 64-bit Package (all but those the manifest keeps in
// the 32-bit view), and codes without it, as every earlier Package and log has, name the
// 32-bit view. On 32-bit Windows there is one view and the bit changes nothing.
#pragma once
#include <cstdint>

namespace ferry::format {

inline constexpr uint32_t kRootClasses = 0;
inline constexpr uint32_t kRootCurrentUser = 1;
inline constexpr uint32_t kRootLocalMachine = 2;
inline constexpr uint32_t kRootUsers = 3;
inline constexpr uint32_t kRootView64 = 0x100;
inline constexpr uint32_t kRootKeyMask = 0xFF;

}  // namespace ferry::format
