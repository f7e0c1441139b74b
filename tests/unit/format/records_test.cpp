/*
 * Checks the byte layouts and bounds rules of the Package format: the payload checksum, record
 * headers, texts found by offset or index, file table entries and volume names. Records are put
 * together with ByteWriter or from literal bytes and then handed to the parsing functions, which
 * get the size of the record along with its address. Wrong counts, offsets and sizes must be
 * refused on the strength of that size alone. Literal expected bytes pin the layout, because a
 * round trip would still pass if writer and reader changed together. The tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/file_table.h"
#include "format/records.h"
#include "format/variant_table.h"

using namespace ferry::format;

TEST(PayloadChecksum, KnownValues) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  // Rotating left by one bit and then adding the byte gives this value: 0x61, then 0xC2 + 0x62 =
  // 0x124, then 0x248 + 0x63 = 0x2AB. The third argument is the value to go on from, 0 at the
  // start.
  EXPECT_EQ(PayloadChecksum(abc, 3, 0), 0x000002ABu);
  EXPECT_EQ(PayloadChecksum(nullptr, 0, 0), 0u);
  // Running in pieces gives the same value as one pass.
  EXPECT_EQ(PayloadChecksum(abc + 1, 2, PayloadChecksum(abc, 1, 0)), 0x000002ABu);
  // The rotation carries the top bit round to bit 0.
  const uint8_t zero = 0;
  EXPECT_EQ(PayloadChecksum(&zero, 1, 0x80000000u), 1u);
}

TEST(RecordHeader, RoundTrip) {
  RecordHeader in{kVariantTable, kRecordCompressed, 0x01020304};
  uint8_t bytes[kRecordHeaderSize];
  WriteRecordHeader(in, bytes);
  // Type and flags take two bytes each and the size takes four, least significant byte first, so
  // 0x01020304 is stored as 04 03 02 01.
  const uint8_t expected[] = {0x3E, 0x14, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(0, std::memcmp(bytes, expected, 8));
  RecordHeader out = ParseRecordHeader(bytes);
  EXPECT_EQ(out.type, in.type);
  EXPECT_EQ(out.flags, in.flags);
  EXPECT_EQ(out.size, in.size);
}

TEST(EndRecord, HeaderWithThePayloadSizeThenTheSizeAgain) {
  uint8_t bytes[kEndRecordSize];
  WriteEndRecord(0x01020304, bytes);
  // docs/format.md: header (type 0x7F7F, flags 0, size S0), then u32 S0.
  const uint8_t expected[] = {0x7F, 0x7F, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
                              0x04, 0x03, 0x02, 0x01};
  ASSERT_EQ(sizeof expected, size_t(kEndRecordSize));
  EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));
  EXPECT_EQ(kEndRecordTail, 4u);
  EXPECT_EQ(EndRecordPayloadSize(bytes + kEndRecordPayloadSize), 0x01020304u);
  RecordHeader header = ParseRecordHeader(bytes);
  EXPECT_EQ(header.type, kEndRecord);
  EXPECT_EQ(header.size, 0x01020304u);
}

TEST(ByteReader, ReadsPastTheEndFailStickily) {
  // Holds a 16-bit 1, a 32-bit 2, the text "hi" with its NUL and a lone 'x', to be read in that
  // order.
  const uint8_t bytes[] = {1, 0, 2, 0, 0, 0, 'h', 'i', 0, 'x'};
  ByteReader r(bytes, sizeof bytes);
  EXPECT_EQ(r.U16(), 1);
  EXPECT_EQ(r.U32(), 2u);
  EXPECT_STREQ(r.CString(), "hi");
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.CString(), nullptr);  // "x" has no NUL before the end
  EXPECT_FALSE(r.ok());
  // The 'x' is still unread, yet the result is 0: after one failure later reads give nothing, so a
  // caller can read several fields and look at ok() once at the end.
  EXPECT_EQ(r.U8(), 0);  // stays failed
  ByteReader short_read(bytes, 3);
  // Three bytes are too few for a 32-bit value, and the result is 0 instead of a number made from
  // the bytes that are there.
  EXPECT_EQ(short_read.U32(), 0u);
  EXPECT_FALSE(short_read.ok());
}

TEST(ByteReader, TextAtChecksOffsetAndTerminator) {
  const uint8_t rec[] = {0, 0, 'a', 'b', 0, 'c'};
  EXPECT_EQ(TextAt(rec, sizeof rec, 0), nullptr);   // absent
  EXPECT_STREQ(TextAt(rec, sizeof rec, 2), "ab");
  EXPECT_EQ(TextAt(rec, sizeof rec, 5), nullptr);   // no NUL inside the record
  EXPECT_EQ(TextAt(rec, sizeof rec, 6), nullptr);   // outside
  EXPECT_EQ(TextAt(rec, sizeof rec, 0xFFFFFFFF), nullptr);
  // A range may end exactly at the end of the record: 6 + 4 = 10 fits, while 6 + 5 = 11 does not.
  EXPECT_TRUE(RangeInside(10, 6, 4));
  EXPECT_FALSE(RangeInside(10, 6, 5));
  EXPECT_FALSE(RangeInside(10, 0xFFFFFFFFull, 0xFFFFFFFFull));
}

TEST(MessageGroup, LookupBounds) {
  ByteWriter w;
  // The group starts at offset 4 with a 16-bit count, and the texts follow back to back. Nothing
  // records where a text starts, so reaching one means passing those before it. An empty text
  // still uses up an index and one byte.
  w.Zeros(4);
  w.U16(3);
  w.CString("zero");
  w.CString("");
  w.CString("two");
  auto rec = w.Take();
  EXPECT_STREQ(variant_table::GroupText(rec.data(), rec.size(), 4, 0), "zero");
  EXPECT_STREQ(variant_table::GroupText(rec.data(), rec.size(), 4, 1), "");
  EXPECT_STREQ(variant_table::GroupText(rec.data(), rec.size(), 4, 2), "two");
  EXPECT_EQ(variant_table::GroupText(rec.data(), rec.size(), 4, 3), nullptr);
  EXPECT_STREQ(variant_table::GroupText(rec.data(), rec.size(), 4, 65536 + 2), "two");  // 16-bit wrap
  EXPECT_EQ(variant_table::GroupText(rec.data(), rec.size(), 0, 0), nullptr);
  EXPECT_TRUE(variant_table::GroupInside(rec.data(), rec.size(), 4));
  // A count larger than the texts present runs outside the record.
  rec[4] = 9;
  EXPECT_FALSE(variant_table::GroupInside(rec.data(), rec.size(), 4));
  // Index 5 is below the changed count of 9, but three texts exist. The lookup has to stop at the
  // end of the record and not trust the count.
  EXPECT_EQ(variant_table::GroupText(rec.data(), rec.size(), 4, 5), nullptr);
  EXPECT_FALSE(variant_table::GroupInside(rec.data(), rec.size(), 1000));
}

// Texts follow a group in the record (the next group's, or any other): an index at the
// count must not reach them, at the 16-bit limit of the count too.
TEST(MessageGroup, IndexAtTheCount) {
  ByteWriter w;
  w.Zeros(4);  // offset 0 would mean "no group"
  w.U16(2);
  w.CString("first");
  w.CString("last");
  w.CString("beyond");
  size_t full = w.size();
  // The second group has the largest count that 16 bits hold, 65535. The loop writes 65534 texts
  // "t" for the indexes 0 to 65533, so "65534" is the last valid one, at 0xFFFE, and the text
  // behind it belongs to no index.
  w.U16(0xFFFF);
  for (uint32_t i = 0; i + 1 < 0xFFFF; ++i) w.CString("t");
  w.CString("65534");
  w.CString("beyond");
  auto rec = w.Take();
  struct Case {
    uint32_t group, index;
    const char* text;  // nullptr: absent
  };
  const uint32_t big = uint32_t(full);
  // The index is cut to 16 bits before it is compared with the count. In the group of two, 0x10001
  // becomes 1 and finds "last", while 0x10002 becomes 2, equals the count and finds nothing.
  const Case cases[] = {
      {4, 1, "last"},          {4, 2, nullptr},        {4, 3, nullptr},
      {4, 0xFFFF, nullptr},    {4, 0x10001, "last"},   {4, 0x10002, nullptr},
      {big, 0, "t"},           {big, 0xFFFE, "65534"}, {big, 0xFFFF, nullptr},
      {big, 0x1FFFE, "65534"}, {big, 0x1FFFF, nullptr}, {big, 0xFFFFFFFF, nullptr},
  };
  for (const Case& c : cases) {
    const char* got = variant_table::GroupText(rec.data(), rec.size(), c.group, c.index);
    if (c.text == nullptr) {
      EXPECT_EQ(got, nullptr) << c.group << " " << c.index << ": " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.group << " " << c.index;
      EXPECT_STREQ(got, c.text) << c.group << " " << c.index;
    }
  }
  EXPECT_TRUE(variant_table::GroupInside(rec.data(), rec.size(), big));
}

namespace {
// Builds a count of 1 and a single entry: 36 fixed bytes, the optional blocks chosen by `flags`,
// nine texts, and a tenth for a custom destination. A `size_delta` other than 0 makes the recorded
// size disagree with the bytes written.
std::vector<uint8_t> OneEntryTable(uint32_t flags, uint32_t destination, uint16_t size_delta = 0) {
  ByteWriter w;
  w.U32(1);
  size_t start = w.size();
  w.U16(0);  // size, patched below
  w.U16(0);
  w.U16(7);
  w.U32(100);
  w.U32(20);
  w.U32(30);
  w.U32(0xABCD);
  w.U32(flags);
  w.U32(destination);
  w.U16(0);
  w.I32(0);
  // Either flag brings in the whole 20-byte block of versions and language, which is why an entry
  // with just kCheckLanguage is expected to have a version.
  if (flags & (file_table::kCheckVersion | file_table::kCheckLanguage)) {
    w.U32(0x00010002);
    w.U32(0x00030004);
    w.Zeros(8);
    w.U32(0x409);
  }
  if (flags & file_table::kHasFileTimes) w.Zeros(24);
  w.CString("sub\\app.exe");
  for (int i = 1; i < 9; ++i) w.CString("");
  if (destination == file_table::kDestCustom) w.CString("#Windows#\\x");
  // The size counts from the size field itself, without the table's count in front, and is known
  // only once the texts are written.
  w.PatchU16(start, uint16_t(w.size() - start + size_delta));
  return w.Take();
}
}  // namespace

TEST(FileTable, ParsesEntriesWithOptionalBlocks) {
  struct Case {
    uint32_t flags, destination;
    bool version, times;
    const char* custom;
  } cases[] = {
      {0, 0, false, false, nullptr},
      {file_table::kCheckVersion, 0, true, false, nullptr},
      {file_table::kHasFileTimes, 0, false, true, nullptr},
      {file_table::kCheckLanguage | file_table::kHasFileTimes, 8, true, true, "#Windows#\\x"},
  };
  for (const Case& c : cases) {
    auto table = OneEntryTable(c.flags, c.destination);
    file_table::FileEntry e;
    ASSERT_TRUE(file_table::ParseEntry(table.data(), table.size(), 4, &e)) << c.flags;
    EXPECT_TRUE(file_table::TableInside(table.data(), table.size()));
    EXPECT_EQ(e.payload_offset, 100u);
    EXPECT_EQ(e.has_version, c.version);
    EXPECT_EQ(e.has_times, c.times);
    if (c.version) {
      EXPECT_EQ(e.language, 0x409u);
    }
    if (c.times) {
      // Offsets count from the start of the entry. The fixed part ends at 36, and a version block
      // of 4 + 4 + 8 + 4 = 20 bytes moves the times to 56.
      EXPECT_EQ(e.times_offset, c.version ? 56u : 36u);
    }
    EXPECT_STREQ(e.items[0], "sub\\app.exe");
    if (c.custom) {
      EXPECT_STREQ(e.items[9], c.custom);
    } else {
      EXPECT_EQ(e.items[9], nullptr);
    }
  }
}

TEST(FileTable, RejectsEntriesOutsideTheRecord) {
  auto table = OneEntryTable(0, 0);
  file_table::FileEntry e;
  // Entry size larger than the record.
  auto too_long = OneEntryTable(0, 0, 1);
  EXPECT_FALSE(file_table::ParseEntry(too_long.data(), too_long.size(), 4, &e));
  // Entry size smaller than its strings: items run past the entry.
  auto too_short = OneEntryTable(0, 0);
  // The entry has 36 fixed bytes, 12 for the name and 8 for the empty texts, 56 in all. With 53
  // recorded, the last three texts lie outside it.
  too_short[4] = uint8_t(too_short[4] - 3);
  EXPECT_FALSE(file_table::ParseEntry(too_short.data(), too_short.size(), 4, &e));
  // Entry size below the fixed part.
  auto tiny = table;
  tiny[4] = 10;
  tiny[5] = 0;
  EXPECT_FALSE(file_table::ParseEntry(tiny.data(), tiny.size(), 4, &e));
  // A count that promises more entries than the record holds.
  auto two = table;
  // The first entry is intact and ends at the end of the record, so the walk has to fail on the
  // missing second one.
  two[0] = 2;
  EXPECT_FALSE(file_table::TableInside(two.data(), two.size()));
  // Truncated anywhere: never accepted, never read outside.
  for (size_t cut = 0; cut < table.size(); ++cut)
    EXPECT_FALSE(file_table::TableInside(table.data(), cut)) << cut;
}

TEST(VolumeExtension, NumbersInAtLeastTwoDigits) {
  struct Case {
    int number;
    size_t capacity;
    bool ok;
    const char* text;  // what `out` holds afterwards
  };
  const Case cases[] = {
      {1, 16, true, ".D01"},    {9, 16, true, ".D09"},   {10, 16, true, ".D10"},
      {99, 16, true, ".D99"},   {100, 16, true, ".D100"}, {0, 16, true, ".D00"},
      {2147483647, 16, true, ".D2147483647"},
      {-1, 16, false, ""},
      {7, 5, true, ".D07"},     // exactly room for the NUL
      {7, 4, false, ""},        // one byte short
      {123, 5, false, ""},
  };
  for (const Case& c : cases) {
    char out[16];
    // The fill shows up a missing terminator. It also shows that a failed call stores an empty
    // text, since the buffer does not begin with a NUL by itself.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(VolumeExtension(c.number, out, c.capacity), c.ok) << c.number << " in " << c.capacity;
    EXPECT_STREQ(out, c.text) << c.number << " in " << c.capacity;
  }
}

TEST(IsPerVariantRecord, TheRecordsThatFollowTheirVariantTable) {
  // The first five types answer true. The variant table is not one of them, as it is the record
  // that the others follow.
  const std::pair<uint16_t, bool> cases[] = {
      {kFileTable, true},       {kIniList, true},         {kRegValues, true},
      {kFilePatches, true},     {kUninstallExtras, true}, {kVariantTable, false},
      {kSetupHeader, false},    {kSideBitmaps, false},    {kBackgroundBitmap, false},
      {kTitleText, false},      {kPagePreview, false},    {kBackgroundStyle, false},
      {kUninstallerImage, false}, {kResolutionList, false}, {kEndRecord, false},
      {0x1443, false},          {0, false},
  };
  for (auto [type, expected] : cases) EXPECT_EQ(IsPerVariantRecord(type), expected) << std::hex << type;
}
