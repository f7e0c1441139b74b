/*
 * Decodes the SetupHeader's page layouts and does the wizard's geometry, without keeping any
 * state. ReadPageLayout copies a layout's fields into a view whose control lists still point into
 * the layout's own bytes; ControlAt then decodes single records from such a list. The picture
 * functions take the view's flags and return rectangles relative to the pane's top-left corner.
 */
#include "wizard/layout.h"

#include "format/byte_reader.h"
#include "package/setup_header.h"

namespace ferry::stub {

namespace pl = format::page_layout;

namespace {

uint32_t U32(const uint8_t* layout, uint32_t field) { return format::LoadU32(layout + field); }

}  // namespace

bool ReadPageLayout(uint32_t kind, PageLayoutView* out) {
  *out = PageLayoutView{};
  const uint8_t* layout = PageLayoutOfKind(kind);
  if (layout == nullptr) {
    // The cleared view would mean black, since 0 is a real colour, so each colour is set to the
    // system default.
    out->page_colour = out->text_colour = out->edit_colour = kSystemColour;
    out->side_colour = out->banner_colour = out->banner_text_colour = kSystemColour;
    return false;
  }
  out->flags = U32(layout, pl::kFlags);
  out->page_colour = U32(layout, pl::kPageColor);
  out->text_colour = U32(layout, pl::kTextColor);
  out->edit_colour = U32(layout, pl::kEditColor);
  out->side_width = int32_t(U32(layout, pl::kSideWidth));
  out->side_colour = U32(layout, pl::kSideColor);
  out->side_picture = U32(layout, pl::kSidePicture);
  out->banner_height = int32_t(U32(layout, pl::kBannerHeight));
  out->banner_colour = U32(layout, pl::kBannerColor);
  out->banner_text_colour = U32(layout, pl::kBannerTextColor);
  out->banner_picture = U32(layout, pl::kBannerPicture);
  out->page_count = format::LoadU16(layout + pl::kPageControlCount);
  out->banner_count = format::LoadU16(layout + pl::kBannerControlCount);
  // List offsets count from the layout's start. An empty list keeps its null pointer, which
  // ControlAt refuses.
  if (out->page_count) out->page_controls = layout + U32(layout, pl::kPageControls);
  if (out->banner_count) out->banner_controls = layout + U32(layout, pl::kBannerControls);
  return true;
}

bool ControlAt(const uint8_t* first, uint32_t count, uint32_t index, pl::ControlRecord* out) {
  if (first == nullptr || index >= count) return false;
  return pl::ReadControlRecord(first, size_t(count) * pl::kControlRecordSize,
                               size_t(index) * pl::kControlRecordSize, out);
}

const char* ControlClassOf(uint16_t kind, bool rich_edit2) {
  switch (kind) {
    case pl::kStatic: return "STATIC";
    case pl::kEdit: return "EDIT";
    case pl::kPushButton:
    case pl::kCheckBox:
    case pl::kRadioButton:
    case pl::kGroupBox: return "BUTTON";
    case pl::kProgressBar: return "msctls_progress32";
    case pl::kRichEdit: return rich_edit2 ? "RichEdit20A" : "RICHEDIT";
    default: return nullptr;
  }
}

Rect BannerPictureRect(uint32_t flags, const Rect& client, int32_t pw, int32_t ph) {
  int32_t margin = 0, top = 0;
  if (flags & pl::kBannerCenterPicture) {
    top = (client.bottom - ph - client.top) / 2;
    // A 40-pixel picture in a 60-pixel pane gets top and margin 10; at the right of a 500-pixel
    // pane, a width of 100 puts left at 390. A picture taller than the pane gets a negative top
    // and no margin, losing equal parts above and below.
    if (top > 0) margin = top;
  }
  int32_t left = (flags & pl::kBannerPictureRight) ? client.right - pw - margin - client.left
                                                   : margin;
  return Rect{left, top, left + pw, top + ph};
}

Rect SidePictureRect(uint32_t flags, const Rect& client, int32_t pw, int32_t ph) {
  if (flags & pl::kSideCenterPicture) {
    int32_t x = (client.right - client.left - pw) / 2;
    int32_t y = (client.bottom - ph - client.top) / 2;
    return Rect{x, y, x + pw, y + ph};
  }
  // Only the uncentred picture is cut to the pane: 200 x 300 in a pane of 150 x 400 gives 150 x
  // 300. A centred one keeps its size and may start at negative coordinates.
  int32_t w = pw < client.width() ? pw : client.width();
  int32_t h = ph < client.height() ? ph : client.height();
  return Rect{0, 0, w, h};
}

int32_t ScaleForDpi(int32_t value, int dpi) {
  if (dpi == 96 || dpi <= 0) return value;
  // |value| * dpi / 96 rounded, in 32-bit arithmetic (modulo 2^32 where it overflows,
  // as the int32_t result would): with dpi = 96a + b and |value| = 96q + r, it is
  // |value| a + q b + (r b + 48) / 96. Halves go away from zero: the magnitude is
  // rounded, then the sign put back.
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  uint32_t a = uint32_t(dpi) / 96, b = uint32_t(dpi) % 96;
  // At 120 DPI a = 1 and b = 24, so 10 gives 10 + 0 + (240 + 48) / 96 = 13, from 12.5, and -10
  // gives -13.
  uint32_t rounded = magnitude * a + magnitude / 96 * b + (magnitude % 96 * b + 48) / 96;
  return int32_t(value < 0 ? 0 - rounded : rounded);
}

}  // namespace ferry::stub
