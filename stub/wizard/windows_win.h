// What the wizard's window modules share: the dialog and window procedures, the
// drawing routines and small accessors of the SetupHeader fields they read.
#pragma once
#include <windows.h>

#include <cstdint>

#include "common/handles_win.h"
#include "common/state.h"
#include "format/control_ids.h"
#include "wizard/layout.h"
#include "wizard/pictures.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

// The GDI objects the wizard's windows draw with (frame_win.cpp). Each is deleted when
// it is replaced and when the window that uses it is destroyed: a window answers
// WM_CTLCOLOR* with its brush only while it exists.
struct WizardGdi {
  KeptGdi font;          // the SetupHeader's Font for every control, the frame's
  KeptGdi banner_brush;  // the panes', dressed for each page; none while hidden
  KeptGdi side_brush;
  KeptGdi bar_brush;     // the button bar's, when the SetupHeader gives it a colour
  KeptGdi page_brush;    // the current page's, and its edit controls'
  KeptGdi edit_brush;
};

extern WizardGdi g_wizard_gdi;

// Dialog resources of the wizard.
inline constexpr int kDialogChild = 112;     // windowed frame, button bar, every page
inline constexpr int kDialogFrame = 113;     // the frame in full-screen mode
inline constexpr int kDialogRestart = 131;
inline constexpr int kDialogScope = 133;  // the install-scope question
inline constexpr int kDialogPrograms = 134;  // the programs that hold files to replace
inline constexpr int kDialogPane = 132;      // banner and side panes
inline constexpr int kIconMain = 800;

// The ids of the controls the wizard fills and reads (format/control_ids.h). The four
// page texts kPageText to kPageText + 3 show texts 2 to 5 of the page's message group.
using namespace format::control_id;
static_assert(kNextButton == IDOK && kExitButton == IDCANCEL);

// Puts the run's language's font face and charset into the wizard font (the
// Languages record; language_font_win.cpp). Without one the font stays as it is.
void ApplyLanguageFont(LOGFONTA* font);

// Gives the message pump the wizard's keyboard handling and its end of a page on WM_QUIT.
void HookWizardIntoPump();

HINSTANCE Instance();
HWND Frame();
HWND BackgroundWindow();
bool FullScreenMode();

// SetupHeader sizes in screen pixels (scaled from 96 DPI).
int32_t FrameWidth();
int32_t FrameHeight();
int32_t ButtonBarHeight();
// A layout value in screen pixels.
inline int32_t Scaled(int32_t value) { return ScaleForDpi(value, g_wizard.dpi); }

// The PageLayout of the page being shown. Returns: false when it has none.
bool CurrentLayout(PageLayoutView* out);

// Window and dialog procedures.
LRESULT CALLBACK BackgroundProc(HWND window, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK FrameProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK BannerPaneProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK SidePaneProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
INT_PTR CALLBACK ButtonBarProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
// What every page procedure runs first at WM_INITDIALOG and for what it leaves.
INT_PTR CommonPageProc(HWND dialog, UINT message, WPARAM w, LPARAM l);
// The default of every wizard dialog procedure: RichEdit notifications. Returns: 0.
INT_PTR HandleCommonMessage(HWND dialog, UINT message, WPARAM w, LPARAM l);
// The button bar's command protocol. Returns: TRUE.
INT_PTR ButtonCommand(HWND bar, WPARAM w, LPARAM l);

// Drawing.
void PaintBackground(HWND window);
void FillRectangle(HDC dc, int x, int y, int width, int height, COLORREF colour);
HPALETTE PaletteFromPicture(HDC dc, const DibView& picture);
// Draws `picture` (may be null) at `picture_rect`'s top-left with its sunken frame when
// `frame`, and the 3D line `line` (may be null), in the colours of a pane of `colour`.
void DrawPaneDecor(HDC dc, const DibView* picture, const RECT* picture_rect, const RECT* line,
                   uint32_t colour, bool frame);

// Controls.
// Widens the button bar's Back, Next and Exit buttons that their captions do not fit,
// moving the buttons left of them (button_fit_win.cpp); a caption that fits leaves the
// layout's place.
void FitButtonCaptions(HWND bar);
void CreateControls(HWND parent, uint32_t count, const uint8_t* first, uint32_t page_colour,
                    uint32_t edit_colour);
void DestroyChildren(HWND window);
void SetFontOnChildren(HWND window, HFONT font);

// The pane brush of `colour`, or of the system colour `system` when it is the default.
HBRUSH PaneBrush(uint32_t colour, int system);

}  // namespace ferry::stub
