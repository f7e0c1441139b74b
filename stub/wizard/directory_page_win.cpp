// The Directory page: the install folder in an edit field or picked with the shell's
// folder browser, the space needed and available, and the engine's folder checks
// (RunFolderChecks) when Next is pressed, with their questions and failures in boxes.
#include <windows.h>
#include <shlobj.h>

#include "common/handles_win.h"
#include "common/text.h"
#include "engine/install.h"
#include "engine/install_space.h"
#include "engine/install_state.h"
#include "format/variant_table.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "system/installed_product.h"
#include "wizard/driver.h"
#include "wizard/markup_win.h"
#include "wizard/pages_win.h"
#include "wizard/windows_win.h"
#include "wizard/wizard.h"
#include "wizard/wizard_state.h"

namespace ferry::stub {

namespace vt = format::variant_table;

namespace {

constexpr int kFirstText = kPageText + 1;  // 1001 to 1003: texts 3 to 5

// Up to 2^31 - 1 MB (2 PB), the most the text's "%d" shows.
void SetMegabytes(HWND page, int control, uint64_t megabytes) {
  char text[64];
  long shown = megabytes > 0x7FFFFFFF ? 0x7FFFFFFF : long(megabytes);
  FormatMessageNumber(text, sizeof text, MessageText(vt::kPageDirectory, 8), shown);
  SetDlgItemTextA(page, control, text);
}

// Space available on the install folder's disk (nothing when the system gives no
// figure) and needed by every entry, in MB.
void ShowDiskSpace(HWND page) {
  uint32_t cluster_kb = 1;
  int64_t free_kb = GetFreeSpace(g_current.install_folder, &cluster_kb);
  if (free_kb >= 0) SetMegabytes(page, kSpaceAvailable, (uint64_t(free_kb) + 1023) / 1024);
  else SetDlgItemTextA(page, kSpaceAvailable, "");
  uint64_t cluster = uint64_t(cluster_kb) * 1024, total = 0;
  ForEachEntry([&](format::file_table::FileEntry* entry) {
    total += RoundToCluster(entry->file_size, cluster);
  });
  SetMegabytes(page, kSpaceNeeded, uint32_t((total + 1048575) / 1048576));
}

void ReadFolderField(HWND page) {
  GetDlgItemTextA(page, kFolderField, g_current.install_folder, kPath);
}

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM l, LPARAM data) {
  if (message == BFFM_INITIALIZED) {
    auto* path = reinterpret_cast<const char*>(data);
    bool usable = path[0] != '\0' && SetCurrentDirectoryA(path);
    if (usable) SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, data);
    SendMessageA(dialog, BFFM_ENABLEOK, 0, usable);
  } else if (message == BFFM_SELCHANGED) {
    char path[kPath] = {};
    bool usable = SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(l), path) && path[0];
    SendMessageA(dialog, BFFM_ENABLEOK, 0, usable);
  }
  return 0;
}

// The shell's folder browser. Returns: true with the picked folder in `path` (kPath).
bool BrowseForFolder(HWND owner, char* path) {
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.pszDisplayName = path;
  info.lpszTitle = MessageText(msg::kBrowseTitle);
  info.ulFlags = BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(path);
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (!list) return false;
  UniqueCoMemory owned(list);
  return SHGetPathFromIDListA(list, path) != FALSE;
}

void Browse(HWND page) {
  ReadFolderField(page);
  char path[kPath];
  CopyText(path, sizeof path, g_current.install_folder);
  if (!BrowseForFolder(page, path)) return;
  CopyText(g_current.install_folder, kPath, path);
  StripTrailingBackslash(g_current.install_folder);
  SetDlgItemTextA(page, kFolderField, g_current.install_folder);
}

void ShowPageTexts(HWND page) {
  for (int i = 0; i < 3; ++i) {
    RenderMarkup(GetDlgItem(page, kFirstText + i), MessageText(vt::kPageDirectory, uint32_t(3 + i)));
  }
}

// "Checking..." in place of the page's texts while the space is estimated.
void ShowSpaceEstimate(bool running) {
  HWND page = static_cast<HWND>(g_wizard.page_window);
  if (!running) return ShowPageTexts(page);
  RenderMarkup(GetDlgItem(page, kFirstText), MessageText(msg::kChecking));
  RenderMarkup(GetDlgItem(page, kFirstText + 1), "");
  RenderMarkup(GetDlgItem(page, kFirstText + 2), "");
}

// A failed check's box; a question the user has answered needs none.
void ShowCheckFailure(InstallError error) {
  if (error == InstallError::kNone) return;
  if (error == InstallError::kFileInUse || error == InstallError::kNeedsAdministrator) {
    char text[1024];
    FormatErrorMessage(text, sizeof text, error);
    ShowMessage(text, MB_ICONQUESTION | MB_OK);
  } else if (error != InstallError::kDeclined && error != InstallError::kDiskSpace) {
    ShowMessage(MessageText(ErrorMessage(error)), MB_ICONINFORMATION);
  }
}

// The checks of Next. Returns: true when the page may be left.
bool CheckFolder(HWND page) {
  ReadFolderField(page);
  FolderCheckHooks hooks;
  hooks.ask_about_space = true;
  hooks.estimating_space = ShowSpaceEstimate;
  InstallError error = RunFolderChecks(hooks);
  ShowCheckFailure(error);
  return error == InstallError::kNone;
}

void SetUpDirectoryPage(HWND page) {
  char shown[kPath];
  CopyText(shown, sizeof shown, g_current.install_folder);
  StripTrailingBackslash(shown);
  SetDlgItemTextA(page, kFolderField, shown);
  ForgetFolderChecks();
  SetDlgItemTextA(page, kNeededLabel, MessageText(vt::kPageDirectory, 6));
  SetDlgItemTextA(page, kAvailableLabel, MessageText(vt::kPageDirectory, 7));
  ShowDiskSpace(page);
  SetDlgItemTextA(page, kBrowseButton, "...");
  bool changeable = VariantFlag(vt::kFolderChangeable) && !g_installed.folder_fixed;
  if (!changeable) {
    SendDlgItemMessageA(page, kFolderField, EM_SETREADONLY, TRUE, 0);
    EnableWindow(GetDlgItem(page, kBrowseButton), FALSE);
  }
  if (changeable && shown[0] == '\0') {
    SetFocus(GetDlgItem(page, kFolderField));
  } else {
    FocusButton(kNextButton);
  }
}

}  // namespace

INT_PTR CALLBACK DirectoryPageProc(HWND page, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_INITDIALOG) {
    CommonPageProc(page, message, w, l);
    SetUpPage(page, kAllButtons);
    SetUpDirectoryPage(page);
    return FALSE;
  }
  if (message == WM_COMMAND) {
    switch (LOWORD(w)) {
      case kFolderField:  // every notification: the figures follow each keystroke
        ReadFolderField(page);
        ShowDiskSpace(page);
        break;
      case kBrowseButton:
        Browse(page);
        break;
      case kNextButton:
        if (!g_package.preview_mode && !CheckFolder(page)) return ClaimCommand(page);
        break;
      default:
        break;
    }
  }
  return CommonPageProc(page, message, w, l);
}

}  // namespace ferry::stub
