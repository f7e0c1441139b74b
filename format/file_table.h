// The FileTable record (type 0x143A): a u32 entry count, then the entries, each
// starting where the previous one ends.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::file_table {

// Entry field offsets from the start of the entry.
inline constexpr uint32_t kSize = 0;         // u16, strings included
inline constexpr uint32_t kKind = 2;         // u16: kKindPatch, kKindUninstaller
inline constexpr uint32_t kIconIndex = 4;    // u16
inline constexpr uint32_t kPayloadOffset = 6;
inline constexpr uint32_t kStoredSize = 10;
inline constexpr uint32_t kFileSize = 14;
inline constexpr uint32_t kChecksum = 18;
inline constexpr uint32_t kFlags = 22;
inline constexpr uint32_t kDestination = 26;
inline constexpr uint32_t kBaseVariant = 30;  // u16
inline constexpr uint32_t kBaseEntry = 32;    // i32
inline constexpr uint32_t kFixedSize = 36;
inline constexpr uint32_t kVersionBlockSize = 20;  // +0 version MS, +4 LS, +16 language
inline constexpr uint32_t kFileTimesSize = 24;     // creation, last access, last write
inline constexpr uint32_t kBlockOffsetSize = 4;    // with kInBlock

// Kind bits.
inline constexpr uint16_t kKindPatch = 0x1;
inline constexpr uint16_t kKindUninstaller = 0x2;

// Flags bits.
inline constexpr uint32_t kRefuseInUse = 0x1;
inline constexpr uint32_t kCheckVersion = 0x2;
inline constexpr uint32_t kCheckLanguage = 0x4;
inline constexpr uint32_t kHasFileTimes = 0x8;
inline constexpr uint32_t kCancelDisabledAfter = 0x10;
inline constexpr uint32_t kSourceCopy = 0x20;
inline constexpr uint32_t kOnlyIfMissing = 0x40;
inline constexpr uint32_t kNotLogged = 0x80;
inline constexpr uint32_t kExternal = 0x100;
inline constexpr uint32_t kFolderEntry = 0x200;
inline constexpr uint32_t kSharedDll = 0x400;
inline constexpr uint32_t kScreenSaver = 0x800;
inline constexpr uint32_t kSelfRegister = 0x1000;
inline constexpr uint32_t kSystemMask = 0x7E000;
// The file's data lies in a solid block: payload offset and stored size are the block's
// stored item, and a u32 after the file times gives the file's offset in the block's
// decoded data.
inline constexpr uint32_t kInBlock = 0x100000;
inline constexpr uint32_t kDownload = 0x200000;
inline constexpr uint32_t kGroupShortcutAllUsers = 0x400000;
inline constexpr uint32_t kDesktopShortcutAllUsers = 0x800000;
inline constexpr uint32_t kEventMask = 0x7000000;
inline constexpr uint32_t kEventShift = 24;
inline constexpr uint32_t kEventLaunch = 4;  // the End page's launch box and View button
inline constexpr uint32_t kView = 0x8000000;
inline constexpr uint32_t kWait = 0x10000000;
inline constexpr uint32_t kDeleteAfterRun = 0x20000000;
inline constexpr uint32_t kAskBeforeRun = 0x40000000;
inline constexpr uint32_t kAfterRestart = 0x80000000;

// Destination folder codes. Code 0 keeps item 0's folders below the install folder;
// every other code takes item 0's base name only.
inline constexpr uint32_t kDestInstallFolder = 0;
inline constexpr uint32_t kDestWindows = 1;
inline constexpr uint32_t kDestSharedFiles = 2;     // where VerFindFileA puts shared files
inline constexpr uint32_t kDestFonts = 3;
inline constexpr uint32_t kDestInstallFolderBase = 4;
inline constexpr uint32_t kDestDesktop = 5;
inline constexpr uint32_t kDestCommonDesktop = 6;
inline constexpr uint32_t kDestTemporary = 7;
inline constexpr uint32_t kDestCustom = 8;          // item 9, with variables expanded
inline constexpr uint32_t kDestMax = 8;

// OsClass: the running Windows is exactly one of these bits; an entry's kSystemMask
// bits name the systems it is installed on.
inline constexpr uint32_t kOsWin95 = 0x2000;
inline constexpr uint32_t kOsWin98 = 0x4000;
inline constexpr uint32_t kOsWinMe = 0x8000;
inline constexpr uint32_t kOsNt4 = 0x10000;
inline constexpr uint32_t kOsWin2000 = 0x20000;
inline constexpr uint32_t kOsXpOrLater = 0x40000;

// Items: 0 name, 1 groups, 2 group shortcut name, 3 its arguments, 4 its icon,
// 5 desktop shortcut name, 6 its arguments, 7 its icon, 8 run arguments,
// 9 custom folder (destination code 8 only).
inline constexpr uint32_t kItemCount = 9;
inline constexpr uint32_t kItemCustomFolder = 9;

// One entry, checked against its record and with its items located.
struct FileEntry {
  const uint8_t* bytes = nullptr;  // the entry's first byte
  uint16_t size = 0;
  uint16_t kind = 0;
  uint16_t icon_index = 0;
  uint32_t payload_offset = 0;
  uint32_t stored_size = 0;
  uint32_t file_size = 0;
  uint32_t checksum = 0;
  uint32_t flags = 0;
  uint32_t destination = 0;
  uint16_t base_variant = 0;
  int32_t base_entry = 0;
  bool has_version = false;
  uint32_t version_ms = 0;
  uint32_t version_ls = 0;
  uint32_t language = 0;
  bool has_times = false;
  uint32_t times_offset = 0;  // from the entry's start; three FILETIMEs
  uint32_t block_offset = 0;  // with kInBlock: where the file starts in its block's data
  const char* items[10] = {};  // items[9] only for destination code 8
};

// Parses the entry that starts at `offset` in a FileTable of `size` bytes. Returns
// false when the entry's size field, its fixed part, its optional blocks or any of its
// items run outside the entry or the record.
bool ParseEntry(const uint8_t* table, size_t size, size_t offset, FileEntry* out);

// Walks the whole table: true when the count and every entry are inside the record.
bool TableInside(const uint8_t* table, size_t size);

}  // namespace ferry::format::file_table
