// The product's architecture: a 32-bit product (x86, the default) installs where 64-bit
// Windows keeps 32-bit programs, as every earlier Package did; a 64-bit one (x64, or
// x64-only, which refuses Arm64 Windows; arm64) where it keeps 64-bit programs: Program
// Files, the 64-bit system folder and the 64-bit view of the registry. The Package
// carries it in the SetupHeader's Options, and its registry root codes carry the view.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferry::builder {

enum class Architecture { kX86, kX64, kX64Only, kArm64 };

// "x86", "x64", "x64-only" or "arm64".
std::optional<Architecture> ParseArchitecture(std::string_view name);
std::string_view ArchitectureName(Architecture architecture);
// The names ParseArchitecture knows, for messages: "x86, x64, x64-only, arm64".
std::string ArchitectureNameList();

bool Is64Bit(Architecture architecture);

// The SetupHeader Options bits of `architecture`, and every architecture bit.
uint32_t ArchitectureOptionBits(Architecture architecture);
uint32_t ArchitectureOptionMask();
// What `options` says, for `ferry inspect`: "x86", "x64", ..., or what is wrong.
std::string ArchitectureOfOptions(uint32_t options);

// What the builder ORs into the root key codes of a Package's registry entries unless
// the manifest keeps one in the 32-bit view: format::kRootView64 for a 64-bit product.
uint32_t RegistryView(Architecture architecture);

}  // namespace ferry::builder
