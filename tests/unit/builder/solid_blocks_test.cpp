/*
 * Checks how file entries are gathered into solid blocks, from planning to extraction. The planner
 * is first run alone on small tables of candidates. The later tests then build a small installer
 * in memory, parse it back into a view, and compare that view's block data with what the
 * manifest's file order should give. Extraction closes the loop by comparing unpacked bytes with
 * the source files. The damage tests start from a good build, use its parsed offsets to find the
 * bytes to change, and expect a failure either while parsing or while extracting.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "builder/dir_source.h"
#include "builder/extract.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/solid_plan.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

using testing::FakeStub;
using testing::SampleBytes;
using testing::ScratchDir;
namespace ft = format::file_table;

// Blocks are runs of neighbouring entries, so a block can be given as a Variant index, a first
// entry, an entry count and a total size. The outer list of a case holds Variants, the inner ones
// their entries in table order.
TEST(SolidPlan, BlocksFollowTheTableAndTheLimit) {
  struct Case {
    const char* what;
    std::vector<std::vector<BlockCandidate>> variants;
    std::vector<PlannedBlock> expected;
  };
  // The entry outside blocks also has size 100, so a planner that wrongly counted it would show in
  // the expected sizes.
  const BlockCandidate in_100{true, 100}, in_0{true, 0}, out{false, 100};
  const Case cases[] = {
      {"one run", {{in_100, in_100, in_100}}, {{0, 0, 3, 300}}},
      {"empty files inside a block", {{in_100, in_0, in_0, in_100}}, {{0, 0, 4, 200}}},
      {"an entry outside blocks ends the run", {{in_100, out, in_100, in_100}}, {{0, 0, 1, 100}, {0, 2, 2, 200}}},
      {"a Variant of entries outside blocks only", {{out, out}}, {}},
      {"the limit ends a block before the entry that would pass it",
       {{in_100, in_100, in_100, in_100, in_100, in_100}}, {{0, 0, 5, 500}, {0, 5, 1, 100}}},
      {"a file larger than the limit is a block of its own",
       {{in_100, {true, 900}, in_100}}, {{0, 0, 1, 100}, {0, 1, 1, 900}, {0, 2, 1, 100}}},
      {"a block at the limit still takes an empty file", {{{true, 500}, in_0, in_100}},
       {{0, 0, 2, 500}, {0, 2, 1, 100}}},
      {"blocks stay inside their Variant", {{in_100, in_100}, {in_100}, {}, {out, in_100}},
       {{0, 0, 2, 200}, {1, 0, 1, 100}, {3, 1, 1, 100}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // With the limit at 500, five entries of 100 fill a block exactly. The sixth would make 600,
    // so it opens the next block at entry 5. Reaching the limit does not close a block: an entry
    // of size 0 can still join one that stands at 500.
    auto blocks = PlanSolidBlocks(c.variants, 500);
    // Must stop the test here on a mismatch, because the loop indexes the expected blocks by the
    // planned count.
    ASSERT_EQ(blocks.size(), c.expected.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(blocks[i].variant, c.expected[i].variant) << i;
      EXPECT_EQ(blocks[i].first_entry, c.expected[i].first_entry) << i;
      EXPECT_EQ(blocks[i].entry_count, c.expected[i].entry_count) << i;
      EXPECT_EQ(blocks[i].size, c.expected[i].size) << i;
    }
  }
}

// The names of a Variant's entries in blocks, by block.
std::map<int64_t, std::vector<std::string>> NamesByBlock(const PackageView& p, size_t variant) {
  std::map<int64_t, std::vector<std::string>> out;
  const auto& body = p.variants[variant].files->body;
  // The body opens with a four-byte entry count, so the first entry lies at offset 4. Entries vary
  // in length, and the size that parsing puts in e moves the offset on to the next one.
  size_t at = 4;
  ft::FileEntry e;
  for (size_t i = 0; i < format::LoadU32(body.data()); ++i, at += e.size) {
    EXPECT_TRUE(ft::ParseEntry(body.data(), body.size(), at, &e));
    // An entry outside blocks has block number -1, so such names gather under key -1 instead of
    // being dropped. That is why the map's key is signed.
    out[p.variants[variant].blocks.block_of[i]].push_back(e.items[0]);
  }
  return out;
}

// Fixture with two Variants, the second patched from the first. Sizes and contents are fixed, so
// block membership can be written out in the tests, and a change to a file's size or place in the
// manifest can move block borders.
class SolidBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("a.txt", SampleBytes(30000, 1));
    dir_.Write("empty.txt", std::string());
    dir_.Write("b.txt", SampleBytes(20000, 2));
    dir_.Write("app.exe", SampleBytes(40000, 3));
    auto app2 = SampleBytes(40000, 3);
    // One flipped bit keeps the two programs the same length and nearly identical, so a patch is
    // far smaller than the 40000-byte file.
    app2[100] ^= 1;
    dir_.Write("app2.exe", app2);
    dir_.Write("c.txt", SampleBytes(10000, 4));
    dir_.Write("d.txt", SampleBytes(10000, 5));
    // Old: a.txt, empty.txt and b.txt in one block; app.exe stays whole (New patches
    // it); c.txt starts the next block. New: its app.exe is a patch; d.txt a block.
    dir_.Write("ferry.toml", R"(
[product]
name = "Q"
[package]
method = "lzma"
[[variant]]
name = "Old"
uninstaller = false
[[variant.files]]
source = "a.txt"
[[variant.files]]
source = "empty.txt"
[[variant.files]]
source = "b.txt"
[[variant.files]]
source = "app.exe"
[[variant.files]]
source = "c.txt"
[[variant]]
name = "New"
uninstaller = false
patch-from = "Old"
[[variant.files]]
source = "app2.exe"
name = "app.exe"
[[variant.files]]
source = "d.txt"
)");
  }

  // Reads the manifest afresh on each call and leaves the installer in memory, so a test can build
  // repeatedly with different settings and compare the results.
  BuildResult Build(unsigned threads, std::optional<bool> solid = std::nullopt) {
    Model m = ReadManifest(dir_.path() / "ferry.toml");
    BuildOptions o;
    o.stub = FakeStub();
    o.method = *m.default_method;
    // The argument wins, then the manifest's own setting, and with neither, solid is on exactly
    // when the method is LZMA. The manifest here sets LZMA and says nothing about solid, so a
    // plain Build(n) makes blocks.
    o.solid = solid.value_or(m.solid.value_or(o.method == Method::kLzma));
    o.threads = threads;
    o.progress = false;
    return BuildPackage(m, o);
  }

  ScratchDir dir_;
};

TEST_F(SolidBuild, EntriesGoIntoBlocksInTableOrderAndExtractWhole) {
  BuildResult r = Build(2);
  std::filesystem::create_directories(dir_.path() / "out");
  WriteWholeFile(dir_.path() / "out" / "setup.exe", r.installer);
  // Goes through a file on disk, unlike the tests that parse the bytes in memory, so writing and
  // reading the installer are covered too.
  PackageView p = ReadPackage(dir_.path() / "out" / "setup.exe");
  using Names = std::vector<std::string>;
  auto old_blocks = NamesByBlock(p, 0);
  EXPECT_EQ(old_blocks[0], (Names{"a.txt", "empty.txt", "b.txt"}));
  EXPECT_EQ(old_blocks[-1], (Names{"app.exe"}));
  EXPECT_EQ(old_blocks[1], (Names{"c.txt"}));
  auto new_blocks = NamesByBlock(p, 1);
  EXPECT_EQ(new_blocks[-1], (Names{"app.exe"}));
  EXPECT_EQ(new_blocks[0], (Names{"d.txt"}));
  EXPECT_EQ(r.patch_count, 1u);
  // Two blocks from Old and one from New: block numbers restart at 0 in each Variant, while the
  // build result lists them all together.
  EXPECT_EQ(r.blocks.size(), 3u);
  // An LZMA Package needs the LZMA decoder (and the copy decoder, at most) alone.
  EXPECT_EQ(r.decoders & ~uint32_t(0b1001), 0u) << r.decoders;

  for (size_t v : {0u, 1u}) {
    std::filesystem::path out = dir_.path() / ("x" + std::to_string(v));
    ExtractSummary s = ExtractVariant(p, v, out);
    EXPECT_EQ(s.files, v == 0 ? 5u : 2u);
    // In New, app.exe is stored as a patch against Old's, so its bytes come out right only if the
    // old program is rebuilt and the patch applied. The result must equal app2.exe, the source it
    // was named from.
    EXPECT_EQ(ReadWholeFile(out / "app.exe"), ReadWholeFile(dir_.path() / (v == 0 ? "app.exe" : "app2.exe")));
    for (const char* name : {"a.txt", "empty.txt", "b.txt", "c.txt", "d.txt"}) {
      // Neither Variant holds all five names, so absent ones are skipped. A file that went missing
      // by mistake is caught by the count above: five for Old, two for New.
      if (std::filesystem::exists(out / name)) {
        EXPECT_EQ(ReadWholeFile(out / name), ReadWholeFile(dir_.path() / name)) << name;
      }
    }
  }
}

// Compares whole installers byte for byte, so blocks or items placed in the order the threads
// finish them would fail here.
TEST_F(SolidBuild, OutputDoesNotDependOnTheThreadCount) {
  EXPECT_EQ(Build(1).installer, Build(2).installer);
  EXPECT_EQ(Build(1).installer, Build(7).installer);
}

TEST_F(SolidBuild, NoSolidWritesNoBlocks) {
  // The explicit false overrides the default that LZMA would otherwise turn on.
  BuildResult r = Build(2, false);
  PackageView p = ParsePackage(r.installer, "setup.exe");
  EXPECT_TRUE(r.blocks.empty());
  for (const VariantView& v : p.variants) {
    // Without blocks the record is left out altogether, not written empty, and the lookup still
    // answers -1 for its entries.
    EXPECT_EQ(v.solid, nullptr);
    for (int64_t b : v.blocks.block_of) EXPECT_EQ(b, -1);
  }
}

TEST(SolidBlocks, TheLimitSplitsBlocksAndALargeFileIsOneOfItsOwn) {
  ScratchDir dir;
  dir.Write("p/1.txt", SampleBytes(600, 1));
  dir.Write("p/2.txt", std::string());
  dir.Write("p/3.txt", SampleBytes(600, 3));
  dir.Write("p/4.txt", SampleBytes(3000, 4));
  dir.Write("p/5.txt", SampleBytes(100, 5));
  // The expected blocks depend on the directory's files entering the table in name order, hence
  // the numbered names.
  Model m = ModelFromDirectory(dir.path() / "p", "Q", false);
  BuildOptions o;
  o.stub = FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.method = Method::kLzma;
  o.solid = true;
  o.solid_block_limit = 1000;
  o.progress = false;
  BuildResult r = BuildPackage(m, o);
  ASSERT_EQ(r.blocks.size(), 4u);
  // Traced with the limit of 1000: 600 and the empty file share a block; another 600 would make
  // 1200, so it starts the second; 3000 exceeds the limit and stands alone; 100 cannot join it and
  // forms the fourth.
  const size_t sizes[] = {600, 600, 3000, 100}, entries[] = {2, 1, 1, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.blocks[i].size, sizes[i]) << i;
    EXPECT_EQ(r.blocks[i].entries, entries[i]) << i;
  }
  PackageView p = ParsePackage(r.installer, "setup.exe");
  // The same four blocks must be found in the installer itself, not just in the build's summary.
  ASSERT_EQ(p.variants[0].blocks.blocks.size(), 4u);
  EXPECT_EQ(p.variants[0].blocks.blocks[2].decoded_size, 3000u);
}

// A SolidBlocks record that does not match its FileTable or the payload is refused when
// the Package is read, naming what is wrong.
TEST_F(SolidBuild, DamagedBlockRecordsAreRefused) {
  BuildResult r = Build(2);
  PackageView p = ParsePackage(r.installer, "setup.exe");
  ASSERT_NE(p.variants[0].solid, nullptr);
  const RecordView& record = *p.variants[0].solid;
  // Offsets below are counted in the plain body, so a compressed record would make each change
  // land on unrelated bytes.
  ASSERT_EQ(record.flags & format::kRecordCompressed, 0) << "the test changes the body in place";
  const size_t body = size_t(record.offset) + format::kRecordHeaderSize;
  // Writes the value low byte first, the order in which the record's fields are stored.
  auto set_u32 = [&](std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
  };
  struct Case {
    const char* what;
    size_t field;  // in the body; block 0's fields start at 4
    uint32_t value;
    const char* reason;
  };
  // Block 0 holds a.txt, empty.txt and b.txt. A decoded size of 100 is too short for the 30000
  // bytes of a.txt, and an entry count of 1 leaves the other two flagged but in no block.
  const Case cases[] = {
      {"a count past the record", 0, 1000, "the count does not match"},
      {"a payload offset past the payload", 4, 0xFFFFFF00u, "runs past the payload's end"},
      {"another stored size than its entries'", 8, 5, "names another stored item"},
      {"a decoded size short of its files", 12, 100, "run past the block's 100 decoded bytes"},
      {"a first entry past the table", 16, 1000, "runs past the FileTable"},
      {"no entries", 20, 0, "has no entries"},
      {"fewer entries than are flagged", 20, 1, "has the in-block flag but lies in no block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage to one field, so the reason found belongs to
    // that field.
    std::vector<uint8_t> bytes = r.installer;
    set_u32(bytes, body + c.field, c.value);
    try {
      ParsePackage(bytes, "setup.exe");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      std::string why = e.what();
      EXPECT_NE(why.find("damaged: variant 0: SolidBlocks: "), std::string::npos) << why;
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
  }
  // Without its record, the entries' in-block flags point nowhere.
  std::vector<uint8_t> bytes = r.installer;
  bytes[size_t(record.offset)] = 0x48;  // type 0x1448: unknown, skipped
  // The inner catch checks the message and throws again, so that the outer check still sees the
  // exception. If parsing succeeds, nothing is thrown and the outer check fails.
  EXPECT_THROW(
      {
        try {
          ParsePackage(bytes, "setup.exe");
        } catch (const std::runtime_error& e) {
          EXPECT_NE(std::string(e.what()).find("in-block flag but lies in no block"), std::string::npos) << e.what();
          throw;
        }
      },
      std::runtime_error);
}

// A block whose stored item is damaged fails its extraction with the entry's name.
TEST_F(SolidBuild, ADamagedBlockItemFailsItsExtraction) {
  BuildResult r = Build(2);
  PackageView good = ParsePackage(r.installer, "setup.exe");
  const auto& block = good.variants[0].blocks.blocks[0];
  std::vector<uint8_t> bytes = r.installer;
  // The block's offset counts from the start of the payload, so both are added. Half the stored
  // size then lands in the middle of the item, away from its first byte.
  bytes[good.payload_start + block.payload_offset + block.stored_size / 2] ^= 0x55;
  std::filesystem::create_directories(dir_.path() / "out");
  WriteWholeFile(dir_.path() / "out" / "setup.exe", bytes);
  // Reading must still succeed, since the records are intact. It stands outside the try, so a
  // throw here fails the test instead of passing for the expected extraction error.
  PackageView p = ReadPackage(dir_.path() / "out" / "setup.exe");
  try {
    ExtractVariant(p, 0, dir_.path() / "x");
    ADD_FAILURE() << "extracted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("setup.exe: variant 0 entry "), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace ferry::builder
