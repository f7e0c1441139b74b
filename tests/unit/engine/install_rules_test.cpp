/*
 * Checks the installer's decision rules as plain calls: percentages, error messages, temporary and
 * volume names, disk space, version questions, RunOnce names and path shortening. Nothing is
 * installed here. Lambdas answer whether a file exists, and a scripted object answers the
 * questions a user would get, so each rule is seen through its return value or the buffer it
 * fills. The error state in g_install and the counter g_run_once_counter are globals that outlive
 * a test, so the tests that change them set them back at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "builder/texts.h"
#include "common/replace_at_restart.h"
#include "common/text.h"
#include "engine/file_writer_rules.h"
#include "engine/install.h"
#include "engine/install_progress.h"
#include "engine/install_space.h"
#include "engine/install_state.h"
#include "streams/volumes_layout.h"
#include "system/registration.h"
#include "system/run_once.h"

using namespace ferry::stub;
namespace ft = ferry::format::file_table;

TEST(InstallProgress, EndPercentagesOfEachStep) {
  // Passes i + 1 because the percentage belongs to the end of a step: the first of four steps ends
  // at 25, not 0.
  auto ends = [](uint32_t count) {
    std::string s;
    for (uint32_t i = 0; i < count; ++i) s += std::to_string(StepPercent(i + 1, count)) + " ";
    return s;
  };
  EXPECT_EQ(ends(4), "25 50 75 100 ");
  // The division cuts off the fraction, so two of three steps give 66 rather than 67, and the last
  // step still lands on 100.
  EXPECT_EQ(ends(3), "33 66 100 ");
  // An empty table must give 0 instead of dividing by zero.
  EXPECT_EQ(StepPercent(0, 0), 0);
  // Large tables do not overflow the multiplication.
  EXPECT_EQ(StepPercent(50000000, 100000000), 50);
  // One step short of the largest 32-bit count must stay at 99. The product with 100 does not fit
  // 32 bits, so it has to be formed in a wider type.
  EXPECT_EQ(StepPercent(4294967294u, 4294967295u), 99);
  EXPECT_EQ(StepPercent(4294967295u, 4294967295u), 100);
}

TEST(InstallError, DetailIsCutToThePathBuffer) {
  std::string long_path(400, 'x');
  // The setter hands its error code back, which lets a caller record an error and return it in one
  // statement.
  EXPECT_EQ(SetInstallError(InstallError::kCorrupt, long_path.c_str()), InstallError::kCorrupt);
  EXPECT_EQ(g_install.error_code, InstallError::kCorrupt);
  // The 400 characters are cut so that the terminator still fits in the buffer.
  EXPECT_EQ(std::strlen(g_install.error_detail), kPath - 1);
  // The path has four characters; the returned 5 is one more, which matches a count that includes
  // the terminator.
  EXPECT_EQ(SetErrorDetail("C:\\a"), 5u);
  EXPECT_STREQ(g_install.error_detail, "C:\\a");
  // A null detail empties the text, so the path of an earlier error cannot show up with a later
  // one.
  SetInstallError(InstallError::kNone, nullptr);
  EXPECT_STREQ(g_install.error_detail, "");
}

// Each error is reported by the message that names it, read here as the builder's
// default text; the user's own answer and the system's error have no message.
TEST(InstallError, EachErrorIsReportedByTheMessageThatNamesIt) {
  // Group 7 holds the general messages. An error's message index is looked up in this list, so
  // reordering the group without changing ErrorMessage makes the comparison below fail.
  const std::vector<std::string> general = ferry::builder::DefaultMessages(7, "P", ferry::builder::Style::kClassic);
  const struct {
    InstallError error;
    const char* text;
  } cases[] = {
      {InstallError::kInvalidFolder, "Invalid directory."},
      {InstallError::kFileInUse, "Cannot install the following file because it's in use:\n\n%s."},
      {InstallError::kDiskSpace, "There is not enough disk space in the target directory. "
                                 "Do you want to try anyway?"},
      {InstallError::kOutOfMemory, "Out of memory!"},
      {InstallError::kGaveUp, "The Install wizard did not complete the installation successfully."},
      {InstallError::kCannotOpen, "Cannot open the following file:\n%s"},
      {InstallError::kCannotCreate, "Cannot create the following file:\n%s"},
      {InstallError::kCorrupt, "File corrupt or unreadable:\n%s"},
      {InstallError::kWriteFailed, "Cannot write to the following file:\n%s"},
      {InstallError::kDiskFull, "Disk full!"},
      {InstallError::kDataError, "CRC error - cannot install the following file:\n%s"},
      {InstallError::kInvalidData, "This file contains invalid data."},
      {InstallError::kRequiredFile, "Cannot install this program, a required file is missing."},
  };
  for (const auto& c : cases) {
    MessageId message = ErrorMessage(c.error);
    // Both checks must stop the test: an index means something in this list only for group 7, and
    // one past the end would read outside the vector.
    ASSERT_EQ(message.group, 7u) << c.text;
    ASSERT_LT(message.index, general.size()) << c.text;
    EXPECT_EQ(general[message.index], c.text);
  }
  for (InstallError unworded :
       {InstallError::kNone, InstallError::kDeclined, InstallError::kSystemError}) {
    EXPECT_EQ(ErrorMessage(unworded).index, msg::kNone.index) << int(unworded);
  }
}

TEST(InstallSystems, EntryMaskAgainstOsClass) {
  EXPECT_TRUE(EntryRunsOnSystem(0x40000, 0x40000));
  // One common bit is enough: 0x7E000 covers bits 13 to 18, and 0x4000 is bit 14.
  EXPECT_TRUE(EntryRunsOnSystem(0x7E000, 0x4000));
  EXPECT_FALSE(EntryRunsOnSystem(0x4000, 0x40000));
  EXPECT_FALSE(EntryRunsOnSystem(0, 0x40000));  // no system bit: never installed
  // Flags that name no system do not count as a match, even though the mask is not zero.
  EXPECT_FALSE(EntryRunsOnSystem(ft::kDownload | ft::kExternal, 0x40000));
}

TEST(Registration, KindFollowsTheExtension) {
  struct Case {
    const char* path;
    RegistrationKind kind;
  } cases[] = {
      {"C:\\App\\x.reg", RegistrationKind::kRegFile},
      {"C:\\App\\X.REG", RegistrationKind::kRegFile},
      {"C:\\App\\types.Tlb", RegistrationKind::kTypeLibrary},
      {"C:\\App\\x.dll", RegistrationKind::kDll},
      {".reg", RegistrationKind::kDll},  // 4 characters or fewer: never a .reg file
      {"a.reg.dll", RegistrationKind::kDll},
  };
  // The comparison ignores case and looks at the last extension, so a.reg.dll is a DLL. Whatever
  // is neither .reg nor .tlb in these cases falls back to the DLL kind.
  for (const Case& c : cases) EXPECT_EQ(RegistrationKindOf(c.path), c.kind) << c.path;
}

TEST(TemporaryName, ExtensionReplacedOrAppended) {
  struct Case {
    const char* destination;
    const char* temporary;
  } cases[] = {
      {"C:\\App\\x.dll", "C:\\App\\x.$$A"},
      {"C:\\App\\README", "C:\\App\\README.$$A"},
      {"C:\\My.App\\README", "C:\\My.App\\README.$$A"},  // the dot is in a folder name
      {"C:\\App\\archive.tar.gz", "C:\\App\\archive.tar.$$A"},
  };
  for (const Case& c : cases) {
    char out[260];
    // The callback reports that no file exists, so the first letter, A, is taken in every case.
    ASSERT_TRUE(MakeTemporaryName(c.destination, out, sizeof out,
                                  [](const char*, void*) { return false; }, nullptr));
    EXPECT_STREQ(out, c.temporary);
  }
}

TEST(TemporaryName, SkipsNamesThatExist) {
  std::set<std::string> existing = {"C:\\App\\x.$$A", "C:\\App\\x.$$B"};
  // The set travels through the untyped context pointer, since a lambda passed as a plain function
  // pointer cannot capture it.
  auto exists = [](const char* path, void* context) {
    return static_cast<std::set<std::string>*>(context)->count(path) != 0;
  };
  char out[260];
  // Letters are tried in order: A and B are taken, so C is the first free name.
  ASSERT_TRUE(MakeTemporaryName("C:\\App\\x.dll", out, sizeof out, exists, &existing));
  EXPECT_STREQ(out, "C:\\App\\x.$$C");
  // Every name taken up to Z: no name rather than running into punctuation.
  for (char c = 'A'; c <= 'Z'; ++c) existing.insert(std::string("C:\\App\\x.$$") + c);
  EXPECT_FALSE(MakeTemporaryName("C:\\App\\x.dll", out, sizeof out, exists, &existing));
}

TEST(TemporaryName, DoesNotOverrunThePathBuffer) {
  std::string destination(256, 'a');  // no extension: ".$$A" would need 261 bytes
  char out[260];
  EXPECT_FALSE(MakeTemporaryName(destination.c_str(), out, sizeof out,
                                 [](const char*, void*) { return false; }, nullptr));
  // One character less just fits: 255 for the name, 4 for the extension and 1 for the terminator
  // make 260.
  destination.resize(255);
  EXPECT_TRUE(MakeTemporaryName(destination.c_str(), out, sizeof out,
                                [](const char*, void*) { return false; }, nullptr));
  EXPECT_EQ(std::strlen(out), 259u);
}

TEST(VolumeNames, ExtensionBecomesTheVolumeNumber) {
  struct Case {
    const char* package;
    int number;
    const char* volume;
  } cases[] = {
      {"D:\\setup.exe", 1, "D:\\setup.D01"},
      {"D:\\setup.D01", 2, "D:\\setup.D02"},  // rewritten in place, volume after volume
      {"D:\\setup.exe", 12, "D:\\setup.D12"},
      {"D:\\setup.exe", 123, "D:\\setup.D123"},
      {"D:\\disk.1\\setup", 1, "D:\\disk.1\\setup.D01"},
      {"setup", 1, "setup.D01"},
  };
  for (const Case& c : cases) {
    char path[260];
    // MakeVolumeName reads the package path and writes the result in the same buffer, so the
    // literal is copied to writable memory first.
    std::strcpy(path, c.package);
    // The number is padded to two digits but not limited to them: 1 gives D01 and 123 gives D123.
    // A dot in a folder name is not taken for an extension.
    ASSERT_TRUE(MakeVolumeName(path, sizeof path, c.number));
    EXPECT_STREQ(path, c.volume);
  }
}

TEST(VolumeNames, PositionInsideEachVolume) {
  // Source file payload at 5000, 100 bytes; volume 1 follows with its u32 size.
  EXPECT_EQ(VolumeFilePosition(0, 5000, 0, 0), 5000u);
  // In volume 0 the offset is simply added to the payload's start: 5000 + 90.
  EXPECT_EQ(VolumeFilePosition(0, 5000, 90, 0), 5090u);
  EXPECT_EQ(VolumeFilePosition(1, 5000, 100, 100), 4u);  // offset S0 starts volume 1
  // In later volumes the position is the offset less the volume's first offset, plus the 4 bytes
  // of the size field: 260 - 250 + 4 = 14. The payload's start plays no part.
  EXPECT_EQ(VolumeFilePosition(2, 5000, 260, 250), 14u);
}

TEST(DiskSpace, ClusterRoundingAndRoomForTheTemporaryCopy) {
  // The tally works in clusters of 4 KB. The second argument of Add is the size of the file being
  // replaced, or -1 when there is none.
  SpaceTally four_kb(4);
  four_kb.Add(1, -1);
  four_kb.Add(4096, -1);
  four_kb.Add(4097, -1);
  // The sizes round up to 4096, 4096 and 8192, together 16384. The largest file, 8192, is counted
  // once more for its temporary copy.
  EXPECT_EQ(four_kb.NeededKb(), (16384u + 8192u) / 1024u);  // 24 KB
  // The comparison is strict: exactly the needed 24 KB still counts as too little.
  EXPECT_TRUE(four_kb.NotEnough(24));
  EXPECT_FALSE(four_kb.NotEnough(25));
  EXPECT_FALSE(four_kb.NotEnough(-1));  // no figure: no test

  // Free space past 2 TiB (2^31 KB) and past 4 TiB is still a figure the test uses.
  constexpr int64_t kTiB = int64_t(1) << 30;  // in KB
  SpaceTally huge(4);
  huge.Add(uint64_t(3) * kTiB * 1024, -1);  // a 3 TiB file and its temporary copy
  // These figures catch a cut to 32 bits: 2 TiB and 1 KB would turn negative, and 5 TiB would
  // shrink to 1 TiB. The file and its copy need 6 TiB, so all three are too little.
  for (int64_t free_kb : {2 * kTiB + 1, 3 * kTiB, 5 * kTiB}) {
    EXPECT_TRUE(huge.NotEnough(free_kb)) << free_kb;
    EXPECT_FALSE(four_kb.NotEnough(free_kb)) << free_kb;
  }
  EXPECT_FALSE(huge.NotEnough(7 * kTiB));

  SpaceTally replacing(4);
  replacing.Add(9000, 10000);  // 12,288 against 12,288: adds nothing to the total
  EXPECT_EQ(replacing.NeededKb(), 12u);  // only the room for the temporary copy
  SpaceTally growing(4);
  growing.Add(10000, 9000);
  EXPECT_EQ(growing.NeededKb(), 12u);  // 12,288 against 12,288 as well
  // An existing empty file gives nothing back, so 20000 adds its full 20480. The room for the copy
  // follows the largest file, growing from 12288 to 20480 rather than summing both.
  growing.Add(20000, 0);
  EXPECT_EQ(growing.NeededKb(), (20480u + 20480u) / 1024u);
}

namespace {

// Plays the user: a test sets the answers beforehand and reads afterwards how often each question
// was put. Answers start as No.
class ScriptedQuestions : public VersionQuestions {
 public:
  bool newer_empty = false, newer_answer = false, language_answer = false;
  int asked_newer = 0, asked_language = 0;
  bool NewerQuestionEmpty() override { return newer_empty; }
  // The comma counts the call first and then returns the scripted answer.
  bool OverwriteNewer() override { return ++asked_newer, newer_answer; }
  bool OverwriteLanguage() override { return ++asked_language, language_answer; }
};

ft::FileEntry VersionEntry(uint32_t flags, uint32_t ms, uint32_t ls, uint32_t language) {
  ft::FileEntry e;
  e.flags = flags;
  e.version_ms = ms;
  e.version_ls = ls;
  e.language = language;
  return e;
}

// Sets both presence flags, so the version and language are there to compare. A default
// InstalledVersion stands for a file without either.
InstalledVersion Installed(uint32_t ms, uint32_t ls, uint16_t language) {
  InstalledVersion v;
  v.has_fixed_info = true;
  v.version_ms = ms;
  v.version_ls = ls;
  v.has_language = true;
  v.language = language;
  return v;
}

}  // namespace

// A version's upper half holds major and minor in 16 bits each, so 0x10005 is 1.5. The lower half
// decides only when the upper halves are equal.
TEST(CheckVersionRules, NewerInstalledVersion) {
  struct Case {
    uint32_t installed_ms, installed_ls, entry_ms, entry_ls;
    bool silent, newer_empty, answer;
    bool install;
    int questions;
  } cases[] = {
      // 2.0.0.0 installed, 1.5.0.0 offered, silent: kept without a question.
      {0x20000, 0, 0x10005, 0, true, false, true, false, 0},
      {0x20000, 0, 0x10005, 0, false, false, true, true, 1},
      {0x20000, 0, 0x10005, 0, false, false, false, false, 1},
      {0x20000, 0, 0x10005, 0, false, true, true, false, 0},  // empty question: kept
      {0x10005, 0, 0x20000, 0, true, false, false, true, 0},  // older installed
      {0x10000, 5, 0x10000, 4, true, false, false, false, 0},  // newer in the low half
      {0x10000, 4, 0x10000, 4, true, false, false, true, 0},   // equal: installed
  };
  for (const Case& c : cases) {
    // A new object for each case starts the counters at zero, so the expected counts are per case.
    ScriptedQuestions q;
    q.newer_empty = c.newer_empty;
    q.newer_answer = c.answer;
    // Both sides have language 0x409 and only the version check is asked for, so a language
    // question here would be an error.
    ft::FileEntry e = VersionEntry(ft::kCheckVersion, c.entry_ms, c.entry_ls, 0x409);
    EXPECT_EQ(DecideVersion(e, Installed(c.installed_ms, c.installed_ls, 0x409), c.silent, q),
              c.install);
    EXPECT_EQ(q.asked_newer, c.questions);
    EXPECT_EQ(q.asked_language, 0);
  }
}

TEST(CheckVersionRules, LanguageQuestionOnlyWhenAskedForAndNotSilent) {
  ScriptedQuestions q;
  ft::FileEntry e = VersionEntry(ft::kCheckLanguage, 1, 0, 0x409);
  EXPECT_TRUE(DecideVersion(e, Installed(1, 0, 0x409), false, q));
  EXPECT_EQ(q.asked_language, 0);
  // The languages differ and the scripted answer is still No, so the installed file is kept.
  EXPECT_FALSE(DecideVersion(e, Installed(1, 0, 0x407), false, q));
  EXPECT_EQ(q.asked_language, 1);
  q.language_answer = true;
  EXPECT_TRUE(DecideVersion(e, Installed(1, 0, 0x407), false, q));
  // Silent mode installs over a different language, whereas it keeps a newer version.
  EXPECT_TRUE(DecideVersion(e, Installed(1, 0, 0x407), true, q));  // silent never asks
  EXPECT_EQ(q.asked_language, 2);

  // Both tests: the language question follows a Yes to the version question.
  ScriptedQuestions both;
  both.newer_answer = true;
  ft::FileEntry e2 = VersionEntry(ft::kCheckVersion | ft::kCheckLanguage, 1, 0, 0x409);
  // Yes to the version question does not settle it: the No to the language question still keeps
  // the installed file.
  EXPECT_FALSE(DecideVersion(e2, Installed(2, 0, 0x407), false, both));
  EXPECT_EQ(both.asked_newer, 1);
  EXPECT_EQ(both.asked_language, 1);

  // A resource without fixed information or translation table asks nothing.
  ScriptedQuestions none;
  EXPECT_TRUE(DecideVersion(e2, InstalledVersion{}, false, none));
  EXPECT_EQ(none.asked_newer + none.asked_language, 0);
}

TEST(RunOnceNames, HundredNamesThenNone) {
  g_run_once_counter = 0;
  char name[32];
  ASSERT_TRUE(NextRunOnceName(name, sizeof name));
  EXPECT_STREQ(name, "ZuLaunch000");
  // Jumps to the last usable number. The call after it is refused and leaves the counter at 100
  // instead of wrapping round to a name already given out.
  g_run_once_counter = 99;
  ASSERT_TRUE(NextRunOnceName(name, sizeof name));
  EXPECT_STREQ(name, "ZuLaunch099");
  EXPECT_FALSE(NextRunOnceName(name, sizeof name));
  EXPECT_EQ(g_run_once_counter, 100);
  g_run_once_counter = 0;
}

TEST(MessageFormat, OnlyTheFirstPlaceholderIsFilledAndNothingIsAFormat) {
  struct Case {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"File corrupt or unreadable:\n%s", "File corrupt or unreadable:\nC:\\x"},
      {"%s and %s", "C:\\x and %s"},
      {"100%% %n %x %s", "100% %n %x C:\\x"},
      {"no placeholder", "no placeholder"},
      {"trailing %", "trailing %"},
  };
  for (const Case& c : cases) {
    char out[128];
    // A double percent sign becomes one, while %n and %x are copied as they stand. After the first
    // %s is filled, a second one is plain text too.
    FormatMessageText(out, sizeof out, c.pattern, "C:\\x");
    EXPECT_STREQ(out, c.expected) << c.pattern;
  }
  char out[64];
  FormatMessageNumber(out, sizeof out, "Please insert disk number %d.", 3);
  EXPECT_STREQ(out, "Please insert disk number 3.");
  char tiny[8];
  // Returns the length actually stored, 7, not the 10 characters of the full text; the eighth byte
  // is the terminator.
  EXPECT_EQ(FormatMessageText(tiny, sizeof tiny, "%s", "0123456789"), 7u);
  EXPECT_STREQ(tiny, "0123456");
}

TEST(RestartDeletion, FindsTheLineWrittenUnderTheTemporaryKey) {
  const char ini[] = "[Rename]\r\nNUL=C:\\OLD.TXT\r\nC:\\A.DLL=C:\\A.$$A\r\nxyz=C:\\SETUP~1.EXE\r\n";
  // The result is the offset of the key, not of the path: the section line takes 10 bytes and the
  // two entries 16 and 19, so xyz starts at 45. The length excludes the literal's terminator.
  EXPECT_EQ(FindDeletionKey(ini, sizeof ini - 1, "C:\\SETUP~1.EXE"), 45);
  EXPECT_EQ(FindDeletionKey(ini, sizeof ini - 1, "C:\\OTHER.EXE"), -1);
  // A name cut off by the end of the text does not match.
  EXPECT_EQ(FindDeletionKey(ini, sizeof ini - 4, "C:\\SETUP~1.EXE"), -1);
}

TEST(InstallProgress, ShownPercentStaysWithinTheBar) {
  struct Case { int percent; uint32_t shown; };
  for (Case c : {Case{0, 0}, Case{37, 37}, Case{100, 100}, Case{101, 100}, Case{250, 100}}) {
    EXPECT_EQ(ShownPercent(c.percent), c.shown) << c.percent;
  }
}

TEST(InstallProgress, FileNamesShortenedToThirtyCharacters) {
  struct Case { const char* path; const char* shown; };
  const Case cases[] = {
      {"C:\\Program Files\\Quillmere\\Data\\picture.bmp", "C:\\Program Files\\...\\picture.bmp"},
      // Every folder that fits before the name stays; "..." stands for the rest.
      {"C:\\Apps\\Quillmere\\Data\\Deep\\a.bmp", "C:\\Apps\\Quillmere\\Data\\...\\a.bmp"},
      {"C:\\Apps\\Quillmere\\pictures.bmp", "C:\\Apps\\Quillmere\\pictures.bmp"},  // 30: as is
      {"C:\\a-file-name-longer-than-thirty.bmp", "C:\\a-file-name-longer-than-thirty.bmp"},  // no folder
      {"C:\\ab\\a-file-name-longer-than-thirty.bmp", "C:\\ab\\a-file-name-longer-than-thirty.bmp"},
      {"C:\\Program Files\\Quillmere\\a-long-file-name.bmp", "C:\\...\\a-long-file-name.bmp"},
  };
  for (const Case& c : cases) {
    char path[260];
    std::strcpy(path, c.path);
    // Folders are kept from the front while they fit. In the first case the 17 characters up to
    // Program Files and the 11 of the name make 28; adding Quillmere would pass 30.
    ShortenPath(path, 30);
    EXPECT_STREQ(path, c.shown) << c.path;
    // The path is rewritten in place, so it must not grow. Replacing the folder ab by three dots
    // would add a character, which is why that path stays as it is.
    EXPECT_LE(std::strlen(path), std::strlen(c.path));
  }
}
