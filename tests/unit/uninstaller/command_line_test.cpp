/*
 * Hands complete command lines to ParseCommandLine and compares its result and the parsed fields
 * with a table, then checks the path helpers on literal paths. Fields are compared only where
 * parsing is expected to succeed, and each table row parses into a new CommandLine, so nothing
 * carries over from the row before. The helpers join a logged folder and name, shorten a path to
 * its parent, and test whether one path lies within another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "uninstaller/command_line.h"
#include "uninstaller/paths.h"

using namespace ferry::uninstaller;

// Switches match as whole words in either case, so /XY does not mean /X, and unknown words are
// skipped. A known switch in the wrong form, such as --silent=1 or --log without a path, fails the
// whole line. /ORIGIN= takes the unquoted rest of the line, spaces included, and drops trailing
// blanks.
TEST(UninstallerCommandLine, SilentSwitchAndOrigin) {
  struct Case {
    const char* line;
    bool ok;
    bool silent;
    const char* origin;
    const char* log = "";
  } cases[] = {
      {"Uninstall.exe", true, false, ""},
      {"\"C:\\Program Files\\Hello\\Uninstall.exe\" /X", true, true, ""},
      {"Uninstall.exe /x", true, true, ""},
      {"Uninstall.exe /XY", true, false, ""},
      {"\"C:\\Temp\\fu1.tmp\" /X /ORIGIN=C:\\Program Files\\Hello\\Uninstall.exe  ", true, true,
       "C:\\Program Files\\Hello\\Uninstall.exe"},
      {"fu1.tmp /origin=C:\\a.exe", true, false, "C:\\a.exe"},
      {"fu1.tmp /ORIGIN=", false, false, ""},
      {"\"unterminated", true, false, ""},
      {"Uninstall.exe --silent", true, true, ""},
      {"Uninstall.exe --SILENT --log=C:\\u.log", true, true, "", "C:\\u.log"},
      {"Uninstall.exe --log=\"C:\\a b\\-u.log\" /X", true, true, "", "C:\\a b\\-u.log"},
      {"\"C:\\T\\fu1.tmp\" /X --log=\"C:\\a b\\u.log\" /ORIGIN=C:\\P\\Uninstall.exe", true, true,
       "C:\\P\\Uninstall.exe", "C:\\a b\\u.log"},
      {"Uninstall.exe --silent=1", false, false, ""},
      {"Uninstall.exe --log=", false, false, ""},
      {"Uninstall.exe --log", false, false, ""},
      {"Uninstall.exe --other /X", true, true, ""},
      // A log path never reaches the copy's /ORIGIN: the copy gets it quoted, as one word.
      {"fu1.tmp --log=\"C:\\a /ORIGIN=C:\\b\" /ORIGIN=C:\\P\\U.exe", true, false, "C:\\P\\U.exe",
       "C:\\a /ORIGIN=C:\\b"},
  };
  for (const Case& c : cases) {
    CommandLine parsed;
    EXPECT_EQ(ParseCommandLine(c.line, &parsed), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_EQ(parsed.silent, c.silent) << c.line;
    EXPECT_STREQ(parsed.origin, c.origin) << c.line;
    EXPECT_STREQ(parsed.log, c.log) << c.line;
  }
  CommandLine parsed;
  // The path has 303 characters and must be refused, not cut, because a shortened path would name
  // another file.
  std::string long_origin = "u.exe /ORIGIN=C:\\" + std::string(300, 'a');
  EXPECT_FALSE(ParseCommandLine(long_origin.c_str(), &parsed));
  std::string long_log = "u.exe --log=C:\\" + std::string(300, 'a');
  EXPECT_FALSE(ParseCommandLine(long_log.c_str(), &parsed));
}

// An update's installer names the previous version's log and uninstaller, both or none.
TEST(UninstallerCommandLine, RemovalOfAPreviousVersion) {
  // An empty path fails like a missing switch, and the pair is also refused together with /ORIGIN.
  struct Case {
    const char* line;
    bool ok;
    const char* previous = "";
    const char* uninstaller = "";
  } cases[] = {
      {"U.exe /X --remove-previous=\"C:\\T\\p 1.tmp\" --previous-uninstaller=\"C:\\P\\U.exe\"", true,
       "C:\\T\\p 1.tmp", "C:\\P\\U.exe"},
      {"U.exe /X --remove-previous=C:\\p.tmp", false},
      {"U.exe /X --previous-uninstaller=C:\\U.exe", false},
      {"U.exe --remove-previous= --previous-uninstaller=C:\\U.exe", false},
      {"fu1.tmp --remove-previous=C:\\p --previous-uninstaller=C:\\U.exe /ORIGIN=C:\\U.exe", false},
  };
  for (const Case& c : cases) {
    CommandLine parsed;
    EXPECT_EQ(ParseCommandLine(c.line, &parsed), c.ok) << c.line;
    if (!c.ok) continue;
    EXPECT_STREQ(parsed.remove_previous, c.previous) << c.line;
    EXPECT_STREQ(parsed.previous_uninstaller, c.uninstaller) << c.line;
  }
  // Paths as long as any other fit whole after their switch's name.
  CommandLine parsed;
  // 253 characters fit a 260-byte path buffer, but with the 18 characters of --remove-previous= in
  // front the word has 271, so a limit on the whole word would wrongly refuse it.
  std::string path = "C:\\" + std::string(250, 'a');
  std::string line = "U.exe --remove-previous=\"" + path + "\" --previous-uninstaller=\"" + path + "\"";
  ASSERT_TRUE(ParseCommandLine(line.c_str(), &parsed));
  EXPECT_EQ(parsed.remove_previous, path);
}

TEST(UninstallerPaths, LoggedFoldersResolveAgainstTheInstallFolder) {
  char out[260];
  auto counted = [](const char* s) { return Counted{s, uint16_t(std::strlen(s))}; };
  ASSERT_TRUE(LoggedItemPath("C:\\P\\Hello", counted("."), counted("a.exe"), out, sizeof out));
  EXPECT_STREQ(out, "C:\\P\\Hello\\a.exe");
  ASSERT_TRUE(LoggedItemPath("C:\\P\\Hello", counted(".\\d\\e"), counted("a"), out, sizeof out));
  EXPECT_STREQ(out, "C:\\P\\Hello\\d\\e\\a");
  ASSERT_TRUE(LoggedItemPath("C:\\P\\Hello", counted("D:\\x"), counted("a"), out, sizeof out));
  EXPECT_STREQ(out, "D:\\x\\a");
  // The result C:\P\Hello\a has 12 characters, so 12 bytes leave no room for the terminator and 13
  // fit exactly.
  EXPECT_FALSE(LoggedItemPath("C:\\P\\Hello", counted("."), counted("a"), out, 12));
  EXPECT_TRUE(LoggedItemPath("C:\\P\\Hello", counted("."), counted("a"), out, 13));

  char path[] = "C:\\a\\b";
  EXPECT_TRUE(ToParentFolder(path));
  EXPECT_STREQ(path, "C:\\a");
  EXPECT_FALSE(ToParentFolder(path));  // never the drive itself
  // The share itself is the root of a network path; a refused call leaves the text unchanged.
  char share[] = "\\\\srv\\share\\x";
  EXPECT_TRUE(ToParentFolder(share));
  EXPECT_FALSE(ToParentFolder(share));
  EXPECT_STREQ(share, "\\\\srv\\share");

  // Case is ignored and a folder lies within itself, but a shared prefix must end at a separator:
  // Hello2 is not inside Hello.
  EXPECT_TRUE(IsWithinFolder("C:\\P\\Hello", "c:\\p\\hello"));
  EXPECT_TRUE(IsWithinFolder("C:\\P\\Hello\\x", "C:\\P\\Hello"));
  EXPECT_FALSE(IsWithinFolder("C:\\P\\Hello2", "C:\\P\\Hello"));
  EXPECT_FALSE(IsWithinFolder("C:\\P", "C:\\P\\Hello"));
}
