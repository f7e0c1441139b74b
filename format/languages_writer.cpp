/*
 * Builds both bodies front to back in a ByteWriter. The message offsets come before the groups
 * they locate, so they are reserved as zeros and patched as each group starts.
 */
#include "format/languages_writer.h"

#include "format/byte_writer.h"
#include "format/languages.h"
#include "format/variant_table.h"

namespace ferry::format::languages {

std::vector<uint8_t> LanguagesBody(const std::vector<Language>& languages) {
  ByteWriter w;
  w.U32(uint32_t(languages.size()));
  for (const Language& l : languages) {
    w.U16(l.id);
    w.U8(l.charset);
    w.U8(0);
    w.CString(l.code);
    w.CString(l.name);
    w.CString(l.faces);
  }
  return w.Take();
}

std::vector<uint8_t> MessagesBody(uint16_t language, const std::array<std::vector<std::string>, 13>& groups) {
  static_assert(variant_table::kGroupCount == 13);
  ByteWriter w;
  w.U16(language);
  w.U16(0);
  w.Zeros(4 * variant_table::kGroupCount);
  for (size_t g = 0; g < groups.size(); ++g) {
    // The first group starts at 4 + 4 * 13 = 56. An empty group also gets a nonzero offset,
    // followed by a count of 0.
    w.PatchU32(kMessagesGroups + 4 * g, uint32_t(w.size()));
    w.U16(uint16_t(groups[g].size()));
    for (const std::string& text : groups[g]) w.CString(text);
  }
  return w.Take();
}

}  // namespace ferry::format::languages
