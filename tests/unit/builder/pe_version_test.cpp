#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "builder/io.h"
#include "builder/pe_version.h"
#include "format/byte_reader.h"

namespace ferry::builder {
namespace {

// Wine's own Windows DLLs carry real VERSIONINFO resources.
const char* const kWineDlls[] = {
    "/usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll",
    "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/kernel32.dll",
};

std::vector<uint8_t> WineDll(bool* found) {
  for (const char* p : kWineDlls)
    if (std::filesystem::exists(p)) {
      *found = true;
      return ReadWholeFile(p);
    }
  *found = false;
  return {};
}

TEST(PeVersion, ReadsTheFixedFileInfo) {
  bool found;
  auto dll = WineDll(&found);
  if (!found) GTEST_SKIP() << "no Wine DLL on this machine";
  PeVersion v;
  ASSERT_NO_THROW(v = ReadPeVersion(dll));
  EXPECT_NE(v.version_ms, 0u);  // Wine reports a Windows 10 version for kernel32
  EXPECT_EQ(v.version_ms >> 16, 10u);
  EXPECT_NE(v.language, 0u);
  // The same numbers as the fixed file information found by its key and signature.
  std::vector<uint8_t> key;
  for (char ch : std::string("VS_VERSION_INFO")) key.insert(key.end(), {uint8_t(ch), 0});
  const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  auto info = std::search(dll.begin(), dll.end(), key.begin(), key.end());
  auto fixed = std::search(info, dll.end(), std::begin(signature), std::end(signature));
  ASSERT_NE(fixed, dll.end());
  EXPECT_EQ(v.version_ms, format::LoadU32(&*fixed + 8));
  EXPECT_EQ(v.version_ls, format::LoadU32(&*fixed + 12));
}

// Damaged images give an answer and never read outside the bytes (the address
// sanitizer build checks that): either the version the intact file states, or a failure
// with one of the reader's reasons.
TEST(PeVersion, DamagedImagesFailWithoutCrashing) {
  bool found;
  auto dll = WineDll(&found);
  if (!found) GTEST_SKIP() << "no Wine DLL on this machine";
  PeVersion good;
  ASSERT_NO_THROW(good = ReadPeVersion(dll));
  const std::set<std::string> reasons = {
      "not a Windows executable", "not a PE image", "truncated PE header",
      "unknown PE optional header", "no resources", "resource directory outside the file",
      "no VERSIONINFO resource", "damaged VERSIONINFO resource",
      "VERSIONINFO data outside the file", "VERSIONINFO without fixed file information"};
  // Returns the reason, or "" when the version was read (and then must be the intact one).
  // Any exception other than PeVersionError escapes and fails the test.
  auto read = [&](const std::vector<uint8_t>& bytes) -> std::string {
    try {
      PeVersion v = ReadPeVersion(bytes);
      EXPECT_EQ(v.version_ms, good.version_ms);
      EXPECT_EQ(v.version_ls, good.version_ls);
      return "";
    } catch (const PeVersionError& e) {
      std::string reason = e.what();
      EXPECT_EQ(reasons.count(reason), 1u) << "'" << reason << "'";
      return reason.empty() ? "(no reason)" : reason;
    }
  };

  // One damage per header field on the way to the resource, with the reason it gives.
  uint32_t pe = format::LoadU32(dll.data() + 0x3C);
  uint32_t optional = pe + 24;
  ASSERT_EQ(format::LoadU16(dll.data() + optional), 0x10B);  // the i386 DLL: PE32
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", [](auto& b) { b.clear(); }, "not a Windows executable"},
      {"64 zero bytes", [](auto& b) { b.assign(64, 0); }, "not a Windows executable"},
      {"no MZ", [](auto& b) { b[1] = 'X'; }, "not a Windows executable"},
      {"PE header past the end", [&](auto& b) { put32(b, 0x3C, uint32_t(b.size())); }, "not a PE image"},
      {"PE signature", [&](auto& b) { b[pe + 1] = 'X'; }, "not a PE image"},
      {"cut inside the file header", [&](auto& b) { b.resize(pe + 10); }, "truncated PE header"},
      {"optional header magic", [&](auto& b) { b[optional] = 0x0C; }, "unknown PE optional header"},
      {"two data directories", [&](auto& b) { put32(b, optional + 92, 2); }, "no resources"},
      {"optional header too small for the resource directory",
       [&](auto& b) { b[pe + 20] = 96 + 8 * 2; b[pe + 21] = 0; }, "no resources"},
      {"resource RVA 0", [&](auto& b) { put32(b, optional + 96 + 16, 0); }, "no resources"},
      {"resource RVA in no section", [&](auto& b) { put32(b, optional + 96 + 16, 0x7FFFFFF0); },
       "resource directory outside the file"},
  };
  for (const Case& c : cases) {
    auto bad = dll;
    c.damage(bad);
    EXPECT_EQ(read(bad), c.reason) << c.what;
  }

  // Cuts: one that loses any byte of the fixed file information fails; the reader
  // never reports a version from a file that does not hold it whole.
  std::vector<uint8_t> key;
  for (char ch : std::string("VS_VERSION_INFO")) key.insert(key.end(), {uint8_t(ch), 0});
  auto info = std::search(dll.begin(), dll.end(), key.begin(), key.end());
  ASSERT_NE(info, dll.end());
  const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  auto fixed = std::search(info, dll.end(), std::begin(signature), std::end(signature));
  ASSERT_NE(fixed, dll.end());
  size_t fixed_end = size_t(fixed - dll.begin()) + 52;
  for (size_t n = 0; n < dll.size(); n += (n < 4096 ? 13 : 40961)) {
    std::vector<uint8_t> cut(dll.begin(), dll.begin() + n);
    std::string reason = read(cut);
    if (n < fixed_end) {
      EXPECT_NE(reason, "") << "cut at " << n;
    }
  }
  EXPECT_NE(read(std::vector<uint8_t>(dll.begin(), dll.begin() + fixed_end - 1)), "");

  // Random damage to the headers.
  std::mt19937 rng(7);
  int failed = 0;
  for (int round = 0; round < 300; ++round) {
    auto bad = dll;
    for (int i = 0; i < 8; ++i) bad[rng() % 1024] = uint8_t(rng());
    if (!read(bad).empty()) ++failed;
  }
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace ferry::builder
