/*
 * Opens the Package file, gathers start-up switches, screen size and languages into LoadOptions,
 * and lets LoadFromSource fill g_package. Only a complete load gives true; an incomplete one may
 * show a message first. The start-up and automation state must be set before the call.
 */
#include <windows.h>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/system_library_win.h"
#include "common/state.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "streams/file_source_win.h"

namespace ferry::stub {

namespace {

// The language of the user's Windows interface; the user's locale where Windows has no
// separate UI language (before Windows 2000).
uint16_t UserLanguage() {
  // Looked up at run time, since a direct import would keep the program from starting on a Windows
  // without this function.
  auto ui_language = NewerSystemFunction<LANGID(WINAPI*)()>("kernel32.dll", "GetUserDefaultUILanguage");
  return ui_language ? ui_language() : GetUserDefaultLangID();
}

}  // namespace

bool LoadPackage() {
  CopyText(g_package.package_path, kPath, g_startup.switches.source_path);
  UniqueFile file(OpenFileForMode(g_package.package_path, FileMode::kRead));
  if (!file) return false;
  LoadOptions options;
  options.post_restart = g_startup.switches.post_restart_variant >= 1;
  options.show_wizard = g_startup.switches.show_wizard;
  options.screen_width = GetSystemMetrics(SM_CXSCREEN);
  options.screen_height = GetSystemMetrics(SM_CYSCREEN);
  options.language = g_automation.language;
  options.user_language = UserLanguage();
  FileSource source(file.get());
  LoadOutcome outcome = LoadFromSource(source, options);
  file.reset();
  if (outcome == LoadOutcome::kComplete) return true;
  if (outcome == LoadOutcome::kIncomplete) {
    const char* text = MessageText(msg::kIncompletePackage);
    // Silent mode is tested after the load because the SetupHeader read there can set it.
    if (text[0] != '\0' && !g_package.silent_mode) ShowMessage(text, MB_ICONINFORMATION);
  }
  return false;
}

}  // namespace ferry::stub
