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

inline constexpr uint32_t kRowCount = 11;
inline constexpr TagRow kTags[kRowCount] = {
    {"<b>", "</b>"},         {"<i>", "</i>"},         {"<u>", "</u>"},
    {"<s>", "</s>"},         {"<link=", "</link>"},   {"<fontsize=", "</font>"},
    {"<black>", "</black>"}, {"<white>", "</white>"}, {"<red>", "</red>"},
    {"<green>", "</green>"}, {"<blue>", "</blue>"},
};

}  // namespace ferry::format::markup
