// The uninstall log that the installer appends to the uninstaller file: 8-byte record
// headers (the package record framing, never compressed), counted strings (u16 length,
// no terminator), the file list record and the end record whose flags mark the log
// complete. Writers fill caller buffers (the stub has no heap containers); the reader
// walks a finished file. Portable: no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

#include "format/records.h"

namespace ferry::format::uninstall_log {

enum LogRecordType : uint16_t {
  kUninstallerTexts = 0x1234,      // 4660, from the uninstaller entry's own data
  kUninstallFileList = 0x1235,     // 4661
  kUninstallShortcutList = 0x1236, // 4662
  kExtrasRegistryKeys = 0x1237,    // 4663, from UninstallExtras
  kExtrasExtensions = 0x1239,      // 4665, from UninstallExtras
  kExtrasValues = 0x123A,          // 4666, from UninstallExtras
  // 4667, from the uninstaller entry's own data, one per further language of the
  // Package: u16 LANGID, then a 4660 body (the texts in that language).
  kLanguageTexts = 0x123B,
  // 4668, from the installer: u16 LANGID, the language the installation was made in.
  // The uninstaller shows the 4667 texts of that language, else the 4660 texts.
  kInstalledLanguage = 0x123C,
  // 4669, from UninstallExtras: the registry values the Variant writes (u32 count, then
  // per value a u32 root key code, the key path and the value name as counted strings).
  // Only an update's removal of the previous version reads it: a value the previous
  // version wrote that the new one no longer writes is deleted.
  kExtrasRegistryValues = 0x123D,
};

// Flags of the end record (type 0x7F7F): set once the installer has appended its log.
inline constexpr uint16_t kLogComplete = 0x0002;
// Set with kLogComplete when the installation was for the current user alone: its
// registry values went to HKEY_CURRENT_USER (HKLM to HKCU, HKCR to HKCU\Software\Classes),
// its fonts to the user's, and no SharedDLLs count was taken.
inline constexpr uint16_t kLogPerUser = 0x0004;
// Set with kLogComplete when a 64-bit product was installed: its SharedDLLs counts are in
// the 64-bit view of the registry (its keys carry their view in their root codes).
inline constexpr uint16_t kLogView64 = 0x0008;

// The end record of an uninstaller's data: a record header alone (size 0) of type
// kEndRecord with `flags`: 0 while the log is still open (the installer writes its log
// over it), kLogComplete once it is complete.
void WriteLogEnd(uint16_t flags, uint8_t out[kRecordHeaderSize]);

// Uninstall flags of a file record.
inline constexpr uint8_t kFileShared = 0x01;
inline constexpr uint8_t kFileFont = 0x02;
inline constexpr uint8_t kFileSelfRegistered = 0x04;
inline constexpr uint8_t kFileRefusedInUse = 0x08;

// Uninstall flags for a FileTable entry with `entry_flags` and destination folder code
// `destination`.
uint8_t FileRecordFlags(uint32_t entry_flags, uint32_t destination);

// True when `last8` (the last 8 bytes of an uninstaller file) is an end record header
// whose flags mark a complete log: such an uninstaller may receive another log.
bool IsCompleteLogEnd(const uint8_t last8[kRecordHeaderSize]);

// Writes `text` as a counted string (length modulo 65536, no terminator) into `out`.
// Returns the bytes written, or 0 when they do not fit in `capacity` (nothing written).
size_t WriteCountedString(uint8_t* out, size_t capacity, const char* text, size_t length);

// One file record for `path`: relative to `install_folder` (which ends with a
// backslash) when it lies below it, folder "." or ".\sub"; else the absolute folder
// without its trailing backslash. Returns the bytes written, 0 when they do not fit.
size_t WriteFileRecord(uint8_t* out, size_t capacity, const char* path,
                       const char* install_folder, uint8_t flags);

// One shortcut record of a 4662 body: `depth` (u8), `folder` (the folder holding the
// shortcut, no trailing backslash) and `name` (the shortcut's file name) as counted
// strings. Returns the bytes written, 0 when they do not fit in `capacity`.
size_t WriteShortcutRecord(uint8_t* out, size_t capacity, uint8_t depth, const char* folder,
                           const char* name);

// The longest file record WriteFileRecord can produce for paths of up to `path_limit`
// characters: two counted strings and the flags byte.
inline constexpr size_t MaxFileRecordSize(size_t path_limit) { return 2 * (2 + path_limit) + 1; }

// The longest shortcut record for a folder and a name of up to `path_limit` characters.
inline constexpr size_t MaxShortcutRecordSize(size_t path_limit) { return 1 + 2 * (2 + path_limit); }

// Walks log records one at a time, bounds-checked: each Next() yields a header and its
// body inside the buffer, or false at the end or on a record that runs past it.
class LogReader {
 public:
  LogReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Next(RecordHeader* header, const uint8_t** body);
  bool ok() const { return ok_; }
  size_t pos() const { return pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// A file record read back from a 4661 body.
struct FileRecord {
  const char* folder = nullptr;  // not terminated: use the lengths
  uint16_t folder_length = 0;
  const char* name = nullptr;
  uint16_t name_length = 0;
  uint8_t flags = 0;
};

// Reads a 4661 body: the count, then the records. Calls `visit` for each record and
// returns false when the body is malformed (count and records disagree with its size).
bool ReadFileList(const uint8_t* body, size_t size, void (*visit)(const FileRecord&, void*),
                  void* context);

}  // namespace ferry::format::uninstall_log
