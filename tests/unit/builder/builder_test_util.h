// Scratch folders and small fixtures shared by the builder's tests.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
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
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             std::streamsize(bytes.size()));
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
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(rng() % 7 == 0 ? rng() : 'a' + (i * 7 + seed) % 13);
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

}  // namespace ferry::builder::testing
