// The execution level a program's application manifest asks Windows for. Ferry's
// installer program and uninstaller name level="asInvoker" followed by 12 blanks: room
// for level="requireAdministrator" and one blank, so the builder sets the level in place
// and the manifest, the resource that holds it and every offset of the program keep
// their lengths.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ferry::builder {

enum class ExecutionLevel { kAsInvoker, kRequireAdministrator };

// The slot's two forms, each 29 bytes.
inline constexpr std::string_view kAsInvokerSlot = "level=\"asInvoker\"            ";
inline constexpr std::string_view kRequireAdministratorSlot = "level=\"requireAdministrator\" ";
static_assert(kAsInvokerSlot.size() == kRequireAdministratorSlot.size());

// The offset of the program's one level slot, in either form; nothing when it has none,
// or more than one (then which one Windows reads is not known).
std::optional<size_t> FindLevelSlot(std::span<const uint8_t> program);

// Writes `level` into the program's slot. False, with the program unchanged, when it has
// no single slot.
bool SetExecutionLevel(std::vector<uint8_t>& program, ExecutionLevel level);

}  // namespace ferry::builder
