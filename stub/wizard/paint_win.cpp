// Painting the background window (gradient or solid colour, picture, title with its
// shadow), composed off-screen so that nothing flickers, and the pane decorations.
#include <windows.h>

#include <cstring>

#include "common/handles_win.h"
#include "common/memory.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "format/records.h"
#include "format/setup_header.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "wizard/background.h"
#include "wizard/windows_win.h"

namespace ferry::stub {

namespace sh = format::setup_header;

namespace {

// An 8 x 8 picture at 24 bits: each row takes 8 x 3 = 24 bytes, already a multiple of 4, so it
// needs no padding, and 8 rows make 192.
constexpr uint32_t kDitherBlockSize = kDibHeaderSize + 192;
constexpr int kTitleMargin = 14;
constexpr int kTitleShadow = 4;

// Colour depth is planes times bits per pixel: 1 x 8 gives 8 and counts as a palette display, 1 x
// 16 does not.
bool PaletteDisplay(HDC dc) {
  return GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) <= 8;
}

const BITMAPINFO* InfoOf(const DibView& picture) {
  return reinterpret_cast<const BITMAPINFO*>(picture.header);
}

// The source is always the whole picture, so passing its own width and rows copies it one to one,
// and other sizes stretch it.
void DrawDib(HDC dc, const DibView& picture, int x, int y, int width, int height) {
  StretchDIBits(dc, x, y, width, height, 0, 0, picture.width, picture.rows(), picture.bits,
                InfoOf(picture), DIB_RGB_COLORS, SRCCOPY);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  UniqueGdi brush(CreateSolidBrush(colour));
  if (brush) FillRect(dc, &rect, static_cast<HBRUSH>(brush.get()));
}

// One brush per run of rows of equal colour.
void FillRows(HDC dc, const RECT& client, const RECT& paint, uint32_t top, uint32_t bottom) {
  UniqueGdi brush;
  COLORREF current = 0;
  for (LONG y = paint.top; y <= paint.bottom; ++y) {
    // The colour depends on the row's place in the full client height, not in the paint rectangle,
    // so a partial repaint matches the rows already on screen.
    COLORREF colour = GradientColour(top, bottom, y, client.bottom);
    // A missing brush covers both the first row and a failed creation, which is thus tried again
    // on the next row.
    if (!brush || colour != current) {
      brush.reset(CreateSolidBrush(colour));
      current = colour;
    }
    RECT row = {paint.left, client.top + y, paint.right, client.top + y + 1};
    if (brush) FillRect(dc, &row, static_cast<HBRUSH>(brush.get()));
  }
}

// Eight rows per fill with an 8 x 8 pattern brush that mixes the colours of the band.
void FillDithered(HDC dc, const RECT& client, uint32_t top, uint32_t bottom) {
  // CreateDIBPatternBrush takes a global memory handle, not a pointer. The zero fill also sets the
  // header fields not assigned below, among them biCompression, where 0 means uncompressed.
  UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kDitherBlockSize));
  if (!block) return;
  // Bands start at the client's top whatever part needs painting, which keeps the pattern in step
  // between repaints. A height of 100 gives 13 bands, the last starting at 96 and running past the
  // edge, where it is clipped.
  for (LONG band = 0; band < client.bottom; band += 8) {
    // The block is movable, so an address is good only until the unlock below and must be fetched
    // anew for each band.
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block.get()));
    if (!bytes) return;
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(bytes);
    header->biSize = kDibHeaderSize;
    header->biWidth = 8;
    header->biHeight = 8;
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biSizeImage = 192;
    DitherBand(top, bottom, band, client.bottom, bytes + kDibHeaderSize);
    GlobalUnlock(block.get());
    UniqueGdi brush(CreateDIBPatternBrush(block.get(), DIB_RGB_COLORS));
    RECT rows = {client.left, client.top + band, client.right, client.top + band + 8};
    if (brush) FillRect(dc, &rows, static_cast<HBRUSH>(brush.get()));
  }
}

void FillBackground(HDC dc, const RECT& client, const RECT& paint) {
  uint32_t top = SetupU32(sh::kBackColorTop);
  if (!SetupFlag(sh::kGradient)) {
    FillSolid(dc, paint, top);
    return;
  }
  uint32_t bottom = SetupU32(sh::kBackColorBottom);
  if (PaletteDisplay(dc) || g_startup.nt4) {
    FillRows(dc, client, paint, top, bottom);
  } else {
    FillDithered(dc, client, top, bottom);
  }
}

void DrawPicture(HDC dc, const DibView& picture, const RECT& client) {
  uint32_t flags = SetupU32(sh::kFlags);
  int32_t width = picture.width, height = picture.rows();
  switch (PictureModeOf(flags)) {
    case PictureMode::kTile:
      // The picture's size is the step, so width and height must be above zero for the loops to
      // end. With a client 1000 wide and a picture 300 wide, x takes 0, 300, 600 and 900; the last
      // copy is cut off at the edge.
      for (LONG y = client.top; y < client.bottom; y += height) {
        for (LONG x = client.left; x < client.right; x += width) DrawDib(dc, picture, x, y, width, height);
      }
      return;
    case PictureMode::kStretch: {
      int32_t cw = client.right - client.left, ch = client.bottom - client.top;
      // At equal size nothing needs stretching, so the halftone mode and its resampling are
      // avoided.
      if (cw == width && ch == height) {
        DrawDib(dc, picture, client.left, client.top, width, height);
        return;
      }
      int previous = SetStretchBltMode(dc, HALFTONE);
      // Windows asks for the brush origin to be set after switching to HALFTONE, or the brush
      // pattern may be misaligned.
      SetBrushOrgEx(dc, 0, 0, nullptr);
      DrawDib(dc, picture, client.left, client.top, cw, ch);
      SetStretchBltMode(dc, previous);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      return;
    }
    case PictureMode::kSingle: {
      Rect area{client.left, client.top, client.right, client.bottom};
      int32_t x = 0, y = 0;
      SinglePicturePlace(flags, area, width, height, &x, &y);
      DrawDib(dc, picture, x, y, width, height);
      return;
    }
  }
}

// The TitleText, when the record holds a NUL-terminated, non-empty text.
const char* TitleText() {
  const Record& title = g_package.title_text;
  // The size is tested before the first byte is read, so an empty record is never dereferenced.
  if (!title.present() || title.size == 0 || title.bytes[0] == '\0') return nullptr;
  // The search stays within the record; without a NUL there, strlen and DrawTextA would read past
  // its end.
  if (std::memchr(title.bytes, 0, title.size) == nullptr) return nullptr;
  return reinterpret_cast<const char*>(title.bytes);
}

// GDI reads ANSI text in the system's code page, not in the UTF-8 one that Windows runs
// this program in for a UTF-8 Package: such a title is drawn through the wide function,
// which every Windows that runs the program in UTF-8 has.
void DrawTitleText(HDC dc, const char* text, RECT* rect, UINT format) {
  using DrawTextWFunction = int(WINAPI*)(HDC, LPCWSTR, int, LPRECT, UINT);
  auto draw_wide = Utf8Texts() ? NewerSystemFunction<DrawTextWFunction>("user32.dll", "DrawTextW") : nullptr;
  HeapBlock<wchar_t> wide;
  // One wide unit per byte is enough: a UTF-8 character of one to three bytes becomes one unit and
  // one of four bytes becomes two. The extra one is for the NUL.
  int length = int(std::strlen(text)) + 1;
  // When the function, the buffer or the conversion is not to be had, control falls through to
  // DrawTextA, so the title is still drawn.
  if (draw_wide && wide.Allocate(sizeof(wchar_t) * size_t(length)) &&
      MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.get(), length) > 0) {
    draw_wide(dc, wide.get(), -1, rect, format);
    return;
  }
  DrawTextA(dc, text, -1, rect, format);
}

void DrawTitle(HDC dc) {
  const char* text = TitleText();
  const Record& style = g_package.background_style;
  if (!text || !style.present() || style.size < format::kBackgroundStyleSize) return;
  uint32_t shadow, colour, align;
  // The fields are copied out because the record's bytes need not be aligned. Offsets 0, 4 and 8
  // hold the shadow colour, the text colour and the alignment; the LOGFONTA follows at 12.
  std::memcpy(&shadow, style.bytes, 4);
  std::memcpy(&colour, style.bytes + 4, 4);
  std::memcpy(&align, style.bytes + 8, 4);
  LOGFONTA font_spec;
  std::memcpy(&font_spec, style.bytes + 12, sizeof font_spec);
  // The stored face name may fill its whole array, so the end is forced before GDI reads it as a
  // string.
  font_spec.lfFaceName[LF_FACESIZE - 1] = '\0';
  font_spec.lfHeight = Scaled(font_spec.lfHeight);
  UniqueGdi font(CreateFontIndirectA(&font_spec));
  // Declared after `font` and therefore destroyed before it: a font must not be deleted while a
  // device context still has it selected.
  SelectedObject selected(dc, font.get());
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_NOPREFIX | DT_NOCLIP | (align != 0 ? DT_RIGHT : 0);
  RECT rect = {kTitleMargin, kTitleMargin, GetSystemMetrics(SM_CXSCREEN) - kTitleMargin,
               GetSystemMetrics(SM_CYSCREEN) - kTitleMargin};
  // The shadow goes first so that the title's own colour covers it where they overlap.
  SetTextColor(dc, shadow);
  DrawTitleText(dc, text, &rect, format);
  // Only the left and top edges move, from 14 to 10; right and bottom keep their margin.
  rect.left = rect.top = kTitleMargin - kTitleShadow;
  SetTextColor(dc, colour);
  DrawTitleText(dc, text, &rect, format);
}

void Compose(HDC dc, const RECT& client, const RECT& paint, const DibView* picture) {
  FillBackground(dc, client, paint);
  if (picture) DrawPicture(dc, *picture, client);
  DrawTitle(dc);
}

// On displays of 256 colours or fewer: the picture's palette, else a halftone one.
HPALETTE ChoosePalette(HDC dc, const DibView* picture) {
  if (!PaletteDisplay(dc)) return nullptr;
  // A picture palette that cannot be made also ends in the halftone one. The caller owns the
  // result, and null means that no palette is needed.
  HPALETTE palette = picture && picture->bit_count == 8 ? PaletteFromPicture(dc, *picture) : nullptr;
  return palette ? palette : CreateHalftonePalette(dc);
}

}  // namespace

void FillRectangle(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  RECT rect = {x, y, x + width, y + height};
  SetBkColor(dc, colour);
  // With ETO_OPAQUE and no text, the call just fills the rectangle with the background colour, so
  // no brush is created. The device context keeps that background colour afterwards.
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

HPALETTE PaletteFromPicture(HDC dc, const DibView& picture) {
  if (picture.bit_count != 8) return nullptr;
  // Laid out like LOGPALETTE, whose own declaration has room for one entry only, so that it can be
  // cast below.
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[256];
  } palette = {0x300, 256, {}};
  // Entries past a shorter colour table stay black.
  for (uint32_t i = 0; i < picture.colour_count && i < 256; ++i) {
    const uint8_t* quad = picture.colours + 4 * i;
    // A DIB colour table stores blue, green, red, while PALETTEENTRY wants red, green, blue.
    palette.entries[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
  }
  for (int i = 0; i < 256; ++i) {
    if (i < 10 || i >= 246) palette.entries[i].peFlags = PC_NOCOLLAPSE;
  }
  if (GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL) == 8 &&
      (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) {
    // Windows keeps the first and last ten entries of a 256-colour display for its static colours.
    // Taking them over replaces the picture's colours there, along with the flags set above.
    GetSystemPaletteEntries(dc, 0, 10, palette.entries);
    GetSystemPaletteEntries(dc, 246, 10, palette.entries + 246);
  }
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&palette));
}

void PaintBackground(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  PAINTSTRUCT paint;
  HDC screen = BeginPaint(window, &paint);
  if (!screen) {
    EndPaint(window, &paint);
    return;
  }
  DibView picture;
  const DibView* shown = ReadBackgroundPicture(g_package.background_bitmap, &picture) ? &picture : nullptr;
  UniqueGdi palette(ChoosePalette(screen, shown));
  HPALETTE previous = nullptr;
  if (palette) {
    previous = SelectPalette(screen, static_cast<HPALETTE>(palette.get()), FALSE);
    RealizePalette(screen);
  }
  UniqueDc memory(CreateCompatibleDC(screen));
  UniqueGdi bitmap(memory ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr);
  if (memory && bitmap) {
    // The inner scope ends the selection before `bitmap` and `memory` are destroyed.
    SelectedObject selected(memory.get(), bitmap.get());
    Compose(memory.get(), client, paint.rcPaint, shown);
    const RECT& p = paint.rcPaint;
    // The bitmap uses the window's own coordinates, so source and destination corners are the
    // same, and only the part due for repainting is copied.
    BitBlt(screen, p.left, p.top, p.right - p.left, p.bottom - p.top, memory.get(), p.left, p.top,
           SRCCOPY);
  } else {
    // Without an off-screen bitmap the same steps run directly on the window: it may flicker, but
    // it is painted.
    Compose(screen, client, paint.rcPaint, shown);
  }
  // The old palette goes back before `palette` is deleted at the end of the function; a selected
  // palette must not be deleted.
  if (palette) SelectPalette(screen, previous, TRUE);
  EndPaint(window, &paint);
}

void DrawPaneDecor(HDC dc, const DibView* picture, const RECT* picture_rect, const RECT* line,
                   uint32_t colour, bool frame) {
  COLORREF shadow, highlight;
  if (colour == kSystemColour) {
    shadow = GetSysColor(COLOR_BTNSHADOW);
    highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  } else {
    // Halves each channel in one step; the mask drops the bit that slides in from the channel
    // above. 0xC0C0C0 gives 0x606060, and 0x0001FF gives 0x0000FF after the shift and 0x00007F
    // after the mask.
    shadow = (colour >> 1) & 0x7F7F7F;
    highlight = 0xFFFFFF;
  }
  UniqueGdi palette;
  HPALETTE previous = nullptr;
  if (picture && picture_rect) {
    if (PaletteDisplay(dc) && picture->bit_count <= 8) {
      palette.reset(picture->bit_count == 8 ? PaletteFromPicture(dc, *picture) : nullptr);
      if (!palette) palette.reset(CreateHalftonePalette(dc));
      if (palette) {
        previous = SelectPalette(dc, static_cast<HPALETTE>(palette.get()), FALSE);
        RealizePalette(dc);
      }
    }
    // The drawn size comes from the scaled picture; `picture_rect` gives only the corner here, but
    // its full extent places the frame below.
    DrawDib(dc, *picture, picture_rect->left, picture_rect->top, Scaled(picture->width),
            Scaled(picture->rows()));
    if (frame) {
      const RECT& r = *picture_rect;
      int w = r.right - r.left, h = r.bottom - r.top;
      // Dark top and left edges with light bottom and right ones make the picture look sunken. The
      // dark lines stop one pixel short, leaving the two shared corners to the light ones: at a
      // width of 100, the top line covers columns 0 to 98.
      FillRectangle(dc, r.left, r.top, w - 1, 1, shadow);
      FillRectangle(dc, r.left, r.top, 1, h - 1, shadow);
      FillRectangle(dc, r.left, r.bottom - 1, w, 1, highlight);
      FillRectangle(dc, r.right - 1, r.top, 1, h, highlight);
    }
  }
  if (line) {
    const RECT& s = *line;
    // A width of exactly 2 marks a vertical line, drawn as a dark and a light column; any other
    // width is taken as a horizontal one, with a dark top row and a light bottom row.
    if (s.right - s.left == 2) {
      FillRectangle(dc, s.left, s.top, 1, s.bottom - s.top, shadow);
      FillRectangle(dc, s.right - 1, s.top, 1, s.bottom - s.top, highlight);
    } else {
      FillRectangle(dc, s.left, s.top, s.right - s.left, 1, shadow);
      FillRectangle(dc, s.left, s.bottom - 1, s.right - s.left, 1, highlight);
    }
  }
  if (palette) SelectPalette(dc, previous, TRUE);
}

}  // namespace ferry::stub
