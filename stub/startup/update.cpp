/*
 * Decides where to look for an installed copy, which scope then applies and whether this version
 * may replace it, working from option bits, flags and g_installed, which the search must have
 * filled before SettleUpdate reads it.
 */
#include "startup/update.h"

#include "format/product.h"
#include "format/setup_header.h"
#include "system/installed_product.h"

namespace ferry::stub {

namespace sh = format::setup_header;
namespace pr = format::product;

uint32_t InstalledSearchRoots(uint32_t options) {
  uint32_t where = 0;
  if (!(options & sh::kScopeUser)) where |= kSearchMachine;
  if (options & (sh::kScopeUser | sh::kScopeAsk)) where |= kSearchUser;
  // Tied to the machine bit: an x64 package that is per-user only gets kSearchUser alone.
  if ((where & kSearchMachine) && (options & (sh::kArchX64 | sh::kArchArm64))) where |= kSearchMachine64;
  return where;
}

Scope FollowInstalledCopy(Scope chosen, uint32_t options, bool installed_per_user) {
  if (!(options & sh::kScopeAsk) || chosen == Scope::kRefused) return chosen;
  return installed_per_user ? Scope::kUser : Scope::kMachine;
}

bool SettleUpdate(const ProductInfo& product, bool allow_downgrade) {
  InstalledProduct& installed = g_installed;
  installed.comparison = pr::CompareVersions(product.version, installed.version);
  installed.folder_fixed = installed.folder[0] != '\0' && !(product.flags & pr::kAllowFolderChange);
  return installed.comparison >= 0 || allow_downgrade || (product.flags & pr::kAllowDowngrade);
}

}  // namespace ferry::stub
