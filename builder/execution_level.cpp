/*
 * Switches a program's execution level by overwriting a fixed text inside its bytes. The slot is
 * found by searching for either level's text, so a program already switched can be switched back.
 */
#include "builder/execution_level.h"

#include <algorithm>
#include <cstring>

namespace ferry::builder {
namespace {

// Offsets of every occurrence of `text` in `bytes`, at most `limit` of them.
std::vector<size_t> Occurrences(std::span<const uint8_t> bytes, std::string_view text,
                                size_t limit) {
  std::vector<size_t> found;
  auto at = bytes.begin();
  while (found.size() < limit) {
    at = std::search(at, bytes.end(), text.begin(), text.end(),
                     [](uint8_t b, char c) { return b == uint8_t(c); });
    if (at == bytes.end()) break;
    found.push_back(size_t(at - bytes.begin()));
    // Moves on by one byte, not by the text's length, so overlapping matches count too.
    ++at;
  }
  return found;
}

}  // namespace

std::optional<size_t> FindLevelSlot(std::span<const uint8_t> program) {
  // Two matches are enough to show that the slot is ambiguous.
  std::vector<size_t> slots = Occurrences(program, kAsInvokerSlot, 2);
  std::vector<size_t> elevated = Occurrences(program, kRequireAdministratorSlot, 2);
  slots.insert(slots.end(), elevated.begin(), elevated.end());
  if (slots.size() != 1) return std::nullopt;
  return slots.front();
}

bool SetExecutionLevel(std::vector<uint8_t>& program, ExecutionLevel level) {
  std::optional<size_t> slot = FindLevelSlot(program);
  if (!slot) return false;
  std::string_view text =
      level == ExecutionLevel::kRequireAdministrator ? kRequireAdministratorSlot : kAsInvokerSlot;
  // Overwrites in place without resizing, which needs both slot texts to have the same length.
  std::memcpy(program.data() + *slot, text.data(), text.size());
  return true;
}

}  // namespace ferry::builder
