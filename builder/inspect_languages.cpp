/*
 * Builds the parts of an inspection that deal with languages: a tree of the Languages record's
 * entries, and a list of language codes for each variant. Both entry points first find the
 * Languages record by scanning the package. The second then looks up each message record's id in
 * it and falls back to hex text.
 */
#include "builder/inspect_languages.h"

#include <cstdio>

#include "format/languages.h"
#include "format/records.h"

namespace ferry::builder {

namespace lang = format::languages;
using tree::Node;

namespace {

// The first match wins. The pointer refers into `p.records`, so it must not outlive the package
// view; null means there is no such record.
const RecordView* LanguagesRecord(const PackageView& p) {
  for (const RecordView& r : p.records)
    if (r.type == format::kLanguages) return &r;
  return nullptr;
}

std::string HexId(uint16_t id) {
  char text[8];
  // Six characters and the terminator, such as "0x0411", fit the eight bytes.
  std::snprintf(text, sizeof text, "0x%04X", id);
  return text;
}

// The code the Languages record gives `id`, else the id in hex.
std::string CodeOf(const RecordView* languages, uint16_t id) {
  if (languages) {
    const uint8_t* body = languages->body.data();
    size_t size = languages->body.size();
    lang::Entry e;
    // Scans until an entry matches or `LanguageAt` returns false, so no count is needed.
    for (uint32_t i = 0; lang::LanguageAt(body, size, i, &e); ++i)
      if (e.id == id) return e.code;
  }
  return HexId(id);
}

}  // namespace

Node LanguagesNode(const PackageView& p) {
  Node list = Node::Array();
  const RecordView* r = LanguagesRecord(p);
  if (!r) return list;
  const uint8_t* body = r->body.data();
  size_t size = r->body.size();
  uint32_t count = lang::LanguageCount(body, size);
  for (uint32_t i = 0; i < count; ++i) {
    lang::Entry e;
    if (!lang::LanguageAt(body, size, i, &e)) {
      Node error;
      error.Add("error", Node::Str("entry " + std::to_string(i) + " runs outside the record"));
      list.items.push_back(std::move(error));
      break;
    }
    Node n;
    n.Add("id", Node::Str(HexId(e.id)));
    n.Add("charset", Node::Num(e.charset));
    n.Add("code", Node::Str(e.code));
    n.Add("name", Node::Str(e.name));
    n.Add("faces", Node::Str(e.faces));
    list.items.push_back(std::move(n));
  }
  return list;
}

std::vector<std::vector<std::string>> VariantMessageLanguages(const PackageView& p) {
  const RecordView* languages = LanguagesRecord(p);
  std::vector<std::vector<std::string>> out;
  for (const RecordView& r : p.records) {
    // A table opens a new list and later messages join the newest one, so record order matters:
    // table, messages, messages, table gives lists of two and zero. Messages before the first
    // table are skipped.
    if (r.type == format::kVariantTable) out.emplace_back();
    if (r.type != format::kVariantMessages || out.empty()) continue;
    if (r.body.size() < lang::kMessagesMinSize) {
      out.back().push_back("(shorter than " + std::to_string(lang::kMessagesMinSize) + " bytes)");
      continue;
    }
    // Low byte first: 0x11 then 0x04 gives 0x0411.
    uint16_t id = uint16_t(r.body[lang::kMessagesLanguage] | r.body[lang::kMessagesLanguage + 1] << 8);
    out.back().push_back(CodeOf(languages, id));
  }
  return out;
}

}  // namespace ferry::builder
