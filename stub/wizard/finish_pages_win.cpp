// The pages around the installation itself: the Installing page, which starts the
// installation and shows its progress, the End page with its success or failure text,
// view button and launch check box, and the restart prompt shown after the wizard.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "common/run_log.h"
#include "common/text.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "system/finish.h"
#include "system/programs.h"
#include "system/restart.h"
#include "wizard/driver.h"
#include "wizard/markup_win.h"
#include "wizard/pages_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace vt = format::variant_table;

namespace {

constexpr int kText0 = kPageText, kText1 = kPageText + 1, kText2 = kPageText + 2,
              kText3 = kPageText + 3;
constexpr int kRestartText = 1000;  // in the restart prompt, dialog 131 (resources/ferry.rc)
constexpr size_t kReasonBuffer = 1024;
constexpr DWORD kSystemTextLimit = 500;

constexpr size_t kShownNameLength = 30;

void ShowPercent(uint32_t percent) {
  char text[16];
  FormatDecimal(text, sizeof text - 1, percent, 1);
  AppendText(text, sizeof text, "%");
  SetDlgItemTextA(static_cast<HWND>(g_wizard.progress_page), kPercentText, text);
  if (g_wizard.progress_bar) SendMessageA(static_cast<HWND>(g_wizard.progress_bar), PBM_SETPOS, percent, 0);
}

void ShowFileName(const char* path) {
  char shown[kPath];
  CopyText(shown, sizeof shown, path);
  ShortenPath(shown, kShownNameLength);
  SetDlgItemTextA(static_cast<HWND>(g_wizard.progress_page), kFileNameText, shown);
}

void AttachProgress(HWND page) {
  g_wizard.progress_page = page;
  g_wizard.progress_bar = GetDlgItem(page, kProgressBar);
  if (g_wizard.progress_bar) {
    SendMessageA(static_cast<HWND>(g_wizard.progress_bar), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
  }
  g_progress_display = ProgressDisplay{ShowPercent, ShowFileName};
}

// The texts of the banner subtitle (1047) and of the page's text 1001: MessageIds 5.4
// and 5.5 while parts are downloaded, 5.1 and 5.3 while files are installed.
void ShowInstallingTexts(uint32_t banner_text, uint32_t page_text) {
  if (!g_wizard.progress_page) return;  // the loop runs without the Installing page
  if (g_wizard.banner_pane) {
    RenderMarkup(GetDlgItem(static_cast<HWND>(g_wizard.banner_pane), kBannerSubtitle),
                 MessageText(vt::kPageInstalling, banner_text));
  }
  RenderMarkup(GetDlgItem(static_cast<HWND>(g_wizard.progress_page), kText1),
               MessageText(vt::kPageInstalling, page_text));
}

void ShowInstallTexts() { ShowInstallingTexts(1, 3); }

void SetUpInstallingPage(HWND page) {
  AttachProgress(page);
  SetButtonCaption(2, 5);
  FocusButton(kExitButton);
  if (g_package.preview_mode) return;
  g_install.downloads_done = ShowInstallTexts;
  g_install.ask_about_programs = AskAboutPrograms;
  if (!PrepareInstall()) {
    g_wizard.page_result = PageResult::kNext;  // the End page shows why
  } else if (g_install.downloads_pending) {
    ShowInstallingTexts(4, 5);
  }
}

// Cancel while installing: MessageId 7.13, and on Yes the installation stops mid-file.
INT_PTR CancelInstallation(HWND page) {
  if (Confirm(msg::kCancelQuestion, msg::kQuitInformation)) {
    g_wizard.page_result = PageResult::kExit;
    StopInstall();
    FinishInstallation();  // records what was installed, for the uninstaller
    g_wizard.aborted = true;
  }
  return ClaimCommand(page);
}

// Shows the End page's control `id` with MessageId 6.`text` as its caption when `wanted`
// and the text is not empty. Returns: whether it is shown.
bool ShowEndControl(HWND page, int id, uint32_t text, bool wanted) {
  HWND control = GetDlgItem(page, id);
  const char* caption = MessageText(vt::kPageEnd, text);
  if (!control || !wanted || caption[0] == '\0') return false;
  SetWindowTextA(control, caption);
  ShowWindow(control, SW_SHOW);
  return true;
}

// The launch box alone takes the View button's row, and its text 6.4 the first line.
void MoveLaunchUp(HWND page) {
  HWND view = GetDlgItem(page, kViewButton), launch = GetDlgItem(page, kLaunchBox);
  if (!view) return;
  RECT view_rect, launch_rect;
  GetWindowRect(view, &view_rect);
  GetWindowRect(launch, &launch_rect);
  POINT at = {launch_rect.left, view_rect.top};
  ScreenToClient(page, &at);
  SetWindowPos(launch, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RenderMarkup(GetDlgItem(page, kText1), MessageText(vt::kPageEnd, 4));
  RenderMarkup(GetDlgItem(page, kText2), "");
}

// The View button and the launch box, each with its text, only where the Variant has
// documents to view or programs to launch.
void ShowSuccess(HWND page) {
  bool view_shown = ShowEndControl(page, kViewButton, 6,
                                   VariantFlag(vt::kShowViewButton) &&
                                       HasProgramEntries(kEventLaunch, kViewEntriesOnly));
  bool launch_shown = ShowEndControl(page, kLaunchBox, 7,
                                     !g_restart.needed &&
                                         VariantFlag(vt::kShowLaunchOption) &&
                                         HasProgramEntries(kEventLaunch, kRunEntriesOnly));
  if (!view_shown) RenderMarkup(GetDlgItem(page, kText1), "");
  if (!launch_shown) RenderMarkup(GetDlgItem(page, kText2), "");
  if (launch_shown && !view_shown) MoveLaunchUp(page);
  RenderMarkup(GetDlgItem(page, kText3), "");
  RunProgramEntries(kEventEndPage, kAllEntries, false);
}

// MessageId 11.1 with the run log's path, after a blank line, when the run has a log.
void AppendLogName(char* text, size_t capacity) {
  const char* pattern = MessageText(msg::kLogNamed);
  if (!g_run_log.path[0] || !RunLogWanted() || !pattern[0]) return;
  char line[kReasonBuffer];
  FormatMessageText(line, sizeof line, pattern, g_run_log.path);
  AppendText(text, capacity, "\n\n");
  AppendText(text, capacity, line);
}

void ShowFailure(HWND page) {
  HWND text = GetDlgItem(page, kText0), last = GetDlgItem(page, kText2);
  if (text && last) {
    RECT first_rect, last_rect;
    GetWindowRect(text, &first_rect);
    GetWindowRect(last, &last_rect);
    SetWindowPos(text, nullptr, 0, 0, first_rect.right - first_rect.left,
                 last_rect.bottom - first_rect.top, SWP_NOMOVE | SWP_NOZORDER);
  }
  ShowWindow(GetDlgItem(page, kText1), SW_HIDE);
  ShowWindow(last, SW_HIDE);
  if (g_install.error_code == InstallError::kGaveUp) {
    RenderMarkup(text, MessageText(msg::kQuitInformation));
  } else {
    char reason[kReasonBuffer] = {}, whole[kReasonBuffer];
    FormatErrorMessage(reason, sizeof reason, g_install.error_code);
    FormatMessageText(whole, sizeof whole, MessageText(vt::kPageEnd, 5), reason);
    AppendLogName(whole, sizeof whole);
    RenderMarkup(text, whole);
  }
  g_wizard.aborted = true;
}

void SetUpEndPage(HWND page) {
  SetDlgItemTextA(page, kText3, "");
  ShowWindow(GetDlgItem(page, kViewButton), SW_HIDE);
  HWND launch = GetDlgItem(page, kLaunchBox);
  if (launch) {
    CheckDlgButton(page, kLaunchBox, g_startup.switches.launch_choice ? BST_CHECKED : BST_UNCHECKED);
    ShowWindow(launch, SW_HIDE);
  }
  if (g_install.error_code == InstallError::kNone) {
    ShowSuccess(page);
  } else {
    ShowFailure(page);
  }
  FocusButton(kExitButton);
}

INT_PTR CALLBACK RestartPromptProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    if (g_wizard_gdi.font) SetFontOnChildren(dialog, static_cast<HFONT>(g_wizard_gdi.font.get()));
    SetWindowTextA(dialog, MessageText(msg::kCaption));
    SetDlgItemTextA(dialog, IDOK, MessageText(vt::kGroupButtons, 6));
    SetDlgItemTextA(dialog, IDCANCEL, MessageText(vt::kGroupButtons, 2));
    RenderMarkup(GetDlgItem(dialog, kRestartText), MessageText(vt::kPageEnd, 8));
    return TRUE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(w));
    return TRUE;
  }
  return HandleCommonMessage(dialog, message, w, l);
}

}  // namespace

void FormatErrorMessage(char* out, size_t capacity, InstallError code) {
  if (code != InstallError::kSystemError) {
    FormatMessageText(out, capacity, MessageText(ErrorMessage(code)), g_install.error_detail);
    return;
  }
  const char* parts[] = {g_install.error_detail, ": "};
  if (!JoinText(out, capacity, parts, 2)) return;
  size_t used = std::strlen(out);
  DWORD room = DWORD(capacity - used) < kSystemTextLimit ? DWORD(capacity - used) : kSystemTextLimit;
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 g_install.system_error, 0, out + used, room, nullptr);
}

INT_PTR CALLBACK InstallingPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG:
      CommonPageProc(page, message, w, l);
      SetUpPage(page, kExitEnabled);
      SetUpInstallingPage(page);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(w) == kExitButton && !g_package.preview_mode && !g_install.cancel_disabled) {
        return CancelInstallation(page);
      }
      break;
    case WM_NCDESTROY:
      g_progress_display = ProgressDisplay{};
      g_wizard.progress_page = nullptr;
      g_wizard.progress_bar = nullptr;
      break;
    default:
      break;
  }
  return CommonPageProc(page, message, w, l);
}

INT_PTR CALLBACK EndPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    if (MessageText(vt::kPageEnd, 9)[0] != '\0') g_restart.needed = true;
    if (g_install.error_code != InstallError::kNone) g_restart.needed = false;
    CommonPageProc(page, message, w, l);
    SetUpPage(page, kExitEnabled | kExitWithoutAsking);
    SetUpEndPage(page);
    // A Package with a Finish caption (8.7) ends the wizard through Next, which shows
    // it. Exit has nothing left to cancel: it is greyed, while Esc and the window's
    // close box still end the wizard.
    if (MessageText(vt::kGroupButtons, 7)[0] != '\0') {
      SetButtonCaption(1, 7);
      SetButtonMask(kNextEnabled | kExitEnabled | kExitWithoutAsking);
      EnableWindow(GetDlgItem(static_cast<HWND>(g_wizard.button_bar), kExitButton), FALSE);
      FocusButton(kNextButton);
    }
    return FALSE;
  }
  if (message == WM_COMMAND) {
    switch (LOWORD(w)) {
      case kNextButton:
      case kExitButton:
        g_wizard.page_result = PageResult::kExit;
        return ClaimCommand(page);
      case kViewButton:
        RunProgramEntries(kEventLaunch, kViewEntriesOnly, false);
        return ClaimCommand(page);
      case kLaunchBox:
        g_startup.switches.launch_choice = IsDlgButtonChecked(page, kLaunchBox) == BST_CHECKED;
        return ClaimCommand(page);
      default:
        break;
    }
  }
  return CommonPageProc(page, message, w, l);
}

int ShowRestartPrompt(void* owner) {
  return int(DialogBoxParamA(Instance(), MAKEINTRESOURCEA(kDialogRestart), static_cast<HWND>(owner),
                             RestartPromptProc, 0));
}

}  // namespace ferry::stub
