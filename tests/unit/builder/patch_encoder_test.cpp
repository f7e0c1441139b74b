// The delta encoder, checked through the installer's own decoder: crafted pairs at the
// edges (empty, identical, unrelated, moved and repeated blocks) and real Windows
// binaries changed the way a new version changes them; the patches must rebuild the new
// file exactly and stay small where the files share most of their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "builder/compress.h"
#include "builder/patch_encoder.h"
#include "builder/patch_plan.h"
#include "format/file_table.h"
#include "format/patch.h"

namespace ferry::builder {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = uint8_t(gen());
  return b;
}

// Text-like bytes: compressible, with many short repeats.
Bytes Wordy(size_t n, uint32_t seed) {
  static const char* words[] = {"ferry ", "patch ", "copy ", "base ", "the ", "installer ", "\r\n"};
  std::mt19937 gen(seed);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[gen() % 7];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Part(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(from + n));
}

// Encodes, decodes with the installer's decoder, and returns the patch size.
size_t RoundTrip(const Bytes& old_file, const Bytes& new_file, const std::string& name) {
  Bytes patch = EncodePatch(old_file, new_file);
  Bytes rebuilt;
  try {
    rebuilt = ApplyPatchData(patch, old_file, new_file.size());
  } catch (const DecodeError& e) {
    ADD_FAILURE() << name << ": " << e.what();
  }
  EXPECT_TRUE(rebuilt == new_file) << name;
  return patch.size();
}

TEST(PatchEncoder, CraftedPairsRebuildTheNewFile) {
  const Bytes a = Random(200000, 1);
  const Bytes text = Wordy(150000, 2);
  const struct {
    const char* name;
    Bytes old_file, new_file;
    size_t most;  // the patch must not be larger
  } cases[] = {
      {"both empty", {}, {}, 6},
      {"empty old: all literals", {}, Part(a, 0, 5000), 5100},
      {"empty new", a, {}, 6},
      {"identical files", a, a, 40},
      {"unrelated files: all literals", Random(3000, 3), Random(3000, 4), 3100},
      {"one byte changed", a, [&] { Bytes b = a; b[777] ^= 0x55; return b; }(), 60},
      {"a large block moved", a, Cat({Part(a, 120000, 80000), Part(a, 0, 120000)}), 60},
      {"a block inserted", a, Cat({Part(a, 0, 50000), Random(100, 5), Part(a, 50000, 150000)}), 200},
      {"a block deleted", a, Cat({Part(a, 0, 50000), Part(a, 60000, 140000)}), 60},
      {"overlapping runs: one block repeated", Part(a, 0, 1000), Cat({Part(a, 0, 1000), Part(a, 500, 500), Part(a, 0, 1000)}), 60},
      {"a long run from a one-byte base: literals, compressed", Bytes(1, 0), Bytes(300000, 0), 120},
      {"text edited in many places",
       text,
       [&] {
         Bytes b = text;
         for (size_t i = 1000; i < b.size(); i += 3001) b[i] = 'X';
         return b;
       }(),
       2000},
  };
  for (const auto& c : cases) {
    size_t size = RoundTrip(c.old_file, c.new_file, c.name);
    EXPECT_LE(size, c.most) << c.name;
  }
}

TEST(PatchEncoder, LongCopiesAreSplitAtTheReadBuffer) {
  // 65,537 bytes would leave a 1-byte copy, which no command can express.
  for (size_t n : {size_t(65536), size_t(65537), size_t(65538), size_t(200001)}) {
    Bytes old_file = Random(n, uint32_t(n));
    DeltaBlocks blocks = EncodeDelta(old_file, old_file);
    size_t pos = 0, copied = 0;
    format::patch::Command command;
    while (format::patch::ReadCommand(blocks.commands.data(), blocks.commands.size(), &pos, &command)) {
      EXPECT_LE(command.copy, format::patch::kReadBufferSize);
      copied += command.copy;
    }
    EXPECT_EQ(pos, blocks.commands.size());
    EXPECT_EQ(copied, n);
    RoundTrip(old_file, old_file, "identical " + std::to_string(n));
  }
}

// A new build of a program: code moved by an insertion, addresses changed throughout,
// a section grown at the end.
Bytes NewVersionOf(const Bytes& old_file, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b = old_file;
  b.insert(b.begin() + ptrdiff_t(b.size() / 3), 700, 0x90);
  for (size_t i = 4096; i + 4 < b.size(); i += 200 + gen() % 900) {
    uint32_t shift = 0x700;
    uint32_t v = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8;
    v += shift;
    b[i] = uint8_t(v);
    b[i + 1] = uint8_t(v >> 8);
  }
  Bytes tail = Random(3000, seed);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

Bytes ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PatchEncoder, RealBinariesOfTwoVersions) {
  const std::filesystem::path wine = "/usr/lib/i386-linux-gnu/wine/i386-windows";
  int tried = 0;
  for (const char* name : {"comctl32.dll", "msvcrt.dll"}) {
    Bytes old_file = ReadFile(wine / name);
    if (old_file.empty()) continue;
    old_file.resize(std::min<size_t>(old_file.size(), 1500000));  // keeps the sanitizer run short
    ++tried;
    Bytes new_file = NewVersionOf(old_file, 7);
    size_t size = RoundTrip(old_file, new_file, name);
    Bytes whole = EncodeStored(new_file.data(), new_file.size(), Method::kAuto);
    EXPECT_LT(size * 5, whole.size()) << name << ": the patch should be far smaller than the file";
  }
  if (tried == 0) GTEST_SKIP() << "Wine's i386 DLLs are not installed";
}

TEST(PatchEncoder, DamagedPatchDataIsRefused) {
  Bytes old_file = Random(5000, 9);
  Bytes new_file = Cat({Part(old_file, 100, 3000), Random(50, 10)});
  Bytes patch = EncodePatch(old_file, new_file);
  EXPECT_THROW(ApplyPatchData(Part(patch, 0, patch.size() - 1), old_file, new_file.size()), DecodeError);
  EXPECT_THROW(ApplyPatchData(patch, old_file, new_file.size() + 1), DecodeError);
  EXPECT_THROW(ApplyPatchData(patch, Part(old_file, 0, 1000), new_file.size()), DecodeError);
}

// Damaged patch data, seeded: bytes flipped, cut short or made up. The decoder must
// reject what it cannot run without ever asking the base for bytes it does not hold
// (the builder's memory base would then report a failed read) and without touching
// memory outside its blocks (the sanitizer build runs this too).
TEST(PatchEncoder, DamagedAndMadeUpPatchesNeverReadOutOfBounds) {
  Bytes old_file = Wordy(20000, 11);
  Bytes new_file = Cat({Part(old_file, 5000, 8000), Random(300, 12), Part(old_file, 0, 5000)});
  Bytes patch = EncodePatch(old_file, new_file);
  DeltaBlocks blocks = EncodeDelta(old_file, new_file);
  std::mt19937 gen(13);
  for (int round = 0; round < 3000; ++round) {
    Bytes damaged;
    if (round % 3 == 0) {  // the stored patch with bytes flipped or cut
      damaged = patch;
      for (int k = 0; k < 1 + round % 4; ++k) damaged[gen() % damaged.size()] ^= uint8_t(1 + gen() % 255);
      if (round % 2) damaged.resize(gen() % damaged.size());
    } else {  // raw blocks around a command block with bytes flipped or made up
      Bytes commands = round % 3 == 1 ? blocks.commands : Random(1 + gen() % 64, uint32_t(round));
      for (int k = 0; k < 3; ++k) commands[gen() % commands.size()] = uint8_t(gen());
      damaged = {0x02};
      for (int shift = 0; shift < 32; shift += 8) damaged.push_back(uint8_t(commands.size() >> shift));
      damaged.insert(damaged.end(), commands.begin(), commands.end());
      damaged.insert(damaged.end(), {0x02, uint8_t(blocks.data.size()), uint8_t(blocks.data.size() >> 8), 0, 0});
      damaged.insert(damaged.end(), blocks.data.begin(), blocks.data.end());
    }
    try {
      ApplyPatchData(damaged, old_file, new_file.size());
    } catch (const DecodeError& e) {
      EXPECT_EQ(std::string(e.what()).find("cannot be read"), std::string::npos) << "round " << round;
    }
  }
}

FileItem Item(const std::string& name, uint32_t flags = 0) {
  FileItem f;
  f.name = name;
  f.source = "/src/" + name;
  f.flags = flags;
  f.key = name;
  return f;
}

TEST(PatchPlan, BasesByNameNamedOrRefused) {
  namespace ft = format::file_table;
  Model m;
  m.variants.resize(3);
  m.variants[0].files = {Item("app.exe"), Item("Data.bin"), Item("only-old.txt")};
  m.variants[1].files = {Item("APP.EXE"), Item("data.bin"), Item("new.txt")};
  m.variants[1].patch_from = 0;
  m.variants[2].files = {Item("app.exe"), Item("data.bin")};
  m.variants[2].patch_from = 1;  // whose files are patches: the base moves on to variant 0
  m.variants[2].files[1].patch_base = PatchBaseRef{0, "only-old.txt"};
  // Downloaded files are bases and patches like any other: the installer fetches both.
  m.variants[0].files[1].flags = ft::kDownload;
  m.variants[1].files[1].flags = ft::kDownload;
  auto plan = PlanPatchBases(m);
  ASSERT_TRUE(plan[1][0] && plan[1][1]);
  EXPECT_EQ(plan[1][0]->variant, 0u);
  EXPECT_EQ(plan[1][1]->entry, 1u);
  EXPECT_FALSE(plan[1][2]) << "a new file is stored whole";
  EXPECT_FALSE(plan[0][0]);
  ASSERT_TRUE(plan[2][0] && plan[2][1]);
  EXPECT_EQ(plan[2][0]->variant, 0u);
  EXPECT_EQ(plan[2][1]->entry, 2u);

  const struct {
    const char* what;
    PatchBaseRef ref;
    uint32_t base_flags;
    const char* expected;
  } refused[] = {
      {"own variant", {1, "app.exe"}, 0, "must be in another variant"},
      {"no such file", {0, "gone.exe"}, 0, "has no file 'gone.exe'"},
      {"an external file", {0, "app.exe"}, ft::kExternal, "external file"},
  };
  for (const auto& c : refused) {
    Model bad = m;
    bad.variants[0].files[0].flags = c.base_flags;
    bad.variants[1].files[0].patch_base = c.ref;
    try {
      PlanPatchBases(bad);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace ferry::builder
