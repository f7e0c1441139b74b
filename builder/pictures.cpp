/*
 * Turns BMP and PNG files into one in-memory form, and draws a default side picture in the same
 * form. That form is a DIB: a 40-byte header, the colour table if there is one, then uncompressed
 * bottom-up rows padded to 4 bytes. PictureFromFile picks the reader by the first bytes of the
 * content, and ReadPicture adds the place and file name to its errors. DefaultSidePicture computes
 * its pixels through Sampled, which averages a colour function over several points a pixel.
 * BmpFileImage puts a file header in front of a finished DIB.
 */
#include "builder/pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "builder/io.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"

namespace ferry::builder {
namespace {

using format::LoadU16;
using format::LoadU32;

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

[[noreturn]] void Bad(const std::string& why) { throw PictureError(why); }

// Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which round up to 3
// words of 32 bits, so 12 bytes for 9 bytes of colour.
uint64_t RowBytes(int64_t width, uint32_t bit_count) {
  return ((uint64_t(width) * bit_count + 31) / 32) * 4;
}

std::string Num(uint64_t v) { return std::to_string(v); }

// A BITMAPINFOHEADER with the given fields; the rest 0 (72 DPI is not recorded).
void WriteInfoHeader(format::ByteWriter& w, int32_t width, int32_t height, uint16_t bit_count,
                     uint32_t image_size, uint32_t colors_used) {
  w.U32(kInfoHeaderSize);
  w.I32(width);
  // The callers pass a positive height, which in a DIB means that the bottom row comes first.
  w.I32(height);
  w.U16(1);
  w.U16(bit_count);
  // This holds for a BI_BITFIELDS source too, because FromBmp accepts only the masks that match
  // the plain 32-bit layout.
  w.U32(kBiRgb);
  w.U32(image_size);
  w.I32(0);
  w.I32(0);
  w.U32(colors_used);
  w.U32(0);
}

// Checks each header field before a later step relies on it, then writes a fresh header and copies
// the colour table and rows behind it. Any gap between the table and the pixels is dropped.
Picture FromBmp(const std::vector<uint8_t>& f) {
  // The fixed-offset reads below all fall within these 54 bytes, so they need no checks of their
  // own.
  if (f.size() < kFileHeaderSize + kInfoHeaderSize)
    Bad("a BMP file of " + Num(f.size()) + " bytes is shorter than its two headers (54 bytes)");
  uint32_t off_bits = LoadU32(&f[10]);
  const uint8_t* h = &f[kFileHeaderSize];
  uint32_t header_size = LoadU32(h);
  if (header_size != kInfoHeaderSize)
    Bad("BMP header of " + Num(header_size) +
        " bytes; the installer reads the 40-byte BITMAPINFOHEADER only (save it as a "
        "Windows 3 BMP, for example with ImageMagick's BMP3: prefix, or give a PNG)");
  int32_t width = int32_t(LoadU32(h + 4));
  int32_t height = int32_t(LoadU32(h + 8));
  uint16_t planes = LoadU16(h + 12);
  uint16_t bits = LoadU16(h + 14);
  uint32_t compression = LoadU32(h + 16);
  uint32_t colors_used = LoadU32(h + 32);
  if (width <= 0) Bad("BMP width " + std::to_string(width) + "; it must be at least 1");
  // INT32_MIN has no positive counterpart in 32 bits, so negating it below would overflow.
  if (height == 0 || height == INT32_MIN) Bad("BMP height " + std::to_string(height) + "; it must not be 0");
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    Bad("BMP of " + Num(uint32_t(width)) + " x " + Num(uint32_t(height)) + " pixels; at most " +
        Num(kMaxPictureSide) + " pixels a side are accepted");
  if (planes != 1) Bad("BMP planes " + Num(planes) + "; it must be 1");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    Bad("BMP bit count " + Num(bits) + "; 1, 4, 8, 24 or 32 are accepted");
  if (compression == kBiRle8 || compression == kBiRle4)
    Bad("BMP is run-length compressed (RLE); save it uncompressed");
  if (compression == kBiBitfields && bits != 32)
    Bad("BMP compression BI_BITFIELDS with " + Num(bits) + " bits per pixel; it is valid with 32 only");
  if (compression != kBiRgb && compression != kBiBitfields)
    Bad("BMP compression " + Num(compression) + "; only uncompressed pictures (BI_RGB) are accepted");
  // The largest table the bit count can index: 16 entries for 4 bits, 256 for 8. Above 8 bits
  // pixels hold their colours directly, hence 0.
  uint32_t max_colors = bits <= 8 ? 1u << bits : 0;
  if (bits <= 8 && colors_used > max_colors)
    Bad("BMP colour table of " + Num(colors_used) + " entries; " + Num(bits) +
        " bits per pixel use at most " + Num(max_colors));
  if (bits > 8 && colors_used > 256)
    Bad("BMP colour table of " + Num(colors_used) + " entries; at most 256 are accepted");
  // A count of 0 means a full table up to 8 bits per pixel and no table above that. A 24- or
  // 32-bit file may still carry a table, which is kept.
  uint32_t table_entries = colors_used ? colors_used : max_colors;
  uint64_t table_at = kFileHeaderSize + kInfoHeaderSize;
  if (compression == kBiBitfields) {
    if (f.size() < table_at + 12) Bad("BMP colour masks lie past the end of the file");
    uint32_t r = LoadU32(&f[table_at]), g = LoadU32(&f[table_at + 4]), b = LoadU32(&f[table_at + 8]);
    if (r != 0x00FF0000 || g != 0x0000FF00 || b != 0x000000FF)
      Bad("BMP colour masks are not the usual 8-bit red, green and blue; save it as a plain 24- or 32-bit BMP");
    // The three masks sit between the header and the colour table. Stepping past them leaves them
    // out of the copy, as a BI_RGB header must not be followed by masks.
    table_at += 12;
  }
  uint64_t table_bytes = uint64_t(table_entries) * 4;
  if (table_at + table_bytes > f.size())
    Bad("BMP colour table of " + Num(table_entries) + " entries runs past the end of the file");
  if (off_bits < table_at + table_bytes)
    Bad("BMP pixel offset " + Num(off_bits) + " lies inside the headers or the colour table (which end at " +
        Num(table_at + table_bytes) + ")");
  uint64_t row = RowBytes(width, bits);
  uint64_t pixel_bytes = row * uint64_t(height);
  if (pixel_bytes > kMaxPictureBytes)
    Bad("BMP of " + Num(pixel_bytes) + " pixel bytes; at most " + Num(kMaxPictureBytes) + " are accepted");
  // The sum is taken in 64 bits, so a huge pixel offset cannot wrap around and pass.
  if (uint64_t(off_bits) + pixel_bytes > f.size())
    Bad("BMP pixels (" + Num(pixel_bytes) + " bytes from offset " + Num(off_bits) +
        ") run past the end of the file (" + Num(f.size()) + " bytes)");

  format::ByteWriter w;
  // colors_used goes out as it was read, so 0 still stands for a full table, and the table copied
  // next has the matching size.
  WriteInfoHeader(w, width, height, bits, uint32_t(pixel_bytes), colors_used);
  w.Bytes(f.data() + table_at, size_t(table_bytes));
  for (int32_t y = 0; y < height; ++y) {
    // A top-down file is flipped here: with a height of 3, output row 0 is read from file row 2.
    int32_t from = top_down ? height - 1 - y : y;
    w.Bytes(f.data() + off_bits + uint64_t(from) * row, size_t(row));
  }
  return Picture{w.Take(), width, height, bits};
}

// Follows libpng's simplified reading sequence: begin fills in the size, the caller sets the
// wanted format, and finish decodes into the caller's buffer. The size limits are checked in
// between, before memory is allocated for the pixels.
Picture FromPng(const std::vector<uint8_t>& f) {
  png_image image;
  // libpng requires a zeroed structure with its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, f.data(), f.size()))
    Bad(std::string("PNG: ") + image.message);
  // Frees libpng's state on every way out from here on, including the exceptions thrown by Bad.
  struct Free {
    png_image* p;
    ~Free() { png_image_free(p); }
  } release{&image};
  if (image.width > uint32_t(kMaxPictureSide) || image.height > uint32_t(kMaxPictureSide))
    Bad("PNG of " + Num(image.width) + " x " + Num(image.height) + " pixels; at most " +
        Num(kMaxPictureSide) + " pixels a side are accepted");
  // Asks libpng to convert whatever the file holds to 8-bit blue, green, red, the byte order of a
  // 24-bit DIB.
  image.format = PNG_FORMAT_BGR;
  uint64_t row = RowBytes(image.width, 24);
  uint64_t pixel_bytes = row * image.height;
  if (pixel_bytes > kMaxPictureBytes)
    Bad("PNG of " + Num(pixel_bytes) + " pixel bytes once converted; at most " +
        Num(kMaxPictureBytes) + " are accepted");
  format::ByteWriter w;
  WriteInfoHeader(w, int32_t(image.width), int32_t(image.height), 24, uint32_t(pixel_bytes), 0);
  std::vector<uint8_t> dib = w.Take();
  // The zero fill also sets the padding bytes at the row ends, which hold no pixels.
  dib.resize(kInfoHeaderSize + size_t(pixel_bytes), 0);
  // A negative stride asks libpng for bottom-up rows, as a DIB keeps them (libpng puts
  // the first row at the end of the buffer).
  const png_color white{255, 255, 255};
  // The output format has no alpha channel, so transparent parts are blended onto the white
  // background given here.
  if (!png_image_finish_read(&image, &white, dib.data() + kInfoHeaderSize, -png_int_32(row), nullptr))
    Bad(std::string("PNG: ") + image.message);
  return Picture{std::move(dib), int32_t(image.width), int32_t(image.height), 24};
}

// Colour arithmetic of the default side picture, in linear 0..1 floats per channel.
struct Rgb {
  double r, g, b;
};
// A t of 0 gives a and 1 gives b. It is not clamped, so callers must keep t within 0 to 1 for the
// result to stay in range.
Rgb Mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Hex(uint32_t rgb) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0};
}

// The crest lines of the three waves across the lower part at one x: they depend on x
// alone, so each picture column's are worked out once.
struct Crests {
  double y[3];
};
// The crests swing around 70, 79 and 88 percent of the height by 1.8 percent either way, so they
// never cross. Each makes one and a half periods over the width, shifted by 1.9 radians from the
// one before.
Crests CrestsAt(double x, double w, double h) {
  Crests c;
  for (int k = 0; k < 3; ++k)
    c.y[k] = h * (0.70 + 0.09 * k) + h * 0.018 * std::sin(x / w * 2 * std::numbers::pi * 1.5 + k * 1.9);
  return c;
}

// The colour of point (x, y) of a w x h picture, before antialiasing.
Rgb SidePoint(double x, double y, double w, double h, const Crests& crests) {
  const Rgb top = Hex(0x2E5FA8), bottom = Hex(0x0A1A3C);
  double t = y / h;
  // Smooths the gradient so that it starts and ends gently: a quarter of the way down, t = 0.25
  // gives about 0.16.
  Rgb c = Mix(top, bottom, t * t * (3 - 2 * t));
  // A pale disc in the upper third, with a soft halo. Points clearly outside the halo
  // skip the exact distance.
  double cx = w * 0.62, cy = h * 0.22, radius = w * 0.18, halo = radius * 1.9;
  double dx = x - cx, dy = y - cy;
  if (dx * dx + dy * dy < halo * halo * 1.000001) {
    double d = std::hypot(dx, dy);
    // Returning here leaves out the waves, so the disc would stay in front if the two overlapped.
    if (d < radius) return Mix(c, Hex(0xF4E7C2), 0.92);
    // The halo fades from 0.18 at the disc's edge to 0 at its outer rim, 0.9 radii further out;
    // halfway, at 1.45 radii, it is 0.09.
    if (d < halo) c = Mix(c, Hex(0x9FB8DD), 0.18 * (1 - (d - radius) / (radius * 0.9)));
  }
  // Three waves, each lighter above its crest line.
  const Rgb waves[3] = {Hex(0x3C7BC4), Hex(0x2A5C9E), Hex(0x173B70)};
  // The waves are laid over one another from top to bottom, so a point below the third crest gets
  // all three mixes and the last one dominates.
  for (int k = 0; k < 3; ++k)
    if (y >= crests.y[k]) c = Mix(c, waves[k], 0.85);
  return c;
}

// A modern side picture's point: a calm diagonal gradient of blues with two large,
// faint discs at the lower left.
Rgb ModernSidePoint(double x, double y, double w, double h) {
  double t = std::clamp((x / w * 0.35 + y / h * 0.65), 0.0, 1.0);
  Rgb c = Mix(Hex(0x2C78C8), Hex(0x123F7A), t);
  struct Disc {
    // cx and r are fractions of the width and cy of the height. Measuring the radius against one
    // side only keeps the discs round in any picture shape.
    double cx, cy, r, light;
  };
  const Disc discs[] = {{0.05, 0.92, 0.95, 0.10}, {0.85, 1.02, 0.60, 0.08}, {0.80, 0.18, 0.28, 0.07}};
  for (const Disc& d : discs)
    if (std::hypot(x - w * d.cx, y - h * d.cy) < w * d.r) c = Mix(c, Hex(0xFFFFFF), d.light);
  return c;
}

constexpr int kSamples = 4;  // 4 x 4 samples a pixel smooth the edges

// Samples sit at the centres of equal parts of the pixel: pixel 0 is sampled at 0.125, 0.375,
// 0.625 and 0.875.
double SampleAt(int32_t at, int s) { return at + (s + 0.5) / kSamples; }

// A 24-bit w x h picture whose every pixel is the mean of kSamples x kSamples points.
template <class Point>
Picture Sampled(int32_t width, int32_t height, const Point& point) {
  uint64_t row = RowBytes(width, 24);
  format::ByteWriter w;
  WriteInfoHeader(w, width, height, 24, uint32_t(row * height), 0);
  std::vector<uint8_t> dib = w.Take();
  dib.resize(kInfoHeaderSize + size_t(row * height), 0);
  for (int32_t y = 0; y < height; ++y) {
    // y counts from the top while rows are stored from the bottom, so picture row 0 goes to the
    // end of the buffer.
    uint8_t* out = dib.data() + kInfoHeaderSize + size_t(row) * size_t(height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      Rgb sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          Rgb c = point(SampleAt(x, sx), SampleAt(y, sy));
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      constexpr double n = kSamples * kSamples;
      // Bytes go out as blue, green, red. The point functions keep channels within 0 to 1, so the
      // rounded mean fits a byte.
      out[3 * x + 0] = uint8_t(std::lround(sum.b / n * 255));
      out[3 * x + 1] = uint8_t(std::lround(sum.g / n * 255));
      out[3 * x + 2] = uint8_t(std::lround(sum.r / n * 255));
    }
  }
  return Picture{std::move(dib), width, height, 24};
}

}  // namespace

Picture PictureFromFile(const std::vector<uint8_t>& file) {
  if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return FromBmp(file);
  if (file.size() >= sizeof kPngSignature && std::equal(kPngSignature, kPngSignature + 8, file.begin()))
    return FromPng(file);
  // Shows up to four leading bytes in hex to help identify the file; one starting with "GIF8" is
  // reported as 47 49 46 38.
  std::string start;
  for (size_t i = 0; i < std::min<size_t>(file.size(), 4); ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", file[i]);
    start += hex;
  }
  Bad("neither a BMP file (\"BM\") nor a PNG file" +
      (file.empty() ? std::string(" (it is empty)") : " (it starts with " + start + ")"));
}

Picture ReadPicture(const std::filesystem::path& path, const std::string& shown_as,
                    const std::string& where) {
  std::error_code ec;
  // With the error code overload a failed lookup does not throw; it is reported as a missing file,
  // and so is a directory.
  if (!std::filesystem::is_regular_file(path, ec))
    throw PictureError(where + ": no such file '" + shown_as + "'");
  try {
    // Only a PictureError gains the place and name; any other exception passes through unchanged.
    return PictureFromFile(ReadWholeFile(path));
  } catch (const PictureError& e) {
    throw PictureError(where + ": '" + shown_as + "': " + e.what());
  }
}

std::vector<uint8_t> BmpFileImage(const Picture& p) {
  format::ByteWriter w;
  uint32_t colors_used = LoadU32(p.dib.data() + 32);
  // Must follow the same table rule as FromBmp, since the pixel offset depends on it: 8 bits with
  // a count of 0 gives 14 + 40 + 4 * 256 = 1078, and 24 bits without a table gives 54.
  uint32_t table = p.bit_count <= 8 ? (colors_used ? colors_used : 1u << p.bit_count) : colors_used;
  w.U8('B');
  w.U8('M');
  w.U32(uint32_t(kFileHeaderSize + p.dib.size()));
  w.U32(0);
  w.U32(kFileHeaderSize + kInfoHeaderSize + 4 * table);
  w.Bytes(p.dib);
  return w.Take();
}

Picture DefaultSidePicture(int32_t width, int32_t height, Style style) {
  // Sizes out of range are brought to the nearest limit rather than refused.
  width = std::clamp(width, 1, kMaxPictureSide);
  height = std::clamp(height, 1, kMaxPictureSide);
  if (style == Style::kModern)
    return Sampled(width, height, [&](double x, double y) { return ModernSidePoint(x, y, width, height); });
  // One entry per sample column, so the sines are not computed again for every row. Entry 5 is
  // pixel 1, sample 1, at x = 1.375; the lookup below turns that x back into 5, the whole part of
  // 5.5.
  std::vector<Crests> crests(size_t(width) * kSamples);
  for (size_t i = 0; i < crests.size(); ++i) crests[i] = CrestsAt(SampleAt(int32_t(i / kSamples), int(i % kSamples)), width, height);
  // A sample's column: floor(x * kSamples) is its index in `crests`.
  return Sampled(width, height, [&](double x, double y) {
    return SidePoint(x, y, width, height, crests[size_t(x * kSamples)]);
  });
}

}  // namespace ferry::builder
