#include "startup/startup_win.h"

#include <commctrl.h>
#include <ole2.h>

#include "common/system_library_win.h"
#include "engine/downloads.h"
#include "startup/startup.h"
#include "wizard/wizard.h"

namespace ferry::stub {

namespace {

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
  info.dwOSVersionInfoSize = 148;  // sizeof(OSVERSIONINFOA)
  bool ok = GetVersionExA(&info) != FALSE;
  g_startup.os_class = ClassifyOs(ok, info.dwPlatformId, info.dwMajorVersion,
                                  info.dwMinorVersion);
  if (ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
    g_startup.nt = true;
    g_startup.nt4 = info.dwMajorVersion == 4;
  }
}

void LoadThemeAndControls() {
  HMODULE theme = LoadSystemLibrary("uxtheme.dll");
  if (theme) {
    g_startup.theme_module = theme;
    g_startup.set_theme_app_properties =
        reinterpret_cast<void*>(GetProcAddress(theme, "SetThemeAppProperties"));
  }
  InitCommonControls();
}

void LoadRichEdit() {
  HMODULE module = LoadSystemLibrary("RICHED20.DLL");
  if (module) {
    g_startup.rich_edit2 = true;
  } else {
    module = LoadSystemLibrary("RICHED32.DLL");
  }
  g_startup.rich_edit_module = module;
}

}  // namespace

bool StartupInitialise(HINSTANCE instance) {
  RestrictDllSearchToSystem();
  if (BringOtherInstanceForward()) return false;
  g_startup.instance = instance;
  ClassifyRunningSystem();
  g_startup.com_initialised = SUCCEEDED(OleInitialize(nullptr));
  LoadThemeAndControls();
  LoadRichEdit();
  // The path buffers of later stages are fixed arrays in their own state structs.
  DWORD length = GetModuleFileNameA(nullptr, g_startup.switches.source_path, MAX_PATH);
  if (length >= MAX_PATH) g_startup.switches.source_path[MAX_PATH - 1] = '\0';
  return true;
}

void Teardown() {
  if (g_startup.torn_down) return;
  g_startup.torn_down = true;
  ReleaseDownloads();
  if (g_startup.rich_edit_module) FreeLibrary(static_cast<HMODULE>(g_startup.rich_edit_module));
  g_startup.rich_edit_module = nullptr;
  FreeMarkupFonts();
  if (g_startup.theme_module) FreeLibrary(static_cast<HMODULE>(g_startup.theme_module));
  g_startup.theme_module = nullptr;
  g_startup.set_theme_app_properties = nullptr;
  if (g_startup.com_initialised) OleUninitialize();
  g_startup.com_initialised = false;
}

}  // namespace ferry::stub
