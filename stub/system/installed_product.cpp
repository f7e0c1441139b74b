/*
 * Fills the shared record of the installed copy from registry strings, turning null into empty
 * text and parsing the version from the copied text.
 */
#include "system/installed_product.h"

#include <cstring>

#include "common/command_words.h"
#include "common/text.h"
#include "format/product.h"

namespace ferry::stub {

InstalledProduct g_installed;

void TakeInstalledEntry(const char* display_version, const char* location, const char* uninstall_string,
                        bool per_user, bool view64) {
  InstalledProduct& p = g_installed;
  // The reset also clears comparison and folder_fixed, so both must be set after this call, and
  // the arguments must not point into g_installed.
  p = InstalledProduct{};
  p.found = true;
  p.per_user = per_user;
  p.view64 = view64;
  CopyText(p.display_version, sizeof p.display_version, display_version ? display_version : "");
  format::product::ParseVersion(p.display_version, p.version);
  CopyText(p.folder, sizeof p.folder, location ? location : "");
  StripTrailingBackslash(p.folder);
  const char* command = uninstall_string ? uninstall_string : "";
  if (!UnquoteWord(command, command + std::strlen(command), p.uninstaller, sizeof p.uninstaller))
    p.uninstaller[0] = '\0';  // a path cut short names another file
}

}  // namespace ferry::stub
