// Pictures from the Package, read as packed DIBs: a BITMAPINFOHEADER, its colour table
// and the pixel bits. Every size in the header is checked against the record that holds
// it, so a damaged picture is simply not shown. Portable.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/state.h"
#include "package/package_state.h"

namespace ferry::stub {

// A checked packed DIB inside a record.
struct DibView {
  const uint8_t* header = nullptr;   // the BITMAPINFOHEADER (also the BITMAPINFO)
  const uint8_t* bits = nullptr;     // the first pixel row
  int32_t width = 0;
  int32_t height = 0;                // as stored: negative for a top-down picture
  uint16_t bit_count = 0;
  uint32_t colour_count = 0;         // entries of 4 bytes in the colour table
  const uint8_t* colours = nullptr;  // the colour table (RGBQUADs), or null
  int32_t rows() const { return height < 0 ? -height : height; }
};

inline constexpr uint32_t kDibHeaderSize = 40;
inline constexpr uint32_t kBmpFileHeaderSize = 14;

// Reads the packed DIB that fills `size` bytes at `bytes`: header size at least 40,
// width 1 to 32767, height 1 to 32767 rows either way, one plane, 1, 4, 8, 16, 24 or 32
// bits per pixel, uncompressed (or bit fields at 16 and 32 bits, whose three masks
// follow the header), colour table (biClrUsed entries, else 2^bits at 8 bits or fewer,
// at most 256) and every pixel row inside.
// Returns: true with *out filled; false for any other picture.
bool ReadPackedDib(const uint8_t* bytes, size_t size, DibView* out);

// The BackgroundBitmap: a whole BMP file image whose 14-byte file header is skipped.
// Returns: true with *out filled when the record holds a valid picture.
bool ReadBackgroundPicture(const Record& record, DibView* out);

// Picture `index` (1-based) of the SideBitmaps record: its offset from the table of N
// offsets, the picture running to the next picture's offset or the record's end.
// Returns: false for index 0, an index above N, an offset of 0 or outside the record,
// or a damaged picture.
bool SidePicture(const Record& side_bitmaps, uint32_t index, DibView* out);

}  // namespace ferry::stub
