/*
 * Builds and reads the uninstall log. The record writers fill a caller's buffer and return the
 * bytes used, so records can be appended by advancing by the result; after a 0 the buffer may hold
 * part of a record. For reading, LogReader steps over the framed records and ReadFileList decodes
 * a file list body, both handing out pointers into the caller's buffer.
 */
#include "format/uninstall_log.h"

#include <cstring>

#include "format/byte_reader.h"
#include "format/file_table.h"

namespace ferry::format::uninstall_log {

namespace ft = file_table;

// Destination folder code of the Fonts folder.
constexpr uint32_t kDestFontsFolder = 3;

uint8_t FileRecordFlags(uint32_t entry_flags, uint32_t destination) {
  uint8_t flags = 0;
  // A file going to the install folder is not marked shared, even if its entry has the flag.
  if ((entry_flags & ft::kSharedDll) && destination != ft::kDestInstallFolder) flags |= kFileShared;
  if (destination == kDestFontsFolder) flags |= kFileFont;
  if (entry_flags & ft::kSelfRegister) flags |= kFileSelfRegistered;
  if (entry_flags & ft::kRefuseInUse) flags |= kFileRefusedInUse;
  return flags;
}

void WriteLogEnd(uint16_t flags, uint8_t out[kRecordHeaderSize]) {
  WriteRecordHeader({kEndRecord, flags, 0}, out);
}

bool IsCompleteLogEnd(const uint8_t last8[kRecordHeaderSize]) {
  RecordHeader header = ParseRecordHeader(last8);
  return header.type == kEndRecord && (header.flags & kLogComplete) != 0;
}

size_t WriteCountedString(uint8_t* out, size_t capacity, const char* text, size_t length) {
  uint16_t counted = uint16_t(length);  // the format keeps the length modulo 65536
  if (capacity < 2u + counted) return 0;
  out[0] = uint8_t(counted);
  out[1] = uint8_t(counted >> 8);
  if (counted) std::memcpy(out + 2, text, counted);
  return 2u + counted;
}

static bool StartsWithIgnoringCase(const char* text, const char* prefix, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char a = text[i], b = prefix[i];
    if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
    // A text shorter than the prefix fails at its terminator, so nothing beyond it is read.
    if (a != b || a == 0) return false;
  }
  return true;
}

size_t WriteFileRecord(uint8_t* out, size_t capacity, const char* path,
                       const char* install_folder, uint8_t flags) {
  const char* rest = path;
  bool relative = false;
  size_t folder_length = std::strlen(install_folder);
  if (StartsWithIgnoringCase(path, install_folder, folder_length)) {
    rest = path + folder_length;
    relative = true;
  }
  const char* last = std::strrchr(rest, '\\');
  const char* name = last ? last + 1 : rest;
  size_t written = 0;
  if (relative) {
    // ".", or "." + "\" + the subfolders between the install folder and the name
    size_t sub = last ? size_t(last - rest) : 0;
    size_t length = last ? 2 + sub : 1;
    if (length > 0xFFFF || capacity < 2 + length) return 0;
    out[0] = uint8_t(length);
    out[1] = uint8_t(length >> 8);
    out[2] = '.';
    if (last) {
      out[3] = '\\';
      std::memcpy(out + 4, rest, sub);
    }
    written = 2 + length;
  } else {
    // Here rest is still path. A path with no backslash gets an empty folder, which takes 2 bytes
    // and so is not mistaken for a failure.
    written = WriteCountedString(out, capacity, path, last ? size_t(last - path) : 0);
  }
  if (written == 0) return 0;
  size_t n = WriteCountedString(out + written, capacity - written, name, std::strlen(name));
  // Equality fails too, because one byte must remain for the flags.
  if (n == 0 || written + n >= capacity) return 0;
  written += n;
  out[written++] = flags;
  return written;
}

size_t WriteShortcutRecord(uint8_t* out, size_t capacity, uint8_t depth, const char* folder,
                           const char* name) {
  if (capacity < 1) return 0;
  out[0] = depth;
  size_t n = WriteCountedString(out + 1, capacity - 1, folder, std::strlen(folder));
  if (n == 0) return 0;
  size_t m = WriteCountedString(out + 1 + n, capacity - 1 - n, name, std::strlen(name));
  if (m == 0) return 0;
  return 1 + n + m;
}

// Returns false both at the end and on damage; ok() tells them apart. Once a record overruns the
// data, ok_ stays false and pos_ stays at that record's header.
bool LogReader::Next(RecordHeader* header, const uint8_t** body) {
  if (!ok_ || pos_ == size_) return false;
  if (!RangeInside(size_, pos_, kRecordHeaderSize)) return ok_ = false;
  *header = ParseRecordHeader(data_ + pos_);
  if (!RangeInside(size_, pos_ + kRecordHeaderSize, header->size)) return ok_ = false;
  *body = data_ + pos_ + kRecordHeaderSize;
  pos_ += kRecordHeaderSize + header->size;
  return true;
}

static bool ReadCounted(ByteReader& r, const char** text, uint16_t* length) {
  *length = r.U16();
  *text = reinterpret_cast<const char*>(r.Bytes(*length));
  return r.ok();
}

bool ReadFileList(const uint8_t* body, size_t size, void (*visit)(const FileRecord&, void*),
                  void* context) {
  ByteReader r(body, size);
  uint32_t count = r.U32();
  for (uint32_t i = 0; r.ok() && i < count; ++i) {
    FileRecord record;
    if (!ReadCounted(r, &record.folder, &record.folder_length)) return false;
    if (!ReadCounted(r, &record.name, &record.name_length)) return false;
    record.flags = r.U8();
    if (!r.ok()) return false;
    // Runs as records are decoded, so some may already have been visited when a later one makes
    // the result false. With a null visit the body is only checked.
    if (visit) visit(record, context);
  }
  return r.ok() && r.remaining() == 0;
}

}  // namespace ferry::format::uninstall_log
