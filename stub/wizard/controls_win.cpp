// Controls made from the ControlRecords of the SetupHeader, and the subclass that keeps
// read-only RichEdit texts from taking the focus or looking disabled.
#include <windows.h>
// Has to come before richedit.h, which reads it to pick the Rich Edit version it declares.
#define _RICHEDIT_VER 0x0200
#include <richedit.h>

#include "format/page_layout.h"
#include "wizard/windows_win.h"

namespace ferry::stub {

namespace pl = format::page_layout;

namespace {

LRESULT CALLBACK RichEditSubclass(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Empty user data means that SetUpRichEdit has installed this procedure but not yet stored the
  // previous one, so there is nothing to call.
  if (!previous) return 0;
  switch (message) {
    case WM_SETFOCUS:
      // ENM_SELCHANGE doubles as the mark of a text without the edit look; swallowing the message
      // keeps the control from acting on the focus.
      if (SendMessageA(window, EM_GETEVENTMASK, 0, 0) & ENM_SELCHANGE) return 0;
      break;
    case WM_PAINT:
    case WM_ERASEBKGND:
      // A disabled control would draw its text greyed, so it is enabled just for the call that
      // paints it.
      if (!IsWindowEnabled(window)) {
        EnableWindow(window, TRUE);
        LRESULT result = CallWindowProcA(previous, window, message, w, l);
        EnableWindow(window, FALSE);
        // Marks the whole window as painted, so that switching the state back leaves no area
        // asking for another paint.
        if (message == WM_PAINT) ValidateRect(window, nullptr);
        return result;
      }
      break;
    default:
      break;
  }
  return CallWindowProcA(previous, window, message, w, l);
}

void SetUpRichEdit(HWND control, bool edit_look, uint32_t page_colour, uint32_t edit_colour) {
  LONG_PTR previous = SetWindowLongPtrA(control, GWLP_WNDPROC,
                                        reinterpret_cast<LONG_PTR>(RichEditSubclass));
  SetWindowLongPtrA(control, GWLP_USERDATA, previous);
  if (edit_look) {
    if (edit_colour != kSystemColour) SendMessageA(control, EM_SETBKGNDCOLOR, 0, edit_colour);
  } else {
    COLORREF colour = page_colour != kSystemColour ? page_colour : GetSysColor(COLOR_BTNFACE);
    SendMessageA(control, EM_SETBKGNDCOLOR, 0, colour);
  }
  LPARAM mask = 0;
  if (g_startup.rich_edit2) {
    SendMessageA(control, EM_AUTOURLDETECT, TRUE, 0);
    mask = ENM_LINK;
  }
  // Texts without the edit look report selection changes, which HandleCommonMessage answers by
  // dropping the selection.
  if (!edit_look) mask |= ENM_SELCHANGE;
  SendMessageA(control, EM_SETEVENTMASK, 0, mask);
}

BOOL CALLBACK DestroyChild(HWND child, LPARAM parent) {
  // EnumChildWindows also visits deeper descendants; those go with their own parent, so only
  // direct children are destroyed here.
  if (GetParent(child) == reinterpret_cast<HWND>(parent)) DestroyWindow(child);
  return TRUE;
}

BOOL CALLBACK SetChildFont(HWND child, LPARAM font) {
  SendMessageA(child, WM_SETFONT, WPARAM(font), FALSE);
  return TRUE;
}

}  // namespace

void CreateControls(HWND parent, uint32_t count, const uint8_t* first, uint32_t page_colour,
                    uint32_t edit_colour) {
  for (uint32_t i = 0; i < count; ++i) {
    pl::ControlRecord c;
    // An unreadable record ends the loop, and the controls made so far stay.
    if (!ControlAt(first, count, i, &c)) return;
    const char* window_class = ControlClassOf(c.kind, g_startup.rich_edit2);
    if (!window_class) continue;
    // Edges are scaled, not widths, so two controls that share an edge in the layout still share
    // it after rounding.
    int32_t left = Scaled(c.left), top = Scaled(c.top);
    HWND control = CreateWindowExA(c.ex_style, window_class, "", c.style, left, top,
                                   Scaled(c.right) - left, Scaled(c.bottom) - top, parent,
                                   reinterpret_cast<HMENU>(UINT_PTR(c.id)), Instance(), nullptr);
    if (!control) continue;
    HGDIOBJ font = g_wizard_gdi.font.get();
    if (font) SendMessageA(control, WM_SETFONT, WPARAM(font), FALSE);
    if (c.kind == pl::kRichEdit) {
      SetUpRichEdit(control, (c.flags & pl::kControlEditLook) != 0, page_colour, edit_colour);
    }
  }
}

void DestroyChildren(HWND window) {
  // Enumerating while destroying is safe: EnumChildWindows works on a snapshot.
  EnumChildWindows(window, DestroyChild, reinterpret_cast<LPARAM>(window));
}

void SetFontOnChildren(HWND window, HFONT font) {
  EnumChildWindows(window, SetChildFont, reinterpret_cast<LPARAM>(font));
}

// The caller owns the brush; the driver keeps it in g_wizard_gdi until the panes are dressed
// again.
HBRUSH PaneBrush(uint32_t colour, int system) {
  return CreateSolidBrush(colour != kSystemColour ? colour : GetSysColor(system));
}

}  // namespace ferry::stub
