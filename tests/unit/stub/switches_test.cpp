/*
 * Checks how the installer's command line is read in two passes. TakeAutomationSwitches goes first
 * and edits the line in place, blanking the "--" words it knows and storing their values;
 * ParseCommandLine then reads the one-letter switches from what is left. The order matters because
 * a folder or log value may hold '-' and '/', which the second parser would take for switches. One
 * table of classic lines serves twice, alone and after the first pass, to show that the first pass
 * leaves such lines untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "startup/automation.h"
#include "startup/switches.h"

using ferry::stub::ParseCommandLine;
using ferry::stub::Switches;

namespace {
// The defaults are the result of an empty command line, so a case names only what it changes. Note
// that launch starts true and /N turns it off.
struct Expect {
  bool a = false;
  int b = 0;
  bool del = false;
  bool launch = true;
  bool r = false;
  bool v = false;
  const char* s = "";
};

struct Case {
  const char* line;
  Expect want;
};

// A word that is no switch ends the reading, so "/V foo /A" sets only v, while an unknown switch
// such as /Q is skipped. /B takes at most two digits, so /B123 gives 12, and a later /B without
// digits sets it back to 0. /DEL matches as a prefix, but /R must not be followed by letters. An
// unquoted /S path ends at a space and not at a slash; a quoted one ends at the closing quote or
// the end of the line.
const Case kCases[] = {
    {nullptr, {}},
    {"", {}},
    {"   ", {}},
    {"/A", {.a = true}},
    {"-a", {.a = true}},
    {"/A/N", {.a = true, .launch = false}},
    {"/B", {}},
    {"/B0", {}},
    {"/Bx", {}},
    {"/B7", {.b = 7}},
    {"/B12", {.b = 12}},
    {"/B123", {.b = 12}},
    {"/B5 /B", {}},
    {"/DEL", {.del = true}},
    {"/del", {.del = true}},
    {"/DELETE", {.del = true}},
    {"/DX", {}},
    {"/D", {}},
    {"/N", {.launch = false}},
    {"/R", {.r = true}},
    {"/R /V", {.r = true, .v = true}},
    {"/Rfoo", {}},
    {"/RX /V", {.v = true}},
    {"/V", {.v = true}},
    {"/Q /V", {.v = true}},
    {"foo /V", {}},
    {"/V foo /A", {.v = true}},
    {"/S\"C:\\My Files\\setup.exe\" /V", {.v = true, .s = "C:\\My Files\\setup.exe"}},
    {"/S \"C:\\a b\\x.exe\"", {.s = "C:\\a b\\x.exe"}},
    {"/SC:\\My Files\\setup.exe /V", {.s = "C:\\My"}},
    {"/S\"C:\\unterminated", {.s = "C:\\unterminated"}},
    {"/SC:\\x.exe/V", {.s = "C:\\x.exe/V"}},
    {"  /a   /v  ", {.a = true, .v = true}},
    {"/", {}},
};
}  // namespace

TEST(Switches, TableOfCommandLines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    Switches s;
    ParseCommandLine(c.line, &s);
    EXPECT_EQ(s.skip_if_installed, c.want.a);
    EXPECT_EQ(s.post_restart_variant, c.want.b);
    EXPECT_EQ(s.delete_self, c.want.del);
    EXPECT_EQ(s.launch_choice, c.want.launch);
    EXPECT_EQ(s.continue_on_data_errors, c.want.r);
    EXPECT_EQ(s.show_wizard, c.want.v);
    EXPECT_STREQ(s.source_path, c.want.s);
  }
}

// Only 259 characters are stored, but all 400 must be consumed: a leftover run of 'p' would be a
// non-switch word and would hide the switch after it.
TEST(Switches, SourcePathIsCutAtItsBuffer) {
  std::string long_path(400, 'p');
  Switches s;
  ParseCommandLine(("/S" + long_path + " /V").c_str(), &s);
  EXPECT_EQ(std::string(s.source_path), std::string(259, 'p'));
  EXPECT_TRUE(s.show_wizard);
  Switches quoted;
  ParseCommandLine(("/S\"" + long_path + "\" /N").c_str(), &quoted);
  EXPECT_EQ(std::string(quoted.source_path).size(), 259u);
  EXPECT_FALSE(quoted.launch_choice);
}

// The automation switches are taken out first; what is left goes to ParseCommandLine,
// whose reading of its own switches must stay exactly as in the table above.
namespace {

using ferry::stub::AutomationSwitches;
using ferry::stub::TakeAutomationSwitches;

struct Both {
  Switches classic;
  AutomationSwitches automation;
  std::string left;  // the command line after the automation switches were taken out
};

// Runs the passes in their required order. The first needs a writable buffer, and since the string
// keeps its length, words are taken out by writing spaces over them. The line must not be null.
Both ParseBoth(const char* line) {
  Both both;
  std::string copy = line;
  TakeAutomationSwitches(copy.data(), &both.automation);
  ParseCommandLine(copy.c_str(), &both.classic);
  both.left = copy;
  return both;
}

}  // namespace

TEST(Switches, EveryClassicCaseReadsTheSameAfterTheAutomationSwitchesAreTaken) {
  for (const Case& c : kCases) {
    // ParseBoth copies the line into a std::string, which cannot be built from null.
    if (!c.line) continue;
    SCOPED_TRACE(c.line);
    Both both = ParseBoth(c.line);
    // The reference is a run of the classic parser alone, so a difference here comes from the
    // first pass and not from a wrong table entry.
    Switches alone;
    ParseCommandLine(c.line, &alone);
    EXPECT_EQ(both.left, c.line);  // none of them is an automation switch
    EXPECT_FALSE(both.automation.given);
    EXPECT_EQ(both.classic.skip_if_installed, alone.skip_if_installed);
    EXPECT_EQ(both.classic.post_restart_variant, alone.post_restart_variant);
    EXPECT_EQ(both.classic.delete_self, alone.delete_self);
    EXPECT_EQ(both.classic.launch_choice, alone.launch_choice);
    EXPECT_EQ(both.classic.continue_on_data_errors, alone.continue_on_data_errors);
    EXPECT_EQ(both.classic.show_wizard, alone.show_wizard);
    EXPECT_STREQ(both.classic.source_path, alone.source_path);
  }
}

TEST(Switches, MixedCommandLines) {
  // Of the classic switches only a, launch, v and s are compared in this test. The trailing
  // members have defaults, so a case stops at the last one it sets.
  struct Mixed {
    const char* line;
    Expect classic;
    bool silent = false;
    const char* folder = "";
    const char* log = "";
  };
  // In the last case the first pass leaves /S, a run of spaces and the package path. /S skips the
  // spaces and reads C:\pkg.exe; without the first pass it would have taken the --dir word as its
  // path.
  const Mixed cases[] = {
      {"--silent /V", {.v = true}, true},
      {"/N --silent", {.launch = false}, true},
      {"--SILENT", {}, true},
      // Values keep their '-' and '/': none of them reaches the classic parser.
      {"--dir=C:\\My-App/A /N", {.launch = false}, false, "C:\\My-App/A"},
      {"--log=C:/logs/-x.log /V", {.v = true}, false, "", "C:/logs/-x.log"},
      {"--dir=\"C:\\Program Files\\My -App\" /A", {.a = true}, false,
       "C:\\Program Files\\My -App"},
      {"\"--dir=C:\\Program Files\\X /V\" /N", {.launch = false}, false,
       "C:\\Program Files\\X /V"},
      // An unquoted value ends at the first space; the next word ends the classic switches.
      {"--dir=C:\\Program Files\\X /V", {}, false, "C:\\Program"},
      // Only a word of its own is an automation switch.
      {"/A--silent", {.a = true}},
      {"/S\"C:\\a --silent b\" /V", {.v = true, .s = "C:\\a --silent b"}},
      // Words after the first non-switch word are still taken out.
      {"foo --silent /V", {}, true},
      // Unknown "--" words stay and are skipped as before, with what follows them.
      {"--quiet /V", {.v = true}},
      {"--quiet/A", {.a = true}},
      // Taken out before /S reads its path.
      {"/S --dir=D:\\x C:\\pkg.exe", {.s = "C:\\pkg.exe"}, false, "D:\\x"},
  };
  for (const Mixed& c : cases) {
    SCOPED_TRACE(c.line);
    Both both = ParseBoth(c.line);
    // An unknown word such as --quiet is left in the line and is not an error; bad is for known
    // switches with unusable values.
    EXPECT_FALSE(both.automation.bad);
    EXPECT_EQ(both.automation.silent, c.silent);
    EXPECT_STREQ(both.automation.folder, c.folder);
    EXPECT_STREQ(both.automation.log, c.log);
    EXPECT_EQ(both.classic.skip_if_installed, c.classic.a);
    EXPECT_EQ(both.classic.launch_choice, c.classic.launch);
    EXPECT_EQ(both.classic.show_wizard, c.classic.v);
    EXPECT_STREQ(both.classic.source_path, c.classic.s);
  }
}

TEST(Switches, AutomationValues) {
  Both all = ParseBoth(
      "--no-restart --variant=2 --restart-exit-code=3010 --cancel-exit-code=1602 --dir=C:\\a "
      "--dir=C:\\b --help");
  EXPECT_TRUE(all.automation.given);
  EXPECT_FALSE(all.automation.bad);
  EXPECT_TRUE(all.automation.no_restart);
  EXPECT_TRUE(all.automation.help);
  EXPECT_FALSE(all.automation.silent);
  EXPECT_EQ(all.automation.variant, 2);
  EXPECT_TRUE(all.automation.restart_code_given);
  EXPECT_EQ(all.automation.restart_exit_code, 3010);
  EXPECT_EQ(all.automation.cancel_exit_code, 1602);
  EXPECT_STREQ(all.automation.folder, "C:\\b");  // the later one
  EXPECT_FALSE(all.automation.all_users);
  EXPECT_TRUE(ParseBoth("--all-users").automation.all_users);
  EXPECT_TRUE(ParseBoth("/V --Current-User").automation.current_user);
  // Each word was overwritten with spaces, so the classic parser sees a blank line.
  EXPECT_EQ(all.left.find_first_not_of(' '), std::string::npos);

  Both none = ParseBoth("/V");
  // Exit codes may use the whole signed 32-bit range, so no number is free to mean "not given";
  // the restart code therefore has its own flag.
  EXPECT_FALSE(none.automation.restart_code_given);
  EXPECT_EQ(none.automation.cancel_exit_code, 0);
  EXPECT_EQ(none.automation.variant, 0);

  // /? asks for help although it has the classic slash, and the switches after it are still read.
  EXPECT_TRUE(ParseBoth("/?").automation.help);
  EXPECT_TRUE(ParseBoth("/? /V").classic.show_wizard);
  EXPECT_EQ(ParseBoth("--restart-exit-code=-5").automation.restart_exit_code, -5);
  // The magnitude 2147483648 fits only with a minus sign; the same digits without it are refused
  // in the next test.
  EXPECT_EQ(ParseBoth("--restart-exit-code=-2147483648").automation.restart_exit_code,
            INT32_MIN);
  // Variants run from 1 to 16; 0 is kept for "none given", so --variant=0 is refused.
  EXPECT_EQ(ParseBoth("--variant=16").automation.variant, 16);
}

TEST(Switches, AutomationValuesThatDoNotParseOrFitAreRefused) {
  // Unlike the /S path, an automation path that is too long is refused and not cut, since a
  // shortened path would name a different folder.
  std::string long_path = "--dir=C:\\" + std::string(300, 'p');
  std::string just_too_long = "--log=C:\\" + std::string(257, 'p');  // 260 characters
  std::string longest = "--log=C:\\" + std::string(256, 'p');        // 259 characters
  const std::string bad[] = {
      "--dir=",  "--log",  "--dir",  "--silent=yes", "--help=1", "--variant=0",
      "--variant=17", "--variant=x", "--variant=", "--restart-exit-code=",
      "--restart-exit-code=30x", "--restart-exit-code=2147483648", "--cancel-exit-code=-",
      "--no-restart=1", "--all-users=yes", "--current-user=1", long_path, just_too_long,
      "--language", "--language=", "--language=de_DE", "--language=de.1", "--language=../x",
      "--language=" + std::string(16, 'x'),
  };
  for (const std::string& line : bad) {
    SCOPED_TRACE(line);
    Both both = ParseBoth((line + " /V").c_str());
    EXPECT_TRUE(both.automation.bad);
    EXPECT_TRUE(both.classic.show_wizard);  // the rest is still read
    // A refused --dir leaves no partial path behind.
    EXPECT_STREQ(both.automation.folder, "");
  }
  Both fits = ParseBoth(longest.c_str());
  EXPECT_FALSE(fits.automation.bad);
  EXPECT_EQ(std::string(fits.automation.log).size(), 259u);
}

// The switch name ignores case but the code keeps its own, as zh-TW shows. A hyphen is allowed, at
// most 15 characters fit, and the last of several wins.
TEST(Switches, LanguageTakesACodeThatThePackageChecksLater) {
  EXPECT_STREQ(ParseBoth("--language=de /V").automation.language, "de");
  EXPECT_STREQ(ParseBoth("--LANGUAGE=zh-TW").automation.language, "zh-TW");
  EXPECT_STREQ(ParseBoth("--language=fr --language=ja").automation.language, "ja");
  Both longest = ParseBoth(("--language=" + std::string(15, 'x')).c_str());
  EXPECT_FALSE(longest.automation.bad);
  EXPECT_EQ(std::string(longest.automation.language).size(), 15u);
  EXPECT_STREQ(ParseBoth("/V").automation.language, "");
}

// Each character that Windows forbids in file names, and the tab, becomes one underscore, while
// spaces stay. An empty product name falls back to "Setup", and a long one is cut to 64 characters
// before the suffix is added.
TEST(Switches, DefaultLogNameIsAFileName) {
  char name[260];
  ASSERT_TRUE(ferry::stub::DefaultLogName("Hello", name, sizeof name));
  EXPECT_STREQ(name, "Hello install.log");
  ASSERT_TRUE(ferry::stub::DefaultLogName("A/B: \"C\"\\D*?<>|\t", name, sizeof name));
  EXPECT_STREQ(name, "A_B_ _C__D______ install.log");
  ASSERT_TRUE(ferry::stub::DefaultLogName("", name, sizeof name));
  EXPECT_STREQ(name, "Setup install.log");
  ASSERT_TRUE(ferry::stub::DefaultLogName(std::string(300, 'x').c_str(), name, sizeof name));
  EXPECT_EQ(std::string(name), std::string(64, 'x') + " install.log");
  // "Hello install.log" needs 18 bytes with its NUL; a buffer of 10 is refused.
  EXPECT_FALSE(ferry::stub::DefaultLogName("Hello", name, 10));
}
