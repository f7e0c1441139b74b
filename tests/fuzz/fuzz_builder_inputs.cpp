// The builder's readers of a vendor's files, chosen by the first byte: the manifest
// (toml++ and the model checks, with relative paths in an empty folder), the PE
// readers (machine and VERSIONINFO), and BMP/PNG pictures. Refusals are exceptions with a message;
// anything else (a crash, a sanitizer report, a hang) is a finding.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/manifest.h"
#include "builder/pe_image.h"
#include "builder/pictures.h"

namespace {

namespace fs = std::filesystem;
using namespace ferry::builder;

const fs::path& EmptyFolder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / "ferry-fuzz-manifest";
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

void ReadManifestText(const std::vector<uint8_t>& bytes) {
  ParseManifest(std::string(bytes.begin(), bytes.end()), "fuzz.toml", EmptyFolder());
}

void ReadPeFile(const std::vector<uint8_t>& bytes) {
  ReadPeMachine(bytes);
  ReadPeVersion(bytes);
}

void ReadPictureFile(const std::vector<uint8_t>& bytes) { PictureFromFile(bytes); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> bytes(data + 1, data + size);
  void (*const readers[])(const std::vector<uint8_t>&) = {ReadManifestText, ReadPeFile, ReadPictureFile};
  try {
    readers[data[0] % 3](bytes);
  } catch (const std::runtime_error&) {
  }
  return 0;
}
