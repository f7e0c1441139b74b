// [package]: the volume size, the side bitmaps by number, the default method, solid
// blocks, the LZMA dictionary, and the code page and encoding of the Package's texts.
#include <algorithm>
#include <array>
#include <cstdint>

#include "builder/human_size.h"
#include "builder/manifest.h"
#include "builder/manifest_sections.h"

namespace ferry::builder::manifest {
namespace {

// `lzma-dictionary`: bytes, or a number with K or M (KiB, MiB), from 64 KiB to 64 MiB.
uint32_t LzmaDictionary(Table& pkg) {
  constexpr const char* kKey = "lzma-dictionary";
  constexpr uint64_t kLeast = 64u << 10;
  const std::string range = "from 64K to " + std::to_string(format::kLzmaMaxDictionary >> 20) + "M";
  uint64_t bytes = 0;
  if (pkg.Get(kKey)->is_integer()) {
    bytes = uint64_t(*pkg.Int(kKey, 0, INT64_MAX));
  } else {
    std::string text = *pkg.Str(kKey);  // other types fail with "expected a string"
    auto size = ParseByteSize(text);
    if (!size) pkg.Fail(kKey, "expected a size like \"8M\", \"512K\" or bytes, not '" + text + "'");
    bytes = *size;
  }
  if (bytes < kLeast || bytes > format::kLzmaMaxDictionary)
    pkg.Fail(kKey, std::to_string(bytes) + " bytes is out of range: " + range);
  return uint32_t(bytes);
}

// The Windows ANSI code pages a Package's texts may be written in.
constexpr std::array<int64_t, 14> kAnsiCodePages = {874,  932,  936,  949,  950,  1250, 1251,
                                                    1252, 1253, 1254, 1255, 1256, 1257, 1258};

uint32_t CodePage(Table& pkg) {
  int64_t page = *pkg.Int("code-page", 0, 0xFFFF);
  if (std::find(kAnsiCodePages.begin(), kAnsiCodePages.end(), page) == kAnsiCodePages.end())
    pkg.Fail("code-page", std::to_string(page) +
                              " is not a Windows ANSI code page (874, 932, 936, 949, 950, "
                              "1250 to 1258)");
  return uint32_t(page);
}

bool ForceUtf8(Table& pkg) {
  std::string encoding = *pkg.Str("text-encoding");
  if (encoding != "auto" && encoding != "utf-8")
    pkg.Fail("text-encoding", "expected \"auto\" or \"utf-8\", not '" + encoding + "'");
  return encoding == "utf-8";
}

}  // namespace

void ReadPackage(Table& root, Context& c, Model& m, PictureShelf& shelf) {
  auto pkg = root.Sub("package");
  if (!pkg) return;
  if (auto v = pkg->Int("volume-size", 0, 0xFFFFFFFFll)) m.volume_size = uint64_t(*v);
  if (auto v = pkg->Strings("side-bitmaps"))
    for (size_t i = 0; i < v->size(); ++i)
      shelf.Add(c, (*v)[i], m.where.Of("package.side-bitmaps") + "[" + std::to_string(i) + "]",
                false);
  if (auto v = pkg->Str("method")) {
    auto method = ParseMethod(*v);
    if (!method) pkg->Fail("method", "expected zlib, bzip2, lzma or auto");
    m.default_method = method;
  }
  if (auto v = pkg->Bool("solid")) m.solid = *v;
  if (pkg->Get("lzma-dictionary")) m.lzma_dictionary = LzmaDictionary(*pkg);
  if (pkg->Get("code-page")) m.code_page = CodePage(*pkg);
  if (pkg->Get("text-encoding")) m.force_utf8 = ForceUtf8(*pkg);
  pkg->Done();
}

}  // namespace ferry::builder::manifest
