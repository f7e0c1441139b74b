// The languages of a Package: the Languages record (0x1449, once, before the first
// VariantTable) lists them; each Variant's VariantTable holds the texts of the first
// (the fallback), and a VariantMessages record (0x1448) after it holds each further
// language's message groups. Portable: no I/O.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::languages {

// Languages body: u32 count, then per language u16 LANGID, u8 charset, u8 0, and three
// NUL-terminated texts: the code ("de", "zh-CN"), the language's own name ("Deutsch")
// and the wizard's font faces ("Yu Gothic UI|Meiryo UI"; empty: the wizard keeps its
// font). Charset 0 with no faces leaves the font as it is.
inline constexpr uint32_t kEntryFixedSize = 4;
inline constexpr size_t kMaxCodeLength = 15;
inline constexpr char kFaceSeparator = '|';

// VariantMessages body: u16 LANGID, u16 0, then 13 u32 offsets of message groups laid
// out as a VariantTable's (u16 count, then the NUL-terminated texts), counted from the
// body's first byte; an offset of 0 keeps the VariantTable's group.
inline constexpr uint32_t kMessagesLanguage = 0;
inline constexpr uint32_t kMessagesGroups = 4;
inline constexpr uint32_t kMessagesMinSize = kMessagesGroups + 4 * 13;

// Primary language of a LANGID, and English's.
inline constexpr uint16_t PrimaryLanguage(uint16_t id) { return uint16_t(id & 0x3FF); }
inline constexpr uint16_t kPrimaryEnglish = 0x09;

struct Entry {
  uint16_t id = 0;
  uint8_t charset = 0;
  const char* code = nullptr;
  const char* name = nullptr;
  const char* faces = nullptr;
};

// The count of a Languages body, 0 when the body is too short for it.
uint32_t LanguageCount(const uint8_t* body, size_t size);

// Entry `index` of a Languages body. Returns: false when the index is not below the
// count or the entry (or an entry before it) does not lie whole inside the body.
bool LanguageAt(const uint8_t* body, size_t size, uint32_t index, Entry* out);

// True when every entry the count announces lies inside the body and has a code of
// 1 to kMaxCodeLength characters.
bool LanguagesValid(const uint8_t* body, size_t size);

// The language a run takes, as an index into the Languages body, its entry into
// *chosen: `requested` (a --language code, compared ignoring ASCII case) when not
// empty; else the entry with the user's LANGID, then one of its primary language, then
// English, then the first.
// Returns: kNotListed when `requested` names no entry; kInvalidList when the body is not
// valid (LanguagesValid).
inline constexpr int kNotListed = -1;
inline constexpr int kInvalidList = -2;
int ChooseLanguage(const uint8_t* body, size_t size, const char* requested, uint16_t user_language,
                   Entry* chosen);

// True when a VariantMessages body is at least kMessagesMinSize bytes and each of its
// groups lies inside it.
bool MessagesValid(const uint8_t* body, size_t size);

}  // namespace ferry::format::languages
