// Start-up over an installed copy: which "Uninstall" entries are searched, the scope
// the copy decides, what is read from its entry, the version rule and the kept folder,
// and the two-version texts.
#include <gtest/gtest.h>

#include "common/text.h"
#include "format/product.h"
#include "format/setup_header.h"
#include "startup/update.h"
#include "system/installed_product.h"

namespace ferry::stub {
namespace {

namespace sh = format::setup_header;
namespace pr = format::product;

class Update : public ::testing::Test {
 protected:
  void TearDown() override { g_installed = InstalledProduct{}; }
};

TEST_F(Update, TheScopeDecidesWhichEntriesAreSearched) {
  struct Case {
    uint32_t options;
    uint32_t where;
  };
  const Case cases[] = {
      {0, kSearchMachine},
      {sh::kScopeUser, kSearchUser},
      {sh::kScopeAsk, kSearchMachine | kSearchUser},
      {sh::kScopeAsk | sh::kAskDefaultAllUsers, kSearchMachine | kSearchUser},
      {sh::kArchX64, kSearchMachine | kSearchMachine64},
      {sh::kArchArm64 | sh::kScopeAsk, kSearchMachine | kSearchMachine64 | kSearchUser},
      {sh::kArchX64 | sh::kScopeUser, kSearchUser},  // HKCU has one view
  };
  for (const Case& c : cases) EXPECT_EQ(InstalledSearchRoots(c.options), c.where) << std::hex << c.options;
}

TEST_F(Update, AnAskPackageFollowsTheInstalledCopy) {
  struct Case {
    Scope chosen;
    uint32_t options;
    bool installed_per_user;
    Scope taken;
  };
  const Case cases[] = {
      {Scope::kAsk, sh::kScopeAsk, true, Scope::kUser},
      {Scope::kAsk, sh::kScopeAsk, false, Scope::kMachine},
      {Scope::kMachine, sh::kScopeAsk, true, Scope::kUser},  // --all-users contradicts it
      {Scope::kUser, sh::kScopeAsk, false, Scope::kMachine},  // --current-user likewise
      {Scope::kRefused, sh::kScopeAsk, true, Scope::kRefused},  // both switches
      {Scope::kMachine, 0, true, Scope::kMachine},  // other Packages keep their own
      {Scope::kUser, sh::kScopeUser, false, Scope::kUser},
      {Scope::kRefused, sh::kScopeUser, true, Scope::kRefused},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FollowInstalledCopy(c.chosen, c.options, c.installed_per_user), c.taken)
        << int(c.chosen) << " " << c.options << " " << c.installed_per_user;
}

TEST_F(Update, TheEntrysValuesAreTakenApart) {
  TakeInstalledEntry("1.4.2 (build 7)", "C:\\Program Files\\Hello\\", "\"C:\\Program Files\\Hello\\Uninstall.exe\"",
                     true, false);
  EXPECT_TRUE(g_installed.found);
  EXPECT_TRUE(g_installed.per_user);
  EXPECT_FALSE(g_installed.view64);
  EXPECT_STREQ(g_installed.display_version, "1.4.2 (build 7)");
  EXPECT_EQ(g_installed.version[0], 1);
  EXPECT_EQ(g_installed.version[1], 4);
  EXPECT_EQ(g_installed.version[2], 2);
  EXPECT_STREQ(g_installed.folder, "C:\\Program Files\\Hello");
  EXPECT_STREQ(g_installed.uninstaller, "C:\\Program Files\\Hello\\Uninstall.exe");

  // Installed by an earlier Ferry: an unquoted path; a version without numbers is 0.
  TakeInstalledEntry("beta", "C:\\Hello", "C:\\Hello\\Uninstall.exe", false, true);
  EXPECT_TRUE(g_installed.view64);
  EXPECT_EQ(g_installed.version[0], 0);
  EXPECT_STREQ(g_installed.uninstaller, "C:\\Hello\\Uninstall.exe");

  TakeInstalledEntry(nullptr, nullptr, nullptr, false, false);
  EXPECT_TRUE(g_installed.found);
  EXPECT_STREQ(g_installed.folder, "");
  EXPECT_STREQ(g_installed.uninstaller, "");

  // A version longer than the field is cut; its numbers are those of what was kept.
  std::string long_version = "2.5." + std::string(100, '7');
  TakeInstalledEntry(long_version.c_str(), "C:\\", "", false, false);
  EXPECT_EQ(std::string(g_installed.display_version).size(), sizeof g_installed.display_version - 1);
  EXPECT_EQ(g_installed.version[0], 0);  // 777... is larger than 65535: no version
  EXPECT_STREQ(g_installed.folder, "C:\\");
}

TEST_F(Update, TheVersionRuleAndTheKeptFolder) {
  struct Case {
    const char* installed;
    uint16_t package[4];
    uint32_t flags;
    bool allow_switch;
    bool accepted;
    int comparison;
  };
  const Case cases[] = {
      {"1.0", {1, 1, 0, 0}, 0, false, true, 1},  // an update
      {"1.1", {1, 1, 0, 0}, 0, false, true, 0},  // a repair
      {"1.1.0.0", {1, 1, 0, 0}, 0, false, true, 0},
      {"2.0", {1, 1, 0, 0}, 0, false, false, -1},  // a downgrade, refused
      {"2.0", {1, 1, 0, 0}, 0, true, true, -1},    // ... unless --allow-downgrade
      {"2.0", {1, 1, 0, 0}, pr::kAllowDowngrade, false, true, -1},  // or the Package allows it
      {"1.10", {1, 9, 0, 0}, 0, false, false, -1},  // numbers, not texts
      {"", {1, 0, 0, 0}, 0, false, true, 1},        // no installed version: older
  };
  for (const Case& c : cases) {
    TakeInstalledEntry(c.installed, "C:\\Apps\\Hello", "", false, false);
    ProductInfo product;
    for (int i = 0; i < 4; ++i) product.version[i] = c.package[i];
    product.flags = c.flags;
    EXPECT_EQ(SettleUpdate(product, c.allow_switch), c.accepted) << c.installed;
    EXPECT_EQ(g_installed.comparison, c.comparison) << c.installed;
    EXPECT_TRUE(g_installed.folder_fixed) << c.installed;
  }
  ProductInfo movable;
  movable.flags = pr::kAllowFolderChange;
  TakeInstalledEntry("1.0", "C:\\Apps\\Hello", "", false, false);
  SettleUpdate(movable, false);
  EXPECT_FALSE(g_installed.folder_fixed);
  TakeInstalledEntry("1.0", "", "", false, false);  // no folder known: nothing to keep
  SettleUpdate(ProductInfo{}, false);
  EXPECT_FALSE(g_installed.folder_fixed);
}

TEST(MessageTexts, TwoTextsFillTheFirstTwoPlaceholders) {
  struct Case {
    const char* pattern;
    const char* expected;
  };
  const Case cases[] = {
      {"Update from %s to %s.", "Update from 1.0 to 1.1."},
      {"%s", "1.0"},
      {"%s %s %s", "1.0 1.1 %s"},
      {"100%% of %s", "100% of 1.0"},
      {"none", "none"},
  };
  for (const Case& c : cases) {
    char out[64];
    FormatMessageTexts(out, sizeof out, c.pattern, "1.0", "1.1");
    EXPECT_STREQ(out, c.expected) << c.pattern;
  }
  char out[64];
  FormatMessageTexts(out, sizeof out, "%s then %s", "%s", "x");  // a value is never read as a pattern
  EXPECT_STREQ(out, "%s then x");
}

}  // namespace
}  // namespace ferry::stub
