/*
 * Turns byte counts into short text with binary units, and turns size texts with an optional K or
 * M back into bytes, keeping results below 2^63.
 */
#include "builder/human_size.h"

#include <cstdio>

namespace ferry::builder {

std::string HumanSize(uint64_t bytes) {
  if (bytes == 1) return "1 byte";
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = double(bytes) / 1024;
  size_t unit = 0;
  // 1023.95 KiB would print as "1024.0 KiB": such values move to the next unit.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit >= 2 ? "%.2f %s" : "%.1f %s", value, kUnits[unit]);
  return text;
}

std::optional<uint64_t> ParseByteSize(const std::string& text) {
  size_t digits = 0;
  uint64_t value = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    // Tested before the multiplication: a value that passes gives at most 2^63 + 8 with its next
    // digit, which cannot wrap 64 bits.
    if (value > (UINT64_MAX >> 1) / 10) return std::nullopt;
    value = value * 10 + uint64_t(text[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  std::string unit = text.substr(digits);
  int shift = unit.empty()                         ? 0
              : unit == "K" || unit == "KiB"       ? 10
              : unit == "M" || unit == "MiB"       ? 20
                                                   : -1;
  // An unknown unit is refused before the shift uses its -1. "9007199254740992K" is 2^53 shifted
  // by 10, exactly 2^63, so it is refused; one less passes.
  if (shift < 0 || value > (UINT64_MAX >> 1) >> shift) return std::nullopt;
  return value << shift;
}

}  // namespace ferry::builder
