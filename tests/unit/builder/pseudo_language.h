// A language of the tests' own: English with marked words, under Windows' pseudo-locale
// (qps-ploc, LANGID 0x0501), so that a test can tell which language a text came from
// whatever sets the builder ships.
#pragma once
#include "builder/messages/text_set.h"

namespace ferry::builder::testing {

inline const messages::TextSet& PseudoLanguage() {
  static const messages::TextSet set = [] {
    messages::TextSet s = messages::English();
    s.code = "qps-ploc";
    s.language_id = 0x0501;
    s.name = "Pseudo";
    s.groups[0][0] = "[Welcome]";
    s.groups[0][1] = "[Welcome to @]";
    s.groups[7][14] = "[Exit Setup?]";
    s.groups[8][1] = "[Next >]";
    s.uninstaller[0] = "[@ Uninstall]";
    s.uninstaller[1] = "[Remove @?]";
    s.unsupported_system = "[@ needs %s]";
    return s;
  }();
  messages::AddTextSetForTesting(&set);
  return set;
}

}  // namespace ferry::builder::testing
