// Pictures from the Package: packed DIBs with every header field damaged in turn, the
// accepted depths and layouts, the background picture behind its file header, and side
// pictures found through the SideBitmaps offset table.
#include "wizard/pictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "package/package_state.h"

namespace ferry::stub {
namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kJpeg = 4;

struct DibShape {
  int32_t width = 3;
  int32_t height = 2;
  uint16_t bits = 8;
  uint32_t compression = kRgb;
  uint32_t colours_used = 0;
  uint32_t header_size = 40;
  uint32_t masks = 0;     // bytes of bit-field masks written after the header
  uint32_t table = 0;     // colour table entries written
};

// Writes the header, the masks, the colour table and exactly the pixel rows the header
// asks for. The colour table's entries count up (0, 1, 2 ...) so a test can tell where
// the table starts; pixel bytes are 0xEE.
std::vector<uint8_t> MakeDib(const DibShape& s) {
  format::ByteWriter w;
  w.U32(s.header_size);
  w.I32(s.width);
  w.I32(s.height);
  w.U16(1);
  w.U16(s.bits);
  w.U32(s.compression);
  w.U32(0);  // biSizeImage
  w.U32(2835);
  w.U32(2835);
  w.U32(s.colours_used);
  w.U32(0);
  if (s.header_size > 40) w.Zeros(s.header_size - 40);
  for (uint32_t i = 0; i < s.masks / 4; ++i) w.U32(0x7C00u >> (5 * i));
  for (uint32_t i = 0; i < s.table; ++i) w.U32(i);
  uint64_t stride = (uint64_t(s.width) * s.bits + 31) / 32 * 4;
  uint64_t rows = s.height < 0 ? -int64_t(s.height) : s.height;
  std::vector<uint8_t> bytes = w.Take();
  bytes.insert(bytes.end(), size_t(stride * rows), 0xEE);
  return bytes;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.at(at + i) = uint8_t(v >> (8 * i));
}
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b.at(at) = uint8_t(v);
  b.at(at + 1) = uint8_t(v >> 8);
}

TEST(PackedDibTest, AcceptedPictures) {
  struct Case {
    const char* what;
    DibShape shape;
    uint32_t colours;      // colour table entries read
    uint32_t bits_offset;  // where the pixel rows start
  };
  const Case cases[] = {
      {"1 bit", {.width = 3, .height = 2, .bits = 1, .table = 2}, 2, 48},
      {"4 bits", {.width = 5, .height = 3, .bits = 4, .table = 16}, 16, 104},
      {"8 bits", {.width = 3, .height = 3, .bits = 8, .table = 256}, 256, 1064},
      {"8 bits, short table",
       {.width = 3, .height = 3, .bits = 8, .colours_used = 3, .table = 3}, 3, 52},
      {"4 bits, table of 256", {.bits = 4, .colours_used = 256, .table = 256}, 256, 1064},
      {"16 bits", {.width = 3, .height = 1, .bits = 16}, 0, 40},
      {"24 bits", {.width = 3, .height = 2, .bits = 24}, 0, 40},
      {"24 bits with a palette", {.bits = 24, .colours_used = 2, .table = 2}, 2, 48},
      {"32 bits", {.width = 2, .height = 2, .bits = 32}, 0, 40},
      {"16 bits, bit fields after the header",
       {.bits = 16, .compression = kBitfields, .masks = 12}, 0, 52},
      {"32 bits, bit fields after the header",
       {.bits = 32, .compression = kBitfields, .masks = 12}, 0, 52},
      // The masks come first, then the colour table.
      {"16 bits, bit fields and a palette",
       {.bits = 16, .compression = kBitfields, .colours_used = 2, .masks = 12, .table = 2}, 2,
       60},
      {"32 bits, bit fields in a 108-byte header",
       {.bits = 32, .compression = kBitfields, .header_size = 108}, 0, 108},
      {"8 bits, 124-byte header", {.bits = 8, .colours_used = 4, .header_size = 124, .table = 4},
       4, 140},
      {"top-down", {.width = 2, .height = -3, .bits = 24}, 0, 40},
      {"largest side", {.width = 32767, .height = 1, .bits = 1, .table = 2}, 2, 48},
      {"largest top-down", {.width = 1, .height = -32767, .bits = 1, .table = 2}, 2, 48},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = MakeDib(c.shape);
    DibView view;
    ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
    EXPECT_EQ(view.header, dib.data()) << c.what;
    EXPECT_EQ(view.bits - dib.data(), c.bits_offset) << c.what;
    EXPECT_EQ(view.width, c.shape.width) << c.what;
    EXPECT_EQ(view.height, c.shape.height) << c.what;
    EXPECT_EQ(view.rows(), c.shape.height < 0 ? -c.shape.height : c.shape.height) << c.what;
    EXPECT_EQ(view.bit_count, c.shape.bits) << c.what;
    EXPECT_EQ(view.colour_count, c.colours) << c.what;
    if (c.colours == 0) {
      EXPECT_EQ(view.colours, nullptr) << c.what;
    } else {
      // The first entry of the table as written, 0, then 1 after it.
      ASSERT_NE(view.colours, nullptr) << c.what;
      EXPECT_EQ(format::LoadU32(view.colours), 0u) << c.what;
      EXPECT_EQ(format::LoadU32(view.colours + 4), 1u) << c.what;
    }
  }

  // Bytes after the last row do not matter.
  std::vector<uint8_t> dib = MakeDib({.bits = 24});
  dib.resize(dib.size() + 100);
  DibView view;
  EXPECT_TRUE(ReadPackedDib(dib.data(), dib.size(), &view));
}

TEST(PackedDibTest, DamagedPicturesAreRefused) {
  // Each case starts from a valid 8-bit 3 x 2 picture with a 4-entry colour table
  // (40 + 16 + 2 rows of 4 bytes = 64 bytes) and spoils one thing.
  const DibShape base{.width = 3, .height = 2, .bits = 8, .colours_used = 4, .table = 4};
  using Spoil = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Spoil spoil;
  };
  auto field32 = [](size_t at, uint32_t v) { return Spoil([=](auto& b) { PutU32(b, at, v); }); };
  auto field16 = [](size_t at, uint16_t v) { return Spoil([=](auto& b) { PutU16(b, at, v); }); };
  const Case cases[] = {
      {"39 bytes", [](auto& b) { b.resize(39); }},
      {"header size 39", field32(0, 39)},
      {"header size 12 (an OS/2 header)", field32(0, 12)},
      {"header size past the record", [](auto& b) { PutU32(b, 0, uint32_t(b.size()) + 1); }},
      {"header size huge", field32(0, 0xFFFFFFF0u)},
      {"width 0", field32(4, 0)},
      {"width negative", field32(4, uint32_t(-3))},
      {"width 32768", field32(4, 32768)},
      {"width huge", field32(4, 0x7FFFFFFF)},
      {"height 0", field32(8, 0)},
      {"height 32768", field32(8, 32768)},
      {"height -32768", field32(8, uint32_t(-32768))},
      {"height most negative", field32(8, 0x80000000u)},
      {"planes 0", field16(12, 0)},
      {"planes 2", field16(12, 2)},
      {"0 bits", field16(14, 0)},
      {"2 bits", field16(14, 2)},
      {"12 bits", field16(14, 12)},
      {"64 bits", field16(14, 64)},
      {"RLE8", field32(16, kRle8)},
      {"RLE4", field32(16, kRle4)},
      {"JPEG", field32(16, kJpeg)},
      {"bit fields at 8 bits", field32(16, kBitfields)},
      {"257 colours", field32(32, 257)},
      {"colours used huge", field32(32, 0x40000001)},
      {"colour table past the record", field32(32, 200)},
      {"last row one byte short", [](auto& b) { b.pop_back(); }},
      {"two rows claimed as three", field32(8, 3)},
      {"two rows claimed as three, top-down", field32(8, uint32_t(-3))},
      {"width claims a longer row", field32(4, 5)},
      {"huge picture in a small record",
       [](auto& b) {
         PutU32(b, 4, 32767);
         PutU32(b, 8, 32767);
         PutU16(b, 14, 32);
         PutU32(b, 32, 0);
       }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dib = MakeDib(base);
    DibView ok;
    ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), &ok));
    c.spoil(dib);
    DibView view;
    view.width = 99;
    EXPECT_FALSE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
    EXPECT_EQ(view.header, nullptr) << c.what;
    EXPECT_EQ(view.width, 0) << c.what;  // nothing of a refused picture is kept
  }

  DibView view;
  EXPECT_FALSE(ReadPackedDib(nullptr, 64, &view));

  // Pictures one past a limit, every byte present: only the limit refuses them.
  struct Whole {
    const char* what;
    DibShape shape;
  };
  const Whole whole[] = {
      {"257 colours", {.bits = 8, .colours_used = 257, .table = 257}},
      {"width 32768", {.width = 32768, .height = 1, .bits = 1, .table = 2}},
      {"height 32768", {.width = 1, .height = 32768, .bits = 1, .table = 2}},
      {"height -32768", {.width = 1, .height = -32768, .bits = 1, .table = 2}},
  };
  for (const Whole& c : whole) {
    std::vector<uint8_t> dib = MakeDib(c.shape);
    EXPECT_FALSE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
  }
}

TEST(PackedDibTest, BitFieldMasksCountTowardsTheSize) {
  struct Case {
    const char* what;
    uint16_t bits;
    int32_t width;
  };
  // The same picture written without its 12 bytes of masks: read with the masks, its
  // last row is cut short.
  for (const Case& c : {Case{"16 bits", 16, 2}, Case{"32 bits", 32, 1}}) {
    std::vector<uint8_t> dib = MakeDib({.width = c.width, .height = 3, .bits = c.bits});
    DibView view;
    ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
    PutU32(dib, 16, kBitfields);
    EXPECT_FALSE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
    dib.insert(dib.begin() + 40, 12, 0);
    ASSERT_TRUE(ReadPackedDib(dib.data(), dib.size(), &view)) << c.what;
    EXPECT_EQ(view.bits, dib.data() + 52) << c.what;
  }
  // Bit fields are for 16 and 32 bits only.
  std::vector<uint8_t> dib = MakeDib({.bits = 24, .compression = kBitfields, .masks = 12});
  DibView view;
  EXPECT_FALSE(ReadPackedDib(dib.data(), dib.size(), &view));
}

// A whole BMP file: "BM", the file size, two reserved words and the bits' offset.
std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& dib) {
  format::ByteWriter w;
  w.U8('B');
  w.U8('M');
  w.U32(uint32_t(14 + dib.size()));
  w.U32(0);
  w.U32(14 + 40);
  w.Bytes(dib);
  return w.Take();
}

TEST(BackgroundBitmapTest, SkipsTheFileHeader) {
  std::vector<uint8_t> file = BmpFile(MakeDib({.width = 4, .height = 2, .bits = 24}));
  Record record{file.data(), uint32_t(file.size())};
  DibView view;
  ASSERT_TRUE(ReadBackgroundPicture(record, &view));
  EXPECT_EQ(view.header, file.data() + 14);
  EXPECT_EQ(view.bits, file.data() + 54);
  EXPECT_EQ(view.width, 4);
  EXPECT_EQ(view.rows(), 2);

  // One byte short: the last row is cut.
  record.size -= 1;
  EXPECT_FALSE(ReadBackgroundPicture(record, &view));
  for (uint32_t size : {0u, 13u, 14u, 15u, 53u}) {
    EXPECT_FALSE(ReadBackgroundPicture(Record{file.data(), size}, &view)) << size;
    EXPECT_EQ(view.header, nullptr) << size;
  }
  EXPECT_FALSE(ReadBackgroundPicture(Record{}, &view));
}

// A SideBitmaps record: N, N offsets, then the pictures in the order given by `order`
// (picture order[0] first). offsets[i] is where picture i + 1 starts.
struct SideBitmaps {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsets;
  Record record() { return Record{bytes.data(), uint32_t(bytes.size())}; }
};

SideBitmaps MakeSideBitmaps(const std::vector<std::vector<uint8_t>>& pictures,
                            const std::vector<size_t>& order) {
  SideBitmaps s;
  s.offsets.resize(pictures.size());
  size_t at = 4 + 4 * pictures.size();
  for (size_t i : order) {
    s.offsets[i] = uint32_t(at);
    at += pictures[i].size();
  }
  format::ByteWriter w;
  w.U32(uint32_t(pictures.size()));
  for (uint32_t offset : s.offsets) w.U32(offset);
  for (size_t i : order) w.Bytes(pictures[i]);
  s.bytes = w.Take();
  return s;
}

TEST(SidePictureTest, FindsEachPictureByIndex) {
  const std::vector<std::vector<uint8_t>> pictures = {
      MakeDib({.width = 164, .height = 3, .bits = 24}),
      MakeDib({.width = 57, .height = 57, .bits = 8, .colours_used = 2, .table = 2}),
      MakeDib({.width = 1, .height = 1, .bits = 1, .table = 2}),
  };
  // Stored in index order, then in another order than the table's.
  for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2}, {2, 0, 1}}) {
    SideBitmaps side = MakeSideBitmaps(pictures, order);
    for (uint32_t index = 1; index <= 3; ++index) {
      DibView view;
      ASSERT_TRUE(SidePicture(side.record(), index, &view)) << index;
      EXPECT_EQ(view.header, side.bytes.data() + side.offsets[index - 1]) << index;
      EXPECT_EQ(view.width, int32_t(format::LoadU32(pictures[index - 1].data() + 4))) << index;
    }
  }
}

TEST(SidePictureTest, PictureEndsWhereTheNextBegins) {
  // Picture 1 claims one row more than it holds; the bytes of picture 2 follow it, so
  // only the bound at picture 2's offset shows that it is cut short.
  std::vector<uint8_t> first = MakeDib({.width = 4, .height = 2, .bits = 24});
  PutU32(first, 8, 3);
  std::vector<uint8_t> second = MakeDib({.width = 4, .height = 4, .bits = 24});
  SideBitmaps side = MakeSideBitmaps({first, second}, {0, 1});
  DibView view;
  ASSERT_TRUE(ReadPackedDib(side.bytes.data() + side.offsets[0],
                            side.bytes.size() - side.offsets[0], &view));
  EXPECT_FALSE(SidePicture(side.record(), 1, &view));
  EXPECT_TRUE(SidePicture(side.record(), 2, &view));

  // Stored last, picture 1 runs to the record's end, which here has room for the row.
  side = MakeSideBitmaps({first, second}, {1, 0});
  side.bytes.resize(side.bytes.size() + 12);
  EXPECT_TRUE(SidePicture(side.record(), 1, &view));
  EXPECT_EQ(view.rows(), 3);
  EXPECT_TRUE(SidePicture(side.record(), 2, &view));
}

TEST(SidePictureTest, RefusedIndicesAndTables) {
  const std::vector<std::vector<uint8_t>> pictures = {
      MakeDib({.width = 8, .height = 8, .bits = 24}),
      MakeDib({.width = 2, .height = 2, .bits = 24}),
  };
  using Spoil = std::function<void(SideBitmaps&)>;
  struct Case {
    const char* what;
    uint32_t index;
    Spoil spoil;
  };
  const Spoil nothing = [](SideBitmaps&) {};
  const Case cases[] = {
      {"index 0", 0, nothing},
      {"index above N", 3, nothing},
      {"index far above N", 0xFFFFFFFFu, nothing},
      {"offset 0", 2, [](SideBitmaps& s) { PutU32(s.bytes, 8, 0); }},
      {"offset at the end", 2, [](SideBitmaps& s) { PutU32(s.bytes, 8, uint32_t(s.bytes.size())); }},
      {"offset outside", 2, [](SideBitmaps& s) { PutU32(s.bytes, 8, 0xFFFFFFF0u); }},
      {"offset at the last byte", 2,
       [](SideBitmaps& s) { PutU32(s.bytes, 8, uint32_t(s.bytes.size()) - 1); }},
      {"N past the record", 1, [](SideBitmaps& s) { PutU32(s.bytes, 0, 1000); }},
      // 4 * N wraps to 4 in 32 bits.
      {"N whose table size wraps", 1, [](SideBitmaps& s) { PutU32(s.bytes, 0, 0x40000001u); }},
      {"N of 0", 1, [](SideBitmaps& s) { PutU32(s.bytes, 0, 0); }},
      {"damaged picture", 1, [](SideBitmaps& s) { PutU16(s.bytes, s.offsets[0] + 12, 2); }},
      {"3 bytes", 1, [](SideBitmaps& s) { s.bytes.resize(3); }},
  };
  for (const Case& c : cases) {
    SideBitmaps side = MakeSideBitmaps(pictures, {0, 1});
    DibView ok;
    ASSERT_TRUE(SidePicture(side.record(), 1, &ok));
    ASSERT_TRUE(SidePicture(side.record(), 2, &ok));
    c.spoil(side);
    DibView view;
    view.width = 99;
    EXPECT_FALSE(SidePicture(side.record(), c.index, &view)) << c.what;
    EXPECT_EQ(view.header, nullptr) << c.what;
    EXPECT_EQ(view.width, 0) << c.what;
  }
  DibView view;
  EXPECT_FALSE(SidePicture(Record{}, 1, &view));
}

}  // namespace
}  // namespace ferry::stub
