/*
 * Parses a product body, and reads and compares four-part version numbers. ParseProduct checks the
 * sizes and both texts before it fills Info, so on failure Info holds its defaults; on success its
 * text pointers stay valid only as long as the body does.
 */
#include "format/product.h"

#include "format/byte_reader.h"

namespace ferry::format::product {

namespace {

// The text at `offset`, which must lie after the fixed part.
const char* TextAfterFixedPart(const uint8_t* body, size_t size, uint32_t fixed, uint32_t offset) {
  if (offset < fixed) return nullptr;
  return TextAt(body, size, offset);
}

}  // namespace

bool ParseProduct(const uint8_t* body, size_t size, Info* out) {
  *out = Info{};
  if (!body || size < kFixedSize) return false;
  uint32_t fixed = LoadU32(body + kFixedPartSize);
  // The body states its own fixed size, so a larger one with added fields still parses; the texts
  // must lie beyond it.
  if (fixed < kFixedSize || fixed > size) return false;
  const char* id = TextAfterFixedPart(body, size, fixed, LoadU32(body + kIdOffset));
  const char* shown = TextAfterFixedPart(body, size, fixed, LoadU32(body + kDisplayVersionOffset));
  if (!id || !id[0] || !shown) return false;
  out->flags = LoadU32(body + kFlags);
  for (int i = 0; i < 4; ++i) out->version[i] = LoadU16(body + kVersion + 2 * i);
  out->close_timeout_ms = LoadU32(body + kCloseTimeout);
  out->id = id;
  out->display_version = shown;
  return true;
}

bool ParseVersion(const char* text, uint16_t out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = 0;
  const char* p = text ? text : "";
  if (*p < '0' || *p > '9') return false;
  for (int i = 0; i < 4; ++i) {
    uint32_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
      number = number * 10 + uint32_t(*p - '0');
      // Checked after each digit, so number stays below 655360 and cannot wrap.
      if (number > 0xFFFF) {
        for (int k = 0; k < 4; ++k) out[k] = 0;
        return false;
      }
    }
    out[i] = uint16_t(number);
    // A dot counts only before a digit: 1.x gives 1, 0, 0, 0.
    if (p[0] != '.' || p[1] < '0' || p[1] > '9') break;
    ++p;
  }
  return true;
}

int CompareVersions(const uint16_t a[4], const uint16_t b[4]) {
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

}  // namespace ferry::format::product
