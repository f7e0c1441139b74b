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
    case kEndRecord: return "EndRecord";
    default: return nullptr;
  }
}

uint32_t PayloadChecksum(const uint8_t* bytes, size_t count, uint32_t running) {
  for (size_t i = 0; i < count; ++i) running = ((running << 1) | (running >> 31)) + bytes[i];
  return running;
}

}  // namespace ferry::format
