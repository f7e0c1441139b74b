// The automation switches at run time: the start of the run log, the help box, and the
// Variant, folder and mode they choose once the Package has loaded.
#include <windows.h>

#include "common/run_log.h"
#include "common/text.h"
#include "format/variant_table.h"
#include "package/languages.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "streams/decode.h"
#include "system/installed_product.h"
#include "startup/automation.h"
#include "startup/startup.h"

namespace ferry::stub {

namespace {

namespace vt = format::variant_table;

// The longest part of the command line that the log repeats.
constexpr size_t kLoggedCommandLine = 400;

// A silent run without --log keeps its log in the temporary folder.
void OpenDefaultRunLog() {
  char folder[kPath], name[kPath], path[kPath];
  DWORD length = GetTempPathA(kPath, folder);
  if (length == 0 || length >= kPath) return DropRunLog();
  AddTrailingBackslash(folder, kPath);
  const char* parts[] = {folder, name};
  if (!DefaultLogName(VariantText(vt::kProductName), name, sizeof name) ||
      !JoinText(path, kPath, parts, 2)) {
    return DropRunLog();
  }
  OpenRunLog(path, g_startup.switches.source_path);
}

// An update that may not move: --dir naming another folder than the installed copy's.
bool KeepsInstalledFolder(const char* folder) {
  if (!g_installed.folder_fixed) return false;
  char given[kPath];
  CopyText(given, sizeof given, folder);
  StripTrailingBackslash(given);
  return !EqualsIgnoringCase(given, g_installed.folder);
}

}  // namespace

void SetEveryInstallFolder(const char* folder) {
  for (int v = 0; v < g_package.variant_count; ++v) {
    char* slot_folder = g_package.slots[v].install_folder;
    if (slot_folder) CopyText(slot_folder, kPath, folder);
  }
  CopyText(g_current.install_folder, kPath, folder);
}

void StartRunLog(const char* command_line) {
  LogStartTime("Ferry installer");
  LogLine("windows", OsClassName(g_startup.os_class));
  LogLine("decoders", kDecoderTag + kDecoderTagPrefix);
  char text[kLoggedCommandLine];
  CopyText(text, sizeof text, command_line);
  LogLine("command line", text);
  LogLine("package", g_startup.switches.source_path);
}

void OpenRequestedRunLog() {
  if (g_automation.log[0]) OpenRunLog(g_automation.log, g_startup.switches.source_path);
}

bool ApplyAutomationSwitches() {
  const AutomationSwitches& given = g_automation;
  if (given.variant > g_package.variant_count) {
    LogNumber("the Package has no variant", given.variant);
    return false;
  }
  if (given.variant) SelectVariant(given.variant - 1);
  if (given.folder[0] && KeepsInstalledFolder(given.folder)) {
    LogLine("--dir ignored: an update stays in the installed folder", given.folder);
  } else if (given.folder[0]) {
    SetEveryInstallFolder(given.folder);
  }
  if (given.silent && !g_package.preview_mode) g_package.silent_mode = true;
  // A --log file was opened at start-up; without one only a silent run keeps a log.
  if (!given.log[0]) g_package.silent_mode ? OpenDefaultRunLog() : DropRunLog();
  LogLine("product", VariantText(vt::kProductName));
  LogNumber("variant", g_current.index + 1, VariantNameOf(g_current.index));
  LogLine("install folder", g_current.install_folder);
  LogLine("mode", g_package.silent_mode ? "silent" : "wizard");
  return true;
}

bool TakeLanguage() {
  if (g_package.language_unknown) {
    LogLine("error: the Package has no language", g_automation.language);
    return false;
  }
  if (LanguageCode()[0]) LogLine("language", LanguageCode());
  return true;
}

void ShowSwitchHelp() {
  const char* help = MessageText(msg::kSwitchHelp);
  if (help[0]) ShowMessage(help, MB_ICONINFORMATION);
}

}  // namespace ferry::stub
