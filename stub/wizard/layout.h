// The page layouts and control records of the SetupHeader as the wizard reads them, the
// geometry of the frame's panes and their pictures, and the scaling of layout positions
// to the screen's DPI. Portable.
#pragma once
#include <cstdint>

#include "format/page_layout.h"
#include "wizard/background.h"

namespace ferry::stub {

// Colours in layouts: all bits set means the system default.
inline constexpr uint32_t kSystemColour = 0xFFFFFFFF;

// One PageLayout's fields. Its two ControlRecord lists were checked against the
// SetupHeader when the Package loaded. ReadPageLayout fills every field (no member
// defaults: with them each holder carries its own copy of the defaults in .data).
struct PageLayoutView {
  uint32_t flags;
  uint32_t page_colour;
  uint32_t text_colour;
  uint32_t edit_colour;
  int32_t side_width;
  uint32_t side_colour;
  uint32_t side_picture;       // 1-based SideBitmaps index, 0 none
  int32_t banner_height;
  uint32_t banner_colour;
  uint32_t banner_text_colour;
  uint32_t banner_picture;
  uint16_t page_count;
  uint16_t banner_count;
  const uint8_t* page_controls;    // null when the count is 0
  const uint8_t* banner_controls;
};

// Returns: true with *out filled from the PageLayout of page kind `kind`; false with
// *out the defaults (no panes, system colours, no controls) when the kind has none
// (any kind outside the page kinds, a negative one made unsigned among them).
bool ReadPageLayout(uint32_t kind, PageLayoutView* out);

// ControlRecord `index` of a list of `count` records starting at `first`.
// Returns: false when the index is outside the list.
bool ControlAt(const uint8_t* first, uint32_t count, uint32_t index,
               format::page_layout::ControlRecord* out);

// Returns: the window class of a ControlRecord kind ("STATIC", "EDIT", "BUTTON",
// "msctls_progress32", the RichEdit class of the loaded library), or null for a kind
// that creates nothing.
const char* ControlClassOf(uint16_t kind, bool rich_edit2);

// Where a pane picture of pw x ph pixels goes in a pane's client rectangle, by the
// layout's banner (0x200 centre vertically with that margin at the side, 0x800 at the
// right) or side (0x20 centred, else at the top-left, cut to the pane) flags.
Rect BannerPictureRect(uint32_t flags, const Rect& client, int32_t pw, int32_t ph);
Rect SidePictureRect(uint32_t flags, const Rect& client, int32_t pw, int32_t ph);

// Layouts are given in pixels of a 96-DPI screen.
// Returns: `value` scaled to `dpi`, rounded to the nearest pixel; unchanged at 96.
int32_t ScaleForDpi(int32_t value, int dpi);

}  // namespace ferry::stub
