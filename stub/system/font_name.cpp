// The full name of a TrueType font, read from its naming table with a few small reads.
// Every field is big-endian, as the TrueType format stores them.
#include <cstdint>
#include <cstring>

#include "system/fonts.h"

namespace ferry::stub {
namespace {

constexpr uint32_t kOffsetTableSize = 12;
constexpr uint32_t kDirectoryRecordSize = 16;
constexpr uint32_t kNamingHeaderSize = 6;
constexpr uint32_t kNameRecordSize = 12;
constexpr uint32_t kMaxDirectoryRecords = 40;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kNameIdFullName = 4;
constexpr size_t kLongestName = kFontNameBuffer - sizeof kTrueTypeSuffix;

uint16_t Big16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t Big32(const uint8_t* p) { return uint32_t(Big16(p)) << 16 | Big16(p + 2); }

bool ReadAt(ByteSource& file, uint32_t position, void* buffer, uint32_t count) {
  return file.Seek(position) && file.Read(buffer, count) == FileStatus::kOk;
}

// Returns: the "name" table's file offset, or false when it is not among the first
// kMaxDirectoryRecords records or a read fails.
bool FindNameTable(ByteSource& file, uint32_t* offset) {
  uint8_t header[kOffsetTableSize];
  if (!ReadAt(file, 0, header, sizeof header)) return false;
  uint32_t tables = Big16(header + 4);
  if (tables > kMaxDirectoryRecords) tables = kMaxDirectoryRecords;
  for (uint32_t i = 0; i < tables; ++i) {
    uint8_t record[kDirectoryRecordSize];
    if (file.Read(record, sizeof record) != FileStatus::kOk) return false;
    if (std::memcmp(record, "name", 4) == 0) {
      *offset = Big32(record + 8);
      return true;
    }
  }
  return false;
}

// Reads the name a full-name record points at; leaves `out` as it was when it does not
// fit or cannot be read. Returns: the new length, or `length_so_far`.
size_t ReadNameBytes(ByteSource& file, uint64_t position, uint16_t length, char* out,
                     size_t length_so_far) {
  if (length > kLongestName || position + length > 0xFFFFFFFFu) return length_so_far;
  char name[kLongestName + 1];
  if (!ReadAt(file, uint32_t(position), name, length)) return length_so_far;
  std::memcpy(out, name, length);
  out[length] = '\0';
  return length;
}

}  // namespace

size_t ReadFontFullName(ByteSource& file, char out[kFontNameBuffer]) {
  out[0] = '\0';
  uint32_t table = 0;
  uint8_t header[kNamingHeaderSize];
  if (!FindNameTable(file, &table) || !ReadAt(file, table, header, sizeof header)) return 0;
  uint32_t count = Big16(header + 2);
  uint64_t strings = uint64_t(table) + Big16(header + 4);
  size_t length = 0;
  uint64_t next = uint64_t(table) + kNamingHeaderSize;
  for (uint32_t i = 0; i < count; ++i, next += kNameRecordSize) {
    uint8_t record[kNameRecordSize];
    if (next > 0xFFFFFFFFu - kNameRecordSize || !ReadAt(file, uint32_t(next), record, sizeof record))
      break;
    if (Big16(record) != kPlatformMacintosh || Big16(record + 6) != kNameIdFullName) continue;
    length = ReadNameBytes(file, strings + Big16(record + 10), Big16(record + 8), out, length);
  }
  return length;
}

}  // namespace ferry::stub
