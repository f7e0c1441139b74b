// The Package's languages: each Variant's texts in every language of
// `[product] languages` (the language's message set with the product put in, then the
// vendor's overrides), the Languages record's entries, and the wizard's fonts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/messages/text_set.h"
#include "builder/model.h"

namespace ferry::builder {

// The faces the wizard tries for a language, in order, and the charset it draws with.
struct LanguageFont {
  std::string faces;  // "Yu Gothic UI|Meiryo UI|MS UI Gothic"; empty: the wizard's own
  uint8_t charset = 0;
};

// Modern style: "Segoe UI|Tahoma" for languages in Latin and Cyrillic script; classic
// keeps the wizard's face. East Asian languages take their script's fonts in both.
// With the vendor's own font (`font_given`) nothing changes.
LanguageFont FontFor(std::string_view code, Style style, bool font_given);

// "en, de, fr, ..." : the codes `[product] languages` accepts.
std::string KnownLanguageCodes();

// The default texts of message group `group` in a language: English's are
// DefaultMessages' (classic or modern wording), the others their message set's, each
// with `product` put in.
std::vector<std::string> LanguageDefaults(const messages::TextSet& set, int group,
                                          const std::string& product, Style style);

// A 64-bit product's refusal (MessageId 11.6) in the Package's first language.
std::string FirstLanguageUnsupportedText(const Model& m, const std::string& product);

// Whether the Package's first language is English.
bool EnglishFirst(const Model& m);

// Fills Model::language_list (modern Packages and Packages of several languages carry
// the Languages record) and every Variant's language_messages. Call once the Variants'
// messages are final (FinishModel does, before it builds the uninstallers' data).
void ResolveLanguages(Model& m);

}  // namespace ferry::builder
