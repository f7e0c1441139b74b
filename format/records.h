// The Package container: marker, record headers and record types, the EndRecord,
// stored items and the payload checksum.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/byte_reader.h"

namespace ferry::format {

// "wwgT)H": the Package starts right after it.
inline constexpr uint8_t kMarker[6] = {0x77, 0x77, 0x67, 0x54, 0x29, 0x48};
inline constexpr uint32_t kMarkerSize = 6;
// The search reads from file offset 1012 (8 reserved header bytes come first, so the
// marker starts at 1020 or later) and the whole marker must end by byte 200,000.
inline constexpr uint32_t kSearchStart = 1012;
inline constexpr uint32_t kMarkerMinOffset = 1020;
inline constexpr uint32_t kSearchWindowEnd = 200000;
inline constexpr uint32_t kSearchBytes = kSearchWindowEnd - kSearchStart;  // 198,988
// The largest stub that leaves room for the marker inside the search window.
inline constexpr uint32_t kStubSizeCeiling = kSearchWindowEnd - kMarkerSize;  // 199,994

enum RecordType : uint16_t {
  kSetupHeader = 0x1435,
  kSideBitmaps = 0x1436,
  kBackgroundBitmap = 0x1437,
  kTitleText = 0x1438,
  kFileTable = 0x143A,
  kPagePreview = 0x143B,
  kBackgroundStyle = 0x143D,
  kVariantTable = 0x143E,
  kUninstallerImage = 0x143F,
  kIniList = 0x1440,
  kRegValues = 0x1441,
  kFilePatches = 0x1442,
  kResolutionList = 0x1444,
  kUninstallExtras = 0x1445,
  // Newer than the rest: readers that do not know it skip it as unknown.
  kPartDigests = 0x1446,
  // After a Variant's FileTable (format/solid_blocks.h); the installer does not need it.
  kSolidBlocks = 0x1447,
  // A further language's message groups, after its Variant's VariantTable, and the list
  // of the Package's languages, before the first VariantTable (format/languages.h).
  kVariantMessages = 0x1448,
  kLanguages = 0x1449,
  // The product's id, version and update settings, before the first VariantTable
  // (format/product.h).
  kProduct = 0x144A,
  kEndRecord = 0x7F7F,
};

// Record header: u16 type, u16 flags, u32 body size.
inline constexpr uint32_t kRecordHeaderSize = 8;
inline constexpr uint16_t kRecordCompressed = 0x1;  // body = u32 decoded size + stored item
inline constexpr uint32_t kBackgroundStyleSize = 72;

struct RecordHeader {
  uint16_t type = 0;
  uint16_t flags = 0;
  uint32_t size = 0;
};
RecordHeader ParseRecordHeader(const uint8_t bytes[kRecordHeaderSize]);
void WriteRecordHeader(const RecordHeader& header, uint8_t out[kRecordHeaderSize]);

// The EndRecord closes the records: a header of type kEndRecord, flags 0 and size S0
// (the payload bytes the installer file holds), then S0 again as a u32. The payload
// starts right after it. (An uninstall log ends with such a header alone:
// format/uninstall_log.h.)
inline constexpr uint32_t kEndRecordPayloadSize = kRecordHeaderSize;   // offset of the u32 S0
inline constexpr uint32_t kEndRecordSize = kEndRecordPayloadSize + 4;  // the payload follows
// What follows the header: a reader that has taken the header reads this many bytes more.
inline constexpr uint32_t kEndRecordTail = kEndRecordSize - kRecordHeaderSize;
void WriteEndRecord(uint32_t payload_size, uint8_t out[kEndRecordSize]);
// S0 from the u32 after the header (`tail`: the kEndRecordTail bytes there).
inline uint32_t EndRecordPayloadSize(const uint8_t tail[kEndRecordTail]) { return LoadU32(tail); }

// Human-readable name of a record type ("SetupHeader"), or nullptr for unknown types.
const char* RecordTypeName(uint16_t type);

// A stored item is one method byte followed by the compressed stream. An LZMA item's
// stream is the 5 bytes of LZMA properties (lc/lp/pb, then the u32 dictionary size) and
// the LZMA data, ended by the end marker. A copy item's bytes are the data as it is.
enum StoredMethod : uint8_t {
  kMethodCopy = 0,
  kMethodZlib = 1,
  kMethodBzip2 = 2,
  kMethodLzma = 3,
};
inline constexpr uint32_t kLzmaPropertiesSize = 5;
// The largest LZMA dictionary a Package may ask the installer to allocate.
inline constexpr uint32_t kLzmaMaxDictionary = 64u << 20;

// Rotate left by one bit, then add the byte, modulo 2^32, for each byte in order.
uint32_t PayloadChecksum(const uint8_t* bytes, size_t count, uint32_t running);

// Volume files of a split payload start with their u32 payload size.
inline constexpr uint32_t kVolumeHeaderSize = 4;

// Volume k (1, 2, ...) of "setup.exe" is "setup.D01", "setup.D02", ...: the extension
// ".D" and the number in at least two digits. Writes it with its NUL into `out`; false
// (out empty) when it does not fit `capacity` or the number is negative.
bool VolumeExtension(int number, char* out, size_t capacity);

// Records that belong to the VariantTable read last before them: FileTable, IniList,
// RegValues, FilePatches and UninstallExtras.
bool IsPerVariantRecord(uint16_t type);

// Every path a Package names, and every path buffer of the installer, holds at most
// 259 characters and its NUL (Windows' MAX_PATH).
inline constexpr uint32_t kPathCapacity = 260;

}  // namespace ferry::format
