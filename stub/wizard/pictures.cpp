/*
 * Finds pictures inside package records and checks them before anything draws them.
 * ReadBackgroundPicture and SidePicture each narrow a record to the bytes of one picture and hand
 * these to ReadPackedDib, which does the checking. Nothing is copied: the DibView points into the
 * bytes it was given, so they must outlive it. Each reader clears the view first, so a failure
 * leaves it empty.
 */
#include "wizard/pictures.h"

#include "format/byte_reader.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace {

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr int32_t kMaxSide = 32767;

bool BitCountKnown(uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Colour table entries: biClrUsed when given, else 2^bits up to 8 bits per pixel.
bool ColourCount(uint16_t bits, uint32_t used, uint32_t* count) {
  if (used != 0) {
    // The limit holds at every depth, including 24 and 32 bits, where a table is optional.
    if (used > 256) return false;
    *count = used;
  } else {
    *count = bits <= 8 ? (1u << bits) : 0;
  }
  return true;
}

}  // namespace

bool ReadPackedDib(const uint8_t* bytes, size_t size, DibView* out) {
  *out = DibView{};
  if (bytes == nullptr || size < kDibHeaderSize) return false;
  uint32_t header_size = format::LoadU32(bytes);
  int32_t width = int32_t(format::LoadU32(bytes + 4));
  int32_t height = int32_t(format::LoadU32(bytes + 8));
  uint16_t planes = format::LoadU16(bytes + 12);
  uint16_t bits = format::LoadU16(bytes + 14);
  uint32_t compression = format::LoadU32(bytes + 16);
  uint32_t used = format::LoadU32(bytes + 32);
  if (header_size < kDibHeaderSize || header_size > size) return false;
  // The lower bound on height also makes the negation further down safe from overflow.
  if (width < 1 || width > kMaxSide || height == 0 || height < -kMaxSide || height > kMaxSide) {
    return false;
  }
  if (planes != 1 || !BitCountKnown(bits)) return false;
  uint64_t masks = 0;
  if (compression == kBiBitfields && (bits == 16 || bits == 32)) {
    // A 40-byte header has the three 4-byte masks after it; a longer one holds them within its own
    // size.
    masks = header_size == kDibHeaderSize ? 12 : 0;
  } else if (compression != kBiRgb) {
    return false;
  }
  uint32_t colours = 0;
  if (!ColourCount(bits, used, &colours)) return false;
  uint64_t table = uint64_t(header_size) + masks;
  uint64_t pixels = table + uint64_t(colours) * 4;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, which gives 16 bytes. The 64-bit
  // sums keep huge header values from wrapping.
  uint64_t stride = (uint64_t(width) * bits + 31) / 32 * 4;
  int32_t rows = height < 0 ? -height : height;
  if (!format::RangeInside(size, pixels, stride * uint64_t(rows))) return false;
  out->header = bytes;
  out->bits = bytes + pixels;
  out->width = width;
  out->height = height;
  out->bit_count = bits;
  out->colour_count = colours;
  out->colours = colours != 0 ? bytes + table : nullptr;
  return true;
}

bool ReadBackgroundPicture(const Record& record, DibView* out) {
  *out = DibView{};
  if (!record.present() || record.size <= kBmpFileHeaderSize) return false;
  return ReadPackedDib(record.bytes + kBmpFileHeaderSize, record.size - kBmpFileHeaderSize, out);
}

bool SidePicture(const Record& side_bitmaps, uint32_t index, DibView* out) {
  *out = DibView{};
  if (!side_bitmaps.present() || side_bitmaps.size < 4 || index == 0) return false;
  uint32_t count = format::LoadU32(side_bitmaps.bytes);
  // Once the whole offset table is known to fit, every read at 4 * i below stays inside the
  // record.
  if (index > count || !format::RangeInside(side_bitmaps.size, 4, uint64_t(count) * 4)) {
    return false;
  }
  uint32_t offset = format::LoadU32(side_bitmaps.bytes + 4 * index);
  if (offset == 0 || offset >= side_bitmaps.size) return false;
  // The picture runs to the next picture that starts after it, or to the record's end.
  uint32_t end = side_bitmaps.size;
  // Offsets may come in any order. With 100, 300 and 200 in a record of 400 bytes, picture 1 ends
  // at 200 and picture 2 at 400. Entries equal to this offset, or 0, don't shorten it.
  for (uint32_t i = 1; i <= count; ++i) {
    uint32_t other = format::LoadU32(side_bitmaps.bytes + 4 * i);
    if (other > offset && other < end) end = other;
  }
  return ReadPackedDib(side_bitmaps.bytes + offset, end - offset, out);
}

}  // namespace ferry::stub
