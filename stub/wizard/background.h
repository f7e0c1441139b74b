// The arithmetic of the background window and the frame's place on it: the gradient's
// row colours, the 8 x 8 dithered band, where the picture goes for each placement flag,
// and where the frame stands. Portable, so every rule is table-tested natively.
#pragma once
#include <cstdint>

namespace ferry::stub {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// Colour of row y of a gradient from `top` to `bottom` (COLORREFs) over `height` rows:
// each channel is top + y^2 * (bottom - top) / height^2, truncated toward zero, so the
// colour changes with the square of the distance from the top.
// A row outside 0..height counts as the nearer end.
// Returns: the COLORREF; `top` when height is 0 or less.
uint32_t GradientColour(uint32_t top, uint32_t bottom, int32_t y, int32_t height);

// The dither matrix of the true-colour gradient: 64 indices 0 to 7, row by row.
extern const uint8_t kDitherMatrix[64];

// The 8 x 8 pattern of the band starting at row `band_top` of a gradient of `height`
// rows: colour k is the gradient at min(band_top + 8k, height); pixel i takes colour
// kDitherMatrix[i]. Written as 24-bit DIB rows (blue, green, red), matrix row 0 first,
// which is the bottom row of a bottom-up DIB. `pixels` holds 192 bytes.
void DitherBand(uint32_t top, uint32_t bottom, int32_t band_top, int32_t height,
                uint8_t pixels[192]);

// How the background picture is drawn, chosen by the SetupHeader's Flags (tiling wins
// over stretching, which wins over a single copy).
enum class PictureMode { kTile, kStretch, kSingle };
PictureMode PictureModeOf(uint32_t flags);

// Returns: the top-left corner of the single copy of a width x height picture in the
// client rectangle: left and top, replaced by the centred place with CenterHorizontally
// (CenterVertically), then by the right (bottom) edge with AlignRight (AlignBottom).
void SinglePicturePlace(uint32_t flags, const Rect& client, int32_t width, int32_t height,
                        int32_t* x, int32_t* y);

// The frame's top-left corner in full-screen mode: centred on the screen centre, kept
// inside the background's width and height, and at 0 where that would be negative.
void FramePlace(int32_t centre_x, int32_t centre_y, int32_t background_width,
                int32_t background_height, int32_t frame_width, int32_t frame_height,
                int32_t* x, int32_t* y);

// The shift of a windowed background of outer size width x height that centres it on a
// screen of screen_width x screen_height; 0 where the window is larger than the screen.
void WindowShift(int32_t screen_width, int32_t screen_height, int32_t width, int32_t height,
                 int32_t* dx, int32_t* dy);

}  // namespace ferry::stub
