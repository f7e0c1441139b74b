// Pictures for the wizard: BMP files checked and brought into the one form the
// installer draws (a packed DIB: 40-byte BITMAPINFOHEADER, colour table, bottom-up
// pixel rows), PNG files converted to 24-bit DIBs, and the side picture that every
// installer gets when its manifest names none.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// A picture that is not usable; the message says what is wrong with it ("BMP header:
// bit count 16; 1, 4, 8, 24 or 32 are accepted") without naming the file or the field.
class PictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest picture accepted, in pixels per side and in pixel bytes.
inline constexpr int32_t kMaxPictureSide = 16384;
inline constexpr uint32_t kMaxPictureBytes = 128u << 20;

// A BMP or PNG file image (told apart by their first bytes) as a Picture. BMP files
// keep their bit count and colour table; top-down files are turned bottom-up, gaps
// between the colour table and the pixels are closed, and 32-bit BI_BITFIELDS files
// with the usual masks become BI_RGB. PNG files become 24-bit pictures, transparent
// pixels laid onto white. Throws PictureError.
Picture PictureFromFile(const std::vector<uint8_t>& file);

// Reads `path` and converts it; errors become "<where>: '<path>': <what is wrong>".
Picture ReadPicture(const std::filesystem::path& path, const std::string& shown_as,
                    const std::string& where);

// The picture as a whole BMP file image (BITMAPFILEHEADER + packed DIB).
std::vector<uint8_t> BmpFileImage(const Picture& picture);

// The side picture of a manifest that names none: a 24-bit `width` x `height` picture.
// Classic: a vertical gradient of deep blues with a pale disc and three waves; modern: a
// calm diagonal gradient of blues with large faint discs. The same size and style give
// the same bytes.
Picture DefaultSidePicture(int32_t width, int32_t height, Style style);

}  // namespace ferry::builder
