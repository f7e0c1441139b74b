#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "builder/io.h"
#include "builder/pe_image.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"

namespace ferry::builder {
namespace {

using testing::TinyPeImage;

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
  const std::set<std::string> reasons = {"not a Windows executable",
                                         "not a PE image",
                                         "truncated PE header",
                                         "unknown PE optional header",
                                         "no resources",
                                         "resource directory outside the file",
                                         "no VERSIONINFO resource",
                                         "damaged VERSIONINFO resource",
                                         "VERSIONINFO data outside the file",
                                         "VERSIONINFO without fixed file information"};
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
      {"PE header past the end", [&](auto& b) { put32(b, 0x3C, uint32_t(b.size())); },
       "not a PE image"},
      {"PE signature", [&](auto& b) { b[pe + 1] = 'X'; }, "not a PE image"},
      {"cut inside the file header", [&](auto& b) { b.resize(pe + 10); }, "truncated PE header"},
      {"optional header magic", [&](auto& b) { b[optional] = 0x0C; }, "unknown PE optional header"},
      {"two data directories", [&](auto& b) { put32(b, optional + 92, 2); }, "no resources"},
      {"optional header too small for the resource directory",
       [&](auto& b) {
         b[pe + 20] = 96 + 8 * 2;
         b[pe + 21] = 0;
       },
       "no resources"},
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

TEST(PeMachine, ReadsTheMachineAndTellsAnyCpuAssemblies) {
  constexpr uint32_t kIlOnly = 0x1, k32BitRequired = 0x2;
  std::vector<uint8_t> dos_program = TinyPeImage(kMachineI386);
  dos_program.resize(0x80);  // its header names a PE header past its end
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    std::optional<uint16_t> machine;  // none: not a PE image
    bool any_cpu;
  } cases[] = {
      {"i386", TinyPeImage(kMachineI386), kMachineI386, false},
      {"AMD64", TinyPeImage(kMachineAmd64), kMachineAmd64, false},
      {"ARM64", TinyPeImage(kMachineArm64), kMachineArm64, false},
      {".NET AnyCPU", TinyPeImage(kMachineI386, kIlOnly), kMachineI386, true},
      {".NET x86", TinyPeImage(kMachineI386, kIlOnly | k32BitRequired), kMachineI386, false},
      // An x64 assembly runs as x64 alone, whatever its CLR header says.
      {".NET x64", TinyPeImage(kMachineAmd64, kIlOnly), kMachineAmd64, false},
      {"a DOS program", dos_program, std::nullopt, false},
      {"text", std::vector<uint8_t>(600, 'M'), std::nullopt, false},
      {"empty", {}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<PeMachine> read = ReadPeMachine(c.file);
    ASSERT_EQ(read.has_value(), c.machine.has_value());
    if (!read) continue;
    EXPECT_EQ(read->machine, *c.machine);
    EXPECT_EQ(read->any_cpu, c.any_cpu);
  }
  // A CLR header outside the sections: the loader decides, as for any assembly.
  std::vector<uint8_t> lost = TinyPeImage(kMachineI386, k32BitRequired);
  lost[0x98 + 96 + 14 * 8 + 1] = 0x70;  // its RVA 0x7000
  EXPECT_TRUE(ReadPeMachine(lost)->any_cpu);

  // Wine's DLLs: the machine of each build.
  for (auto [path, machine] :
       {std::pair{kWineDlls[0], kMachineI386}, std::pair{kWineDlls[1], kMachineAmd64}}) {
    if (!std::filesystem::exists(path)) continue;
    std::optional<PeMachine> read = ReadPeMachine(ReadWholeFile(path));
    ASSERT_TRUE(read) << path;
    EXPECT_EQ(read->machine, machine) << path;
    EXPECT_FALSE(read->any_cpu) << path;
  }
}

// Every cut and every byte changed of an assembly's headers gives an answer without
// reading outside the bytes (the address sanitizer build checks that).
TEST(PeMachine, DamagedImagesGiveAnAnswer) {
  const std::vector<uint8_t> good = TinyPeImage(kMachineI386, 0x1);
  for (size_t n = 0; n <= good.size(); ++n) {
    std::optional<PeMachine> read = ReadPeMachine(std::span(good).first(n));
    if (read) {
      EXPECT_EQ(read->machine, kMachineI386) << "cut at " << n;
    }
  }
  for (size_t at = 0; at < 0x220; ++at) {
    std::vector<uint8_t> bad = good;
    bad[at] ^= 0xFF;
    ReadPeMachine(bad);
  }
}

}  // namespace
}  // namespace ferry::builder
