// The uninstall log appended to the uninstaller file, and the "Uninstall" entry.
#include <windows.h>
#include <shlobj.h>

#include <cstring>

#include "common/file_win.h"
#include "common/handles_win.h"
#include "common/registry_win.h"
#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/uninstall_log.h"
#include "format/variant_table.h"
#include "package/file_entries.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "system/finish.h"
#include "system/shortcuts.h"

namespace ferry::stub {

namespace ft = format::file_table;
namespace log = format::uninstall_log;

namespace {

constexpr size_t kRecordLimit = log::MaxFileRecordSize(kDestinationPath);

class LogWriter {
 public:
  explicit LogWriter(HANDLE file) : file_(file) { InstallFolderWithBackslash(install_folder_); }

  void FileRecord(const char* path, uint8_t flags) {
    uint8_t record[kRecordLimit];
    size_t n = log::WriteFileRecord(record, sizeof record, path, install_folder_, flags);
    if (n == 0) return;
    WriteToFile(file_, record, uint32_t(n));
    ++count_;
  }
  uint32_t count() const { return count_; }

 private:
  HANDLE file_;
  char install_folder_[kPath];  // with its backslash: file records name paths inside it
  uint32_t count_ = 0;
};

void WriteHeader(HANDLE file, uint16_t type, uint16_t flags, uint32_t size) {
  uint8_t header[format::kRecordHeaderSize];
  format::WriteRecordHeader({type, flags, size}, header);
  WriteToFile(file, header, sizeof header);
}

void WriteU32(HANDLE file, uint32_t value) {
  uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                      uint8_t(value >> 24)};
  WriteToFile(file, bytes, sizeof bytes);
}

// Where the file list's header goes: over the end record header that closes the
// uninstaller's data, or appended when the file does not end with one (then nothing of
// the uninstaller program itself is overwritten).
uint32_t FileListHeaderPosition(HANDLE file, uint32_t end) {
  if (end >= format::kRecordHeaderSize) {
    uint8_t last[format::kRecordHeaderSize];
    SeekFromStart(file, end - format::kRecordHeaderSize);
    if (ReadFromFile(file, last, sizeof last) == FileStatus::kOk &&
        format::ParseRecordHeader(last).type == format::kEndRecord) {
      return end - format::kRecordHeaderSize;
    }
  }
  SeekFromStart(file, end);
  WriteHeader(file, 0, 0, 0);  // placeholder, completed below
  return end;
}

void LogEntry(LogWriter& writer, const ft::FileEntry& entry, InstallResult result) {
  char destination[kDestinationPath];
  if (ResolveDestination(entry, destination) != DestinationStatus::kOk) return;
  if (entry.flags & ft::kFolderEntry) {
    writer.FileRecord(destination, 0);
  } else if ((result == InstallResult::kUpdated || result == InstallResult::kInstalled ||
              result == InstallResult::kAtRestart) &&
             !(entry.flags & ft::kNotLogged)) {
    writer.FileRecord(destination, log::FileRecordFlags(entry.flags, entry.destination));
  }
  // Only a desktop shortcut that could have been made: a name that is no plain file
  // name never makes one (CreateDesktopShortcut) and must not name a file elsewhere.
  const char* shortcut = entry.items[5];
  if (!IsShortcutFileName(shortcut)) return;
  char folder[kDestinationPath];
  char path[kDestinationPath];
  if (!ShortcutDesktopFolder(entry.flags, folder)) return;
  const char* parts[] = {folder, "\\", shortcut};
  if (JoinText(path, sizeof path, parts, 3)) writer.FileRecord(path, 0);
}

void WriteFileList(HANDLE file, const InstallResult* results) {
  uint32_t end = SeekFromEnd(file, 0);
  uint32_t header = FileListHeaderPosition(file, end);
  uint32_t body = header + format::kRecordHeaderSize;
  SeekFromStart(file, body);
  WriteU32(file, 0);
  LogWriter writer(file);
  ForEachEntry([&](ft::FileEntry* entry, uint32_t index) {
    LogEntry(writer, *entry, ResultAt(results, index));
  });
  uint32_t after = TellFile(file);
  SeekFromStart(file, header);
  WriteHeader(file, log::kUninstallFileList, 0, after - body);
  WriteU32(file, writer.count());
  SeekFromStart(file, after);
}

}  // namespace

void WriteUninstallEntry(const char* uninstaller) {
  const char* product = VariantText(format::variant_table::kProductName);
  if (!product[0] || !VariantFlag(format::variant_table::kRegisterUninstall)) return;
  char key_path[kPath + 64];
  const char* parts[] = {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", product};
  if (!JoinText(key_path, sizeof key_path, parts, 2)) return;
  UniqueKey key;
  if (OpenKeyOfCode(ProductMachineRoot(), key_path, KEY_SET_VALUE, true, key.put()) != ERROR_SUCCESS)
    return;
  LogLine("Uninstall entry written", key_path);
  // These two strings are stored without their NUL (the size counts the characters
  // only), as this key has always been written; readers of REG_SZ values must not rely
  // on a stored terminator anyway.
  RegSetValueExA(key.get(), "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(product),
                 DWORD(std::strlen(product)));
  // Quoted: Windows runs the value through CreateProcess's search, which would try
  // "C:\Program.exe" first for a bare path with blanks.
  char command[kPath + 2];
  const char* quoted[] = {"\"", uninstaller, "\""};
  if (!JoinText(command, sizeof command, quoted, 3)) return;
  RegSetValueExA(key.get(), "UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                 DWORD(std::strlen(command)));
}

void AppendUninstallLog(const char* uninstaller, bool with_shortcuts,
                        const InstallResult* results) {
  UniqueFile file(OpenFileForMode(uninstaller, FileMode::kReadWrite));
  if (!file) {
    if (with_shortcuts) CreateGroupShortcuts(nullptr);
    WriteUninstallEntry(uninstaller);
    return;
  }
  WriteFileList(file.get(), results);
  if (with_shortcuts) CreateGroupShortcuts(file.get());
  WriteUninstallEntry(uninstaller);
  const Record& extras = g_package.slots[g_current.index].uninstall_extras;
  SeekFromEnd(file.get(), 0);
  if (extras.present() && extras.size) WriteToFile(file.get(), extras.bytes, extras.size);
  if (g_package.languages.present()) {
    uint16_t id = g_package.language.id;
    uint8_t language[2] = {uint8_t(id), uint8_t(id >> 8)};
    WriteHeader(file.get(), log::kInstalledLanguage, 0, sizeof language);
    WriteToFile(file.get(), language, sizeof language);
  }
  uint16_t end = log::kLogComplete | (g_startup.per_user ? log::kLogPerUser : 0) |
                 (g_startup.view64 ? log::kLogView64 : 0);
  WriteHeader(file.get(), format::kEndRecord, end, 0);
  LogLine("uninstall log written", uninstaller);
}

}  // namespace ferry::stub
