/*
 * Hands out the language chosen during loading; whether a Languages record is present decides if
 * g_package.language counts at all.
 */
#include "package/languages.h"

#include "package/package_state.h"

namespace ferry::stub {

const char* LanguageCode() { return g_package.languages.present() ? g_package.language.code : ""; }

bool LanguageFont(const char** faces, uint8_t* charset) {
  if (!g_package.languages.present()) return false;
  *faces = g_package.language.faces;
  *charset = g_package.language.charset;
  return true;
}

}  // namespace ferry::stub
