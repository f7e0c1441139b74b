#include "builder/extract.h"

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "builder/compress.h"
#include "builder/io.h"
#include "builder/model_check.h"
#include "builder/host.h"
#include "builder/manifest_paths.h"
#include "builder/names.h"
#include "builder/utf8.h"
#include "format/setup_header.h"
#include "builder/patch_encoder.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

namespace ft = format::file_table;
namespace fs = std::filesystem;

// An entry's name in UTF-8, as file names are made from (PathFromUtf8): as written in a
// UTF-8 Package, else from the code page the SetupHeader records (0: 1252). A name the
// code page does not define stays as it is.
std::string NameInUtf8(const PackageView& p, const char* stored) {
  std::string name = stored ? stored : "";
  const RecordView* header = p.setup_header;
  if (IsAscii(name) || !header || header->body.size() < format::setup_header::kMinSize) return name;
  const uint8_t* body = header->body.data();
  if (format::LoadU32(body + format::setup_header::kOptions) & format::setup_header::kUtf8Texts) return name;
  uint32_t code_page = format::LoadU16(body + format::setup_header::kTextCodePage);
  return FromCodePage(name, code_page ? code_page : 1252).value_or(name);
}

// The path below `dir` for an entry named `name`, or an exception when the name would
// escape it.
fs::path TargetPath(const fs::path& dir, std::string name, const ft::FileEntry& e, const std::string& label) {
  while (!name.empty() && (e.flags & ft::kFolderEntry) && name.back() == '\\') name.pop_back();
  if (!IsSafeRelativeName(name))
    throw std::runtime_error(label + ": refusing the name '" + name + "': it would leave the folder");
  fs::path rel;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of("\\/", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && part != ".") rel /= PathFromUtf8(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (rel.empty()) throw std::runtime_error(label + ": empty name");
  if (e.destination == ft::kDestInstallFolder) return dir / rel;
  std::string folder = "_";  // not "_" + ...: mingw's g++ 12 warns falsely there (-Wrestrict)
  folder += ValueName(DestinationNames(), e.destination);
  return dir / PathFromUtf8(folder) / rel.filename();
}

void CheckChecksum(const std::vector<uint8_t>& data, const ft::FileEntry& e, const std::string& label) {
  uint32_t sum = format::PayloadChecksum(data.data(), data.size(), 0);
  if (sum == e.checksum) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "checksum 0x%08X, the FileTable records 0x%08X", sum, e.checksum);
  throw std::runtime_error(label + ": " + buf);
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& stored, size_t expected, const std::string& label) {
  std::vector<uint8_t> data;
  try {
    DecodeStored(stored.data(), stored.size(), expected, &data);
  } catch (const DecodeError& error) {
    throw std::runtime_error(label + ": " + error.what());
  }
  return data;
}

// Reads entries' files from the payload. A solid block is decoded once and kept while
// the entries after it are read: a block's entries follow each other.
class EntryReader {
 public:
  explicit EntryReader(const PackageView& p) : p_(p), payload_(p) {}

  // Entry `index` of Variant `variant`: its file, decoded and (unless it is the
  // uninstaller) tested.
  std::vector<uint8_t> File(size_t variant, size_t index, const ft::FileEntry& e, const std::string& label) {
    std::vector<uint8_t> data;
    if (e.flags & ft::kInBlock) {
      const std::vector<uint8_t>& block = Block(variant, index, label);
      data.assign(block.begin() + e.block_offset, block.begin() + e.block_offset + e.file_size);
    } else {
      data = Decode(payload_.Read(e.payload_offset, e.stored_size), e.file_size, label);
    }
    if (!(e.kind & ft::kKindUninstaller)) CheckChecksum(data, e, label);
    return data;
  }

  std::vector<uint8_t> Stored(const ft::FileEntry& e) { return payload_.Read(e.payload_offset, e.stored_size); }

 private:
  // The decoded data of the block that holds the entry; package_reader checked that the
  // entry's file lies inside it.
  const std::vector<uint8_t>& Block(size_t variant, size_t index, const std::string& label) {
    const BlockTable& table = p_.variants[variant].blocks;
    if (index >= table.block_of.size() || table.block_of[index] < 0)
      throw std::runtime_error(label + ": has the in-block flag but lies in no block");
    size_t block = size_t(table.block_of[index]);
    if (variant == cached_variant_ && block == cached_block_) return block_data_;
    const auto& b = table.blocks[block];
    cached_variant_ = SIZE_MAX;
    block_data_ = Decode(payload_.Read(b.payload_offset, b.stored_size), b.decoded_size,
                         label + " (solid block " + std::to_string(block) + ")");
    cached_variant_ = variant;
    cached_block_ = block;
    return block_data_;
  }

  const PackageView& p_;
  PayloadReader payload_;
  size_t cached_variant_ = SIZE_MAX, cached_block_ = SIZE_MAX;
  std::vector<uint8_t> block_data_;
};

// A patch entry's file: its base decoded, then the patch applied by the installer's own
// decoder. Returns: nothing when the base is read from the source folder or downloaded
// at install time.
std::optional<std::vector<uint8_t>> PatchedEntry(const PackageView& p, EntryReader& reader,
                                                 const ft::FileEntry& e, const std::string& label) {
  auto base = EntryOf(p, e.base_variant, e.base_entry);
  if (!base || (base->kind & (ft::kKindPatch | ft::kKindUninstaller)) ||
      (base->flags & (ft::kFolderEntry | ft::kExternal)))
    throw std::runtime_error(label + ": the patch's base (variant " + std::to_string(e.base_variant) +
                             " entry " + std::to_string(e.base_entry) + ") is not a stored file");
  if (base->flags & (ft::kSourceCopy | ft::kDownload)) return std::nullopt;
  std::vector<uint8_t> base_data = reader.File(e.base_variant, size_t(e.base_entry), *base, label + " (its base)");
  std::vector<uint8_t> patch = reader.Stored(e);
  std::vector<uint8_t> data;
  try {
    data = ApplyPatchData(patch, base_data, e.file_size);
  } catch (const DecodeError& error) {
    throw std::runtime_error(label + ": " + error.what());
  }
  CheckChecksum(data, e, label);
  return data;
}

}  // namespace

ExtractSummary ExtractVariant(const PackageView& p, size_t variant, const fs::path& dir) {
  if (variant >= p.variants.size())
    throw std::runtime_error(p.path.string() + ": no variant " + std::to_string(variant) + " (it has " +
                             std::to_string(p.variants.size()) + ")");
  ExtractSummary summary;
  const RecordView* table = p.variants[variant].files;
  fs::create_directories(dir);
  if (table == nullptr) return summary;
  const auto& b = table->body;
  if (b.size() < 4) throw std::runtime_error(p.path.string() + ": FileTable shorter than its count");
  uint32_t count = format::LoadU32(b.data());
  EntryReader reader(p);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    std::string label = p.path.string() + ": variant " + std::to_string(variant) + " entry " + std::to_string(i);
    ft::FileEntry e;
    if (!ft::ParseEntry(b.data(), b.size(), at, &e))
      throw std::runtime_error(label + ": runs outside its FileTable");
    at += e.size;
    std::string name = NameInUtf8(p, e.items[0]);
    label += " '" + name + "'";
    fs::path target = TargetPath(dir, name, e, label);
    if (e.flags & ft::kFolderEntry) {
      fs::create_directories(target);
      ++summary.folders;
      continue;
    }
    if (e.flags & (ft::kExternal | ft::kSourceCopy | ft::kDownload)) {  // not in the payload
      ++summary.skipped;
      continue;
    }
    std::vector<uint8_t> data;
    if (e.kind & ft::kKindPatch) {
      auto patched = PatchedEntry(p, reader, e, label);
      if (!patched) {
        ++summary.skipped;
        continue;
      }
      data = std::move(*patched);
    } else {
      data = reader.File(variant, i, e, label);
    }
    if ((e.kind & ft::kKindUninstaller) && p.uninstaller_image) {
      const auto& image = p.uninstaller_image->body;
      data.insert(data.begin(), image.begin(), image.end());
    }
    fs::create_directories(target.parent_path());
    WriteWholeFile(target, data);
    if (e.has_times) SetLastWriteTime(target, format::LoadU32(e.bytes + e.times_offset + 16) |
                                                  uint64_t(format::LoadU32(e.bytes + e.times_offset + 20)) << 32);
    ++summary.files;
    summary.bytes += data.size();
  }
  return summary;
}

}  // namespace ferry::builder
