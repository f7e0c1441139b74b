/*
 * Parses a built installer into a PackageView and reads pieces of its payload back. ParsePackage
 * finds the marker, adds up the sizes the records announce, then walks and decodes them up to the
 * EndRecord; after that it groups them by variant and reads the block tables. Damage found on the
 * way is thrown as an exception that names the file. PayloadReader treats the installer's payload
 * and its volume files as one run of bytes and opens a volume only when a read reaches it, while
 * EntryOf looks up one file entry in a parsed package.
 */
#include "builder/package_reader.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "builder/compress.h"
#include "builder/io.h"
#include "builder/package_writer.h"
#include "builder/stub_choice.h"
#include "format/byte_reader.h"
#include "format/records.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using format::LoadU32;

[[noreturn]] void Damaged(const std::filesystem::path& name, const std::string& why) {
  throw std::runtime_error(name.string() + ": " + why);
}

std::string Hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
  return buf;
}

uint64_t FindMarker(const std::vector<uint8_t>& bytes, const std::filesystem::path& name) {
  // The whole marker must lie inside the window, and the search starts at kMarkerMinOffset. The
  // size test keeps `begin` from passing `end` in a short file, which is then reported as holding
  // no Package. The first match wins.
  size_t window = std::min<size_t>(bytes.size(), format::kSearchWindowEnd);
  if (window > format::kMarkerMinOffset) {
    auto begin = bytes.begin() + format::kMarkerMinOffset, end = bytes.begin() + window;
    auto it = std::search(begin, end, std::begin(format::kMarker), std::end(format::kMarker));
    if (it != end) return uint64_t(it - bytes.begin());
  }
  Damaged(name, "no Package: the marker \"wwgT)H\" is not in the first 200,000 bytes");
}

// Decides both which compressed bodies are decoded and which records count towards the total.
// AnnouncedSize and DecodeBody must use the same list, or a record could be decoded without having
// been counted.
bool KnownRecord(uint16_t type) {
  switch (type) {
    case format::kSetupHeader: case format::kSideBitmaps: case format::kBackgroundBitmap:
    case format::kTitleText: case format::kFileTable: case format::kPagePreview:
    case format::kBackgroundStyle: case format::kVariantTable: case format::kUninstallerImage:
    case format::kIniList: case format::kRegValues: case format::kFilePatches:
    case format::kResolutionList: case format::kUninstallExtras: case format::kSolidBlocks:
    case format::kVariantMessages: case format::kLanguages: case format::kProduct:
      return true;
    default:
      return false;
  }
}

// What a record of a known type decodes to, as its header and body announce it; 0 for
// other types, which are kept undecoded.
uint64_t AnnouncedSize(const format::RecordHeader& h, const uint8_t* body) {
  // The caller must have checked that `h.size` bytes are there. A compressed body starts with its
  // decoded size in four bytes; a shorter one counts as 0 here and is left to DecodeBody.
  if (!KnownRecord(h.type)) return 0;
  if (!(h.flags & format::kRecordCompressed)) return h.size;
  return h.size >= 4 ? LoadU32(body) : 0;
}

// Refuses records that announce more than kMaxDecodedTotal together, before any of them
// is decoded. Walks the headers from `at` to the EndRecord or the first one outside.
void CheckAnnouncedTotal(const std::vector<uint8_t>& bytes, uint64_t at, const std::filesystem::path& name) {
  uint64_t total = 0;
  while (format::RangeInside(bytes.size(), at, format::kRecordHeaderSize)) {
    format::RecordHeader h = format::ParseRecordHeader(bytes.data() + at);
    uint64_t body = at + format::kRecordHeaderSize;
    // Returns without complaint when a body passes the end of the file: ParsePackage walks the
    // same headers next and reports that in detail.
    if (h.type == format::kEndRecord || !format::RangeInside(bytes.size(), body, h.size)) return;
    total += AnnouncedSize(h, bytes.data() + body);
    if (total > kMaxDecodedTotal)
      Damaged(name, "the records decode to more than " + std::to_string(kMaxDecodedTotal >> 20) +
                        " MiB together (record " + Hex(h.type) + " at offset " + std::to_string(at) + ")");
    at = body + h.size;
  }
}

void DecodeBody(RecordView& r, const uint8_t* body, const std::filesystem::path& name) {
  std::string at = "record " + Hex(r.type) + " at offset " + std::to_string(r.offset);
  if (!(r.flags & format::kRecordCompressed)) {
    r.decoded_size = r.size;
    r.body.assign(body, body + r.size);
    return;
  }
  // A compressed body is four bytes of decoded size, one method byte, then the data. DecodeStored
  // gets the method byte as well: of a 105-byte body it receives the last 101 bytes.
  if (r.size < 5) Damaged(name, at + ": a compressed body needs at least 5 bytes");
  r.decoded_size = LoadU32(body);
  if (!KnownRecord(r.type)) {
    r.method = body[4];
    return;  // listed with its sizes, never decoded
  }
  if (r.decoded_size > kMaxRecordSize)
    Damaged(name, at + ": announces " + std::to_string(r.decoded_size) + " decoded bytes");
  r.method = body[4];
  try {
    DecodeStored(body + 4, r.size - 4, r.decoded_size, &r.body);
  } catch (const DecodeError& e) {
    Damaged(name, at + ": does not decode: " + e.what());
  }
}

// Sets pointers into `p.records`, so it must run after the last record has been added, and the
// records must then stay where they are. A per-Variant record belongs to the latest VariantTable
// before it: in the order VariantTable, FileTable, VariantTable, FileTable, SolidBlocks, the
// blocks go to the second variant.
void SortVariants(PackageView& p) {
  for (const RecordView& r : p.records) {
    std::string at = "record " + Hex(r.type) + " at offset " + std::to_string(r.offset);
    switch (r.type) {
      case format::kSetupHeader: p.setup_header = &r; break;
      case format::kUninstallerImage: p.uninstaller_image = &r; break;
      case format::kVariantTable:
        if (p.variants.size() == format::variant_table::kMaxVariants)
          Damaged(p.path, at + ": more than 16 VariantTables");
        p.variants.emplace_back().table = &r;
        break;
      case format::kSolidBlocks:
        if (p.variants.empty()) Damaged(p.path, at + ": a SolidBlocks record before the first VariantTable");
        if (p.variants.back().solid) Damaged(p.path, at + ": a second SolidBlocks record in one Variant");
        p.variants.back().solid = &r;
        break;
      default:
        // Other per-Variant types are only tested for their place here. Of those linked below, a
        // repeated one replaces the earlier pointer, where a repeated SolidBlocks is refused.
        if (!format::IsPerVariantRecord(r.type)) break;
        if (p.variants.empty()) Damaged(p.path, at + ": a per-Variant record before the first VariantTable");
        if (r.type == format::kFileTable) p.variants.back().files = &r;
        if (r.type == format::kUninstallExtras) p.variants.back().extras = &r;
        if (r.type == format::kIniList) p.variants.back().ini = &r;
        if (r.type == format::kRegValues) p.variants.back().registry = &r;
        if (r.type == format::kFilePatches) p.variants.back().patches = &r;
        break;
    }
  }
}

// The blocks of each Variant, checked against its FileTable and, unless the payload
// continues in volume files, against the payload's end.
void ReadBlockTables(PackageView& p) {
  std::optional<uint64_t> payload_end;
  std::error_code ec;
  // With a first volume file present, the installer's own payload size is not the end of the whole
  // payload, so `payload_end` stays empty.
  if (!std::filesystem::exists(VolumePath(p.path, 1), ec)) payload_end = p.payload_size;
  static const std::vector<uint8_t> kNoTable;
  for (size_t v = 0; v < p.variants.size(); ++v) {
    VariantView& variant = p.variants[v];
    try {
      variant.blocks = ReadBlockTable(variant.solid ? &variant.solid->body : nullptr,
                                      variant.files ? variant.files->body : kNoTable, payload_end);
    } catch (const std::exception& e) {
      Damaged(p.path, "damaged: variant " + std::to_string(v) + ": " + e.what());
    }
  }
}

std::string StubDecoderText(const std::vector<uint8_t>& bytes, uint64_t marker_offset) {
  std::vector<uint8_t> stub(bytes.begin(), bytes.begin() + std::ptrdiff_t(marker_offset));
  if (!HasDecoderText(stub)) return "zlib, bzip2 (no decoder text)";
  // A failure here becomes part of the text, so a package whose decoder text cannot be read still
  // parses.
  try {
    return DecoderNames(StubDecoders(stub));
  } catch (const std::exception& e) {
    return std::string("unreadable: ") + e.what();
  }
}

}  // namespace

PackageView ParsePackage(const std::vector<uint8_t>& bytes, const std::filesystem::path& name) {
  PackageView p;
  p.path = name;
  p.file_size = bytes.size();
  p.marker_offset = FindMarker(bytes, name);
  uint64_t at = p.marker_offset + format::kMarkerSize;
  // Must come before the loop, which decodes as it goes. The loop is sure to end, as `at` grows by
  // at least a header each time until the EndRecord or the end of the file.
  CheckAnnouncedTotal(bytes, at, name);
  for (;;) {
    if (!format::RangeInside(bytes.size(), at, format::kRecordHeaderSize))
      Damaged(name, "the file ends at " + std::to_string(bytes.size()) +
                        " before the EndRecord (a record header at " + std::to_string(at) + ")");
    format::RecordHeader h = format::ParseRecordHeader(bytes.data() + at);
    RecordView r;
    r.type = h.type;
    r.flags = h.flags;
    r.offset = at;
    r.size = h.size;
    uint64_t body = at + format::kRecordHeaderSize;
    if (h.type == format::kEndRecord) {
      if (!format::RangeInside(bytes.size(), at, format::kEndRecordSize))
        Damaged(name, "the file ends inside the EndRecord at " + std::to_string(at));
      p.payload_size =
          format::EndRecordPayloadSize(bytes.data() + at + format::kEndRecordPayloadSize);
      p.payload_start = at + format::kEndRecordSize;
      r.decoded_size = r.size;
      p.records.push_back(std::move(r));
      break;
    }
    if (!format::RangeInside(bytes.size(), body, h.size))
      Damaged(name, "record " + Hex(h.type) + " at offset " + std::to_string(at) + " announces " +
                        std::to_string(h.size) + " bytes; the file ends first");
    // An empty body skips DecodeBody, so the five-byte minimum for compressed bodies does not
    // apply to it.
    if (h.size != 0) DecodeBody(r, bytes.data() + body, name);
    p.records.push_back(std::move(r));
    at = body + h.size;
  }
  // Only a file that is too short is refused; bytes after the payload are accepted. Volumes are
  // not counted, since this size is what the installer itself must hold.
  if (p.file_size < p.payload_start + p.payload_size)
    Damaged(name, "truncated: the EndRecord announces " + std::to_string(p.payload_size) +
                      " payload bytes, the file holds " +
                      std::to_string(p.file_size - std::min(p.file_size, p.payload_start)));
  SortVariants(p);
  if (p.variants.empty()) Damaged(name, "the Package has no VariantTable");
  ReadBlockTables(p);
  p.stub_decoders = StubDecoderText(bytes, p.marker_offset);
  return p;
}

PackageView ReadPackage(const std::filesystem::path& installer) {
  return ParsePackage(ReadWholeFile(installer), installer);
}

PayloadReader::PayloadReader(const PackageView& package) : package_(package) {
  parts_.push_back(Part{package.path, 0, package.payload_size, package.payload_start});
}

PayloadReader::~PayloadReader() = default;

bool PayloadReader::OpenNextPart() {
  // Part 0 is the installer, so the number of parts is also the number of the next volume. False
  // means that kMaxVolumes is used up; a missing or short volume throws.
  int k = int(parts_.size());
  if (k > kMaxVolumes) return false;
  std::filesystem::path path = VolumePath(package_.path, k);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("volume '" + path.string() + "' is missing");
  uint8_t head[4];
  if (!in.read(reinterpret_cast<char*>(head), 4))
    throw std::runtime_error("volume '" + path.string() + "' is shorter than its 4-byte size");
  uint64_t size = LoadU32(head);
  in.seekg(0, std::ios::end);
  uint64_t file_size = uint64_t(in.tellg());
  if (file_size < 4 + size)
    throw std::runtime_error("volume '" + path.string() + "' announces " + std::to_string(size) +
                             " payload bytes and holds " + std::to_string(file_size - 4));
  const Part& last = parts_.back();
  // The new Part is complete before push_back can move the elements, so reading `last` here is
  // still valid. If the installer holds 1000 payload bytes, volume 1 begins at payload offset
  // 1000, and its data at byte 4 of its file.
  parts_.push_back(Part{path, last.first + last.size, size, 4});
  return true;
}

std::vector<uint8_t> PayloadReader::Read(uint64_t offset, uint32_t size) {
  std::vector<uint8_t> out;  // grows as bytes arrive: a damaged size allocates nothing big
  uint64_t at = offset, left = size;
  size_t index = 0;
  while (left > 0) {
    while (index < parts_.size() && at >= parts_[index].first + parts_[index].size) ++index;
    if (index == parts_.size()) {
      if (!OpenNextPart()) throw std::runtime_error("the payload ends before offset " + std::to_string(at));
      continue;
    }
    const Part& part = parts_[index];
    // Takes no more than this part still holds. With 1000 bytes in the installer, reading 300 from
    // offset 900 takes 100 there, then 200 from byte 4 of volume 1.
    uint64_t n = std::min(left, part.first + part.size - at);
    std::ifstream in(part.path, std::ios::binary);
    in.seekg(std::streamoff(part.file_offset + (at - part.first)));
    size_t old = out.size();
    out.resize(old + n);
    // A failed open or seek is caught here too, since reading from a stream already in error
    // fails.
    if (!in.read(reinterpret_cast<char*>(out.data() + old), std::streamsize(n)))
      throw std::runtime_error("cannot read '" + part.path.string() + "'");
    at += n;
    left -= n;
  }
  return out;
}

std::optional<format::file_table::FileEntry> EntryOf(const PackageView& p, size_t variant, int64_t index) {
  if (variant >= p.variants.size() || index < 0 || !p.variants[variant].files) return std::nullopt;
  const auto& b = p.variants[variant].files->body;
  // The body begins with the number of entries in four bytes. The index is known not to be
  // negative by now, so the cast keeps its value.
  if (b.size() < 4 || uint64_t(index) >= format::LoadU32(b.data())) return std::nullopt;
  size_t at = 4;
  format::file_table::FileEntry e;
  // Entries differ in length, so reaching one means parsing those before it: index 2 parses
  // entries 0, 1 and 2. If one of them does not parse, the result is nullopt.
  for (int64_t i = 0; i <= index; ++i) {
    if (!format::file_table::ParseEntry(b.data(), b.size(), at, &e)) return std::nullopt;
    at += e.size;
  }
  return e;
}

}  // namespace ferry::builder
