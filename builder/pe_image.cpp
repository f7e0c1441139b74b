#include "builder/pe_image.h"

#include "format/byte_reader.h"

namespace ferry::builder {
namespace {

using format::LoadU16;
using format::LoadU32;
using format::RangeInside;

constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kClrDirectory = 14;  // IMAGE_DIRECTORY_ENTRY_COM_DESCRIPTOR
constexpr uint32_t kClrFlags = 16;      // in the CLR header (IMAGE_COR20_HEADER)
constexpr uint32_t kClr32BitRequired = 0x2;
constexpr uint32_t kRtVersion = 16;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

struct Image {
  std::span<const uint8_t> bytes;
  uint16_t machine = 0;
  uint64_t optional = 0;  // file offset of the optional header
  uint16_t optional_size = 0;
  bool pe32plus = false;
  size_t sections = 0;  // file offset of the section table
  uint16_t section_count = 0;

  std::optional<uint32_t> U32(uint64_t at) const {
    if (!RangeInside(bytes.size(), at, 4)) return std::nullopt;
    return LoadU32(bytes.data() + at);
  }
  std::optional<uint16_t> U16(uint64_t at) const {
    if (!RangeInside(bytes.size(), at, 2)) return std::nullopt;
    return LoadU16(bytes.data() + at);
  }
  // The file offset of `length` bytes at `rva`, when they lie inside one section's raw data.
  std::optional<size_t> Offset(uint32_t rva, uint32_t length) const {
    for (uint16_t i = 0; i < section_count; ++i) {
      size_t s = sections + 40u * i;
      auto virtual_address = U32(s + 12), raw_size = U32(s + 16), raw_at = U32(s + 20);
      if (!virtual_address || !raw_size || !raw_at) return std::nullopt;
      if (rva < *virtual_address) continue;
      uint64_t delta = uint64_t(rva) - *virtual_address;
      if (!RangeInside(*raw_size, delta, length)) continue;
      uint64_t at = uint64_t(*raw_at) + delta;
      if (!RangeInside(bytes.size(), at, length)) return std::nullopt;
      return size_t(at);
    }
    return std::nullopt;
  }
  // Data directory `index` as (rva, size); none when the optional header has no such
  // entry or it is empty.
  std::optional<std::pair<uint32_t, uint32_t>> Directory(uint32_t index) const {
    auto count = U32(optional + (pe32plus ? 108 : 92));
    if (!count || *count <= index) return std::nullopt;
    uint64_t entry = optional + (pe32plus ? 112 : 96) + 8ull * index;
    if (entry + 8 > optional + optional_size) return std::nullopt;
    auto rva = U32(entry), size = U32(entry + 4);
    if (!rva || !size || *rva == 0 || *size == 0) return std::nullopt;
    return std::pair{*rva, *size};
  }
};

// Finds the headers of `file`: "" and `img` filled in, or why it is no PE image.
const char* ReadHeaders(std::span<const uint8_t> file, Image& img) {
  img.bytes = file;
  auto pe = img.U32(0x3C);
  if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z' || !pe)
    return "not a Windows executable";
  auto signature = img.U32(*pe);
  if (!signature || *signature != 0x00004550) return "not a PE image";
  uint64_t coff = uint64_t(*pe) + 4;
  auto machine = img.U16(coff), section_count = img.U16(coff + 2),
       optional_size = img.U16(coff + 16);
  img.optional = coff + 20;
  auto magic = img.U16(img.optional);
  if (!machine || !section_count || !optional_size || !magic) return "truncated PE header";
  img.pe32plus = *magic == 0x20B;
  if (*magic != 0x10B && !img.pe32plus) return "unknown PE optional header";
  img.machine = *machine;
  img.optional_size = *optional_size;
  img.sections = size_t(img.optional + *optional_size);
  img.section_count = *section_count;
  return "";
}

// A CLR header that does not ask for a 32-bit process (or that cannot be read, as the
// loader of a damaged assembly decides): the assembly runs as whatever starts it.
bool IsAnyCpuAssembly(const Image& img) {
  auto clr = img.Directory(kClrDirectory);
  if (!clr) return false;
  auto header = img.Offset(clr->first, kClrFlags + 4);
  return !header || !(LoadU32(img.bytes.data() + *header + kClrFlags) & kClr32BitRequired);
}

// The entry of `directory` (a file offset inside the resource section starting at
// `base`) whose id is `id`, or the first entry when id is 0. Returns its OffsetToData.
std::optional<uint32_t> FindEntry(const Image& img, size_t directory, uint32_t id) {
  auto named = img.U16(directory + 12), ids = img.U16(directory + 14);
  if (!named || !ids) return std::nullopt;
  uint32_t count = uint32_t(*named) + *ids;
  for (uint32_t i = 0; i < count; ++i) {
    auto name = img.U32(directory + 16 + 8ull * i), data = img.U32(directory + 20 + 8ull * i);
    if (!name || !data) return std::nullopt;
    if (id == 0 || (!(*name & 0x80000000u) && *name == id)) return *data;
  }
  return std::nullopt;
}

// The language of the first Translation in the VarFileInfo block, if there is one.
std::optional<uint32_t> TranslationLanguage(const uint8_t* v, size_t size) {
  static const char16_t kKey[] = u"Translation";
  for (size_t at = 0; at + sizeof kKey + 4 <= size; at += 2) {
    bool match = true;
    for (size_t k = 0; k < sizeof kKey / 2 && match; ++k)
      match = LoadU16(v + at + 2 * k) == uint16_t(kKey[k]);
    if (!match) continue;
    size_t value = (at + sizeof kKey + 3) & ~size_t(3);
    if (value + 4 > size) return std::nullopt;
    return LoadU16(v + value);
  }
  return std::nullopt;
}

[[noreturn]] void Fail(const char* why) { throw PeVersionError(why); }

}  // namespace

std::optional<PeMachine> ReadPeMachine(std::span<const uint8_t> file) {
  Image img;
  if (*ReadHeaders(file, img) != '\0') return std::nullopt;
  PeMachine out;
  out.machine = img.machine;
  out.any_cpu = img.machine == kMachineI386 && IsAnyCpuAssembly(img);
  return out;
}

namespace {

enum class ResourceProblem { kNone, kNoResources, kDirectoryOutside, kMissing, kDamaged, kDataOutside };

struct FoundResource {
  ResourceProblem problem = ResourceProblem::kNone;
  size_t offset = 0, size = 0;
  uint32_t language = 0;
};

// The first resource of `type_id`: its data's place in the file and its language.
FoundResource FindResource(const Image& img, uint32_t type_id) {
  FoundResource out;
  auto fail = [&out](ResourceProblem why) {
    out.problem = why;
    return out;
  };
  auto resources = img.Directory(kResourceDirectory);
  if (!resources) return fail(ResourceProblem::kNoResources);
  auto base = img.Offset(resources->first, 16);
  if (!base) return fail(ResourceProblem::kDirectoryOutside);
  // Three levels: type, name, language. Each OffsetToData counts from the section start.
  auto type = FindEntry(img, *base, type_id);
  if (!type || !(*type & 0x80000000u)) return fail(ResourceProblem::kMissing);
  auto name = FindEntry(img, *base + (*type & 0x7FFFFFFFu), 0);
  if (!name || !(*name & 0x80000000u)) return fail(ResourceProblem::kDamaged);
  size_t lang_dir = *base + (*name & 0x7FFFFFFFu);
  auto lang = FindEntry(img, lang_dir, 0);
  auto lang_id = img.U32(lang_dir + 16);
  if (!lang || (*lang & 0x80000000u) || !lang_id) return fail(ResourceProblem::kDamaged);
  uint64_t entry = *base + uint64_t(*lang);
  auto data_rva = img.U32(entry), data_size = img.U32(entry + 4);
  if (!data_rva || !data_size) return fail(ResourceProblem::kDamaged);
  auto data = img.Offset(*data_rva, *data_size);
  if (!data) return fail(ResourceProblem::kDataOutside);
  out.offset = *data;
  out.size = *data_size;
  out.language = *lang_id;
  return out;
}

const char* VersionProblem(ResourceProblem problem) {
  switch (problem) {
    case ResourceProblem::kNoResources: return "no resources";
    case ResourceProblem::kDirectoryOutside: return "resource directory outside the file";
    case ResourceProblem::kMissing: return "no VERSIONINFO resource";
    case ResourceProblem::kDamaged: return "damaged VERSIONINFO resource";
    case ResourceProblem::kDataOutside: return "VERSIONINFO data outside the file";
    case ResourceProblem::kNone: break;
  }
  return "";
}

}  // namespace

std::optional<ResourceSpan> FindResourceData(std::span<const uint8_t> file, uint32_t type) {
  Image img;
  if (*ReadHeaders(file, img) != '\0') return std::nullopt;
  FoundResource found = FindResource(img, type);
  if (found.problem != ResourceProblem::kNone) return std::nullopt;
  return ResourceSpan{found.offset, found.size};
}

PeVersion ReadPeVersion(std::span<const uint8_t> file) {
  Image img;
  if (const char* why = ReadHeaders(file, img); *why != '\0') Fail(why);
  FoundResource found = FindResource(img, kRtVersion);
  if (found.problem != ResourceProblem::kNone) Fail(VersionProblem(found.problem));
  const uint8_t* v = file.data() + found.offset;
  for (size_t at = 0; at + 52 <= found.size; at += 4) {
    if (LoadU32(v + at) != kFixedFileInfoSignature) continue;
    PeVersion out;
    out.version_ms = LoadU32(v + at + 8);
    out.version_ls = LoadU32(v + at + 12);
    out.language =
        TranslationLanguage(v + at + 52, found.size - at - 52).value_or(found.language & 0xFFFF);
    return out;
  }
  Fail("VERSIONINFO without fixed file information");
}

}  // namespace ferry::builder
