// The record walk of the loader, against a ByteSource so that it runs natively under
// test. Every size read from the Package is checked before it is used: a record must
// lie inside the file, a ResolutionList's entries inside the record, and a Package must
// hold 1 to 16 VariantTables with every per-Variant record after the first of them.
#include <cstring>
#include <initializer_list>

#include "common/memory.h"
#include "format/byte_reader.h"
#include "format/languages.h"
#include "format/product.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "streams/decode.h"

namespace ferry::stub {

namespace fmt = format;

namespace {

// Feeds a decoder from the source, through its stored-item read.
class SourceInput final : public StoredInput {
 public:
  explicit SourceInput(ByteSource& source) : source_(source) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    return source_.ReadStored(buffer, count);
  }

 private:
  ByteSource& source_;
};

void FreeRecord(Record* record) {
  Free(&record->bytes);
  record->size = 0;
}

// Reads the record into `target`, replacing (and freeing) what it held: a Package that
// repeats a record keeps the last one.
RecordStatus ReadInto(ByteSource& source, const fmt::RecordHeader& header, Record* target) {
  Record fresh;
  RecordStatus status = ReadRecord(source, header, &fresh);
  if (status != RecordStatus::kOk) return status;
  FreeRecord(target);
  *target = fresh;
  return RecordStatus::kOk;
}

// The state of one walk over the records.
struct Walk {
  ByteSource& source;
  const LoadOptions& options;
  int picture = -1;             // BackgroundBitmaps still to skip before the chosen one
  uint16_t preview_variant = 0;
  bool complete = false;
};

VariantSlot* CurrentSlot() {
  int count = g_package.variant_count;
  return count > 0 ? &g_package.slots[count - 1] : nullptr;
}

RecordStatus ReadPerVariant(Walk& walk, const fmt::RecordHeader& header) {
  VariantSlot* slot = CurrentSlot();
  if (!slot) return RecordStatus::kInvalid;  // no VariantTable before it
  switch (header.type) {
    case fmt::kFileTable: return ReadInto(walk.source, header, &slot->file_table);
    case fmt::kIniList: return ReadInto(walk.source, header, &slot->ini_list);
    case fmt::kRegValues: return ReadInto(walk.source, header, &slot->reg_values);
    case fmt::kFilePatches: return ReadInto(walk.source, header, &slot->file_patches);
    default: return ReadInto(walk.source, header, &slot->uninstall_extras);
  }
}

RecordStatus ReadVariantTable(Walk& walk, const fmt::RecordHeader& header) {
  if (g_package.variant_count >= int(fmt::variant_table::kMaxVariants)) {
    return RecordStatus::kInvalid;
  }
  Record table;
  RecordStatus status = ReadRecord(walk.source, header, &table);
  if (status != RecordStatus::kOk) return status;
  VariantSlot* slot = &g_package.slots[g_package.variant_count];
  status = OpenVariantSlot(slot, table);  // the slot owns the bytes from here on
  if (status == RecordStatus::kOk) ++g_package.variant_count;
  return status;
}

// Chooses the run's language as the record is read, so that the VariantMessages
// records after it are kept for that language alone.
RecordStatus ReadLanguages(Walk& walk, const fmt::RecordHeader& header) {
  RecordStatus status = ReadInto(walk.source, header, &g_package.languages);
  if (status != RecordStatus::kOk) return status;
  const Record& list = g_package.languages;
  int chosen = fmt::languages::ChooseLanguage(list.bytes, list.size, walk.options.language,
                                              walk.options.user_language, &g_package.language);
  if (chosen == fmt::languages::kInvalidList) return RecordStatus::kInvalid;
  g_package.language_unknown = chosen == fmt::languages::kNotListed;
  return RecordStatus::kOk;
}

// Keeps the record of the run's language; the others are read and dropped.
RecordStatus ReadVariantMessages(Walk& walk, const fmt::RecordHeader& header) {
  VariantSlot* slot = CurrentSlot();
  if (!slot) return RecordStatus::kInvalid;  // no VariantTable before it
  Record messages;
  RecordStatus status = ReadRecord(walk.source, header, &messages);
  if (status != RecordStatus::kOk) return status;
  if (messages.size < fmt::languages::kMessagesMinSize) status = RecordStatus::kInvalid;
  bool wanted = status == RecordStatus::kOk && g_package.languages.present() &&
                fmt::LoadU16(messages.bytes) == g_package.language.id;
  if (wanted && !fmt::languages::MessagesValid(messages.bytes, messages.size))
    status = RecordStatus::kInvalid;
  if (status != RecordStatus::kOk || !wanted) {
    FreeRecord(&messages);
    return status;
  }
  FreeRecord(&slot->messages);
  slot->messages = messages;
  return RecordStatus::kOk;
}

// Once, before the first VariantTable; its fixed part and texts must lie inside it.
RecordStatus ReadProduct(Walk& walk, const fmt::RecordHeader& header) {
  if (g_package.variant_count > 0 || g_package.product.present()) return RecordStatus::kInvalid;
  RecordStatus status = ReadInto(walk.source, header, &g_package.product);
  if (status != RecordStatus::kOk) return status;
  Record& product = g_package.product;
  if (fmt::product::ParseProduct(product.bytes, product.size, &g_package.product_info)) return RecordStatus::kOk;
  FreeRecord(&product);
  return RecordStatus::kInvalid;
}

RecordStatus ReadSetupHeader(Walk& walk, const fmt::RecordHeader& header) {
  RecordStatus status = ReadInto(walk.source, header, &g_package.setup_header);
  if (status != RecordStatus::kOk) return status;
  return PrepareSetupHeader(&g_package.setup_header, walk.options.show_wizard,
                            &g_package.silent_mode);
}

RecordStatus ReadResolutionList(Walk& walk, const fmt::RecordHeader& header) {
  Record list;
  RecordStatus status = ReadRecord(walk.source, header, &list);
  if (status != RecordStatus::kOk) return status;
  int chosen = -1;
  bool inside = ChooseBackgroundPicture(list, walk.options.screen_width,
                                        walk.options.screen_height, &chosen);
  FreeRecord(&list);
  if (!inside) return RecordStatus::kInvalid;
  walk.picture = chosen;
  return RecordStatus::kOk;
}

RecordStatus ReadBackgroundBitmap(Walk& walk, const fmt::RecordHeader& header) {
  if (walk.picture == 0) {
    walk.picture = -1;
    return ReadInto(walk.source, header, &g_package.background_bitmap);
  }
  if (walk.picture > 0) --walk.picture;
  return RecordStatus::kOk;
}

// Read as plain bytes whatever its flags say: u16 page kind, u16 Variant index.
RecordStatus ReadPagePreview(Walk& walk, const fmt::RecordHeader& header) {
  if (header.size < 4) return RecordStatus::kInvalid;
  uint8_t body[4];
  if (walk.source.Read(body, 4) != FileStatus::kOk) return RecordStatus::kReadFailed;
  g_package.preview_mode = true;
  g_package.start_page = fmt::LoadU16(body);
  walk.preview_variant = fmt::LoadU16(body + 2);
  walk.complete = true;  // a preview Package needs no payload
  return RecordStatus::kOk;
}

RecordStatus ReadEndRecord(Walk& walk) {
  uint32_t after_header = walk.source.Tell();  // E + 8
  uint8_t tail[fmt::kEndRecordTail];
  if (walk.source.Read(tail, sizeof tail) != FileStatus::kOk) return RecordStatus::kReadFailed;
  g_package.end_header_position = after_header;
  g_package.payload_start = after_header + fmt::kEndRecordTail;
  g_package.payload_size = fmt::EndRecordPayloadSize(tail);
  uint64_t file_size = walk.source.Size();
  uint64_t payload_start = uint64_t(after_header) + fmt::kEndRecordTail;
  bool complete = walk.options.post_restart
                      ? file_size == payload_start
                      : file_size >= payload_start + g_package.payload_size;
  walk.complete = walk.complete || complete;
  return RecordStatus::kOk;
}

RecordStatus HandleRecord(Walk& walk, const fmt::RecordHeader& header) {
  bool pictures = !walk.options.post_restart;
  if (fmt::IsPerVariantRecord(header.type)) return ReadPerVariant(walk, header);
  switch (header.type) {
    case fmt::kSetupHeader: return ReadSetupHeader(walk, header);
    case fmt::kSideBitmaps:
      return pictures ? ReadInto(walk.source, header, &g_package.side_bitmaps) : RecordStatus::kOk;
    case fmt::kBackgroundBitmap:
      return pictures ? ReadBackgroundBitmap(walk, header) : RecordStatus::kOk;
    case fmt::kTitleText: return ReadInto(walk.source, header, &g_package.title_text);
    case fmt::kPagePreview: return ReadPagePreview(walk, header);
    case fmt::kBackgroundStyle: return ReadInto(walk.source, header, &g_package.background_style);
    case fmt::kUninstallerImage: return ReadInto(walk.source, header, &g_package.uninstaller_image);
    case fmt::kPartDigests: return ReadInto(walk.source, header, &g_package.part_digests);
    case fmt::kVariantTable: return ReadVariantTable(walk, header);
    case fmt::kLanguages: return ReadLanguages(walk, header);
    case fmt::kProduct: return ReadProduct(walk, header);
    case fmt::kVariantMessages: return ReadVariantMessages(walk, header);
    case fmt::kResolutionList:
      return pictures ? ReadResolutionList(walk, header) : RecordStatus::kOk;
    case fmt::kEndRecord: return ReadEndRecord(walk);
    default: return RecordStatus::kOk;  // unknown types are skipped unread
  }
}

// Reads headers and acts on each record until the EndRecord. Every record but the
// EndRecord (whose size is the payload's) must end inside the file.
RecordStatus WalkRecords(Walk& walk) {
  uint32_t file_size = walk.source.Size();
  for (;;) {
    uint8_t raw[fmt::kRecordHeaderSize];
    if (walk.source.Read(raw, sizeof raw) != FileStatus::kOk) return RecordStatus::kReadFailed;
    fmt::RecordHeader header = fmt::ParseRecordHeader(raw);
    if (header.size == 0 && header.type != fmt::kEndRecord) continue;
    uint64_t next = uint64_t(walk.source.Tell()) + header.size;
    if (header.type != fmt::kEndRecord && next > file_size) return RecordStatus::kReadFailed;
    RecordStatus status = HandleRecord(walk, header);
    if (status != RecordStatus::kOk) return status;
    if (header.type == fmt::kEndRecord) return RecordStatus::kOk;
    if (!walk.source.Seek(uint32_t(next))) return RecordStatus::kReadFailed;
  }
}

// The marker as the program holds it: masked, and unmasked at run time through a
// volatile read the compiler cannot fold, so that the program file itself never
// contains the marker (the search would find the program's own copy first).
constexpr uint8_t kMarkerMask = 0xA5;
constexpr uint8_t kMaskedMarker[fmt::kMarkerSize] = {
    0x77 ^ kMarkerMask, 0x77 ^ kMarkerMask, 0x67 ^ kMarkerMask,
    0x54 ^ kMarkerMask, 0x29 ^ kMarkerMask, 0x48 ^ kMarkerMask};
volatile uint8_t g_marker_mask = kMarkerMask;

void UnmaskMarker(uint8_t out[fmt::kMarkerSize]) {
  uint8_t mask = g_marker_mask;
  for (uint32_t i = 0; i < fmt::kMarkerSize; ++i) out[i] = kMaskedMarker[i] ^ mask;
}

}  // namespace

bool Locate(ByteSource& source, uint32_t* first_record) {
  uint32_t size = source.Size();
  if (size <= fmt::kSearchStart) return false;
  uint32_t wanted = size - fmt::kSearchStart;
  if (wanted > fmt::kSearchBytes) wanted = fmt::kSearchBytes;
  if (!g_package.search_buffer &&
      !AllocateZeroed(fmt::kSearchBytes + 8, &g_package.search_buffer)) {
    return false;
  }
  uint8_t* buffer = g_package.search_buffer;
  std::memset(buffer, 0, fmt::kSearchBytes + 8);
  if (!source.Seek(fmt::kSearchStart)) return false;
  source.Read(buffer, wanted);  // a short read is no error: the rest stays zero
  uint8_t marker[fmt::kMarkerSize];
  UnmaskMarker(marker);
  const uint32_t first = fmt::kMarkerMinOffset - fmt::kSearchStart;
  for (uint32_t at = first; at + fmt::kMarkerSize <= wanted; ++at) {
    if (std::memcmp(buffer + at, marker, fmt::kMarkerSize) == 0) {
      *first_record = fmt::kSearchStart + at + fmt::kMarkerSize;
      return true;
    }
  }
  return false;
}

bool FindPayloadStart(ByteSource& source, uint32_t* payload_start) {
  uint32_t position = 0;
  if (!Locate(source, &position) || !source.Seek(position)) return false;
  uint64_t file_size = source.Size();
  for (;;) {
    uint8_t raw[fmt::kRecordHeaderSize];
    if (source.Read(raw, sizeof raw) != FileStatus::kOk) return false;
    fmt::RecordHeader header = fmt::ParseRecordHeader(raw);
    uint64_t after = uint64_t(source.Tell());
    if (header.type == fmt::kEndRecord) {
      if (after + fmt::kEndRecordTail > file_size) return false;  // the payload size must be there
      *payload_start = uint32_t(after + fmt::kEndRecordTail);
      return true;
    }
    if (header.size == 0) continue;
    uint64_t next = after + header.size;
    if (next > file_size || !source.Seek(uint32_t(next))) return false;
  }
}

RecordStatus ReadRecord(ByteSource& source, const fmt::RecordHeader& header, Record* out) {
  *out = Record{};
  uint32_t decoded_size = header.size;
  bool compressed = (header.flags & fmt::kRecordCompressed) != 0;
  if (compressed) {
    // The body holds the decoded size and at least the method byte.
    if (header.size < 4) return RecordStatus::kDoesNotDecode;
    uint8_t size_field[4];
    if (source.Read(size_field, 4) != FileStatus::kOk) return RecordStatus::kReadFailed;
    decoded_size = fmt::LoadU32(size_field);
  }
  HeapBlock<uint8_t> block;
  if (!block.AllocateZeroed(decoded_size)) return RecordStatus::kOutOfMemory;
  if (!compressed) {
    if (source.Read(block.get(), header.size) != FileStatus::kOk) return RecordStatus::kReadFailed;
  } else {
    SourceInput input(source);
    if (DecodeItemToMemory(input, block.get(), decoded_size, header.size - 4) != DecodeStatus::kOk) {
      return RecordStatus::kDoesNotDecode;
    }
  }
  out->bytes = block.release();
  out->size = decoded_size;
  return RecordStatus::kOk;
}

bool ChooseBackgroundPicture(const Record& list, int width, int height, int* chosen) {
  *chosen = -1;
  if (!list.present() || list.size < 4) return false;
  uint32_t count = fmt::LoadU32(list.bytes);
  if (!fmt::RangeInside(list.size, 4, uint64_t(count) * 8)) return false;
  int64_t best_w = 0, best_h = 0;
  for (uint32_t k = 0; k < count; ++k) {
    int64_t w = fmt::LoadU32(list.bytes + 4 + 8 * k);
    int64_t h = fmt::LoadU32(list.bytes + 8 + 8 * k);
    if (w == width && h == height) {
      *chosen = int(k);
      return true;
    }
    bool replace;
    if (*chosen < 0) {
      replace = true;
    } else if (w < width && h < height) {  // too small in both: larger in both wins
      replace = w > best_w && h > best_h;
    } else {  // covers the screen in a dimension: beats a too-small one, smaller wins
      replace = (w < best_w && h < best_h) || (best_w < width && best_h < height);
    }
    if (replace) {
      *chosen = int(k);
      best_w = w;
      best_h = h;
    }
  }
  return true;
}

LoadOutcome LoadFromSource(ByteSource& source, const LoadOptions& options) {
  uint32_t first_record = 0;
  if (!Locate(source, &first_record)) return LoadOutcome::kFailed;
  g_package.first_record = first_record;
  if (!source.Seek(first_record)) return LoadOutcome::kFailed;
  Walk walk{source, options};
  if (WalkRecords(walk) != RecordStatus::kOk) return LoadOutcome::kFailed;
  // Message lookups and the install need a Variant: a Package without one, or a preview
  // naming one it does not hold, is invalid.
  if (g_package.variant_count == 0 || walk.preview_variant >= g_package.variant_count) {
    return LoadOutcome::kFailed;
  }
  g_package.loaded = true;
  SelectVariant(walk.preview_variant);
  return walk.complete ? LoadOutcome::kComplete : LoadOutcome::kIncomplete;
}

void FreePackage() {
  LoadedPackage& p = g_package;
  for (Record* r : {&p.setup_header, &p.side_bitmaps, &p.background_bitmap, &p.title_text,
                    &p.background_style, &p.uninstaller_image, &p.part_digests, &p.languages,
                    &p.product}) {
    FreeRecord(r);
  }
  for (VariantSlot& slot : p.slots) {
    for (Record* r : {&slot.variant_table, &slot.file_table, &slot.ini_list, &slot.reg_values,
                      &slot.file_patches, &slot.uninstall_extras, &slot.messages}) {
      FreeRecord(r);
    }
    Free(&slot.install_folder);
  }
  Free(&p.search_buffer);
  g_current = CurrentVariant{};  // it pointed into the records freed above
  p.variant_count = 0;
  p.loaded = false;
  p.language = {};
  p.product_info = {};
  p.language_unknown = false;
}

}  // namespace ferry::stub
