/*
 * Reads and writes the little-endian headers that frame a Package's records, and answers small
 * questions around them: a type's name, whether it belongs to a Variant, a volume's file extension
 * and the payload checksum. The functions keep no state; PayloadChecksum takes the running value
 * from its caller, so a long payload can be summed in pieces.
 */
#include "format/records.h"

#include "format/byte_reader.h"

namespace ferry::format {

RecordHeader ParseRecordHeader(const uint8_t bytes[kRecordHeaderSize]) {
  RecordHeader header;
  header.type = LoadU16(bytes);
  header.flags = LoadU16(bytes + 2);
  header.size = LoadU32(bytes + 4);
  return header;
}

void WriteRecordHeader(const RecordHeader& header, uint8_t out[kRecordHeaderSize]) {
  out[0] = uint8_t(header.type);
  out[1] = uint8_t(header.type >> 8);
  out[2] = uint8_t(header.flags);
  out[3] = uint8_t(header.flags >> 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(header.size >> (8 * i));
}

void WriteEndRecord(uint32_t payload_size, uint8_t out[kEndRecordSize]) {
  // Fills the first 8 of the 12 bytes; the loop below adds the last 4.
  WriteRecordHeader({kEndRecord, 0, payload_size}, out);
  for (int i = 0; i < 4; ++i) out[kEndRecordPayloadSize + i] = uint8_t(payload_size >> (8 * i));
}

const char* RecordTypeName(uint16_t type) {
  switch (type) {
    case kSetupHeader: return "SetupHeader";
    case kSideBitmaps: return "SideBitmaps";
    case kBackgroundBitmap: return "BackgroundBitmap";
    case kTitleText: return "TitleText";
    case kFileTable: return "FileTable";
    case kPagePreview: return "PagePreview";
    case kBackgroundStyle: return "BackgroundStyle";
    case kVariantTable: return "VariantTable";
    case kUninstallerImage: return "UninstallerImage";
    case kIniList: return "IniList";
    case kRegValues: return "RegValues";
    case kFilePatches: return "FilePatches";
    case kResolutionList: return "ResolutionList";
    case kUninstallExtras: return "UninstallExtras";
    case kPartDigests: return "PartDigests";
    case kSolidBlocks: return "SolidBlocks";
    case kVariantMessages: return "VariantMessages";
    case kLanguages: return "Languages";
    case kProduct: return "Product";
    case kEndRecord: return "EndRecord";
    default: return nullptr;
  }
}

bool VolumeExtension(int number, char* out, size_t capacity) {
  if (capacity) out[0] = 0;
  if (number < 0) return false;
  char reversed[12];
  int n = 0;
  // Digits come out lowest first, and n < 2 pads with a zero, so 7 is held as 70 and written as
  // .D07.
  for (unsigned value = unsigned(number); value != 0 || n < 2; value /= 10) {
    reversed[n++] = char('0' + value % 10);
  }
  // Dot, D and NUL take 3 more: .D07 needs 5 bytes.
  if (size_t(n) + 3 > capacity) return false;
  out[0] = '.';
  out[1] = 'D';
  for (int i = 0; i < n; ++i) out[2 + i] = reversed[n - 1 - i];
  out[2 + n] = 0;
  return true;
}

bool IsPerVariantRecord(uint16_t type) {
  return type == kFileTable || type == kIniList || type == kRegValues || type == kFilePatches ||
         type == kUninstallExtras;
}

uint32_t PayloadChecksum(const uint8_t* bytes, size_t count, uint32_t running) {
  // The top bit comes back in at the bottom: 0x80000000 followed by byte 1 gives 1 + 1 = 2.
  for (size_t i = 0; i < count; ++i) running = ((running << 1) | (running >> 31)) + bytes[i];
  return running;
}

}  // namespace ferry::format
