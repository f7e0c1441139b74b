/*
 * Keeps one table that ties each architecture's command name to its enum value and SetupHeader
 * option bits. Lookups by name, by value and by bits all scan it, so a new architecture needs a
 * row here. Is64Bit stands apart from the table and treats everything but x86 as 64-bit;
 * RegistryView follows it.
 */
#include "builder/architecture.h"

#include <cstdio>

#include "format/registry_view.h"
#include "format/setup_header.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;

struct ArchitectureInfo {
  std::string_view name;
  Architecture architecture;
  uint32_t option_bits;
};

constexpr ArchitectureInfo kArchitectures[] = {
    {"x86", Architecture::kX86, 0},
    {"x64", Architecture::kX64, sh::kArchX64},
    {"x64-only", Architecture::kX64Only, sh::kArchX64 | sh::kArchX64Only},
    {"arm64", Architecture::kArm64, sh::kArchArm64},
};

const ArchitectureInfo& InfoOf(Architecture architecture) {
  for (const ArchitectureInfo& info : kArchitectures)
    if (info.architecture == architecture) return info;
  // A value without a row falls back to the first one, so x86 has to stay at the top.
  return kArchitectures[0];
}

}  // namespace

std::optional<Architecture> ParseArchitecture(std::string_view name) {
  for (const ArchitectureInfo& info : kArchitectures)
    if (info.name == name) return info.architecture;
  return std::nullopt;
}

std::string_view ArchitectureName(Architecture architecture) { return InfoOf(architecture).name; }

std::string ArchitectureNameList() {
  std::string list;
  for (const ArchitectureInfo& info : kArchitectures)
    list += (list.empty() ? "" : ", ") + std::string(info.name);
  return list;
}

bool Is64Bit(Architecture architecture) { return architecture != Architecture::kX86; }

uint32_t ArchitectureOptionBits(Architecture architecture) {
  return InfoOf(architecture).option_bits;
}

uint32_t ArchitectureOptionMask() { return sh::kArchMask; }

// The masked bits must equal a row's bits exactly: no architecture bits at all reads as "x86", and
// a combination without a row is reported in hex.
std::string ArchitectureOfOptions(uint32_t options) {
  uint32_t bits = options & sh::kArchMask;
  for (const ArchitectureInfo& info : kArchitectures)
    if (info.option_bits == bits) return std::string(info.name);
  // The longest text, "0xFFFFFFFF", takes 11 bytes with its terminator.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", bits);
  return std::string("unknown (bits ") + hex + ")";
}

uint32_t RegistryView(Architecture architecture) {
  return Is64Bit(architecture) ? format::kRootView64 : 0;
}

}  // namespace ferry::builder
