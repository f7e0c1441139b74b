#include "startup/startup_win.h"

#include <commctrl.h>
#include <ole2.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/state.h"
#include "common/system_library_win.h"
#include "common/text.h"
#include "engine/downloads.h"
#include "startup/startup.h"
#include "wizard/wizard.h"

namespace ferry::stub {

namespace {

// What start-up acquires for the whole run; Teardown releases it.
struct Acquired {
  UniqueModule rich_edit;   // RICHED20.DLL, else RICHED32.DLL, else none
  UniqueModule theme;       // uxtheme.dll when it loaded
  void (WINAPI* set_theme_app_properties)(DWORD) = nullptr;
  OleSession ole;
  bool torn_down = false;
};

Acquired g_acquired;

// Another installer's wizard (or its open message box) comes to the front instead.
bool BringOtherInstanceForward() {
  HWND other = FindWindowA("OrlenClass", nullptr);
  if (!other) return false;
  HWND popup = GetLastActivePopup(other);
  BringWindowToTop(other);
  if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
  if (popup != other) BringWindowToTop(popup);
  return true;
}

void ClassifyRunningSystem() {
  OSVERSIONINFOA info = {};
  // 148 is the size of the plain OSVERSIONINFOA, the only form Windows 95 and NT 4
  // accept; the larger Ex form would make GetVersionExA fail there.
  info.dwOSVersionInfoSize = 148;
  bool ok = GetVersionExA(&info) != FALSE;
  g_startup.os_class = ClassifyOs(ok, info.dwPlatformId, info.dwMajorVersion,
                                  info.dwMinorVersion);
  if (ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    g_startup.nt = true;
    g_startup.nt4 = info.dwMajorVersion == 4;
  }
}

void LoadThemeAndControls() {
  g_acquired.theme.reset(LoadSystemLibrary("uxtheme.dll"));
  if (g_acquired.theme) {
    g_acquired.set_theme_app_properties = reinterpret_cast<void(WINAPI*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(g_acquired.theme.get(), "SetThemeAppProperties")));
  }
  InitCommonControls();
}

void LoadRichEdit() {
  g_acquired.rich_edit.reset(LoadSystemLibrary("RICHED20.DLL"));
  g_startup.rich_edit2 = g_acquired.rich_edit.valid();
  if (!g_startup.rich_edit2) g_acquired.rich_edit.reset(LoadSystemLibrary("RICHED32.DLL"));
}

}  // namespace

bool StartupInitialise(HINSTANCE instance) {
  SetUtf8Texts(GetACP() == CP_UTF8);
  RestrictDllSearchToSystem();
  if (BringOtherInstanceForward()) return false;
  g_startup.instance = instance;
  ClassifyRunningSystem();
  g_acquired.ole.Start();
  LoadThemeAndControls();
  LoadRichEdit();
  // The path buffers of later stages are fixed arrays in their own state structs.
  DWORD length = GetModuleFileNameA(nullptr, g_startup.switches.source_path, kPath);
  if (length >= kPath) g_startup.switches.source_path[kPath - 1] = '\0';
  return true;
}

void UseClassicControls() {
  if (g_acquired.set_theme_app_properties) g_acquired.set_theme_app_properties(1);
}

void Teardown() {
  if (g_acquired.torn_down) return;
  g_acquired.torn_down = true;
  ReleaseDownloads();
  RemovePrivateTempFolder();
  g_acquired.rich_edit.reset();
  FreeMarkupFonts();
  g_acquired.set_theme_app_properties = nullptr;
  g_acquired.theme.reset();
  g_acquired.ole.End();
}

}  // namespace ferry::stub
