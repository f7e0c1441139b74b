// Reads the records appended behind the uninstaller's own program image: the texts of
// its dialogs (4660, and 4667 for each further language), then the installation's log (4661 files, 4662 shortcuts, 4663
// registry keys, 4669 registry values, 4665 extensions, 4666 values, 4668 the installed
// language), ended by
// the end record. Portable: the
// caller hands in the file's bytes.
//
// What cannot be read whole is left out and marks the log damaged: a record that runs
// past the file, a record whose items do not fill its body exactly, an item whose name
// could lead outside what was logged. Records before the damage are kept, so that the
// uninstaller removes what it can read and nothing else. A log without the end record
// (an installation that stopped) is kept for what it lists.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/uninstaller_data.h"

namespace ferry::uninstaller {

struct Counted {
  const char* text = nullptr;  // not terminated; points into the file's bytes
  uint16_t length = 0;
};

struct LoggedFile {
  Counted folder;  // ".", ".\sub\dir" (below the install folder) or an absolute folder
  Counted name;       // empty for a folder entry: the record names the folder itself
  uint8_t flags = 0;  // format/uninstall_log.h: shared, font, registered
};

struct LoggedShortcut {
  uint8_t depth = 0;  // backslashes in the group name: how many folders above are its own
  Counted folder;
  Counted name;
};

struct LoggedKey {
  uint32_t root = 0;  // root key code, with format::kRootView64 for the 64-bit view
  Counted path;
};

// A registry value the installation wrote (record 4669).
struct LoggedValue {
  uint32_t root = 0;  // root key code, with format::kRootView64 for the 64-bit view
  Counted key;
  Counted name;       // empty: the key's default value
};

// Set on a previous version's shared file that the new version's log lists too: its
// reference is released, the file stays. Never read from a log (unknown flags are damage).
inline constexpr uint8_t kFileStillInstalled = 0x80;

template <class T>
struct Items {
  T* at = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
};

enum class LogEnd { kComplete, kOpen, kMissing };

// The texts of one further language (record 4667), kept until the log says which
// language the installation was made in (record 4668).
struct LanguageTexts {
  uint16_t language = 0;
  const uint8_t* body = nullptr;  // a 4660 body, checked
  size_t size = 0;
};
inline constexpr uint32_t kMaxLanguageTexts = 32;

struct UninstallLog {
  // The texts of the installed language: the 4667 texts of the 4668 language, else 4660.
  Counted texts[format::uninstaller_data::kTextCount];
  LanguageTexts language_texts[kMaxLanguageTexts];
  uint32_t language_text_count = 0;
  uint16_t installed_language = 0;  // 0: the log names none
  uint32_t options = 0;
  Items<LoggedFile> files;
  Items<LoggedShortcut> shortcuts;
  Items<LoggedKey> keys;
  Items<LoggedValue> values;  // only an update's removal of the previous version uses them
  Items<Counted> extensions;
  LogEnd end = LogEnd::kMissing;
  bool per_user = false;  // installed for one user: its registry roots and fonts are the user's
  bool view64 = false;    // a 64-bit product: its SharedDLLs counts are in the 64-bit view
  bool damaged = false;
  bool out_of_memory = false;
};

// The first byte after a PE image's last section: where appended data starts. 0 when
// `file` is no PE image whose headers and sections lie inside it.
size_t AppendedDataOffset(const uint8_t* file, size_t size);

// Reads the records from `offset` on. `log` must be empty; free it with FreeLog. Items
// point into `file`, which must outlive them.
void ReadUninstallLog(const uint8_t* file, size_t size, size_t offset, UninstallLog* log);
void FreeLog(UninstallLog* log);

// The checks every logged name passes: a plain file or folder name (not empty, not "."
// or "..", no separators, drive colons, wildcards or control characters).
bool IsPlainName(const char* text, size_t length);
// A logged folder: "." or ".\" + plain names below the install folder, or an absolute
// folder ("C:" or "C:\a\b", "\\server\share\a") made of plain names.
bool IsLoggedFolder(const char* text, size_t length);
// A registry key path below a root: parts separated by single backslashes, none empty.
bool ArePlainKeyNames(const char* text, size_t length);

}  // namespace ferry::uninstaller
