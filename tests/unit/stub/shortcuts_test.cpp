/*
 * Pins down the text side of creating shortcuts: splitting a semicolon-separated group list,
 * telling special groups from ordinary ones, building a group's folder path, and checking link
 * names, icon paths and saved extensions. Group names travel as pointer and length, because a name
 * inside a list has no NUL of its own. The two path builders return false when they refuse and
 * leave an empty string in the buffer. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/shortcuts.h"

using namespace ferry::stub;

namespace {

// Drains a GroupList into owned strings, copying each name by its length, since reading to a NUL
// would run on into the names after it.
std::vector<std::string> Groups(const char* list) {
  GroupList groups(list);
  std::vector<std::string> out;
  const char* name;
  size_t length;
  while (groups.Next(&name, &length)) out.emplace_back(name, length);
  return out;
}

// Each semicolon closes a name, and what follows the last one counts only if it is not empty. A
// list without text still yields one empty name, so a loop over the groups runs at least once.
TEST(GroupList, SplitsAtSemicolonsAndKeepsEmptyNamesButNotATrailingOne) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Groups("A;B"), (V{"A", "B"}));
  EXPECT_EQ(Groups("A;"), (V{"A"}));
  EXPECT_EQ(Groups(""), (V{""}));
  EXPECT_EQ(Groups(nullptr), (V{""}));
  EXPECT_EQ(Groups(";"), (V{""}));
  EXPECT_EQ(Groups("A;;B"), (V{"A", "", "B"}));
  EXPECT_EQ(Groups(";A"), (V{"", "A"}));
  EXPECT_EQ(Groups("A\\B;#Startup#;"), (V{"A\\B", "#Startup#"}));
}

TEST(GroupFolders, SpecialNamesIgnoreCaseAndHaveDepthZero) {
  struct Case {
    const char* name;
    GroupFolder kind;
    uint8_t depth;
  } cases[] = {
      {"#Start Menu#", kGroupStartMenu, 0}, {"#start menu#", kGroupStartMenu, 0},
      {"#STARTUP#", kGroupStartup, 0},      {"#Startup", kGroupPrograms, 0},
      {"#Startup#\\X", kGroupPrograms, 1},  {"", kGroupPrograms, 0},
      {"A", kGroupPrograms, 0},             {"A\\B", kGroupPrograms, 1},
      {"A\\B\\C\\", kGroupPrograms, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyGroup(c.name, std::strlen(c.name)), c.kind);
    EXPECT_EQ(GroupDepth(c.name, std::strlen(c.name)), c.depth);
  }
  // Only the given length is looked at (names are not terminated inside a list).
  EXPECT_EQ(ClassifyGroup("#Startup#;B", 9), kGroupStartup);
}

// Trailing backslashes are dropped except at a drive root, and the special kinds add nothing to
// the shell folder. A colon anywhere refuses the name, but ".." does so only as a whole path
// component.
TEST(GroupFolders, PathJoinsTheGroupBelowTheShellFolder) {
  struct Case {
    const char* shell;
    GroupFolder kind;
    const char* name;
    const char* expected;  // null: refused
  } cases[] = {
      {"C:\\Programs", kGroupPrograms, "A\\B", "C:\\Programs\\A\\B"},
      {"C:\\Programs\\", kGroupPrograms, "A", "C:\\Programs\\A"},
      {"C:\\Programs", kGroupPrograms, "A\\", "C:\\Programs\\A"},
      {"C:\\Programs\\", kGroupPrograms, "", "C:\\Programs"},
      {"C:\\", kGroupPrograms, "", "C:\\"},
      {"C:\\Start Menu", kGroupStartMenu, "#Start Menu#", "C:\\Start Menu"},
      {"C:\\Startup\\", kGroupStartup, "#startup#", "C:\\Startup"},
      // Names that would leave the program-groups folder.
      {"C:\\Programs", kGroupPrograms, "..", nullptr},
      {"C:\\Programs", kGroupPrograms, "A\\..\\..\\Windows", nullptr},
      {"C:\\Programs", kGroupPrograms, "D:\\Evil", nullptr},
      {"C:\\Programs", kGroupPrograms, "A:stream", nullptr},
      {"C:\\Programs", kGroupPrograms, "..A\\B..", "C:\\Programs\\..A\\B.."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with junk so that a refused name has to clear the buffer.
    char out[260] = "junk";
    bool ok = GroupFolderPath(out, sizeof out, c.shell, c.kind, c.name, std::strlen(c.name));
    EXPECT_EQ(ok, c.expected != nullptr);
    EXPECT_STREQ(out, c.expected ? c.expected : "");
  }
  // "C:\Programs\" is 12 characters. "Grou" makes 16 and leaves no room for the NUL, while "Gro"
  // makes 15 and fits exactly.
  char small[16];
  EXPECT_FALSE(GroupFolderPath(small, sizeof small, "C:\\Programs", kGroupPrograms, "Grou", 4));
  EXPECT_STREQ(small, "");
  EXPECT_TRUE(GroupFolderPath(small, sizeof small, "C:\\Programs", kGroupPrograms, "Gro", 3));
  EXPECT_STREQ(small, "C:\\Programs\\Gro");
}

TEST(Shortcuts, ShortcutNamesArePlainFileNames) {
  for (const char* name : {"App.lnk", "App", "..lnk", "a..b.lnk"}) EXPECT_TRUE(IsShortcutFileName(name)) << name;
  for (const char* name : {"", "..", ".", "..\\..\\x.lnk", "sub\\x.lnk", "a/b.lnk", "C:x.lnk", "x.lnk:s"}) {
    EXPECT_FALSE(IsShortcutFileName(name)) << name;
  }
  EXPECT_FALSE(IsShortcutFileName(nullptr));
}

// No icon, given as empty or null, is a success with an empty path, so callers must look at the
// text as well as the result.
TEST(Shortcuts, IconPathIsRelativeToTheInstallFolder) {
  char out[32];
  EXPECT_TRUE(IconPath(out, sizeof out, "C:\\App\\", ""));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(IconPath(out, sizeof out, "C:\\App\\", nullptr));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(IconPath(out, sizeof out, "C:\\App\\", "app.ico"));
  EXPECT_STREQ(out, "C:\\App\\app.ico");
  EXPECT_TRUE(IconPath(out, sizeof out, "C:\\App", "res\\app.ico"));
  EXPECT_STREQ(out, "C:\\App\\res\\app.ico");
  // "C:\App\app.ico" needs 15 bytes with its NUL, so 12 are refused and the path from the call
  // before is cleared.
  EXPECT_FALSE(IconPath(out, 12, "C:\\App", "app.ico"));
  EXPECT_STREQ(out, "");
}

// The path is rewritten in place with no capacity passed, so the extension may shrink or stay
// equal but not grow: ".link" can become ".pif", ".ln" cannot.
TEST(Shortcuts, SavedExtensionReplacesOnlyAnExtensionAtLeastAsLong) {
  struct Case {
    const char* link;
    const char* saved;
    const char* expected;
  } cases[] = {
      {"C:\\G\\Tool.lnk", "C:\\G\\Tool.pif", "C:\\G\\Tool.pif"},
      {"C:\\G\\Tool.link", "C:\\G\\Tool.pif", "C:\\G\\Tool.pif"},
      {"C:\\G\\Tool.ln", "C:\\G\\Tool.pif", "C:\\G\\Tool.ln"},     // would grow
      {"C:\\G\\Tool", "C:\\G\\Tool.pif", "C:\\G\\Tool"},           // no extension asked
      {"C:\\G.d\\Tool", "C:\\G.d\\Tool.pif", "C:\\G.d\\Tool"},     // a dot in a folder is none
      {"C:\\G\\Tool.lnk", "C:\\G.x\\Tool", "C:\\G\\Tool.lnk"},     // none saved
      {"C:\\G\\Tool.lnk", "C:\\G\\Tool.lnk", "C:\\G\\Tool.lnk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    // The function writes into its argument, so it needs a writable copy of the literal.
    char path[64];
    std::strcpy(path, c.link);
    AdoptSavedExtension(path, c.saved);
    EXPECT_STREQ(path, c.expected);
  }
}

}  // namespace
