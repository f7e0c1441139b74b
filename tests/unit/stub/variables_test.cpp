// Variable expansion: names, unknown references, lone '#', the measuring call,
// in-place expansion, truncation and the working-buffer bound.
#include "common/state.h"
#include "common/text.h"
#include "paths/variables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings_fakes.h"

namespace ferry::stub {
namespace {

// Expands into a buffer pre-filled with 0x7F, so a missing terminator shows up as stray characters
// in the text. The length check holds only when the result fits in size, because ExpandVariables
// reports the whole length even when it cuts the text.
std::string Expand(const std::string& source, size_t size = 4096) {
  std::string out(size, '\x7f');
  size_t length = ExpandVariables(out.data(), source.c_str(), size);
  std::string text = out.c_str();
  EXPECT_EQ(length, text.size()) << source;
  return text;
}

struct ExpandCase {
  const char* source;
  const char* expected;
};

TEST(ExpandVariables, TableOfTexts) {
  testing::FakeSettingsPlatform platform;
  // Expected folders and the date are those of the fake platform, which has to be alive while
  // Expand runs. References are paired from left to right: in "#Windows#System#" the second '#'
  // closes the first name, "System" is then plain text, and the last '#' has no partner and stays.
  const ExpandCase cases[] = {
      {"plain text", "plain text"},
      {"", ""},
      {"#Windows#\\x.ini", "C:\\WINDOWS\\x.ini"},
      {"#WINDOWS#", "C:\\WINDOWS"},  // names ignore case
      {"#windows#", "C:\\WINDOWS"},
      {"#System#", "C:\\WINDOWS\\system32"},
      {"#Program Files#\\Q", "C:\\Program Files\\Q"},
      {"#program files#", "C:\\Program Files"},
      {"#CommonFiles#", "C:\\Program Files\\Common Files"},
      {"#user programs#\\App", "C:\\Users\\Ann\\AppData\\Local\\Programs\\App"},
      {"#InstallDir#\\bin", "C:\\App\\bin"},
      {"#SourceDir#\\data.bin", "D:\\setup\\data.bin"},
      {"log#Date#.txt", "log20261215.txt"},
      {"#Unknown#after", "after"},  // not a variable: removed
      {"a#b#c", "ac"},
      {"##", ""},                 // an empty reference is removed too
      {"x##y", "xy"},
      {"50# off", "50# off"},     // a lone '#' stays
      {"ends with #", "ends with #"},
      {"#", "#"},
      {"#Windows", "#Windows"},
      {"#Windows##System#", "C:\\WINDOWS" "C:\\WINDOWS\\system32"},
      {"#Windows#System#", "C:\\WINDOWSSystem#"},  // the scan goes on after the closing '#'
      {"#Install Dir#", ""},
  };
  for (const ExpandCase& c : cases) EXPECT_EQ(Expand(c.source), c.expected) << c.source;
}

// A 64-bit product's "#System#", "#Program Files#" and "#CommonFiles#" are 64-bit
// Windows' own; the "(x86)" names keep the 32-bit folders in either kind of Package.
TEST(ExpandVariables, SixtyFourBitProductsGetTheNativeFolders) {
  testing::FakeSettingsPlatform platform;
  const char* kSources[] = {"#System#", "#Program Files#\\Q", "#CommonFiles#",
                            "#Program Files (x86)#\\Q", "#commonfiles (X86)#", "#Windows#"};
  const char* kExpected32[] = {"C:\\WINDOWS\\system32", "C:\\Program Files\\Q",
                               "C:\\Program Files\\Common Files", "C:\\Program Files\\Q",
                               "C:\\Program Files\\Common Files", "C:\\WINDOWS"};
  // Sysnative is the alias through which a 32-bit process reaches the 64-bit system folder;
  // Windows redirects its use of system32.
  const char* kExpected64[] = {"C:\\WINDOWS\\Sysnative", "C:\\Program Files 64\\Q",
                               "C:\\Program Files 64\\Common Files", "C:\\Program Files\\Q",
                               "C:\\Program Files\\Common Files", "C:\\WINDOWS"};
  for (bool view64 : {false, true}) {
    g_startup.view64 = view64;
    for (size_t i = 0; i < std::size(kSources); ++i)
      EXPECT_EQ(Expand(kSources[i]), (view64 ? kExpected64 : kExpected32)[i]) << kSources[i];
  }
  // g_startup outlives the test, and other tests here expect "#System#" to give system32, so the
  // flag is put back.
  g_startup.view64 = false;
}

TEST(ExpandVariables, ValuesLoseATrailingBackslashExceptAtADriveRoot) {
  testing::FakeSettingsPlatform platform;
  // The value drops its own backslash and the one written after the reference remains, so both
  // spellings of the folder give a single separator.
  platform.variables.install = "C:\\App\\";
  EXPECT_EQ(Expand("#InstallDir#\\"), "C:\\App\\");
  platform.variables.install = "C:\\App";
  EXPECT_EQ(Expand("#InstallDir#\\"), "C:\\App\\");
  // A drive root keeps its backslash, since "C:" alone means the current folder on that drive. The
  // written one is added to it, so the result has two.
  platform.variables.install = "C:\\";
  EXPECT_EQ(Expand("#InstallDir#\\"), "C:\\\\");
  platform.variables.install = "";
  EXPECT_EQ(Expand("#InstallDir#\\x"), "\\x");
}

// The folder is the source path up to its last backslash; with none to cut at, nothing is removed.
TEST(ExpandVariables, SourceDirWithoutBackslashIsTheWholePath) {
  testing::FakeSettingsPlatform platform;
  platform.variables.source = "setup.exe";
  EXPECT_EQ(Expand("#SourceDir#"), "setup.exe");
  platform.variables.source = "\\\\server\\share\\setup.exe";
  EXPECT_EQ(Expand("#SourceDir#"), "\\\\server\\share");
}

// A known name whose folder can't be read keeps its reference, in the letter case it was written
// in, while an unknown name is removed. One failed lookup doesn't affect the other variables.
TEST(ExpandVariables, UnreadableProgramFoldersStayAsWritten) {
  testing::FakeSettingsPlatform platform;
  platform.variables.program_files_readable = false;
  platform.variables.common_files_readable = false;
  EXPECT_EQ(Expand("#PROGRAM FILES#\\Q and #CommonFiles#"), "#PROGRAM FILES#\\Q and #CommonFiles#");
  EXPECT_EQ(Expand("#Windows#"), "C:\\WINDOWS");
}

TEST(ExpandVariables, MeasuringCallWritesNothing) {
  testing::FakeSettingsPlatform platform;
  // The result excludes the terminator: "C:\App" is 6 characters and "\bin" is 4, so a caller
  // needs 11 bytes.
  EXPECT_EQ(ExpandVariables(nullptr, "#InstallDir#\\bin", kExpandLimit), 10u);
  char untouched[4] = {'a', 'b', 'c', 0};
  // A size of 0 also only measures, even with a real destination: not even a terminator is
  // written.
  EXPECT_EQ(ExpandVariables(untouched, "#Windows#", 0), 10u);
  EXPECT_STREQ(untouched, "abc");
}

TEST(ExpandVariables, TruncatesToTheDestinationButReportsTheWholeLength) {
  testing::FakeSettingsPlatform platform;
  char out[8];
  // 10 characters for the folder and 8 for "\win.ini" make 18, of which 7 and the terminator fit.
  // A result equal to or above the size passed therefore means the text was cut.
  EXPECT_EQ(ExpandVariables(out, "#Windows#\\win.ini", sizeof out), 18u);
  EXPECT_STREQ(out, "C:\\WIND");
  char one[1] = {'z'};
  EXPECT_EQ(ExpandVariables(one, "abc", 1), 3u);
  EXPECT_EQ(one[0], '\0');
}

TEST(ExpandVariables, InPlace) {
  testing::FakeSettingsPlatform platform;
  char buffer[260] = "#InstallDir#\\sub #Date#";
  // "#Date#" is 6 characters and its value 8, so writing straight over the source could overwrite
  // text not yet read. Source and destination may be the same buffer.
  EXPECT_EQ(ExpandVariables(buffer, buffer, sizeof buffer), 19u);
  EXPECT_STREQ(buffer, "C:\\App\\sub 20261215");
  // Growing past the buffer in place is cut, never overrun.
  char small[12] = "#System#";
  // The 8-character reference becomes 19 characters; 11 of them and the terminator fill the
  // buffer.
  EXPECT_EQ(ExpandVariables(small, small, sizeof small), 19u);
  EXPECT_STREQ(small, "C:\\WINDOWS\\");
}

TEST(ExpandVariables, TheWorkingBufferBoundsEveryExpansion) {
  testing::FakeSettingsPlatform platform;
  // 2,000 references of 19 characters each would make 38,000 characters; 4,000 make
  // 76,000, beyond the bound: the expansion stops at 65,499.
  std::string source;
  // The source is 32,000 characters, itself below the bound, so it is the growing output that
  // reaches it.
  for (int i = 0; i < 4000; ++i) source += "#System#";
  EXPECT_EQ(ExpandVariables(nullptr, source.c_str(), kExpandLimit), kExpandLimit - 1);
  // The destination is larger than kExpandLimit, so the cut comes from the bound and not from the
  // room given. Here the returned length is the bounded one, not what the full expansion would
  // have needed.
  std::string out(kExpandLimit + 10, '\x7f');
  EXPECT_EQ(ExpandVariables(out.data(), source.c_str(), out.size()), kExpandLimit - 1);
  EXPECT_EQ(std::string(out.c_str()).size(), kExpandLimit - 1);
  // Plain text without references is held to the same bound.
  std::string plain(70000, 'x');
  EXPECT_EQ(ExpandVariables(nullptr, plain.c_str(), kExpandLimit), kExpandLimit - 1);
}

TEST(PathHelpers, TrailingBackslash) {
  struct Case {
    const char* path;
    const char* added;
    const char* stripped;
  };
  // An empty path stays empty, as a lone backslash would name the root of the current drive.
  // Stripping goes by length, not by looking for a drive letter: "ab\" has three characters and is
  // left alone, "\\s\" has four and loses its last.
  const Case cases[] = {
      {"", "", ""},
      {"C:", "C:\\", "C:"},
      {"C:\\", "C:\\", "C:\\"},
      {"C:\\App", "C:\\App\\", "C:\\App"},
      {"C:\\App\\", "C:\\App\\", "C:\\App"},
      {"ab\\", "ab\\", "ab\\"},  // three characters keep their backslash
      {"\\\\s\\", "\\\\s\\", "\\\\s"},
  };
  for (const Case& c : cases) {
    char added[16], stripped[16];
    std::strcpy(added, c.path);
    std::strcpy(stripped, c.path);
    AddTrailingBackslash(added, sizeof added);
    StripTrailingBackslash(stripped);
    EXPECT_STREQ(added, c.added) << c.path;
    EXPECT_STREQ(stripped, c.stripped) << c.path;
  }
  // Four characters and the terminator already fill the five bytes.
  char full[5] = "C:\\A";
  AddTrailingBackslash(full, sizeof full);  // no room: unchanged
  EXPECT_STREQ(full, "C:\\A");
}

// SharedDLLs counts are named as 64-bit programs name the file, whatever folder name this
// 32-bit program used to reach it.
TEST(PathHelpers, NativeSystemFolderName) {
  // The folder name matches in any letter case and must be followed by a backslash. The rest of
  // the path is kept, and a path already using system32 keeps its spelling.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\Windows\\Sysnative\\q.dll", "C:\\Windows\\System32\\q.dll"},
      {"C:\\WINDOWS\\SYSNATIVE\\drivers\\q.sys", "C:\\WINDOWS\\System32\\drivers\\q.sys"},
      {"C:\\Windows\\system32\\q.dll", "C:\\Windows\\system32\\q.dll"},
      {"C:\\Apps\\Sysnative", "C:\\Apps\\Sysnative"},  // a file of that name, not the folder
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    char text[64];
    CopyText(text, sizeof text, path);
    // No size is passed: "System32" is one character shorter than "Sysnative", so the text can't
    // outgrow its buffer.
    UseNativeSystemFolderName(text);
    EXPECT_STREQ(text, expected) << path;
  }
}

}  // namespace
}  // namespace ferry::stub
