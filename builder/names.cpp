/*
 * Keeps the tables that tie manifest names to numbers, and translates in both directions. Lookup
 * turns a name from one of the tables into its number, and NameList lists the choices for a
 * message; the other way, BitNames spells out a set of flags, and ValueName or RootCodeName a
 * single code. The tables are constants with static lifetime, so the spans handed out stay valid
 * for the whole run. Searches go from first to last, so the order within a table decides which
 * name is shown when two share a value.
 */
#include "builder/names.h"

#include <cstdio>
#include <iterator>

#include "format/file_table.h"
#include "format/registry_view.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;
namespace vt = format::variant_table;
namespace ft = format::file_table;

// The flag, option and system tables hold bits that may be combined, which suits BitNames;
// destinations, pages and roots hold single codes, which suits ValueName.
constexpr Named kSetupFlags[] = {
    {"uninstall-other-variants", sh::kUninstallOtherVariants},
    {"full-screen", sh::kFullScreen},
    {"gradient", sh::kGradient},
    {"maximized", sh::kMaximized},
    {"overlapped-window", sh::kOverlappedWindow},
    {"stretch-picture", sh::kStretchPicture},
    {"tile-picture", sh::kTilePicture},
    {"center-horizontally", sh::kCenterHorizontally},
    {"align-right", sh::kAlignRight},
    {"center-vertically", sh::kCenterVertically},
    {"align-bottom", sh::kAlignBottom},
    {"silent", sh::kSilent},
};
constexpr Named kSetupOptions[] = {
    {"button-bar-separator", sh::kButtonBarSeparator},
    {"keep-visual-styles", sh::kKeepVisualStyles},
};
constexpr Named kVariantFlags[] = {
    {"quick-space-check", vt::kQuickSpaceCheck},
    {"folder-changeable", vt::kFolderChangeable},
    {"remember-folder-in-registry", vt::kRememberFolderInRegistry},
    {"remember-folder-in-ini", vt::kRememberFolderInIni},
    {"append-uninstall-log", vt::kAppendUninstallLog},
    {"register-uninstall", vt::kRegisterUninstall},
    {"show-view-button", vt::kShowViewButton},
    {"show-launch-option", vt::kShowLaunchOption},
};
constexpr Named kVariantFlags2[] = {
    {"install-before-end", vt::kInstallBeforeEnd},
    {"page-name-in-title", vt::kPageNameInTitle},
};
constexpr Named kEntryFlags[] = {
    {"refuse-in-use", ft::kRefuseInUse},
    {"check-version", ft::kCheckVersion},
    {"check-language", ft::kCheckLanguage},
    {"file-times", ft::kHasFileTimes},
    {"cancel-disabled-after", ft::kCancelDisabledAfter},
    {"source-copy", ft::kSourceCopy},
    {"only-if-missing", ft::kOnlyIfMissing},
    {"not-logged", ft::kNotLogged},
    {"external", ft::kExternal},
    {"folder-entry", ft::kFolderEntry},
    {"shared-dll", ft::kSharedDll},
    {"screen-saver", ft::kScreenSaver},
    {"self-register", ft::kSelfRegister},
    {"download", ft::kDownload},
    {"group-shortcut-all-users", ft::kGroupShortcutAllUsers},
    {"desktop-shortcut-all-users", ft::kDesktopShortcutAllUsers},
    {"view", ft::kView},
    {"wait", ft::kWait},
    {"delete-after-run", ft::kDeleteAfterRun},
    {"ask-before-run", ft::kAskBeforeRun},
    {"after-restart", ft::kAfterRestart},
};
constexpr Named kSystems[] = {
    {"win95", ft::kOsWin95}, {"win98", ft::kOsWin98},     {"winme", ft::kOsWinMe},
    {"nt4", ft::kOsNt4},     {"win2000", ft::kOsWin2000}, {"xp", ft::kOsXpOrLater},
};
constexpr Named kDestinations[] = {
    {"install-folder", ft::kDestInstallFolder},
    {"windows", ft::kDestWindows},
    {"system", ft::kDestSharedFiles},
    {"fonts", ft::kDestFonts},
    {"install-folder-flat", ft::kDestInstallFolderBase},
    {"desktop", ft::kDestDesktop},
    {"common-desktop", ft::kDestCommonDesktop},
    {"temp", ft::kDestTemporary},
    {"custom", ft::kDestCustom},
};
constexpr Named kPages[] = {
    {"welcome", vt::kPageWelcome},
    {"information", vt::kPageInformation},
    {"license", vt::kPageLicense},
    {"directory", vt::kPageDirectory},
    {"confirmation", vt::kPageConfirmation},
    {"installing", vt::kPageInstalling},
    {"end", vt::kPageEnd},
    {"version", vt::kPageVersion},
};
// Each root has its long name before its short one. Lookup accepts both; ValueName stops at the
// first match, so 2 gives "HKEY_LOCAL_MACHINE". RootCodeName has its own list of short names,
// indexed by the same codes.
constexpr Named kRoots[] = {
    {"HKEY_CLASSES_ROOT", 0}, {"HKCR", 0}, {"HKEY_CURRENT_USER", 1}, {"HKCU", 1},
    {"HKEY_LOCAL_MACHINE", 2}, {"HKLM", 2}, {"HKEY_USERS", 3}, {"HKU", 3},
};

}  // namespace

std::span<const Named> SetupFlagNames() { return kSetupFlags; }
std::span<const Named> SetupOptionNames() { return kSetupOptions; }
std::span<const Named> VariantFlagNames() { return kVariantFlags; }
std::span<const Named> VariantFlag2Names() { return kVariantFlags2; }
std::span<const Named> EntryFlagNames() { return kEntryFlags; }
std::span<const Named> SystemNames() { return kSystems; }
std::span<const Named> DestinationNames() { return kDestinations; }
std::span<const Named> PageNames() { return kPages; }
std::span<const Named> RootNames() { return kRoots; }

std::string RootCodeName(uint32_t code) {
  static const char* const kShort[] = {"HKCR", "HKCU", "HKLM", "HKU"};
  uint32_t root = code & format::kRootKeyMask;
  // Only the root code and the view bit may be set. With another bit, or a root past the four
  // names, the whole code is shown in decimal, so nothing in it is hidden.
  if ((code & ~(format::kRootKeyMask | format::kRootView64)) != 0 || root >= std::size(kShort))
    return std::to_string(code);
  return std::string(kShort[root]) + (code & format::kRootView64 ? " (64-bit)" : "");
}

// Compares the exact spelling, including letter case: "hklm" is not found. A miss is nullopt and
// not 0, because 0 is a real code, that of HKCR.
std::optional<uint32_t> Lookup(std::span<const Named> table, std::string_view name) {
  for (const Named& n : table)
    if (n.name == name) return n.value;
  return std::nullopt;
}

std::string NameList(std::span<const Named> table) {
  std::string out;
  for (const Named& n : table) {
    if (!out.empty()) out += ", ";
    out += n.name;
  }
  return out;
}

std::string BitNames(std::span<const Named> table, uint32_t value) {
  std::string out;
  uint32_t named = 0;
  for (const Named& n : table) {
    // Skips zero values, which every number would match, names whose bits are not all set, and
    // names that share a bit with one already written. With names a = 1 and b = 4, the value 0xD
    // gives "a|b|0x8"; the value 0 gives an empty string.
    if (n.value == 0 || (value & n.value) != n.value || (named & n.value)) continue;
    named |= n.value;
    if (!out.empty()) out += "|";
    out += n.name;
  }
  if (uint32_t rest = value & ~named) {
    // At most 11 characters are needed: "0x", eight digits and the NUL.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%X", rest);
    if (!out.empty()) out += "|";
    out += hex;
  }
  return out;
}

// The first entry with the value wins; an unknown value comes back in decimal, where BitNames uses
// hex.
std::string ValueName(std::span<const Named> table, uint32_t value) {
  for (const Named& n : table)
    if (n.value == value) return std::string(n.name);
  return std::to_string(value);
}

}  // namespace ferry::builder
