/*
 * Checks how picture files become the packed DIBs the installer draws, and how unusable files are
 * refused. Bmp writes a BMP file from its fields, so a test changes a few of them and gets a file
 * that is wrong in a known way; ErrorOf turns the refusal into text to compare. Png encodes raw
 * RGBA pixels through libpng for the other input format. The last test draws the default side
 * picture and sends it through the same reader.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>

#include "builder/pictures.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"

namespace ferry::builder {
namespace {

using format::LoadU16;
using format::LoadU32;

// The fields of a small BMP file, to be damaged one at a time.
struct Bmp {
  // The defaults give a file of 70 bytes: 14 + 40 bytes of headers, 2 table entries of 4 bytes,
  // then 2 rows of 4 bytes from offset 62. Messages and sizes expected below rest on these
  // numbers.
  int32_t width = 3, height = 2;
  uint16_t planes = 1, bits = 8;
  uint32_t header_size = 40, compression = 0, colors_used = 2;
  uint32_t gap = 0;         // bytes between the colour table and the pixels
  int64_t off_bits = -1;    // -1: right after the table and the gap
  size_t cut = 0;           // bytes cut from the end of the file
  std::vector<uint32_t> masks;

  // Writes the fields as they stand, without checking them, because the tests need contradictory
  // headers.
  std::vector<uint8_t> File() const {
    // Up to 8 bits, a colour count of 0 means the full table, 16 entries at 4 bits. Deeper
    // pictures get a table only if colors_used asks for one.
    uint32_t table = (bits <= 8 ? (colors_used ? colors_used : 1u << bits) : colors_used);
    // Rows are padded to 4 bytes: 3 pixels of 8 bits give (24 + 31) / 32 = 1 word. A negative
    // width counts as 0, or the unsigned product would be huge.
    uint32_t row = ((uint32_t(width > 0 ? width : 0) * bits + 31) / 32) * 4;
    uint32_t rows = uint32_t(height < 0 ? -height : height);
    uint32_t offset = off_bits >= 0 ? uint32_t(off_bits)
                                    : 14 + header_size + 4 * uint32_t(masks.size()) + 4 * table + gap;
    format::ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(0);
    w.U32(0);
    w.U32(offset);
    w.U32(header_size);
    w.I32(width);
    w.I32(height);
    w.U16(planes);
    w.U16(bits);
    w.U32(compression);
    w.U32(row * rows);
    w.Zeros(8);
    w.U32(colors_used);
    w.U32(0);
    w.Zeros(header_size > 40 ? header_size - 40 : 0);
    for (uint32_t m : masks) w.U32(m);
    for (uint32_t i = 0; i < table; ++i) w.U32(0x00102030 * (i + 1));
    w.Zeros(gap);
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < row; ++x) w.U8(uint8_t(16 * y + x));  // row y holds 16y, 16y+1, ...
    // The size field is set before the cut, so a shortened file still states its full length.
    w.PatchU32(2, uint32_t(w.size()));
    std::vector<uint8_t> bytes = w.Take();
    // The minimum keeps the subtraction from wrapping when cut exceeds the file's size.
    bytes.resize(bytes.size() - std::min(cut, bytes.size()));
    return bytes;
  }
};

// Catches PictureError alone, so any other exception fails the test. An accepted file yields a
// text that matches no expected message.
std::string ErrorOf(const std::vector<uint8_t>& file) {
  try {
    PictureFromFile(file);
  } catch (const PictureError& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(Pictures, DamagedBmpHeadersAreRefusedWithWhatIsWrong) {
  struct Case {
    const char* what;
    std::function<void(Bmp&)> damage;
    const char* message;
  };
  const Case cases[] = {
      {"V5 header", [](Bmp& b) { b.header_size = 124; }, "BMP header of 124 bytes; the installer reads the 40-byte"},
      {"zero width", [](Bmp& b) { b.width = 0; }, "BMP width 0; it must be at least 1"},
      {"negative width", [](Bmp& b) { b.width = -3; }, "BMP width -3"},
      {"zero height", [](Bmp& b) { b.height = 0; }, "BMP height 0; it must not be 0"},
      {"huge", [](Bmp& b) { b.width = 20000; b.height = 1; }, "BMP of 20000 x 1 pixels; at most 16384 pixels a side"},
      {"two planes", [](Bmp& b) { b.planes = 2; }, "BMP planes 2; it must be 1"},
      {"16 bits", [](Bmp& b) { b.bits = 16; b.colors_used = 0; }, "BMP bit count 16; 1, 4, 8, 24 or 32 are accepted"},
      {"RLE", [](Bmp& b) { b.compression = 1; }, "run-length compressed"},
      {"JPEG inside", [](Bmp& b) { b.compression = 4; }, "BMP compression 4; only uncompressed"},
      {"bitfields at 24 bits", [](Bmp& b) { b.bits = 24; b.colors_used = 0; b.compression = 3; },
       "BI_BITFIELDS with 24 bits per pixel; it is valid with 32 only"},
      {"odd masks", [](Bmp& b) { b.bits = 32; b.colors_used = 0; b.compression = 3; b.masks = {0xF800, 0x7E0, 0x1F}; },
       "colour masks are not the usual"},
      {"table too large", [](Bmp& b) { b.bits = 4; b.colors_used = 17; }, "colour table of 17 entries; 4 bits per pixel use at most 16"},
      {"table past the end", [](Bmp& b) { b.height = 1; b.width = 1; b.colors_used = 200; b.cut = 200 * 4; },
       "colour table of 200 entries runs past the end of the file"},
      {"pixels inside the table", [](Bmp& b) { b.off_bits = 54; }, "BMP pixel offset 54 lies inside the headers or the colour table"},
      {"pixels cut short", [](Bmp& b) { b.cut = 1; }, "BMP pixels (8 bytes from offset 62) run past the end of the file (69 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bmp b;
    c.damage(b);
    // Compares a part of the message only. In the last case the cut leaves 69 bytes, while 8 pixel
    // bytes from offset 62 need 70.
    EXPECT_NE(ErrorOf(b.File()).find(c.message), std::string::npos) << ErrorOf(b.File());
  }
  // These inputs are too short for Bmp to write, so they are spelled out as bytes.
  EXPECT_EQ(ErrorOf({'B', 'M', 0, 0}), "a BMP file of 4 bytes is shorter than its two headers (54 bytes)");
  EXPECT_EQ(ErrorOf({'G', 'I', 'F', '8', '9'}), "neither a BMP file (\"BM\") nor a PNG file (it starts with 47 49 46 38)");
  EXPECT_EQ(ErrorOf({}), "neither a BMP file (\"BM\") nor a PNG file (it is empty)");
}

// The picture is the packed DIB the installer draws: 40-byte header, the table, then
// the pixels right after it, bottom-up.
TEST(Pictures, BmpBecomesAPackedDibWithoutGapsBottomUp) {
  Bmp plain;
  Bmp gap = plain;
  gap.gap = 10;
  Bmp top_down = plain;
  top_down.height = -2;
  for (const Bmp* b : {&plain, &gap, &top_down}) {
    Picture p = PictureFromFile(b->File());
    EXPECT_EQ(p.width, 3);
    EXPECT_EQ(p.height, 2);
    EXPECT_EQ(p.bit_count, 8);
    // 56 bytes whatever the source, so the 10 gap bytes must be gone. The assertion also guards
    // the fixed indexes below.
    ASSERT_EQ(p.dib.size(), 40u + 2 * 4 + 2 * 4);
    EXPECT_EQ(int32_t(LoadU32(&p.dib[8])), 2);  // positive height: bottom-up
    EXPECT_EQ(LoadU32(&p.dib[40]), 0x00102030u);
    EXPECT_EQ(LoadU32(&p.dib[44]), 0x00204060u);
    uint8_t first_row = p.dib[48], second_row = p.dib[52];
    // A negative height puts the top row first in the file. The DIB then holds it last, with 16 at
    // byte 48 and 0 at byte 52, and the swap lets one pair of checks serve all three files.
    if (b == &top_down) std::swap(first_row, second_row);
    EXPECT_EQ(first_row, 0);
    EXPECT_EQ(second_row, 16);
  }
  // 32-bit BI_BITFIELDS with the usual masks: the masks go, BI_RGB stays.
  Bmp fields;
  fields.bits = 32;
  fields.colors_used = 0;
  fields.compression = 3;
  fields.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
  Picture p = PictureFromFile(fields.File());
  EXPECT_EQ(LoadU32(&p.dib[16]), 0u);
  // Without masks or a table the pixels start at byte 40; a row of three 4-byte pixels needs no
  // padding, so the second starts at 52.
  ASSERT_EQ(p.dib.size(), 40u + 2 * 12);
  EXPECT_EQ(p.dib[40], 0);
  EXPECT_EQ(p.dib[52], 16);
  // And back to a whole BMP file image, as the background record holds it.
  std::vector<uint8_t> file = BmpFileImage(PictureFromFile(plain.File()));
  EXPECT_EQ(file, plain.File());
}

// Encodes 8-bit RGBA pixels, given top row first and without padding, as a PNG file in memory.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer this call only reports the size needed; the second call writes and sets the
  // size used.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(Pictures, PngBecomesA24BitBottomUpDibOnWhite) {
  // 3 x 2, top row red, green, transparent; bottom row blue, grey, white.
  std::vector<uint8_t> rgba = {255, 0, 0, 255,  0, 255, 0, 255,  9, 9, 9, 0,
                               0, 0, 255, 255,  128, 128, 128, 255,  255, 255, 255, 255};
  Picture p = PictureFromFile(Png(3, 2, rgba));
  EXPECT_EQ(p.width, 3);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.bit_count, 24);
  ASSERT_EQ(p.dib.size(), 40u + 2 * 12);  // rows of 9 bytes padded to 12
  EXPECT_EQ(LoadU16(&p.dib[14]), 24);
  // The DIB is bottom-up, so the last row of the source comes first.
  const uint8_t* bottom = &p.dib[40];
  const uint8_t* top = &p.dib[52];
  const std::vector<uint8_t> want_bottom = {255, 0, 0, 128, 128, 128, 255, 255, 255};  // B, G, R
  const std::vector<uint8_t> want_top = {0, 0, 255, 0, 255, 0, 255, 255, 255};
  EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 9), want_bottom);
  EXPECT_EQ(std::vector<uint8_t>(top, top + 9), want_top);

  std::vector<uint8_t> broken = Png(3, 2, rgba);
  // Half a file keeps the PNG signature, so the error comes from decoding and not from the format
  // check.
  broken.resize(broken.size() / 2);
  EXPECT_NE(ErrorOf(broken).find("PNG: "), std::string::npos) << ErrorOf(broken);
}

TEST(Pictures, DefaultSidePictureFillsThePaneAndIsReproducible) {
  for (Style style : {Style::kClassic, Style::kModern}) {
    Picture p = DefaultSidePicture(164, 300, style);
    EXPECT_EQ(p.width, 164);
    EXPECT_EQ(p.height, 300);
    EXPECT_EQ(p.bit_count, 24);
    // A row of 164 pixels takes 492 bytes, already a multiple of 4, so no padding is counted.
    EXPECT_EQ(p.dib.size(), 40u + 164 * 3 * 300);
    EXPECT_EQ(p.dib, DefaultSidePicture(164, 300, style).dib);
    EXPECT_EQ(PictureFromFile(BmpFileImage(p)).dib, p.dib);  // it passes its own checks
  }
  EXPECT_NE(DefaultSidePicture(164, 300, Style::kModern).dib, DefaultSidePicture(164, 300, Style::kClassic).dib);
  Picture p = DefaultSidePicture(164, 300, Style::kClassic);
  // Light at the top (the disc), dark at the bottom.
  auto brightness = [&](int x, int y_from_top) {
    // Rows are stored bottom-up: y 295 from the top is stored row 4, and x 5 in it is byte 40 + 4
    // * 492 + 15 = 2023. The sum of the three channels runs from 0 to 765.
    const uint8_t* px = &p.dib[40 + size_t(299 - y_from_top) * 492 + 3 * x];
    return px[0] + px[1] + px[2];
  };
  EXPECT_GT(brightness(102, 66), 600);
  EXPECT_LT(brightness(5, 295), 250);
}

}  // namespace
}  // namespace ferry::builder
