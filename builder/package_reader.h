// Reads an installer back: finds the marker, walks and decodes the records, and reads
// the payload across volume files. Every offset and size from the file is checked; a
// damaged installer gives a std::runtime_error that says what is wrong and where.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "builder/solid_view.h"
#include "format/file_table.h"

namespace ferry::builder {

struct RecordView {
  uint16_t type = 0;
  uint16_t flags = 0;
  uint64_t offset = 0;        // file offset of its header
  uint32_t size = 0;          // body bytes in the file
  uint32_t decoded_size = 0;  // body bytes after decoding
  uint8_t method = 0;         // method byte of a compressed body, else 0
  std::vector<uint8_t> body;  // decoded
};

struct VariantView {
  const RecordView* table = nullptr;       // VariantTable
  const RecordView* files = nullptr;       // FileTable, may be absent
  const RecordView* extras = nullptr;      // UninstallExtras, may be absent
  const RecordView* ini = nullptr;         // IniList, RegValues, FilePatches (scrambled
  const RecordView* registry = nullptr;    // as stored), each may be absent
  const RecordView* patches = nullptr;
  const RecordView* solid = nullptr;       // SolidBlocks, may be absent
  BlockTable blocks;                       // its blocks, checked against the FileTable
};

struct PackageView {
  std::filesystem::path path;
  uint64_t file_size = 0;
  uint64_t marker_offset = 0;
  // The stub's decoders as its decoder text names them (stub_choice.h), "zlib, bzip2
  // (no decoder text)" without one.
  std::string stub_decoders;
  std::vector<RecordView> records;  // the EndRecord last
  uint64_t payload_start = 0;       // file offset of the first payload byte
  uint32_t payload_size = 0;        // payload bytes in the installer itself
  const RecordView* setup_header = nullptr;
  const RecordView* uninstaller_image = nullptr;
  std::vector<VariantView> variants;
};

// Records whose decoded size is larger than this are refused rather than allocated.
inline constexpr uint32_t kMaxRecordSize = 256u << 20;
// What all the records a reader keeps may decode to together (records of unknown types
// are kept undecoded).
inline constexpr uint64_t kMaxDecodedTotal = uint64_t(1) << 30;

PackageView ReadPackage(const std::filesystem::path& installer);

// Entry `index` of Variant `variant`'s FileTable; none when there is no such entry or
// the table is damaged before it. The entry points into the PackageView's record.
std::optional<format::file_table::FileEntry> EntryOf(const PackageView& p, size_t variant, int64_t index);
PackageView ParsePackage(const std::vector<uint8_t>& bytes, const std::filesystem::path& name);

// Reads payload bytes by their offset in the whole payload: the installer's part first,
// then setup.D01, setup.D02, ... beside it.
class PayloadReader {
 public:
  explicit PayloadReader(const PackageView& package);
  ~PayloadReader();
  // Throws when the bytes run past the last volume or a volume is missing or damaged.
  std::vector<uint8_t> Read(uint64_t offset, uint32_t size);

 private:
  struct Part {
    std::filesystem::path path;
    uint64_t first = 0;  // payload offset of its first byte
    uint64_t size = 0;
    uint64_t file_offset = 0;  // where its bytes start in its file
  };
  bool OpenNextPart();
  const PackageView& package_;
  std::vector<Part> parts_;
};

}  // namespace ferry::builder
