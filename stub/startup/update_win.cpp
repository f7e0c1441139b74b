// Start-up over an installed copy of the product: finding it, refusing to replace a
// newer version, and keeping its folder.
#include <windows.h>

#include "common/run_log.h"
#include "common/state.h"
#include "common/text.h"
#include "format/setup_header.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "startup/automation.h"
#include "startup/update.h"
#include "system/installed_product.h"

namespace ferry::stub {

Scope FindInstalledCopy(Scope chosen, uint32_t options) {
  const ProductInfo* product = Product();
  if (!product || !FindInstalledProduct(product->id, InstalledSearchRoots(options))) return chosen;
  Scope followed = FollowInstalledCopy(chosen, options, g_installed.per_user);
  // Without kScopeAsk the scope comes back unchanged and nothing is logged; an "ask" package goes
  // on even when the scope is the same, so that the log names the copy.
  if (followed == chosen && !(options & format::setup_header::kScopeAsk)) return chosen;
  // kAsk is no choice yet: kUser over a machine-wide copy logs this, kAsk does not.
  if (chosen != Scope::kAsk && chosen != followed) LogLine("install scope switch ignored");
  LogLine("install scope", g_installed.per_user ? "current user, as the installed copy"
                                                : "all users, as the installed copy");
  return followed;
}

bool AcceptInstalledVersion() {
  const ProductInfo* product = Product();
  if (!g_installed.found || !product) return true;
  // Must run before the log line, which reads the comparison stored here: 0 logs a repair,
  // anything else, an allowed downgrade included, an update.
  if (SettleUpdate(*product, g_automation.allow_downgrade)) {
    LogLine(g_installed.comparison == 0 ? "repair of" : "update of", g_installed.display_version);
    return true;
  }
  char text[1024];
  FormatMessageTexts(text, sizeof text, MessageText(msg::kNewerInstalled), g_installed.display_version,
                     product->display_version);
  LogLine("error", text);
  if (!g_automation.silent && !g_package.silent_mode) ShowMessage(text, MB_ICONSTOP);
  return false;
}

void ProposeInstalledFolder() {
  // Does not look at folder_fixed, so the copy's folder is set even where it may still be changed.
  if (g_installed.found && g_installed.folder[0]) SetEveryInstallFolder(g_installed.folder);
}

}  // namespace ferry::stub
