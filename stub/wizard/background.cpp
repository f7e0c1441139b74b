/*
 * Computes the colours and positions of a window backdrop from plain numbers, without drawing
 * anything. DitherBand samples GradientColour at eight rows and spreads the samples over a small
 * tile through the matrix. The remaining functions turn flag bits and sizes into a picture mode,
 * corners and a window shift. They share no changing state, so they can be called in any order.
 */
#include "wizard/background.h"

#include "format/setup_header.h"

namespace ferry::stub {

namespace sh = format::setup_header;

const uint8_t kDitherMatrix[64] = {
    0, 3, 1, 4, 2, 5, 3, 6,  //
    7, 4, 6, 3, 5, 2, 4, 1,  //
    2, 5, 3, 6, 4, 7, 5, 0,  //
    1, 6, 0, 5, 7, 4, 6, 3,  //
    4, 7, 5, 0, 6, 1, 7, 2,  //
    3, 0, 2, 7, 1, 6, 0, 5,  //
    6, 1, 7, 2, 0, 3, 1, 4,  //
    5, 2, 4, 1, 3, 0, 2, 7,  //
};

namespace {

int32_t Channel(uint32_t colour, int shift) { return int32_t((colour >> shift) & 0xFF); }

}  // namespace

uint32_t GradientColour(uint32_t top, uint32_t bottom, int32_t y, int32_t height) {
  if (height <= 0) return top & 0xFFFFFF;
  if (y < 0) y = 0;
  if (y > height) y = height;
  // 64-bit products: y^2 times a channel difference passes 2^31 on screens of more than
  // about 2,900 rows. With y <= height the quotient is at most the difference (< 256):
  // it is found bit by bit, on magnitudes, so that it truncates toward zero.
  uint64_t y2 = uint64_t(y) * uint32_t(y);
  uint64_t h2 = uint64_t(height) * uint32_t(height);
  uint32_t colour = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t start = Channel(top, shift);
    int32_t delta = Channel(bottom, shift) - start;
    uint64_t rest = y2 * uint32_t(delta < 0 ? -delta : delta);
    uint32_t step = 0;
    for (int bit = 7; bit >= 0; --bit) {
      // Long division, highest bit first; eight bits are enough because the quotient is at most
      // 255. Row 50 of 100 with a difference of 255 gives 637500 / 10000, so the step is 63.
      if ((rest >> bit) >= h2) {
        rest -= h2 << bit;
        step |= 1u << bit;
      }
    }
    // The step never exceeds the difference, so the result stays between the two channel values:
    // falling from 255 to 0, that row gives 192.
    uint32_t value = delta < 0 ? start - step : start + step;
    colour |= (value & 0xFF) << shift;
  }
  return colour;
}

void DitherBand(uint32_t top, uint32_t bottom, int32_t band_top, int32_t height,
                uint8_t pixels[192]) {
  uint32_t colours[8];
  for (int k = 0; k < 8; ++k) {
    int32_t row = band_top + 8 * k;
    // Rows past the end take the bottom colour: with band_top 0 and height 20 the samples are rows
    // 0, 8, 16 and then 20 five times.
    colours[k] = GradientColour(top, bottom, row < height ? row : height, height);
  }
  for (int i = 0; i < 64; ++i) {
    // Matrix entries index `colours` directly, so they must stay below 8.
    uint32_t c = colours[kDitherMatrix[i]];
    pixels[3 * i] = uint8_t(c >> 16);     // blue
    pixels[3 * i + 1] = uint8_t(c >> 8);  // green
    pixels[3 * i + 2] = uint8_t(c);       // red
  }
}

PictureMode PictureModeOf(uint32_t flags) {
  if (flags & sh::kTilePicture) return PictureMode::kTile;
  if (flags & sh::kStretchPicture) return PictureMode::kStretch;
  return PictureMode::kSingle;
}

void SinglePicturePlace(uint32_t flags, const Rect& client, int32_t width, int32_t height,
                        int32_t* x, int32_t* y) {
  *x = client.left;
  if (flags & sh::kCenterHorizontally) *x = (client.right - width - client.left) / 2;
  if (flags & sh::kAlignRight) *x = client.right - width;
  *y = client.top;
  if (flags & sh::kCenterVertically) *y = (client.bottom - client.top - height) / 2;
  if (flags & sh::kAlignBottom) *y = client.bottom - height;
}

void FramePlace(int32_t centre_x, int32_t centre_y, int32_t background_width,
                int32_t background_height, int32_t frame_width, int32_t frame_height,
                int32_t* x, int32_t* y) {
  auto place = [](int32_t centre, int32_t room, int32_t size) {
    int32_t at = centre - size / 2;
    int32_t limit = room - size;
    // With room 800 and size 300 the limit is 500, so a centre of 700 gives 550 and is pulled back
    // to 500.
    if (at > limit) at = limit;
    // A frame larger than the room has a negative limit and starts at 0, which keeps its top-left
    // corner visible.
    return at < 0 || limit < 0 ? 0 : at;
  };
  *x = place(centre_x, background_width, frame_width);
  *y = place(centre_y, background_height, frame_height);
}

void WindowShift(int32_t screen_width, int32_t screen_height, int32_t width, int32_t height,
                 int32_t* dx, int32_t* dy) {
  *dx = (screen_width - width) / 2;
  *dy = (screen_height - height) / 2;
  if (*dx < 0) *dx = 0;
  if (*dy < 0) *dy = 0;
}

}  // namespace ferry::stub
