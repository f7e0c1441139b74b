#include "format/languages.h"

#include "format/byte_reader.h"
#include "format/variant_table.h"

namespace ferry::format::languages {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameCode(const char* a, const char* b) {
  for (; *a && Lower(*a) == Lower(*b); ++a, ++b) {
  }
  return *a == *b;
}

// Reads the entry at the reader's position; false when it runs past the body.
bool ReadEntry(ByteReader& r, Entry* out) {
  out->id = r.U16();
  out->charset = r.U8();
  r.U8();
  out->code = r.CString();
  out->name = r.CString();
  out->faces = r.CString();
  return r.ok();
}

size_t TextLength(const char* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Hong Kong and Macau read Traditional Chinese, Singapore Simplified: their LANGIDs
// count as Taiwan's and China's.
uint16_t ChineseScript(uint16_t id) {
  if (id == 0x0C04 || id == 0x1404) return 0x0404;
  if (id == 0x1004) return 0x0804;
  return id;
}

// 3 the same LANGID, 2 the same primary language, 1 English, else 0.
int Closeness(uint16_t language, uint16_t user_language) {
  if (language == user_language) return 3;
  if (PrimaryLanguage(language) == PrimaryLanguage(user_language)) return 2;
  return PrimaryLanguage(language) == kPrimaryEnglish ? 1 : 0;
}

}  // namespace

uint32_t LanguageCount(const uint8_t* body, size_t size) {
  return size >= 4 ? LoadU32(body) : 0;
}

bool LanguageAt(const uint8_t* body, size_t size, uint32_t index, Entry* out) {
  if (index >= LanguageCount(body, size)) return false;
  ByteReader r(body, size);
  r.U32();
  for (uint32_t i = 0; i <= index; ++i)
    if (!ReadEntry(r, out)) return false;
  return true;
}

bool LanguagesValid(const uint8_t* body, size_t size) {
  uint32_t count = LanguageCount(body, size);
  // Every entry takes 7 bytes at least: a larger count cannot fit.
  if (count == 0 || count > size / (kEntryFixedSize + 3)) return false;
  ByteReader r(body, size);
  r.U32();
  Entry entry;
  for (uint32_t i = 0; i < count; ++i) {
    if (!ReadEntry(r, &entry)) return false;
    size_t length = TextLength(entry.code);
    if (length == 0 || length > kMaxCodeLength) return false;
  }
  return true;
}

int ChooseLanguage(const uint8_t* body, size_t size, const char* requested, uint16_t user_language,
                   Entry* chosen) {
  if (!LanguagesValid(body, size)) return kInvalidList;
  bool by_code = requested && requested[0];
  user_language = ChineseScript(user_language);
  // The best match wins, the first of equal ones; the first language when none matches.
  int index = by_code ? kNotListed : 0, best = 0;
  ByteReader r(body, size);
  uint32_t count = r.U32();
  Entry e;
  for (uint32_t i = 0; i < count && ReadEntry(r, &e); ++i) {
    int score = by_code ? 4 * SameCode(e.code, requested) : Closeness(e.id, user_language);
    if (score > best || (i == 0 && !by_code)) {
      *chosen = e;
      index = int(i);
      best = score;
    }
  }
  return index;
}

bool MessagesValid(const uint8_t* body, size_t size) {
  if (size < kMessagesMinSize) return false;
  for (uint32_t g = 0; g < variant_table::kGroupCount; ++g)
    if (!variant_table::GroupInside(body, size, LoadU32(body + kMessagesGroups + 4 * g))) return false;
  return true;
}

}  // namespace ferry::format::languages
