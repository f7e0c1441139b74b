// The pages that show texts or take one simple choice: Welcome, Information, Licence,
// Confirmation and Version, and the table of page procedures by kind. Each starts from
// the common page procedure (the page's controls from its layout) and the common page
// set-up, then does its own work and puts the focus on a button.
#include "wizard/pages_win.h"

#include "common/text.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/product.h"
#include "package/variants.h"
#include "paths/install_folder.h"
#include "system/installed_product.h"
#include "wizard/driver.h"
#include "wizard/markup_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace vt = format::variant_table;

namespace {

constexpr int kConfirmationText = kPageText + 1;
constexpr size_t kTextBuffer = 1024;

// WM_INITDIALOG of every page: controls, set-up with `mask`, then the page's own steps.
void Begin(HWND page, UINT message, WPARAM w, LPARAM l, uint32_t mask) {
  CommonPageProc(page, message, w, l);
  SetUpPage(page, mask);
}

// A version as plain text inside a markup text: no '<' of it may open a tag.
void EscapeVersion(const char* version, char* out, size_t capacity) {
  out[0] = '\0';
  for (char c[2] = {0, 0}; (c[0] = *version++) != '\0';) {
    AppendText(out, capacity, c);
    if (c[0] == '<') AppendText(out, capacity, "<i></i>");
  }
}

// Over an installed copy: the update's text (`update`, formatted with the installed
// version and this one) or, for the same version, the repair's (`repair`; kNone: the
// page keeps its own) in place of the page text `control`.
void ShowUpdateText(HWND page, int control, MessageId update, MessageId repair) {
  const ProductInfo* product = Product();
  if (!g_installed.found || !product) return;
  MessageId id = g_installed.comparison == 0 ? repair : update;
  const char* pattern = MessageText(id);
  if (pattern[0] == '\0') return;
  char installed[128], own[128], text[kTextBuffer];
  EscapeVersion(g_installed.display_version, installed, sizeof installed);
  EscapeVersion(product->display_version, own, sizeof own);
  FormatMessageTexts(text, sizeof text, pattern, installed, own);
  RenderMarkup(GetDlgItem(page, control), text);
}

INT_PTR CALLBACK WelcomePageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_INITDIALOG) return CommonPageProc(page, message, w, l);
  Begin(page, message, w, l, kNextEnabled | kExitEnabled);
  ShowUpdateText(page, kPageText + 1, msg::kUpdateWelcome, msg::kRepairWelcome);
  FocusButton(kNextButton);
  return FALSE;
}

INT_PTR CALLBACK InformationPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message != WM_INITDIALOG) return CommonPageProc(page, message, w, l);
  Begin(page, message, w, l, kAllButtons);
  const char* next = MessageText(vt::kPageInformation, 3);
  if (next[0] != '\0' && g_wizard.button_bar) {
    SetDlgItemTextA(static_cast<HWND>(g_wizard.button_bar), kNextButton, next);
    FitButtonCaptions(static_cast<HWND>(g_wizard.button_bar));
  }
  FocusButton(kNextButton);
  return FALSE;
}

INT_PTR CALLBACK LicensePageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    Begin(page, message, w, l, kBackEnabled | kExitEnabled);
    CheckRadioButton(page, kAgree, kDisagree, kDisagree);
    FocusButton(kExitButton);
    return FALSE;
  }
  if (message == WM_COMMAND && (LOWORD(w) == kAgree || LOWORD(w) == kDisagree)) {
    bool agreed = LOWORD(w) == kAgree;
    SetButtonMask(agreed ? kAllButtons : kBackEnabled | kExitEnabled);
  }
  return CommonPageProc(page, message, w, l);
}

void ShowConfirmation(HWND page) {
  char folder[kPath];
  InstallFolderWithoutBackslash(folder);
  char text[kTextBuffer];
  FormatMessageText(text, sizeof text, MessageText(vt::kPageConfirmation, 3), folder);
  RenderMarkup(GetDlgItem(page, kConfirmationText), text);
}

INT_PTR CALLBACK ConfirmationPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    Begin(page, message, w, l, kAllButtons);
    ShowConfirmation(page);
    ShowUpdateText(page, kPageText, msg::kUpdateReady, msg::kNone);
    SetButtonCaption(1, 3);
    FocusButton(kNextButton);
    return FALSE;
  }
  if (message == WM_COMMAND && LOWORD(w) == kNextButton && g_install.read_only_files) {
    const char* question = MessageText(msg::kOverwriteReadOnly);
    if (question[0] != '\0' && ShowMessage(question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return ClaimCommand(page);
    }
  }
  return CommonPageProc(page, message, w, l);
}

void ShowVariantNames(HWND page) {
  for (int v = 0; v < g_package.variant_count && kFirstVersion + v <= kLastVersion; ++v) {
    const char* name = VariantNameOf(v);
    if (name[0] != '\0') SetDlgItemTextA(page, kFirstVersion + v, name);
  }
  CheckRadioButton(page, kFirstVersion, kLastVersion, kFirstVersion + g_current.index);
}

INT_PTR CALLBACK VersionPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    Begin(page, message, w, l, kAllButtons);
    ShowVariantNames(page);
    FocusButton(kNextButton);
    return FALSE;
  }
  if (message == WM_COMMAND && LOWORD(w) >= kFirstVersion && LOWORD(w) <= kLastVersion) {
    for (int v = 0; v < g_package.variant_count && kFirstVersion + v <= kLastVersion; ++v) {
      if (IsDlgButtonChecked(page, kFirstVersion + v) != BST_CHECKED) continue;
      if (v != g_current.index) {
        SelectVariant(v);
        SetUpPage(page, kAllButtons);
        DressPanes(g_wizard.current_page_kind);
      }
      break;
    }
  }
  return CommonPageProc(page, message, w, l);
}

}  // namespace

DLGPROC PageProcedureOf(int kind) {
  switch (kind) {
    case vt::kPageWelcome: return WelcomePageProc;
    case vt::kPageInformation: return InformationPageProc;
    case vt::kPageLicense: return LicensePageProc;
    case vt::kPageDirectory: return DirectoryPageProc;
    case vt::kPageConfirmation: return ConfirmationPageProc;
    case vt::kPageInstalling: return InstallingPageProc;
    case vt::kPageEnd: return EndPageProc;
    case vt::kPageVersion: return VersionPageProc;
    default: return WelcomePageProc;
  }
}

}  // namespace ferry::stub
