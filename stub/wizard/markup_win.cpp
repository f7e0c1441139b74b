// Applies parsed markup to controls: SetWindowTextA for every class, EM_SETCHARFORMAT
// per run for RichEdit controls; and opens clicked links.
#include <windows.h>
#include <richedit.h>

#include "common/state.h"
#include "common/text.h"
#include "format/byte_reader.h"
#include "format/page_layout.h"
#include "package/setup_header.h"
#include "paths/variables.h"
#include "system/open.h"
#include "wizard/markup.h"
#include "wizard/markup_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {
namespace {

namespace pl = format::page_layout;

// The renderer fills CHARFORMATA by its documented layout.
static_assert(sizeof(CHARFORMATA) == 60);

constexpr COLORREF kNoColor = 0xFFFFFFFF;
constexpr size_t kLinkBuffer = 500;

enum RichEditVersion { kNotRichEdit, kRichEdit1, kRichEdit2 };

RichEditVersion VersionOf(HWND control) {
  char name[16];
  if (GetClassNameA(control, name, sizeof name) == 0) return kNotRichEdit;
  if (EqualsIgnoringCase(name, "RichEdit20A")) return kRichEdit2;
  if (EqualsIgnoringCase(name, "RICHEDIT")) return kRichEdit1;
  return kNotRichEdit;
}

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

// Returns: the text colour of the control's place in the current page's layout: the
// banner text colour for a banner control, the page text colour for a page control;
// kNoColor elsewhere or when the page has no layout.
COLORREF BaseColor(HWND control) {
  HWND parent = GetParent(control);
  uint32_t field;
  if (parent != nullptr && parent == static_cast<HWND>(g_wizard.banner_pane)) {
    field = pl::kBannerTextColor;
  } else if (parent != nullptr && parent == static_cast<HWND>(g_wizard.page_proc_window)) {
    field = pl::kTextColor;
  } else {
    return kNoColor;
  }
  if (g_wizard.current_page_kind < 0) return kNoColor;
  // PrepareSetupHeader checked that the layout's fixed part lies inside the record.
  const uint8_t* layout = PageLayoutOfKind(uint32_t(g_wizard.current_page_kind));
  return layout != nullptr ? format::LoadU32(layout + field) : kNoColor;
}

void Apply(HWND control, LONG start, LONG end, const MarkupFormat& format) {
  CHARRANGE range = {start, end};
  SendMessageA(control, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  CHARFORMATA cf = {};
  cf.cbSize = sizeof cf;
  cf.dwMask = format.mask;
  cf.dwEffects = format.effects;
  cf.yHeight = format.height;
  cf.crTextColor = format.color;
  SendMessageA(control, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
}

void Format(HWND control, const MarkupText& markup, COLORREF base) {
  // Selecting runs would report a selection change for each; the page procedure answers
  // those by hiding the selection, which must not happen in the middle of formatting.
  LPARAM mask = SendMessageA(control, EM_GETEVENTMASK, 0, 0);
  bool quieted = (mask & ENM_SELCHANGE) != 0;
  if (quieted) SendMessageA(control, EM_SETEVENTMASK, 0, mask & ~LPARAM(ENM_SELCHANGE));
  if (base != kNoColor) {
    MarkupFormat color;
    color.mask = kFormatColor;
    color.color = base;
    Apply(control, 0, 0x7FFFFFFF, color);
  }
  for (size_t i = 0; i < markup.run_count; ++i) {
    const MarkupRun& run = markup.runs.get()[i];
    Apply(control, LONG(run.start), LONG(run.end), FormatOfRun(run));
  }
  if (quieted) SendMessageA(control, EM_SETEVENTMASK, 0, mask);
  SendMessageA(control, EM_SETSEL, WPARAM(-1), 0);
}

}  // namespace

void RenderMarkup(HWND control, const char* text) {
  if (control == nullptr) return;
  if (text == nullptr) text = "";
  RichEditVersion version = VersionOf(control);
  // RichEdit 2.0 counts a paragraph end ("\r\n") and a double-byte character as one
  // position each, and UTF-8 text in UTF-16 units; version 1.0 and the other classes
  // count bytes.
  MarkupPositions positions;
  if (version == kRichEdit2) {
    positions.line_break_is_one = true;
    positions.utf16_units = Utf8Texts();
    if (!positions.utf16_units) positions.lead_byte = IsLeadByte;
  }
  MarkupText markup;
  if (!ParseMarkup(text, positions, &markup)) {
    SetWindowTextA(control, text);  // out of memory: the text as written beats none
    return;
  }
  SetWindowTextA(control, markup.plain.get());
  if (version == kNotRichEdit) return;
  COLORREF base = BaseColor(control);
  if (markup.run_count > 0 || base != kNoColor) Format(control, markup, base);
  StoreLinkList(control, markup.link_count > 0 ? markup.links.release() : nullptr);
}

void ActivateLink(HWND control, LONG cp_min, LONG cp_max) {
  HeapBlock<char> buffer;
  if (!buffer.AllocateZeroed(kLinkBuffer)) return;
  char* text = buffer.get();
  if (const char* target = FindLinkTarget(control, cp_min)) {
    ExpandVariables(text, target, kLinkBuffer);
  } else {
    // EM_GETTEXTRANGE writes up to the code page's bytes per character for each one.
    CPINFO info;
    LONG width = GetCPInfo(CP_ACP, &info) && info.MaxCharSize > 1 ? LONG(info.MaxCharSize) : 1;
    LONG most = LONG(kLinkBuffer - 1) / width;
    if (cp_min < 0) return;
    if (cp_max < cp_min || cp_max - cp_min > most) cp_max = cp_min + most;
    TEXTRANGEA range = {{cp_min, cp_max}, text};
    if (SendMessageA(control, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)) <= 0) {
      return;
    }
    text[kLinkBuffer - 1] = '\0';
  }
  if (text[0] == '\0') return;
  char extension[5];
  LinkExtension(text, extension);
  OpenWithAssociation(text, extension);
}

void FreeMarkupFonts() { ClearLinkTable(); }

}  // namespace ferry::stub
