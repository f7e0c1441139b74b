// The page driver: walks the current Variant's page sequence, dresses the banner and
// side panes for each page, runs the page's message loop (with one install step between
// batches of messages while an installation is in progress), and owns what every page
// shares: its set-up, the button mask and captions, and the button command protocol.
#include <windows.h>
#define _RICHEDIT_VER 0x0200
#include <richedit.h>

#include "common/pump_win.h"
#include "common/text.h"
#include "engine/install.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "system/finish.h"
#include "wizard/driver.h"
#include "wizard/markup.h"
#include "wizard/markup_win.h"
#include "wizard/pages_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace vt = format::variant_table;

namespace {

constexpr size_t kCaptionBuffer = 1024;

bool PreviewMode() { return g_package.preview_mode; }

// Reads as the end mark for a position outside the table and when there is no variant table, so
// callers can step past the last page without a check of their own.
uint8_t SequenceByte(int position) {
  if (position < 0 || position >= int(vt::kPageSequenceSize)) return vt::kPageSequenceEnd;
  const Record* table = g_current.variant_table;
  return table ? table->bytes[vt::kPageSequence + position] : vt::kPageSequenceEnd;
}

HWND Pane(void* pane) { return static_cast<HWND>(pane); }

// The banner for page kind `kind`: its brush, controls, title and subtitle.
void DressBanner(int kind, const PageLayoutView& layout) {
  HWND banner = Pane(g_wizard.banner_pane);
  g_wizard_gdi.banner_brush.reset();
  if (!banner) return;
  DestroyChildren(banner);
  if (layout.banner_height == 0) {
    ShowWindow(banner, SW_HIDE);
    return;
  }
  g_wizard_gdi.banner_brush.reset(PaneBrush(layout.banner_colour, COLOR_BTNFACE));
  CreateControls(banner, layout.banner_count, layout.banner_controls, layout.banner_colour,
                 kSystemColour);
  const char* title = MessageText(uint32_t(kind), 0);
  char wrapped[kCaptionBuffer];
  // A title that starts with a tag brings its own markup; another one is made bold, or stays plain
  // when JoinText fails.
  if (title[0] != '<') {
    const char* parts[] = {"<b>", title, "</b>"};
    if (JoinText(wrapped, sizeof wrapped, parts, 3)) title = wrapped;
  }
  RenderMarkup(GetDlgItem(banner, kBannerTitle), title);
  RenderMarkup(GetDlgItem(banner, kBannerSubtitle), MessageText(uint32_t(kind), 1));
  // The banner begins where the side pane ends: with a scaled side width of 100 and a frame 500
  // wide, it sits at 100 and is 400 wide.
  int32_t side = Scaled(layout.side_width);
  SetWindowPos(banner, nullptr, side, 0, FrameWidth() - side, Scaled(layout.banner_height),
               SWP_NOZORDER);
  ShowWindow(banner, SW_SHOW);
  UpdateWindow(banner);
}

void DressSide(const PageLayoutView& layout) {
  HWND side = Pane(g_wizard.side_pane);
  g_wizard_gdi.side_brush.reset();
  if (!side) return;
  if (layout.side_width == 0) {
    ShowWindow(side, SW_HIDE);
    return;
  }
  g_wizard_gdi.side_brush.reset(PaneBrush(layout.side_colour, COLOR_BTNFACE));
  // The side pane takes the full height down to the button bar, beside the banner and not below
  // it.
  SetWindowPos(side, nullptr, 0, 0, Scaled(layout.side_width), FrameHeight() - ButtonBarHeight(),
               SWP_NOZORDER);
  ShowWindow(side, SW_SHOW);
  UpdateWindow(side);
}

// The loop of one page. Returns: when the page has a result.
void RunPage() {
  while (g_wizard.page_result == PageResult::kNone) {
    PumpMessages();
    // A message just handled may have ended the page. Without this second test the loop would run
    // one more install step, or sleep in WaitMessage until some unrelated message arrived.
    if (g_wizard.page_result != PageResult::kNone) return;
    if (g_install.in_progress) {
      // A single step per round lets the next pump handle Cancel and repainting between steps;
      // false means that no step is left to run.
      if (!InstallStep()) {
        FinishInstallation();
        // Cancel answered Yes while the step was decoding has already ended the page
        // with Exit: the wizard ends there, without the End page.
        if (!PreviewMode() && g_wizard.page_result == PageResult::kNone) GoToPage(vt::kPageEnd);
      }
    } else {
      WaitMessage();  // nothing to do until the next message
    }
  }
}

// Called when the position has already moved on but current_page_kind still names the page just
// left. Coming from the Installing page the installation has already had its turn, and an earlier
// error rules it out, so the End page then shows that error.
bool EndPageInstallsFirst(uint8_t next_kind) {
  return next_kind == vt::kPageEnd && g_wizard.current_page_kind != vt::kPageInstalling &&
         (VariantU32(vt::kVariantFlags2) & vt::kInstallBeforeEnd) &&
         g_install.error_code == InstallError::kNone;
}

}  // namespace

void DressPanes(int kind) {
  PageLayoutView layout;
  ReadPageLayout(uint32_t(kind), &layout);
  DressBanner(kind, layout);
  DressSide(layout);
  if (g_wizard.banner_pane && IsWindowVisible(Pane(g_wizard.banner_pane))) {
    InvalidateRect(Pane(g_wizard.banner_pane), nullptr, TRUE);
  }
}

PageResult ShowPage(DLGPROC procedure) {
  DressPanes(g_wizard.current_page_kind);
  // Cleared before the page is created, because WM_INITDIALOG can already set a result: the
  // Installing page asks for Next there when PrepareInstall fails. Clearing it later would lose
  // that and leave the loop waiting.
  g_wizard.page_result = PageResult::kNone;
  HWND page = CreateDialogParamA(Instance(), MAKEINTRESOURCEA(kDialogChild), Frame(), procedure, 0);
  if (!page) return PageResult::kExit;
  RunPage();
  DestroyWindow(page);
  g_wizard.page_window = nullptr;
  return g_wizard.page_result;
}

// Walks by position: from 0, Next leads to 1 and Back to 0 again, while Back at 0 shows the same
// page once more. Preview mode shows the start page once and returns without touching the
// position.
void RunPageSequence() {
  for (;;) {
    int kind = PreviewMode() ? int(g_package.start_page) : SequenceByte(g_wizard.position);
    if (kind == vt::kPageSequenceEnd) break;  // a sequence without pages ends at once
    g_wizard.current_page_kind = kind;
    PageResult result = ShowPage(PageProcedureOf(kind));
    if (PreviewMode()) return;
    if (result == PageResult::kNext) {
      uint8_t next = SequenceByte(++g_wizard.position);
      if (next == vt::kPageSequenceEnd) break;
      if (EndPageInstallsFirst(next)) RunSilentInstall();
    } else if (result == PageResult::kExit) {
      break;
    } else if (result == PageResult::kBack && g_wizard.position > 0) {
      --g_wizard.position;
    }
  }
  g_wizard.current_page_kind = -1;
}

void GoToPage(int kind) {
  for (int i = 0; i < int(vt::kPageSequenceSize); ++i) {
    uint8_t at = SequenceByte(i);
    if (at == vt::kPageSequenceEnd) return;
    if (at == kind) {
      // One short of the target, since RunPageSequence adds one on Next: for a page at index 4 the
      // position becomes 3 and then 4. For index 0 it is -1 until that step.
      g_wizard.position = i - 1;
      g_wizard.page_result = PageResult::kNext;
      return;
    }
  }
}

void SetUpPage(HWND page, uint32_t mask) {
  int kind = g_wizard.current_page_kind;
  g_wizard.page_window = page;
  ClearLinkTable();
  const char* title = MessageText(uint32_t(kind), 0);
  const char* caption = MessageText(msg::kCaption);
  SetWindowTextA(BackgroundWindow(), caption);
  bool name_in_title = (VariantU32(vt::kVariantFlags2) & vt::kPageNameInTitle) != 0;
  if (title[0] != '\0') {
    // In full-screen mode the frame takes the page title or the plain caption. Otherwise the
    // joined caption and title replace the caption set above, which stays when JoinText fails.
    if (FullScreenMode()) {
      SetWindowTextA(Frame(), name_in_title ? title : caption);
    } else if (name_in_title) {
      char both[kCaptionBuffer];
      const char* parts[] = {caption, " - ", title};
      if (JoinText(both, sizeof both, parts, 3)) SetWindowTextA(BackgroundWindow(), both);
    }
  }
  for (int i = 2; i <= 5; ++i) {
    HWND control = GetDlgItem(page, kPageText + i - 2);
    if (control) RenderMarkup(control, MessageText(uint32_t(kind), uint32_t(i)));
  }
  // The button bar outlives the pages, so captions changed by an earlier page, such as the
  // Installing page's Exit button, are put back here. A page that wants others must set them after
  // this call.
  for (int i = 0; i < 3; ++i) SetButtonCaption(i, i);
  if (PreviewMode()) mask |= kExitWithoutAsking;
  // In preview mode kAllButtons grows from 0x7 to 0x107, and on the Welcome page it then drops to
  // 0x106.
  if (kind == vt::kPageWelcome) mask &= ~kBackEnabled;
  SetButtonMask(mask);
}

void SetButtonMask(uint32_t mask) {
  // Stored even without a bar, because ButtonCommand goes by the mask and not by the state of the
  // windows.
  g_wizard.button_mask = mask;
  HWND bar = Pane(g_wizard.button_bar);
  if (!bar) return;
  EnableWindow(GetDlgItem(bar, kBackButton), (mask & kBackEnabled) != 0);
  EnableWindow(GetDlgItem(bar, kNextButton), (mask & kNextEnabled) != 0);
  EnableWindow(GetDlgItem(bar, kExitButton), (mask & kExitEnabled) != 0);
}

void SetButtonCaption(int button, uint32_t index) {
  static const int kIds[] = {kBackButton, kNextButton, kExitButton};
  if (button < 0 || button > 2 || !g_wizard.button_bar) return;
  HWND bar = Pane(g_wizard.button_bar);
  SetDlgItemTextA(bar, kIds[button], MessageText(vt::kGroupButtons, index));
  // The whole row is fitted again, since one wider caption also moves the buttons to its left.
  FitButtonCaptions(bar);
}

void FocusButton(int id) {
  if (g_wizard.button_bar) SetFocus(GetDlgItem(Pane(g_wizard.button_bar), id));
}

INT_PTR ClaimCommand(HWND dialog) {
  // TRUE from a dialog procedure only says that the message was handled. SendMessageA returns the
  // value stored here, and ButtonCommand needs it to be nonzero to skip its default action.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
  return TRUE;
}

INT_PTR ButtonCommand(HWND bar, WPARAM w, LPARAM l) {
  (void)bar;
  // Enter and Esc reach here as IDOK and IDCANCEL whatever the buttons' state: a button
  // the page disabled (Next before the licence is accepted) must not be pressed by a key.
  uint32_t button = LOWORD(w) == kNextButton   ? kNextEnabled
                    : LOWORD(w) == kBackButton ? kBackEnabled
                    : LOWORD(w) == kExitButton ? kExitEnabled
                                               : 0;
  if (button != 0 && !(g_wizard.button_mask & button)) return TRUE;
  HWND page = static_cast<HWND>(g_wizard.page_proc_window);
  // The page sees the command before the default action. A claimed one ends here, which is how the
  // Directory page holds Next back when a folder check fails.
  if (page && SendMessageA(page, WM_COMMAND, w, l) != 0) return TRUE;
  switch (LOWORD(w)) {
    case kNextButton: g_wizard.page_result = PageResult::kNext; break;
    case kBackButton: g_wizard.page_result = PageResult::kBack; break;
    case kExitButton:
      // Only an exit confirmed in the question marks the wizard as aborted; with
      // kExitWithoutAsking the page ends without the question and without that mark.
      if (g_wizard.button_mask & kExitWithoutAsking) {
        g_wizard.page_result = PageResult::kExit;
      } else if (Confirm(msg::kQuitQuestion, msg::kQuitInformation)) {
        g_wizard.page_result = PageResult::kExit;
        g_wizard.aborted = true;
      }
      break;
    default: break;
  }
  return TRUE;
}

INT_PTR HandleCommonMessage(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  (void)dialog;
  (void)w;
  if (message != WM_NOTIFY) return 0;
  auto* header = reinterpret_cast<const NMHDR*>(l);
  char name[16] = {};
  GetClassNameA(header->hwndFrom, name, sizeof name);
  // Cut to eight characters so that class names with a version suffix match too: "RichEdit20A"
  // becomes "RichEdit", and "RICHEDIT" matches because case is ignored.
  name[8] = '\0';
  if (!EqualsIgnoringCase(name, "RichEdit")) return 0;
  if (header->code == EN_SELCHANGE) {
    // A start of -1 removes the selection. These notifications come from texts that SetUpRichEdit
    // gave ENM_SELCHANGE, so edit-look fields keep theirs.
    SendMessageA(header->hwndFrom, EM_SETSEL, WPARAM(-1), 0);
    SendMessageA(header->hwndFrom, EM_HIDESELECTION, TRUE, 0);
  } else if (header->code == EN_LINK) {
    auto* link = reinterpret_cast<const ENLINK*>(l);
    // EN_LINK arrives for several mouse messages over a link; acting on the button's release alone
    // opens it once per click.
    if (link->msg == WM_LBUTTONUP) ActivateLink(header->hwndFrom, link->chrg.cpMin, link->chrg.cpMax);
  }
  return 0;
}

// Set by a confirmed quit, by a confirmed cancel on the Installing page and by an End page that
// shows a failure.
bool WizardAborted() { return g_wizard.aborted; }

}  // namespace ferry::stub
