// The tag language of message texts, as the installer reads it and the builder writes
// it: the tag rows in the order the installer tries them at each '<'. Tags are
// compared case-insensitively over their full length; a closing tag counts only while
// its row is open.
#pragma once
#include <cstdint>

namespace ferry::format::markup {

struct TagRow {
  const char* open;   // lower case
  const char* close;
};

// The rows by their place in kTags: the effects, the two rows whose opening tag takes a
// value up to its '>' (a link's target, a size in points), then the colours.
enum Row : uint32_t {
  kBold = 0,
  kItalic = 1,
  kUnderline = 2,
  kStrikeOut = 3,
  kLink = 4,      // <link=TARGET>
  kFontSize = 5,  // <fontsize=N>
  kBlack = 6,
  kWhite = 7,
  kRed = 8,
  kGreen = 9,
  kBlue = 10,
};
inline constexpr uint32_t kRowCount = kBlue + 1;

inline constexpr TagRow kTags[kRowCount] = {
    {"<b>", "</b>"},         {"<i>", "</i>"},         {"<u>", "</u>"},
    {"<s>", "</s>"},         {"<link=", "</link>"},   {"<fontsize=", "</font>"},
    {"<black>", "</black>"}, {"<white>", "</white>"}, {"<red>", "</red>"},
    {"<green>", "</green>"}, {"<blue>", "</blue>"},
};

namespace detail {
constexpr bool Same(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace detail
static_assert(detail::Same(kTags[kLink].open, "<link=") &&
              detail::Same(kTags[kFontSize].open, "<fontsize=") &&
              detail::Same(kTags[kBlack].open, "<black>") &&
              detail::Same(kTags[kBlue].open, "<blue>"));

}  // namespace ferry::format::markup
