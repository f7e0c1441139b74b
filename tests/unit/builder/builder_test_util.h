// Scratch folders and small fixtures shared by the builder's tests.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ferry::builder::testing {

// A fresh folder below the system's temporary folder, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("ferry-builder-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path Write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
    auto p = path_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
  }
  std::filesystem::path Write(const std::string& rel, const std::string& text) const {
    return Write(rel, std::vector<uint8_t>(text.begin(), text.end()));
  }

 private:
  std::filesystem::path path_;
};

// Bytes that compress somewhat (text-like with noise), the same for the same seed.
inline std::vector<uint8_t> SampleBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i)
    out[i] = uint8_t(rng() % 7 == 0 ? rng() : 'a' + (i * 7 + seed) % 13);
  return out;
}

// The execution level slot of Ferry's programs' application manifests, which the builder
// rewrites for the Package's scope (builder/execution_level.h).
inline constexpr char kLevelSlot[] = "level=\"asInvoker\"            ";

// A stand-in for the installer program: any bytes without the marker, with the level
// slot after "MZ" when `n` leaves room for it.
inline std::vector<uint8_t> FakeStub(size_t n = 20000) {
  std::vector<uint8_t> stub(n);
  for (size_t i = 0; i < n; ++i) stub[i] = uint8_t(i * 31 + 7);
  if (n >= 2) {
    stub[0] = 'M';
    stub[1] = 'Z';
  }
  if (n >= 2 + sizeof kLevelSlot - 1)
    std::copy(kLevelSlot, kLevelSlot + sizeof kLevelSlot - 1, stub.begin() + 2);
  return stub;
}

// Stands for Ferry's uninstaller where a test builds packages without the Windows build.
inline std::vector<uint8_t> FakeUninstaller() { return FakeStub(3000); }

// A PE image of 768 bytes for `machine` (PE32 for i386, else PE32+): the DOS header, the
// PE signature at 0x80, an optional header with 16 data directories and one section
// (RVA 0x1000, file offset 0x200, 0x100 bytes). With `clr_flags` it is a .NET assembly:
// data directory 14 names a CLR header at the section's start with those Flags.
inline std::vector<uint8_t> TinyPeImage(uint16_t machine,
                                        std::optional<uint32_t> clr_flags = std::nullopt) {
  std::vector<uint8_t> b(0x300);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  bool pe32plus = machine != 0x14C;
  size_t optional = 0x98, directories = optional + (pe32plus ? 112 : 96);
  uint16_t optional_size = uint16_t(directories + 16 * 8 - optional);
  put(0, 'M' | 'Z' << 8, 2);
  put(0x3C, 0x80, 4);
  put(0x80, 0x00004550, 4);  // "PE\0\0"
  put(0x84, machine, 2);
  put(0x86, 1, 2);  // one section
  put(0x94, optional_size, 2);
  put(optional, pe32plus ? 0x20B : 0x10B, 2);
  put(directories - 4, 16, 4);  // NumberOfRvaAndSizes
  size_t section = optional + optional_size;
  put(section + 8, 0x100, 4);    // VirtualSize
  put(section + 12, 0x1000, 4);  // VirtualAddress
  put(section + 16, 0x100, 4);   // SizeOfRawData
  put(section + 20, 0x200, 4);   // PointerToRawData
  if (clr_flags) {
    put(directories + 14 * 8, 0x1000, 4);
    put(directories + 14 * 8 + 4, 72, 4);
    put(0x200, 72, 4);  // the CLR header's cb
    put(0x200 + 16, *clr_flags, 4);
  }
  return b;
}

}  // namespace ferry::builder::testing
