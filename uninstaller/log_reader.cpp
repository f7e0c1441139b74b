#include "uninstaller/log_reader.h"

#include <cstdlib>
#include <cstring>

#include "format/byte_reader.h"
#include "format/records.h"
#include "format/registry_view.h"
#include "format/uninstall_log.h"

namespace ferry::uninstaller {

namespace ul = format::uninstall_log;
namespace ud = format::uninstaller_data;
using format::ByteReader;

namespace {

constexpr size_t kSectionHeaderSize = 40;
constexpr uint8_t kKnownFileFlags =
    ul::kFileShared | ul::kFileFont | ul::kFileSelfRegistered | ul::kFileRefusedInUse;
constexpr size_t kMaxNameLength = 255;
constexpr size_t kMaxExtensionLength = 32;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Each part between backslashes of text[0, length) is a plain name; an empty text fails.
bool ArePlainNames(const char* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\\') continue;
    if (!IsPlainName(text + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

bool ReadCounted(ByteReader& r, Counted* out) {
  out->length = r.U16();
  out->text = reinterpret_cast<const char*>(r.Bytes(out->length));
  return r.ok() && (out->text || out->length == 0);
}

template <class T>
bool Reserve(Items<T>* items, uint32_t more) {
  uint64_t wanted = uint64_t(items->count) + more;
  if (wanted <= items->capacity) return true;
  if (wanted > 0x7FFFFFFF / sizeof(T)) return false;
  void* grown = std::realloc(items->at, size_t(wanted) * sizeof(T));
  if (!grown) return false;
  items->at = static_cast<T*>(grown);
  items->capacity = uint32_t(wanted);
  return true;
}

// One item of each list: reads it (false when the bytes run out) and says whether it
// may be used (`valid`).
bool ReadFileItem(ByteReader& r, LoggedFile* item, bool* valid) {
  if (!ReadCounted(r, &item->folder) || !ReadCounted(r, &item->name)) return false;
  item->flags = r.U8();
  // A folder entry's path ends with a backslash: its record has an empty name and names
  // the folder itself.
  bool folder_entry = item->name.length == 0 && item->flags == 0;
  *valid = IsLoggedFolder(item->folder.text, item->folder.length) &&
           (folder_entry || IsPlainName(item->name.text, item->name.length)) &&
           !(item->flags & ~kKnownFileFlags);
  return r.ok();
}

bool IsAbsoluteFolder(const Counted& folder) {
  return IsLoggedFolder(folder.text, folder.length) && folder.length > 0 && folder.text[0] != '.';
}

bool ReadShortcutItem(ByteReader& r, LoggedShortcut* item, bool* valid) {
  item->depth = r.U8();
  if (!ReadCounted(r, &item->folder) || !ReadCounted(r, &item->name)) return false;
  *valid = IsAbsoluteFolder(item->folder) && IsPlainName(item->name.text, item->name.length);
  return r.ok();
}

bool ReadKeyItem(ByteReader& r, LoggedKey* item, bool* valid) {
  item->root = r.U32();
  if (!ReadCounted(r, &item->path)) return false;
  // A first-level key is one product's own only below HKEY_CLASSES_ROOT (an extension
  // such as ".quill", a file type such as "Quill.Document"); elsewhere it is shared
  // ("Software").
  size_t separators = 0;
  for (uint16_t i = 0; i < item->path.length; ++i) separators += item->path.text[i] == '\\';
  uint32_t root = item->root & ~format::kRootView64;  // either view
  bool first_level_allowed = root == format::kRootClasses && !ud::IsSharedClassKey(item->path.text, item->path.length);
  *valid = root < ud::kRootCount && (separators >= 1 || first_level_allowed) &&
           ArePlainKeyNames(item->path.text, item->path.length);
  return r.ok();
}

bool HasControlCharacters(const Counted& text) {
  for (uint16_t i = 0; i < text.length; ++i)
    if (static_cast<unsigned char>(text.text[i]) < 32) return true;
  return false;
}

bool ReadValueItem(ByteReader& r, LoggedValue* item, bool* valid) {
  item->root = r.U32();
  if (!ReadCounted(r, &item->key) || !ReadCounted(r, &item->name)) return false;
  uint32_t root = item->root & ~format::kRootView64;  // either view
  *valid = root < ud::kRootCount && ArePlainKeyNames(item->key.text, item->key.length) &&
           !HasControlCharacters(item->name);
  return r.ok();
}

bool ReadExtensionItem(ByteReader& r, Counted* item, bool* valid) {
  if (!ReadCounted(r, item)) return false;
  *valid = item->length > 0 && item->length <= kMaxExtensionLength;
  for (uint16_t i = 0; *valid && i < item->length; ++i) {
    char c = item->text[i];
    *valid = IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
  }
  return true;
}

// A list body: a u32 count and that many items, filling the body exactly. Nothing of a
// body that does not parse is kept; items that parse but fail their checks are left out.
template <class T, class ReadItem>
bool ReadList(const uint8_t* body, size_t size, Items<T>* items, ReadItem read_item,
              UninstallLog* log) {
  ByteReader first(body, size);
  uint32_t count = first.U32();
  if (!first.ok() || count > size) return false;  // every item takes a byte at least
  T item{};
  bool valid = false;
  for (uint32_t i = 0; i < count; ++i)
    if (!read_item(first, &item, &valid)) return false;
  if (!first.ok() || first.remaining() != 0) return false;
  if (!Reserve(items, count)) {
    log->out_of_memory = true;
    return false;
  }
  ByteReader again(body, size);
  again.U32();
  for (uint32_t i = 0; i < count; ++i) {
    read_item(again, &item, &valid);
    if (valid) items->at[items->count++] = item;
    else log->damaged = true;
  }
  return true;
}

// A 4660 body: a u16 count and that many counted texts, filling the body exactly; the
// first kTextCount go into `texts`, which stays as it was when the body does not parse.
bool ParseTexts(const uint8_t* body, size_t size, Counted (&texts)[ud::kTextCount]) {
  ByteReader r(body, size);
  uint16_t count = r.U16();
  Counted read[ud::kTextCount];
  for (uint16_t i = 0; r.ok() && i < count; ++i) {
    Counted text;
    if (!ReadCounted(r, &text)) return false;
    if (i < ud::kTextCount) read[i] = text;
  }
  if (!r.ok() || r.remaining() != 0) return false;
  for (int i = 0; i < ud::kTextCount; ++i) texts[i] = read[i];
  return true;
}

bool ReadTexts(const uint8_t* body, size_t size, UninstallLog* log) {
  return ParseTexts(body, size, log->texts);
}

// 4667: u16 LANGID and a 4660 body, kept for the end of the log. Languages beyond
// kMaxLanguageTexts are left out (their users see the 4660 texts).
bool ReadLanguageTexts(const uint8_t* body, size_t size, UninstallLog* log) {
  Counted texts[ud::kTextCount];
  if (size < 2 || !ParseTexts(body + 2, size - 2, texts)) return false;
  if (log->language_text_count < kMaxLanguageTexts)
    log->language_texts[log->language_text_count++] = {format::LoadU16(body), body + 2, size - 2};
  return true;
}

bool ReadInstalledLanguage(const uint8_t* body, size_t size, UninstallLog* log) {
  if (size != 2) return false;
  log->installed_language = format::LoadU16(body);
  return true;
}

// The texts of the installed language replace the 4660 texts when the log has them.
void TakeInstalledLanguage(UninstallLog* log) {
  if (log->installed_language == 0) return;
  for (uint32_t i = 0; i < log->language_text_count; ++i) {
    const LanguageTexts& l = log->language_texts[i];
    if (l.language == log->installed_language) {
      ParseTexts(l.body, l.size, log->texts);
      return;
    }
  }
}

bool ReadValues(const uint8_t* body, size_t size, UninstallLog* log) {
  if (size != 12) return false;
  uint32_t version = format::LoadU32(body);
  if (version == 0 || version > ud::kLayoutVersion) return false;
  log->options = format::LoadU32(body + 4);
  return true;
}

// Reads one record's body into `log`; false when it cannot be read whole.
bool ReadRecord(uint16_t type, const uint8_t* body, size_t size, UninstallLog* log) {
  switch (type) {
    case ul::kUninstallerTexts: return ReadTexts(body, size, log);
    case ul::kUninstallFileList: return ReadList(body, size, &log->files, ReadFileItem, log);
    case ul::kUninstallShortcutList:
      return ReadList(body, size, &log->shortcuts, ReadShortcutItem, log);
    case ul::kExtrasRegistryKeys: return ReadList(body, size, &log->keys, ReadKeyItem, log);
    case ul::kExtrasRegistryValues:
      return ReadList(body, size, &log->values, ReadValueItem, log);
    case ul::kExtrasExtensions:
      return ReadList(body, size, &log->extensions, ReadExtensionItem, log);
    case ul::kExtrasValues: return ReadValues(body, size, log);
    case ul::kLanguageTexts: return ReadLanguageTexts(body, size, log);
    case ul::kInstalledLanguage: return ReadInstalledLanguage(body, size, log);
    default: return false;
  }
}

bool IsKnownType(uint16_t type) {
  return type == ul::kUninstallerTexts || type == ul::kUninstallFileList ||
         type == ul::kUninstallShortcutList || type == ul::kExtrasRegistryKeys ||
         type == ul::kExtrasExtensions || type == ul::kExtrasValues ||
         type == ul::kLanguageTexts || type == ul::kInstalledLanguage ||
         type == ul::kExtrasRegistryValues;
}

}  // namespace

bool ArePlainKeyNames(const char* text, size_t length) {
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && text[i] != '\\') {
      if (static_cast<unsigned char>(text[i]) < 32) return false;
      continue;
    }
    if (i == start) return false;  // an empty part: a leading, doubled or trailing backslash
    start = i + 1;
  }
  return true;
}

bool IsPlainName(const char* text, size_t length) {
  if (!text || length == 0 || length > kMaxNameLength) return false;
  bool only_dots = true;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 32) return false;
    switch (c) {
      case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return false;
      default: break;
    }
    if (c != '.' && c != ' ') only_dots = false;
  }
  // Windows drops trailing dots and blanks: "a." would name "a".
  char last = text[length - 1];
  return !only_dots && last != '.' && last != ' ';
}

bool IsLoggedFolder(const char* text, size_t length) {
  if (!text || length == 0) return false;
  if (text[0] == '.') {
    if (length == 1) return true;
    return text[1] == '\\' && ArePlainNames(text + 2, length - 2);
  }
  if (length >= 2 && IsLetter(text[0]) && text[1] == ':') {
    if (length == 2) return true;
    return text[2] == '\\' && ArePlainNames(text + 3, length - 3);
  }
  if (length > 2 && text[0] == '\\' && text[1] == '\\') {
    // \\server\share at least
    size_t separators = 0;
    for (size_t i = 2; i < length; ++i) separators += text[i] == '\\';
    return separators >= 1 && ArePlainNames(text + 2, length - 2);
  }
  return false;
}

size_t AppendedDataOffset(const uint8_t* file, size_t size) {
  if (size < 0x40 || file[0] != 'M' || file[1] != 'Z') return 0;
  uint32_t pe = format::LoadU32(file + 0x3C);
  if (!format::RangeInside(size, pe, 24)) return 0;
  if (file[pe] != 'P' || file[pe + 1] != 'E' || file[pe + 2] || file[pe + 3]) return 0;
  uint16_t sections = format::LoadU16(file + pe + 6);
  uint16_t optional_size = format::LoadU16(file + pe + 20);
  uint64_t table = uint64_t(pe) + 24 + optional_size;
  if (sections == 0 || !format::RangeInside(size, table, uint64_t(sections) * kSectionHeaderSize))
    return 0;
  uint64_t end = table + uint64_t(sections) * kSectionHeaderSize;
  for (uint16_t i = 0; i < sections; ++i) {
    const uint8_t* section = file + table + i * kSectionHeaderSize;
    uint32_t raw_size = format::LoadU32(section + 16);
    uint32_t raw_offset = format::LoadU32(section + 20);
    if (raw_size == 0) continue;
    if (!format::RangeInside(size, raw_offset, raw_size)) return 0;
    if (uint64_t(raw_offset) + raw_size > end) end = uint64_t(raw_offset) + raw_size;
  }
  return size_t(end);
}

namespace {

void ReadRecords(const uint8_t* file, size_t size, size_t offset, UninstallLog* log) {
  size_t pos = offset;
  if (pos == 0 || pos > size) {
    log->damaged = true;
    return;
  }
  while (pos < size) {
    if (!format::RangeInside(size, pos, format::kRecordHeaderSize)) break;
    format::RecordHeader header = format::ParseRecordHeader(file + pos);
    pos += format::kRecordHeaderSize;
    if (header.type == format::kEndRecord) {
      log->end = (header.flags & ul::kLogComplete) ? LogEnd::kComplete : LogEnd::kOpen;
      log->per_user = (header.flags & ul::kLogPerUser) != 0;
      log->view64 = (header.flags & ul::kLogView64) != 0;
      // Nothing follows the end record; bytes after it are none of the log's.
      if (header.size != 0 || pos != size) log->damaged = true;
      return;
    }
    if (!IsKnownType(header.type) || !format::RangeInside(size, pos, header.size)) {
      log->damaged = true;
      return;
    }
    if (!ReadRecord(header.type, file + pos, header.size, log)) log->damaged = true;
    pos += header.size;
  }
  // The file ends without an end record: whole records are kept (an installation that
  // stopped); a header cut short is damage.
  if (pos != size) log->damaged = true;
}

}  // namespace

void ReadUninstallLog(const uint8_t* file, size_t size, size_t offset, UninstallLog* log) {
  ReadRecords(file, size, offset, log);
  TakeInstalledLanguage(log);
}

void FreeLog(UninstallLog* log) {
  std::free(log->files.at);
  std::free(log->shortcuts.at);
  std::free(log->keys.at);
  std::free(log->values.at);
  std::free(log->extensions.at);
  log->files = {};
  log->shortcuts = {};
  log->keys = {};
  log->values = {};
  log->extensions = {};
}

}  // namespace ferry::uninstaller
