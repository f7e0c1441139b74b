// The bodies of the uninstall-log records that only the builder writes and only Ferry's
// uninstaller reads (the installer copies them without looking inside):
//
//   4660 texts      u16 count, then `count` counted strings, in the order of TextId; a
//                   missing or empty text takes the uninstaller's default
//   4663 keys       u32 count, then per key: u32 root key code (0 HKCR, 1 HKCU, 2 HKLM,
//                   3 HKU, with format::kRootView64 for the 64-bit view; anything else
//                   is damage), a counted string: the key path, removed with its subkeys
//   4669 values     u32 count, then per value: u32 root key code (as in 4663), the key
//                   path and the value name (empty: the key's default value) as counted
//                   strings; only an update's removal of the previous version uses it
//   4665 extensions u32 count, then `count` counted strings: file extensions without the
//                   dot; files of the install folder (and of its logged subfolders) with
//                   them are removed too
//   4666 values     exactly three u32: the layout version of these bodies (1), option
//                   bits (UninstallOption), and 0 (kept for later layouts)
//
// Counted strings are a u16 length followed by that many characters, no terminator, as
// everywhere in the log.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::uninstaller_data {

// Windows' own first-level class keys, shared by every program: never one product's to
// remove (the uninstaller refuses them; the builder refuses them as file types).
// Compared ignoring ASCII case.
inline bool IsSharedClassKey(const char* text, size_t length) {
  static const char* const kShared[] = {"CLSID",     "Interface", "TypeLib", "AppID",
                                        "Installer", "MIME",      "*",       "Directory",
                                        "Drive",     "Folder",    "Unknown", "Applications",
                                        "AllFilesystemObjects",   "SystemFileAssociations",
                                        "Wow6432Node"};
  for (const char* name : kShared) {
    size_t n = 0;
    while (name[n] != '\0') ++n;
    bool same = n == length;
    for (size_t i = 0; same && i < n; ++i) same = (text[i] | 0x20) == (name[i] | 0x20);
    if (same) return true;
  }
  return false;
}

inline constexpr uint32_t kLayoutVersion = 1;

enum TextId : uint16_t {
  kTitle = 0,     // caption of every window and message box
  kQuestion = 1,  // the confirmation question
  kProgress = 2,  // above the progress bar
  kDone = 3,      // removed completely
  kRestart = 4,   // removed, files in use go at the next restart
  kDamaged = 5,   // the log could not be read whole; what could be read was removed
  kTextCount = 6,
};

// Option bits (the second value of 4666).
inline constexpr uint32_t kNeverAsk = 0x01;  // no question and no result box, as with /X

// Root key codes of 4663.
inline constexpr uint32_t kRootCount = 4;

}  // namespace ferry::format::uninstaller_data
