#include "builder/utf8.h"

#include <algorithm>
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

// The small letter of capital `code`, or `code` itself.
uint32_t SmallLetter(uint32_t code) {
  if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7)) return code + 0x20;
  if (code == 0x178) return 0xFF;  // Ÿ
  // İ (U+0130) has no small letter of its own in the file systems' table.
  bool even_capitals = (code >= 0x100 && code <= 0x137 && code != 0x130) || (code >= 0x14A && code <= 0x177);
  bool odd_capitals = (code >= 0x139 && code <= 0x148) || (code >= 0x179 && code <= 0x17E);
  if ((even_capitals && code % 2 == 0) || (odd_capitals && code % 2 == 1)) return code + 1;
  if ((code >= 0x391 && code <= 0x3AB && code != 0x3A2) || (code >= 0x410 && code <= 0x42F)) return code + 0x20;
  if (code >= 0x400 && code <= 0x40F) return code + 0x50;
  return code;
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string LowerCaseLetters(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = uint8_t(text[i]);
    size_t length = SequenceOf(lead).length;
    if (length == 0 || length > 2 || i + length > text.size()) {  // letters above U+07FF stay
      size_t keep = length == 0 ? 1 : std::min(length, text.size() - i);
      out.append(text.substr(i, keep));
      i += keep;
      continue;
    }
    uint32_t code = length == 1 ? lead : ((lead & 0x1Fu) << 6) | (uint8_t(text[i + 1]) & 0x3Fu);
    AppendUtf8(out, SmallLetter(code));
    i += length;
  }
  return out;
}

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
