#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "builder/io.h"
#include "builder/pe_version.h"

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
}

TEST(PeVersion, DamagedImagesFailWithoutCrashing) {
  bool found;
  auto dll = WineDll(&found);
  if (!found) GTEST_SKIP() << "no Wine DLL on this machine";
  EXPECT_THROW(ReadPeVersion({}), PeVersionError);
  try {
    ReadPeVersion(std::vector<uint8_t>(64, 0));
    ADD_FAILURE() << "64 zero bytes read as a version";
  } catch (const PeVersionError& e) {
    EXPECT_STREQ(e.what(), "not a Windows executable");
  }
  // A damaged image either reads or fails with PeVersionError; nothing else escapes.
  auto read = [](const std::vector<uint8_t>& bytes) {
    try {
      ReadPeVersion(bytes);
    } catch (const PeVersionError&) {
    }
  };
  // Every cut of the headers and of the file, and random damage to the headers, give
  // an answer and never read outside the bytes (the address sanitizer build checks).
  for (size_t n = 0; n < dll.size(); n += (n < 4096 ? 13 : 40961)) {
    std::vector<uint8_t> cut(dll.begin(), dll.begin() + n);
    read(cut);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    auto bad = dll;
    for (int i = 0; i < 8; ++i) bad[rng() % 1024] = uint8_t(rng());
    read(bad);
  }
}

}  // namespace
}  // namespace ferry::builder
