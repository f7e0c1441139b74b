#include "builder/utf8.h"

#include <cstdint>

namespace ferry::builder {
namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that `lead` starts, and the smallest code point it may
// hold (anything less is an overlong form); 0 for a byte that starts none.
struct Sequence {
  size_t length;
  uint32_t least;
};

Sequence SequenceOf(uint8_t lead) {
  if (lead < 0x80) return {1, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, 0x800};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, 0x10000};
  return {0, 0};
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    Sequence s = SequenceOf(uint8_t(text[i]));
    if (s.length == 0 || text.size() - i < s.length) return false;
    uint32_t code = s.length == 1 ? uint8_t(text[i]) : uint8_t(text[i]) & (0x7F >> s.length);
    for (size_t k = 1; k < s.length; ++k) {
      if (!IsContinuation(uint8_t(text[i + k]))) return false;
      code = (code << 6) | (uint8_t(text[i + k]) & 0x3F);
    }
    if (code < s.least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += s.length;
  }
  return true;
}

size_t Utf16Length(std::string_view text) {
  size_t units = 0;
  for (char c : text) {
    uint8_t byte = uint8_t(c);
    if (!IsContinuation(byte)) ++units;
    if (byte >= 0xF0) ++units;  // a surrogate pair
  }
  return units;
}

bool IsAscii(std::string_view text) {
  for (char c : text)
    if (uint8_t(c) >= 0x80) return false;
  return true;
}

}  // namespace ferry::builder
