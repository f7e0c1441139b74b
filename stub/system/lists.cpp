/*
 * Does the calculations behind applying a Variant's lists: unscrambling a record, finding the file
 * an entry names, converting numbers and counts, and locating a patch's pattern. Unscrambling
 * rewrites the record's own bytes, so it must come before entries are read. The pattern search
 * pulls the file through PatchSource into the caller's window.
 */
#include "system/lists.h"

#include <cstring>

#include "common/text.h"
#include "format/lists.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "paths/destination.h"
#include "paths/variables.h"

namespace ferry::stub {

namespace fl = format::lists;
namespace ft = format::file_table;

bool UnscrambleList(Record* record, uint8_t base) {
  if (!record->present()) return false;
  fl::Scramble(record->bytes, record->size, base);
  return true;
}

bool ResolveTargetFile(const char* name, char out[kDestinationPath]) {
  out[0] = 0;
  bool found = false;
  bool fits = true;
  ForEachEntry([&](ft::FileEntry* entry) {
    // The walk goes on after a match, so `found` keeps a later duplicate from overwriting `out`.
    if (found || !entry->items[0] || !EqualsIgnoringCase(entry->items[0], name)) return;
    found = true;
    fits = ResolveDestination(*entry, out) == DestinationStatus::kOk;
  });
  // A matched entry whose path fails to resolve ends here; its name is not tried as a plain path.
  if (found) return fits;
  if (ExpandVariables(out, name, kPath) >= kPath) {
    out[0] = 0;
    return false;
  }
  return true;
}

uint32_t DecimalValue(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
         *text == '\f') {
    ++text;
  }
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  uint32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + uint32_t(*text - '0');
  // Unsigned negation wraps, so "-1" gives 0xFFFFFFFF.
  return negative ? 0u - value : value;
}

bool RegistryValueIsSet(bool number, const uint8_t* data, uint32_t size, bool truncated) {
  if (truncated) return true;
  if (!number) return size > 0 && data[0] != 0;
  uint32_t value = 0;
  // Low byte first: 01 02 gives 0x0201, and missing high bytes count as 0.
  for (uint32_t i = 0; i < size && i < 4; ++i) value |= uint32_t(data[i]) << (8 * i);
  return value != 0;
}

uint32_t NextSharedCount(const uint8_t* data, uint32_t size) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < size && i < 4; ++i) count |= uint32_t(data[i]) << (8 * i);
  return count == 0xFFFFFFFFu ? count : count + 1;
}

namespace {

// Returns: the first start in [0, last] where the pattern lies in `bytes`, or -1.
int32_t Search(const uint8_t* bytes, int32_t last, const uint8_t* pattern, uint32_t length) {
  for (int32_t s = 0; s <= last; ++s) {
    // memchr skips to the next possible start; the range ends at `last`, so memcmp stays within
    // the bytes read.
    const void* hit = std::memchr(bytes + s, pattern[0], size_t(last - s + 1));
    if (!hit) return -1;
    s = int32_t(static_cast<const uint8_t*>(hit) - bytes);
    if (std::memcmp(bytes + s, pattern, length) == 0) return s;
  }
  return -1;
}

}  // namespace

bool FindPatchPattern(PatchSource& source, const uint8_t* pattern, uint32_t length,
                      uint8_t* window, uint32_t* end) {
  if (length == 0 || length > fl::kMaxPatternLength) return false;
  constexpr uint32_t kHalf = kPatchWindow / 2;
  for (uint32_t position = 0;; position += kHalf) {
    uint32_t n = source.ReadAt(position, window, kPatchWindow);
    bool last_window = n < kPatchWindow;
    if (last_window && n < length) return false;
    // A full window tries starts 0 to 16383 only: the longest pattern, 16384 bytes, then ends at
    // byte 32767 at most. Later starts belong to the next window, which begins at 16384.
    int32_t last = last_window ? int32_t(n - length) : int32_t(kHalf - 1);
    int32_t at = Search(window, last, pattern, length);
    if (at >= 0) {
      *end = position + uint32_t(at) + length;
      return true;
    }
    // Stops before the offsets of a further window could wrap past 32 bits.
    if (last_window || position > 0xFFFFFFFFu - kPatchWindow) return false;
  }
}

}  // namespace ferry::stub
