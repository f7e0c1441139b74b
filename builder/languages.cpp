/*
 * Layers texts for each Variant and language: the defaults come first, then what the vendor
 * changed for the first language, then what the vendor changed for that language. ResolveLanguages
 * is the entry that drives it. It calls ResolveVariant for each pair, which calls GroupTexts once
 * per message group and then picks the uninstaller texts. Index 0 of Model::languages is the first
 * language and takes its own branch throughout, because the Variant's plain messages are written
 * in it. English takes its texts from functions that know the style, while the other languages
 * read theirs from a message set.
 */
#include "builder/languages.h"

#include "builder/architecture.h"
#include "builder/product_record.h"
#include "builder/records.h"
#include "builder/texts.h"
#include "format/variant_table.h"

namespace ferry::builder {

namespace {

namespace vt = format::variant_table;
using messages::TextSet;

constexpr std::string_view kModernFaces = "Segoe UI|Tahoma";

// Charsets of GDI's LOGFONT.
constexpr uint8_t kShiftJis = 128, kHangul = 129, kGb2312 = 134, kChineseBig5 = 136;
constexpr uint8_t kTurkish = 162, kRussian = 204, kEastEurope = 238;

// A language without a row keeps the style's faces and charset 0.
struct FontRow {
  std::string_view code;
  std::string_view faces;  // empty: the style's
  uint8_t charset;
};

constexpr FontRow kFonts[] = {
    {"ja", "Yu Gothic UI|Meiryo UI|MS UI Gothic", kShiftJis},
    {"zh-CN", "Microsoft YaHei UI|Microsoft YaHei|SimSun", kGb2312},
    {"zh-TW", "Microsoft JhengHei UI|Microsoft JhengHei|PMingLiU", kChineseBig5},
    {"ko", "Malgun Gothic|Gulim", kHangul},
    {"ru", "", kRussian},
    {"uk", "", kRussian},
    {"pl", "", kEastEurope},
    {"tr", "", kTurkish},
};

// Every '@' stands for the product and there is no escape for a literal one. The inserted name is
// not scanned again, so "Install @" with the product "A@B" gives "Install A@B".
std::string WithProduct(std::string_view text, const std::string& product) {
  std::string out;
  for (char c : text) {
    if (c == '@') out += product;
    else out += c;
  }
  return out;
}

bool IsEnglish(std::string_view code) { return code == "en"; }

// Callers use the result without a null check, so an unknown code has to throw here. English needs
// a set too, since ResolveVariant reads its language id from it.
const TextSet& SetOf(const std::string& code) {
  const TextSet* set = messages::FindTextSet(code);
  if (!set) throw std::logic_error("no message set for '" + code + "'");
  return *set;
}

// Text 11.6 in a language.
std::string UnsupportedIn(const std::string& code, const std::string& product, Style style) {
  if (IsEnglish(code)) return UnsupportedSystemText(product, style);
  return WithProduct(SetOf(code).unsupported_system, product);
}

// Setting index 5 in a list of two texts makes it six long, with 2 to 4 empty. The index must come
// from a number that is not negative, or the conversion to size_t asks for a huge list.
void Put(std::vector<std::string>& texts, size_t index, const std::string& text) {
  if (index >= texts.size()) texts.resize(index + 1);
  texts[index] = text;
}

// A further language takes from the overrides of the first language what no translation
// can replace: an emptied text (which hides a control or skips a question) and a text
// its own set leaves empty (the information or licence text, a caption that asks for a
// restart). A reworded default keeps the language's own wording.
void TakeFirstLanguageOverrides(const MessageOverrides& first, int group,
                                std::vector<std::string>& texts) {
  for (const auto& [id, text] : first) {
    if (id.first != group) continue;
    size_t index = size_t(id.second);
    bool set_has_text = index < texts.size() && !texts[index].empty();
    if (text.empty() || !set_has_text) Put(texts, index, text);
  }
}

// Unlike TakeFirstLanguageOverrides this replaces without a condition, so an empty override does
// empty the text.
void ApplyOverrides(const MessageOverrides& overrides, int group, std::vector<std::string>& texts) {
  for (const auto& [id, text] : overrides)
    if (id.first == group) Put(texts, size_t(id.second), text);
}

std::vector<std::string> GroupTexts(const Model& m, const Variant& v, size_t language, int group) {
  const std::string& code = m.languages[language];
  const MessageOverrides none;
  auto own = v.language_overrides.find(code);
  const MessageOverrides& overrides = own != v.language_overrides.end() ? own->second : none;
  std::vector<std::string> texts;
  // The update texts only where the installer may find an installed copy.
  if (uint32_t(group) == vt::kGroupUpdate && !CarriesProductRecord(m)) {
    // The list starts empty here, so TakeFirstLanguageOverrides finds no text of the language's
    // own and copies each of the first language's overrides. Without overrides the group stays
    // empty.
    language == 0 ? ApplyOverrides(v.messages, group, texts) : TakeFirstLanguageOverrides(v.messages, group, texts);
    ApplyOverrides(overrides, group, texts);
    return texts;
  }
  if (language == 0) {
    texts = IsEnglish(code) ? VariantMessages(v, group, m.product, m.setup.style)
                            : LanguageDefaults(SetOf(code), group, m.product, m.setup.style);
    if (!IsEnglish(code)) {
      // Dropping comes before the overrides, so a text the vendor wrote for a dropped entry is put
      // back.
      if (uint32_t(group) == vt::kPageEnd) DropUnusedEndTexts(v, texts);
      ApplyOverrides(v.messages, group, texts);
    }
  } else {
    texts = LanguageDefaults(SetOf(code), group, m.product, m.setup.style);
    if (uint32_t(group) == vt::kPageEnd) DropUnusedEndTexts(v, texts);
    // Put in before the first language's overrides are looked at: the entry then has a text in
    // this language, and a refusal the vendor merely reworded in the first language does not
    // displace it.
    const auto refusal = vt::message::kUnsupportedSystem;
    if (Is64Bit(m.architecture) && uint32_t(group) == refusal.group)
      Put(texts, refusal.index, UnsupportedIn(code, v.product_name, m.setup.style));
    TakeFirstLanguageOverrides(v.messages, group, texts);
  }
  // Last, so the language's own overrides win over all the layers above, even over a text the
  // first language emptied.
  ApplyOverrides(overrides, group, texts);
  return texts;
}

// A further language's: its set's, without the vendor's texts (which are the first
// language's).
std::array<std::string, 6> UninstallerTextsIn(const Variant& v, const std::string& code, Style style) {
  if (IsEnglish(code)) return DefaultUninstallerTexts(v.product_name, style);
  std::array<std::string, 6> texts;
  const TextSet& set = SetOf(code);
  for (size_t i = 0; i < texts.size(); ++i) texts[i] = WithProduct(set.uninstaller[i], v.product_name);
  return texts;
}

LanguageMessages ResolveVariant(const Model& m, const Variant& v, size_t language) {
  const std::string& code = m.languages[language];
  LanguageMessages out;
  out.code = code;
  out.language_id = SetOf(code).language_id;
  for (int g = 0; g < kMessageGroupCount; ++g) out.groups[size_t(g)] = GroupTexts(m, v, language, g);
  if (language == 0 && IsEnglish(code)) {
    out.uninstaller = UninstallerTexts(v, m.setup.style);
  } else {
    // An empty uninstaller text from the vendor means the default stays, whereas an empty message
    // override clears the message.
    out.uninstaller = UninstallerTextsIn(v, code, m.setup.style);
    // The vendor's uninstaller texts are written in the first language.
    if (language == 0 && v.uninstaller)
      for (size_t i = 0; i < out.uninstaller.size(); ++i)
        if (!v.uninstaller->texts[i].empty()) out.uninstaller[i] = v.uninstaller->texts[i];
  }
  return out;
}

}  // namespace

LanguageFont FontFor(std::string_view code, Style style, bool font_given) {
  if (font_given) return {};
  LanguageFont font;
  if (style == Style::kModern) font.faces = kModernFaces;
  // In modern style "ru" keeps "Segoe UI|Tahoma" and gets charset 204; in classic style its faces
  // stay empty and only the charset changes. "ja" replaces the faces in both styles.
  for (const FontRow& row : kFonts) {
    if (row.code != code) continue;
    if (!row.faces.empty()) font.faces = row.faces;
    font.charset = row.charset;
  }
  return font;
}

std::string KnownLanguageCodes() {
  std::string list;
  for (const TextSet* set : messages::AllTextSets()) {
    if (!list.empty()) list += ", ";
    list += set->code;
  }
  return list;
}

std::vector<std::string> LanguageDefaults(const TextSet& set, int group, const std::string& product,
                                          Style style) {
  if (IsEnglish(set.code)) return DefaultMessages(group, product, style);
  std::vector<std::string> texts;
  // A group out of range gives an empty list instead of indexing past the set's groups.
  if (group < 0 || group >= kMessageGroupCount) return texts;
  for (std::string_view text : set.groups[size_t(group)]) texts.push_back(WithProduct(text, product));
  return texts;
}

// An empty language list counts as English, the same fallback FirstLanguageUnsupportedText uses.
bool EnglishFirst(const Model& m) { return m.languages.empty() || IsEnglish(m.languages.front()); }

std::string FirstLanguageUnsupportedText(const Model& m, const std::string& product) {
  return UnsupportedIn(m.languages.empty() ? "en" : m.languages.front(), product, m.setup.style);
}

// Both results are cleared first, so a second call rebuilds them instead of appending.
void ResolveLanguages(Model& m) {
  m.language_list.clear();
  if (m.languages.size() > 1 || m.setup.style == Style::kModern) {
    for (const std::string& code : m.languages) {
      const TextSet& set = SetOf(code);
      LanguageFont font = FontFor(code, m.setup.style, m.setup.font_given);
      m.language_list.push_back({set.language_id, font.charset, code, std::string(set.name), font.faces});
    }
  }
  // Filled even when language_list stays empty, as for a classic Package in one language. Entry i
  // belongs to m.languages[i], so the order must be kept.
  for (Variant& v : m.variants) {
    v.language_messages.clear();
    for (size_t i = 0; i < m.languages.size(); ++i) v.language_messages.push_back(ResolveVariant(m, v, i));
  }
}

}  // namespace ferry::builder
