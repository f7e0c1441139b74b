#include "package/languages.h"

#include "format/languages.h"
#include "package/package_state.h"

namespace ferry::stub {

namespace {

bool ChosenEntry(format::languages::Entry* entry) {
  const Record& list = g_package.languages;
  return g_package.language >= 0 &&
         format::languages::LanguageAt(list.bytes, list.size, uint32_t(g_package.language), entry);
}

}  // namespace

const char* LanguageCode() {
  format::languages::Entry entry;
  return ChosenEntry(&entry) ? entry.code : "";
}

bool LanguageFont(const char** faces, uint8_t* charset) {
  format::languages::Entry entry;
  if (!ChosenEntry(&entry)) return false;
  *faces = entry.faces;
  *charset = entry.charset;
  return true;
}

}  // namespace ferry::stub
