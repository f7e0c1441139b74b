// The three per-Variant lists of system changes: INI values (IniList), registry values
// (RegValues) and texts written into files (FilePatches). Each record body is stored
// scrambled: byte i of the decoded body, count field included, is XORed with the low
// 8 bits of i + B, where B is the list's own base below. Scrambling is its own inverse.
//
// Unscrambled body: u16 entry count, then the entries back to back (texts are
// NUL-terminated):
//   IniList     u8 flags, file, section, key, value
//   RegValues   u32 root key code (format/registry_view.h), u8 flags, key, value name,
//               data
//   FilePatches u32 offset (kPatchSearch: search the pattern), u32 pattern length L,
//               5 unused bytes, file, text, L pattern bytes
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_reader.h"

namespace ferry::format::lists {

inline constexpr uint8_t kIniListBase = 0x5A;
inline constexpr uint8_t kRegValuesBase = 0xC3;
inline constexpr uint8_t kFilePatchesBase = 0x27;

// IniList flags.
inline constexpr uint8_t kIniOnlyIfEmpty = 0x01;  // keep a key that has a non-empty value
// RegValues flags.
inline constexpr uint8_t kRegOnlyIfEmpty = 0x01;  // keep a value that is set and not empty
inline constexpr uint8_t kRegNumber = 0x02;       // REG_DWORD from the data's decimal text
// FilePatches.
inline constexpr uint32_t kPatchSearch = 0xFFFFFFFF;
inline constexpr size_t kPatchFixedSize = 13;
inline constexpr uint32_t kMaxPatternLength = 16384;

// XORs byte i with uint8_t(i + base); applying it twice restores the bytes.
void Scramble(uint8_t* bytes, size_t size, uint8_t base);

struct IniEntry {
  uint8_t flags = 0;
  const char* file = nullptr;
  const char* section = nullptr;
  const char* key = nullptr;
  const char* value = nullptr;
};

struct RegEntry {
  uint32_t root = 0;
  uint8_t flags = 0;
  const char* key = nullptr;
  const char* name = nullptr;
  const char* data = nullptr;
};

struct PatchEntry {
  uint32_t offset = 0;
  const char* file = nullptr;
  const char* text = nullptr;
  const uint8_t* pattern = nullptr;
  uint32_t pattern_length = 0;
};

// Walks an unscrambled list body. The entry count is read first; each Next reads one
// entry. An entry that does not lie whole inside the body ends the walk: entries are
// back to back, so nothing after it can be found.
class ListReader {
 public:
  ListReader(const uint8_t* body, size_t size);
  uint16_t count() const { return count_; }
  // Returns: true with *out filled, false when the count is used up or the next entry
  // runs outside the body.
  bool Next(IniEntry* out);
  bool Next(RegEntry* out);
  bool Next(PatchEntry* out);

 private:
  bool Begin();
  ByteReader reader_;
  uint16_t count_ = 0;
  uint16_t read_ = 0;
};

}  // namespace ferry::format::lists
