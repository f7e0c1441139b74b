// The loader's record walk over Packages made in memory: finding the marker inside the
// search window, every record type, the completeness test, the background picture
// choice, and malformed Packages, which must fail cleanly (never read out of bounds).
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/status.h"
#include "format/byte_reader.h"
#include "format/product.h"
#include "format/product_writer.h"
#include "format/records.h"
#include "memory_source.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/product.h"
#include "package/variants.h"
#include "settings_fakes.h"
#include "settings_records.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fmt = format;

using testing::MemorySource;

// Low byte first whatever the host's order, as the package format stores its numbers: 0x1234
// becomes 34 12.
void PutU16(Bytes& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void PutU32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A program file: `stub_size` bytes of stand-in program, the marker, records, the
// EndRecord and the payload.
struct PackageFile {
  // Grows as the methods append to it, so the order of the calls is the order of the records.
  // Tests may also write to it directly to damage a record.
  Bytes bytes;
  explicit PackageFile(size_t stub_size = 4096) {
    bytes.assign(stub_size, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    // The marker lies at offset stub_size. With the default 4096 and a 6-byte marker the first
    // record header starts at 4102.
    bytes.insert(bytes.end(), fmt::kMarker, fmt::kMarker + fmt::kMarkerSize);
  }
  // The size written in the header is separate from the body, so that a test can announce more
  // than is there. The returned position of the header lets the caller patch it: at + 2 is the low
  // byte of the flags.
  size_t Plain(uint16_t type, const Bytes& body, uint32_t size_field) {
    size_t at = bytes.size();
    PutU16(bytes, type);
    PutU16(bytes, 0);
    PutU32(bytes, size_field);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return at;
  }
  size_t Plain(uint16_t type, const Bytes& body) { return Plain(type, body, uint32_t(body.size())); }
  // A compressed record announcing `decoded_size` (the body's size unless given).
  void Compressed(uint16_t type, const Bytes& body, int64_t decoded_size = -1) {
    uLongf size = compressBound(body.size());
    Bytes stream(size);
    compress2(stream.data(), &size, body.data(), body.size(), 9);
    stream.resize(size);
    PutU16(bytes, type);
    PutU16(bytes, fmt::kRecordCompressed);
    // The stored size covers what follows the header: 4 bytes of decoded size, 1 of method and the
    // stream.
    PutU32(bytes, uint32_t(4 + 1 + stream.size()));
    // The default of -1 means the body's true size. A test passes another value to make the record
    // lie, such as 99 for 100 bytes.
    PutU32(bytes, decoded_size < 0 ? uint32_t(body.size()) : uint32_t(decoded_size));
    bytes.push_back(fmt::kMethodZlib);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
  }
  // The EndRecord announcing `payload` bytes, followed by `present` bytes of payload.
  size_t End(uint32_t payload, uint32_t present) {
    size_t at = bytes.size();
    PutU16(bytes, fmt::kEndRecord);
    PutU16(bytes, 0);
    // An EndRecord's size field holds the payload size, not the length of its own body, which is
    // the 4 bytes written next. The payload therefore begins 12 bytes after the start of the
    // record.
    PutU32(bytes, payload);
    PutU32(bytes, payload);
    bytes.insert(bytes.end(), present, 0x5A);
    return at;
  }
  void Settings(uint32_t flags = 0) {
    Compressed(fmt::kSetupHeader, testing::SetupHeaderRecord(flags).bytes);
  }
  void Variant(const char* name = "Default") {
    testing::VariantTexts texts;
    texts.variant_name = name;
    texts.groups.push_back({7, std::vector<std::string>(32, "text")});
    Compressed(fmt::kVariantTable, testing::VariantTableRecord(texts).bytes);
  }
};

Bytes Body(std::initializer_list<uint32_t> words) {
  Bytes out;
  for (uint32_t w : words) PutU32(out, w);
  return out;
}

// The loader writes its result to globals, so the fixture clears them around each load. Load may
// be called many times in one test, with each package judged alone.
class Loader : public ::testing::Test {
 protected:
  void TearDown() override {
    FreePackage();
    FreePackage();  // freeing twice is harmless
    g_package = LoadedPackage{};
  }
  LoadOutcome Load(const Bytes& bytes, LoadOptions options = {}) {
    FreePackage();
    g_package = LoadedPackage{};
    MemorySource source(bytes);
    return LoadFromSource(source, options);
  }
  testing::FakeSettingsPlatform platform;
};

TEST_F(Loader, LoadsEveryRecordAndLocatesThePayload) {
  PackageFile p;
  p.Settings();
  p.Plain(fmt::kTitleText, Bytes{'Q', 0});
  p.Plain(fmt::kBackgroundStyle, Bytes(72, 1));
  p.Compressed(fmt::kUninstallerImage, Bytes(5000, 'U'));
  p.Plain(0x1234, Bytes(10, 0));  // unknown: skipped
  // Records ahead of the first Variant belong to the package. Later ones go to the slot of the
  // latest Variant: FileTable and RegValues to slot 0, IniList to slot 1.
  p.Variant("First");
  p.Plain(fmt::kFileTable, Body({0}));
  p.Compressed(fmt::kRegValues, Bytes(300, 'R'));
  p.Variant("Second");
  p.Plain(fmt::kIniList, Bytes(7, 'I'));
  size_t end = p.End(1000, 1000);

  ASSERT_EQ(Load(p.bytes), LoadOutcome::kComplete);
  EXPECT_TRUE(g_package.loaded);
  EXPECT_EQ(g_package.variant_count, 2);
  EXPECT_STREQ(reinterpret_cast<char*>(g_package.title_text.bytes), "Q");
  EXPECT_EQ(g_package.background_style.size, 72u);
  // The size kept is the decoded one, not that of the smaller stored stream, and the last byte
  // shows that decoding reached the end.
  EXPECT_EQ(g_package.uninstaller_image.size, 5000u);
  EXPECT_EQ(g_package.uninstaller_image.bytes[4999], 'U');
  EXPECT_EQ(g_package.slots[0].reg_values.size, 300u);
  EXPECT_TRUE(g_package.slots[0].file_table.present());
  EXPECT_FALSE(g_package.slots[1].file_table.present());
  EXPECT_EQ(g_package.slots[1].ini_list.size, 7u);
  EXPECT_EQ(g_package.first_record, 4096u + 6);
  // Position of the payload size, just past the 8-byte header; the payload itself starts 4 bytes
  // further on.
  EXPECT_EQ(g_package.end_header_position, end + 8);
  EXPECT_EQ(g_package.payload_start, end + 12);
  EXPECT_EQ(g_package.payload_size, 1000u);
  EXPECT_FALSE(g_package.preview_mode);
  EXPECT_EQ(g_current.index, 0);
}

TEST_F(Loader, MarkerMustLieInsideTheSearchWindow) {
  struct Case {
    size_t marker_at;
    bool found;
  };
  // The marker is accepted from 1020 on and must end by 200000: 199994 + 6 is 200000, while 199995
  // + 6 is one too many.
  const Case cases[] = {{1019, false}, {1020, true}, {199994, true}, {199995, false}};
  for (const Case& c : cases) {
    PackageFile p(c.marker_at);
    p.Settings();
    p.Variant();
    p.End(0, 0);
    EXPECT_EQ(Load(p.bytes) == LoadOutcome::kComplete, c.found) << c.marker_at;
  }
  EXPECT_EQ(Load(Bytes(900, 0)), LoadOutcome::kFailed);  // shorter than the reserved header
  EXPECT_EQ(Load(Bytes(300000, 0)), LoadOutcome::kFailed);
}

TEST_F(Loader, PayloadCompleteness) {
  struct Case {
    uint32_t announced, present;
    bool post_restart;
    LoadOutcome want;
  };
  // Spare bytes after the payload are accepted, as with 150 for 100. After a restart the copy may
  // have no payload at all, but a partial one, even 1 byte, is still incomplete.
  const Case cases[] = {
      {100, 100, false, LoadOutcome::kComplete},   {100, 150, false, LoadOutcome::kComplete},
      {100, 99, false, LoadOutcome::kIncomplete},  {100, 0, false, LoadOutcome::kIncomplete},
      {100, 0, true, LoadOutcome::kComplete},      {100, 1, true, LoadOutcome::kIncomplete},
      {0, 0, false, LoadOutcome::kComplete},
  };
  for (const Case& c : cases) {
    PackageFile p;
    p.Settings();
    p.Variant();
    p.End(c.announced, c.present);
    LoadOptions options;
    options.post_restart = c.post_restart;
    EXPECT_EQ(Load(p.bytes, options), c.want) << c.announced << " " << c.present;
  }
}

TEST_F(Loader, PreviewNeedsNoPayloadAndSelectsItsVariant) {
  PackageFile p;
  p.Settings();
  // Two 16-bit numbers, page 3 and Variant index 1. The record comes before either Variant is
  // read, so the index can be checked only once both have been counted.
  p.Plain(fmt::kPagePreview, Bytes{3, 0, 1, 0});
  p.Variant("First");
  p.Variant("Second");
  p.End(5000, 0);
  ASSERT_EQ(Load(p.bytes), LoadOutcome::kComplete);
  EXPECT_TRUE(g_package.preview_mode);
  EXPECT_EQ(g_package.start_page, 3);
  EXPECT_EQ(g_current.index, 1);
}

TEST_F(Loader, ZeroSizeRecordsAreSkipped) {
  PackageFile p;
  p.Settings();
  p.Plain(fmt::kTitleText, Bytes{}, 0);
  p.Plain(fmt::kVariantTable, Bytes{}, 0);  // not a Variant: nothing was read
  p.Variant();
  p.End(0, 0);
  ASSERT_EQ(Load(p.bytes), LoadOutcome::kComplete);
  EXPECT_FALSE(g_package.title_text.present());
  EXPECT_EQ(g_package.variant_count, 1);
}

// Packages that must fail without a message and without reading out of bounds.
TEST_F(Loader, MalformedPackagesFail) {
  struct Case {
    const char* name;
    void (*build)(PackageFile&);
  };
  const Case cases[] = {
      {"record size past the file",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         p.Plain(fmt::kTitleText, Bytes{'x', 0}, 0x7FFFFFF0);
       }},
      {"decodes to more than announced",
       [](PackageFile& p) {
         p.Settings();
         // One byte more than announced is enough: there is room for 99, and the hundredth must
         // fail the load and not be written past the end.
         p.Compressed(fmt::kTitleText, Bytes(100, 'x'), 99);
         p.Variant();
         p.End(0, 0);
       }},
      {"compressed body does not decode",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         // The first four bytes announce 256 decoded bytes and the fifth is the method; the word
         // after it is no zlib stream. Plain writes flags of 0, so the compressed flag is set
         // afterwards.
         size_t at = p.Plain(fmt::kUninstallerImage, Bytes{0, 1, 0, 0, 1, 'n', 'o', 'p', 'e'});
         p.bytes[at + 2] = fmt::kRecordCompressed;
         p.End(0, 0);
       }},
      {"compressed body too small for its decoded size",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         // 2 bytes cannot even hold the 4-byte decoded size that a compressed body starts with.
         size_t at = p.Plain(fmt::kTitleText, Bytes{1, 2});
         p.bytes[at + 2] = fmt::kRecordCompressed;
         p.End(0, 0);
       }},
      {"no EndRecord", [](PackageFile& p) { p.Settings(); p.Variant(); }},
      {"EndRecord without its payload size",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         // Only the 8-byte header is written; the 4 bytes of payload size after it are left out.
         PutU16(p.bytes, fmt::kEndRecord);
         PutU16(p.bytes, 0);
         PutU32(p.bytes, 0);
       }},
      {"no VariantTable", [](PackageFile& p) { p.Settings(); p.End(0, 0); }},
      {"FileTable before any VariantTable",
       [](PackageFile& p) {
         p.Settings();
         // The table is the same one other tests load, but no Variant exists yet to hold it.
         p.Plain(fmt::kFileTable, Body({0}));
         p.Variant();
         p.End(0, 0);
       }},
      {"seventeen VariantTables",
       [](PackageFile& p) {
         p.Settings();
         for (int i = 0; i < 17; ++i) p.Variant();
         p.End(0, 0);
       }},
      {"preview of a Variant that does not exist",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         // Index 1 with a single Variant, whose index is 0.
         p.Plain(fmt::kPagePreview, Bytes{0, 0, 1, 0});
         p.End(0, 0);
       }},
      {"preview record too short",
       [](PackageFile& p) {
         p.Settings();
         p.Variant();
         p.Plain(fmt::kPagePreview, Bytes{0, 0});
         p.End(0, 0);
       }},
      {"ResolutionList entries past its record",
       [](PackageFile& p) {
         p.Settings();
         // Two sizes need 4 + 16 = 20 bytes and the record has 12.
         p.Plain(fmt::kResolutionList, Body({2, 640, 480}));
         p.Variant();
         p.End(0, 0);
       }},
  };
  for (const Case& c : cases) {
    PackageFile p;
    c.build(p);
    EXPECT_EQ(Load(p.bytes), LoadOutcome::kFailed) << c.name;
  }
}

// A valid body by default; the id can be changed so that two Product records in one package
// differ.
Bytes ProductBody(const char* id = "{8F4C0D2E-1111-4222-8333-444455556666}") {
  format::product::ProductFields fields;
  fields.flags = format::product::kCloseApplications;
  fields.version = {2, 1, 0, 0};
  fields.close_timeout_ms = 10000;
  fields.id = id;
  fields.display_version = "2.1";
  return format::product::ProductBody(fields);
}

TEST_F(Loader, ProductRecordIsReadAndChecked) {
  PackageFile plain;
  plain.Settings();
  plain.Variant();
  plain.End(0, 0);
  ASSERT_EQ(Load(plain.bytes), LoadOutcome::kComplete);
  EXPECT_EQ(Product(), nullptr);

  PackageFile p;
  p.Settings();
  p.Compressed(fmt::kProduct, ProductBody());
  p.Variant();
  p.End(0, 0);
  ASSERT_EQ(Load(p.bytes), LoadOutcome::kComplete);
  ASSERT_NE(Product(), nullptr);
  EXPECT_STREQ(Product()->id, "{8F4C0D2E-1111-4222-8333-444455556666}");
  EXPECT_STREQ(Product()->display_version, "2.1");
  EXPECT_EQ(Product()->version[1], 1);
  EXPECT_EQ(Product()->close_timeout_ms, 10000u);
  // Product() must not go on pointing at memory that has been freed.
  FreePackage();
  EXPECT_EQ(Product(), nullptr);
}

// A damaged Product record fails the load like any damaged record (exit -1).
TEST_F(Loader, DamagedProductRecordsFailTheLoad) {
  struct Case {
    const char* name;
    void (*build)(PackageFile&);
  };
  const Case cases[] = {
      {"text offset past the record",
       [](PackageFile& p) {
         Bytes body = ProductBody();
         // Overwrites the first byte of the id's offset with 0xF0, which is 240, and leaves the
         // rest of the body intact.
         body[format::product::kIdOffset] = 0xF0;
         p.Plain(fmt::kProduct, body);
         p.Variant();
       }},
      {"shorter than its fixed part", [](PackageFile& p) { p.Plain(fmt::kProduct, Bytes(20, 0)); p.Variant(); }},
      {"after the first VariantTable", [](PackageFile& p) { p.Variant(); p.Plain(fmt::kProduct, ProductBody()); }},
      {"twice",
       [](PackageFile& p) {
         p.Plain(fmt::kProduct, ProductBody());
         p.Plain(fmt::kProduct, ProductBody("com.example.other"));
         p.Variant();
       }},
  };
  for (const Case& c : cases) {
    PackageFile p;
    // The settings before and the EndRecord after are sound in every row, so the failure comes
    // from what build adds.
    p.Settings();
    c.build(p);
    p.End(0, 0);
    EXPECT_EQ(Load(p.bytes), LoadOutcome::kFailed) << c.name;
  }
}

// A size that wraps the 32-bit file position would bring the walk back to the record's
// own header, for ever: it lies past the end of the file and is refused at once.
TEST_F(Loader, RecordSizeThatWrapsTheFilePositionIsRefused) {
  // For a header at H the next one is sought at H + 8 + size. With 0xFFFFFFF8 the sum wraps to H
  // itself, with 0xFFFFFFF0 to H - 8 and with 0xFFFFFFFF to H + 7.
  for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    PackageFile p;
    p.Settings();
    p.Variant();
    p.Plain(0x1234, Bytes(16, 'w'), size);  // a type the loader skips unread
    p.End(0, 0);
    FreePackage();
    g_package = LoadedPackage{};
    MemorySource source(p.bytes);
    // A budget of reads: a walk going in circles uses it up and sets exhausted instead of hanging
    // the test.
    source.reads_left = 1000;
    EXPECT_EQ(LoadFromSource(source, LoadOptions{}), LoadOutcome::kFailed) << std::hex << size;
    EXPECT_FALSE(source.exhausted) << std::hex << size << ": the walk went round in circles";
  }
}

// Every prefix of a valid Package fails or is incomplete; none reads out of bounds.
TEST_F(Loader, EveryTruncationFailsCleanly) {
  PackageFile p;
  p.Settings();
  p.Plain(fmt::kResolutionList, Body({1, 800, 600}));
  p.Plain(fmt::kBackgroundBitmap, Bytes(40, 'B'));
  p.Variant();
  p.Plain(fmt::kFileTable, Body({0}));
  p.End(64, 64);
  // The first cut removes the whole marker and the last leaves the payload one byte short. A short
  // payload is incomplete rather than failed, so the check is only that no cut completes.
  for (size_t cut = 4096; cut < p.bytes.size(); ++cut) {
    Bytes prefix(p.bytes.begin(), p.bytes.begin() + cut);
    LoadOutcome outcome = Load(prefix);
    EXPECT_NE(outcome, LoadOutcome::kComplete) << cut;
  }
  EXPECT_EQ(Load(p.bytes), LoadOutcome::kComplete);
}

// The temporary copy of a relaunch is the file up to the payload start, found by
// walking the record headers alone; it must agree with the loader, and a Package cut
// anywhere before that point has no payload start.
TEST_F(Loader, PayloadStartOfTheTemporaryCopy) {
  PackageFile p;
  p.Settings();
  p.Plain(fmt::kTitleText, Bytes{}, 0);  // zero-size: the next header follows at once
  p.Plain(0x1234, Bytes(10, 0));         // unknown
  p.Variant();
  p.Plain(fmt::kFileTable, Body({0}));
  // One entry: a count of 1, the offset 377 and a 32-byte digest, 40 bytes in all.
  Bytes digests = Body({1, 377});
  digests.resize(digests.size() + 32, 0xD1);
  p.Plain(fmt::kPartDigests, digests);
  p.End(500, 500);
  ASSERT_EQ(Load(p.bytes), LoadOutcome::kComplete);
  EXPECT_EQ(g_package.part_digests.size, digests.size());
  uint32_t start = 0;
  MemorySource whole(p.bytes);
  ASSERT_TRUE(FindPayloadStart(whole, &start));
  EXPECT_EQ(start, g_package.payload_start);

  // Ends right after the EndRecord's payload size, with no payload. The walk must find the same
  // start in it, now equal to the length of the copy.
  Bytes copy(p.bytes.begin(), p.bytes.begin() + start);  // what the copy holds
  MemorySource copied(copy);
  uint32_t again = 0;
  EXPECT_TRUE(FindPayloadStart(copied, &again));
  EXPECT_EQ(again, start);
  // At the last cut, start - 1, just one byte of the payload size is missing, and that is enough
  // to refuse.
  for (size_t cut = 4096; cut < start; ++cut) {
    Bytes prefix(p.bytes.begin(), p.bytes.begin() + cut);
    MemorySource source(prefix);
    uint32_t found = 0;
    EXPECT_FALSE(FindPayloadStart(source, &found)) << cut;
  }
}

TEST_F(Loader, PayloadStartRefusesRecordsPastTheFileEnd) {
  // The first two wrap a 32-bit position; 100000 does not wrap and merely runs past the end of
  // this small file.
  for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 100000u}) {
    PackageFile p;
    p.Settings();
    p.Plain(0x1234, Bytes(16, 'w'), size);
    p.End(0, 0);
    MemorySource source(p.bytes);
    source.reads_left = 1000;
    uint32_t start = 0;
    EXPECT_FALSE(FindPayloadStart(source, &start)) << size;
    EXPECT_FALSE(source.exhausted) << size;
  }
  PackageFile none;  // no marker at all
  none.bytes.assign(8192, 0);
  MemorySource source(none.bytes);
  uint32_t start = 0;
  EXPECT_FALSE(FindPayloadStart(source, &start));
}

TEST(BackgroundPicture, ChoiceForTheScreenSize) {
  // A count, then width and height pairs: index 0 is 640x480, 1 is 1024x768 and 2 is 800x600.
  Bytes list = Body({3, 640, 480, 1024, 768, 800, 600});
  Record record{list.data(), uint32_t(list.size())};
  struct Case {
    int width, height, want;
  };
  const Case cases[] = {
      {800, 600, 2},    // exact
      {1280, 1024, 1},  // largest of the too-small ones
      {700, 500, 2},    // smallest of those that cover it
      {640, 480, 0},    // exact, first
      {320, 200, 0},    // all cover: 640x480 is smaller in both than the others
  };
  for (const Case& c : cases) {
    int chosen = -9;
    ASSERT_TRUE(ChooseBackgroundPicture(record, c.width, c.height, &chosen));
    EXPECT_EQ(chosen, c.want) << c.width << "x" << c.height;
  }
  Bytes empty = Body({0});
  int chosen = 5;
  EXPECT_TRUE(ChooseBackgroundPicture(Record{empty.data(), 4}, 800, 600, &chosen));
  // An empty list is valid and means no picture, which -1 reports; the earlier 5 is overwritten.
  EXPECT_EQ(chosen, -1);
  Bytes overlong = Body({0xFFFFFFFF, 1, 1});
  EXPECT_FALSE(ChooseBackgroundPicture(Record{overlong.data(), 12}, 800, 600, &chosen));
}

// A later picture replaces the choice only when it is better in both dimensions;
// one that is better in one dimension and not in the other keeps the earlier choice.
TEST(BackgroundPicture, BetterInOneDimensionOnlyKeepsTheEarlierChoice) {
  // The wanted value is the index of the pair, 0 or 1. A picture of 1200x500 counts as a cover on
  // this screen although its height is too small. Being equal in one dimension is not better:
  // 1200x1050 does not replace 1200x1100.
  struct Case {
    const char* what;
    std::initializer_list<uint32_t> sizes;  // width, height, ...
    int want;
  };
  // The screen is 1000 x 1000.
  const Case cases[] = {
      {"both cover, the later narrower but taller", {1200, 1100, 1100, 1200}, 0},
      {"both cover, the later wider but shorter", {1100, 1200, 1200, 1100}, 0},
      {"both cover, the later as wide and shorter", {1200, 1100, 1200, 1050}, 0},
      {"both cover, the later smaller in both", {1200, 1100, 1100, 1050}, 1},
      {"both too small, the later wider but shorter", {800, 600, 900, 500}, 0},
      {"both too small, the later as wide and taller", {800, 600, 800, 700}, 0},
      {"both too small, the later larger in both", {800, 600, 900, 700}, 1},
      {"a cover after a too-small one", {800, 600, 1200, 500}, 1},
      {"a too-small one after a cover", {1200, 500, 999, 999}, 0},
  };
  for (const Case& c : cases) {
    Bytes list;
    PutU32(list, uint32_t(c.sizes.size() / 2));
    for (uint32_t v : c.sizes) PutU32(list, v);
    int chosen = -9;
    ASSERT_TRUE(ChooseBackgroundPicture(Record{list.data(), uint32_t(list.size())}, 1000, 1000, &chosen));
    EXPECT_EQ(chosen, c.want) << c.what;
  }
}

TEST_F(Loader, BackgroundBitmapFollowsTheResolutionList) {
  auto build = [](bool with_list) {
    PackageFile p;
    p.Settings();
    p.Plain(fmt::kSideBitmaps, Bytes(20, 'S'));
    if (with_list) p.Plain(fmt::kResolutionList, Body({3, 640, 480, 1024, 768, 800, 600}));
    // Bitmaps pair with the list by their order: a is for 640x480, b for 1024x768 and c for
    // 800x600. A 1280x1024 screen gets index 1 and so b.
    for (char c : {'a', 'b', 'c'}) p.Plain(fmt::kBackgroundBitmap, Bytes(16, uint8_t(c)));
    p.Variant();
    p.End(0, 0);
    return p.bytes;
  };
  LoadOptions options;
  options.screen_width = 1280;
  options.screen_height = 1024;
  ASSERT_EQ(Load(build(true), options), LoadOutcome::kComplete);
  ASSERT_TRUE(g_package.background_bitmap.present());
  EXPECT_EQ(g_package.background_bitmap.bytes[0], 'b');
  EXPECT_TRUE(g_package.side_bitmaps.present());

  ASSERT_EQ(Load(build(false), options), LoadOutcome::kComplete);
  // With no list there is nothing to choose by, and none of the three bitmaps is kept.
  EXPECT_FALSE(g_package.background_bitmap.present());

  // The same package and screen as in the first load; post_restart alone makes the loader leave
  // out both kinds of picture.
  options.post_restart = true;
  Bytes restart = build(true);
  ASSERT_EQ(Load(restart, options), LoadOutcome::kComplete);
  EXPECT_FALSE(g_package.background_bitmap.present());
  EXPECT_FALSE(g_package.side_bitmaps.present());
}

TEST_F(Loader, SilentFlagAndShowWizard) {
  for (bool show_wizard : {false, true}) {
    PackageFile p;
    p.Settings(0x4000);
    p.Variant();
    p.End(0, 0);
    LoadOptions options;
    options.show_wizard = show_wizard;
    ASSERT_EQ(Load(p.bytes, options), LoadOutcome::kComplete);
    EXPECT_EQ(g_package.silent_mode, !show_wizard);
    // show_wizard clears the bit in the loaded header as well as silent_mode, so code that reads
    // the flags directly agrees with it.
    EXPECT_EQ(fmt::LoadU32(g_package.setup_header.bytes) & 0x4000, show_wizard ? 0u : 0x4000u);
  }
}

}  // namespace
}  // namespace ferry::stub
