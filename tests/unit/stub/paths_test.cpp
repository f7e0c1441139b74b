// Folder chains, path case, the destination of FileTable entries and the default
// install folder, over the in-memory file system and registry of the fakes.
#include "paths/folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/byte_writer.h"
#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "settings_fakes.h"

namespace ferry::stub {
namespace {

using Strings = std::vector<std::string>;

// The fake platform records each folder made in "created", in order, so comparing the whole list
// checks that a parent comes before its child and that nothing extra is made. The part after the
// last backslash, here file.txt, is taken as a file name and is not made.
TEST(CreateFolderPath, MakesEachLevelBeforeTheLastBackslash) {
  testing::FakeSettingsPlatform platform;
  platform.system.folders = {"C:\\"};
  EXPECT_EQ(CreateFolderPath("C:\\A\\B\\file.txt"), FolderStatus::kOk);
  EXPECT_EQ(platform.system.created, (Strings{"C:\\A", "C:\\A\\B"}));
  EXPECT_EQ(platform.system.current_folder, "C:\\A\\B");
  // Existing levels are only entered.
  platform.system.created.clear();
  // The trailing backslash makes C a level of its own instead of a file name. A and B remain from
  // the first call, so after the clear the list holds just the new level.
  EXPECT_EQ(CreateFolderPath("C:\\A\\B\\C\\"), FolderStatus::kOk);
  EXPECT_EQ(platform.system.created, (Strings{"C:\\A\\B\\C"}));
}

TEST(CreateFolderPath, TheCurrentFolderNeedsNoWork) {
  testing::FakeSettingsPlatform platform;
  platform.system.folders = {"C:\\"};
  platform.system.current_folder = "C:\\App\\sub";  // current, though not listed
  // The match with the current folder ignores case. Had the levels been walked instead, C:\App
  // would show up in "created", because the fake lists no folder but C:\.
  EXPECT_EQ(CreateFolderPath("c:\\app\\SUB\\x.dll"), FolderStatus::kOk);
  EXPECT_TRUE(platform.system.created.empty());
  // Another folder is still built level by level.
  EXPECT_EQ(CreateFolderPath("C:\\Other\\y.dll"), FolderStatus::kOk);
  EXPECT_EQ(platform.system.created, (Strings{"C:\\Other"}));
}

TEST(CreateFolderPath, BareNamesRootsAndFailures) {
  testing::FakeSettingsPlatform platform;
  platform.system.folders = {"C:\\"};
  EXPECT_EQ(CreateFolderPath("newdir"), FolderStatus::kOk);  // a bare name is one folder
  EXPECT_EQ(platform.system.created, (Strings{"newdir"}));
  EXPECT_EQ(CreateFolderPath("C:\\file.txt"),
            FolderStatus::kOk);  // only the drive root: nothing to make
  EXPECT_EQ(platform.system.current_folder, "C:\\");
  // A relative path grows as prefixes, first rel and then rel\sub. The list is not cleared before
  // this call, so newdir is still at its front.
  EXPECT_EQ(CreateFolderPath("rel\\sub\\f"), FolderStatus::kOk);
  EXPECT_EQ(platform.system.created, (Strings{"newdir", "rel", "rel\\sub"}));
  platform.system.folders.insert("\\");  // the root of the current drive
  EXPECT_EQ(CreateFolderPath("\\rooted\\f"), FolderStatus::kOk);
  EXPECT_EQ(platform.system.created.back(), "\\rooted");

  platform.system.created.clear();
  platform.system.uncreatable = {"C:\\Locked"};
  EXPECT_EQ(CreateFolderPath("C:\\Locked\\Below\\f"), FolderStatus::kFailed);
  EXPECT_TRUE(platform.system.created.empty());  // nothing below the failing level
  EXPECT_EQ(CreateFolderPath("\\\\server\\share\\dir\\f"),
            FolderStatus::kFailed);  // fails at "\\server"
  // A bare name normally counts as one folder to make, as newdir did above; at 300 characters it
  // is refused instead.
  EXPECT_EQ(CreateFolderPath(std::string(300, 'x').c_str()), FolderStatus::kFailed);
}

TEST(CorrectPathCase, TakesTheReportedNames) {
  testing::FakeSettingsPlatform platform;
  platform.system.folders = {"C:\\Program Files", "C:\\Program Files\\Quillmere"};
  platform.system.files = {"C:\\Program Files\\Quillmere\\App.exe"};
  struct Case {
    const char* path;
    const char* corrected;
  };
  // Names below the root take the case of the file system, while the drive letter keeps the
  // caller's: "c:" stays lower case in the first row. A trailing backslash is dropped. Correction
  // is all or nothing: in the row with "missing", even "program files" keeps its typed case
  // although that folder exists.
  const Case cases[] = {
      {"c:\\PROGRAM FILES\\quillmere", "c:\\Program Files\\Quillmere"},
      {"C:\\program files\\QUILLMERE\\app.EXE", "C:\\Program Files\\Quillmere\\App.exe"},
      {"C:\\program files\\quillmere\\", "C:\\Program Files\\Quillmere"},
      {"C:\\program files\\missing\\x", "C:\\program files\\missing\\x"},  // unchanged
      {"C:\\", "C:\\"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"C:\\Program Files\\Quill*", "C:\\Program Files\\Quill*"},  // no pattern matches
  };
  for (const Case& c : cases) {
    // CorrectPathCase writes its result over its argument, so each literal is first copied into a
    // writable buffer.
    char path[260];
    std::strcpy(path, c.path);
    CorrectPathCase(path);
    EXPECT_STREQ(path, c.corrected) << c.path;
  }
}

// Builds the parts of a FileEntry these tests vary: item 0 is the relative name, and item 9 the
// custom folder that destination code 8 uses. A null custom folder does for the other codes.
format::file_table::FileEntry Entry(uint32_t destination, const char* name, uint32_t flags = 0,
                                    const char* custom = nullptr) {
  format::file_table::FileEntry entry;
  entry.destination = destination;
  entry.flags = flags;
  entry.items[0] = name;
  entry.items[9] = custom;
  return entry;
}

TEST(ResolveDestination, EveryCode) {
  testing::FakeSettingsPlatform platform;
  std::strcpy(g_current.install_folder, "C:\\App");
  // Some of these folders end in a backslash and some do not, so the join must add one just where
  // it is missing: code 2 must not give "system32\\" with a doubled separator before x.dll.
  platform.system.destination_folders = {{1, "C:\\WINDOWS"}, {2, "C:\\WINDOWS\\system32\\"},
                                         {3, "C:\\WINDOWS\\Fonts"}, {5, "C:\\Users\\u\\Desktop"},
                                         {6, "C:\\Users\\Public\\Desktop"}, {7, "C:\\Temp\\"}};
  struct Case {
    uint32_t code;
    const char* name;
    const char* expected;
  };
  // Code 0 keeps the folder part of the name, so sub\x.dll lands in C:\App\sub. Code 4 also uses
  // the install folder but drops that part, giving C:\App\x.dll, and the system folders drop it
  // too. An empty name leaves the folder with its closing backslash.
  const Case cases[] = {
      {0, "sub\\x.dll", "C:\\App\\sub\\x.dll"},
      {4, "sub\\x.dll", "C:\\App\\x.dll"},
      {1, "sub\\x.dll", "C:\\WINDOWS\\x.dll"},
      {2, "x.dll", "C:\\WINDOWS\\system32\\x.dll"},
      {3, "f\\q.ttf", "C:\\WINDOWS\\Fonts\\q.ttf"},
      {5, "a.lnk", "C:\\Users\\u\\Desktop\\a.lnk"},
      {6, "a.lnk", "C:\\Users\\Public\\Desktop\\a.lnk"},
      {7, "t\\tmp.dat", "C:\\Temp\\tmp.dat"},
      {9, "sub\\x.dll", "C:\\App\\x.dll"},  // unknown codes: the install folder
      {0, "", "C:\\App\\"},
  };
  for (const Case& c : cases) {
    char destination[kDestinationPath];
    EXPECT_EQ(ResolveDestination(Entry(c.code, c.name), destination), DestinationStatus::kOk);
    EXPECT_STREQ(destination, c.expected) << c.code << " " << c.name;
  }
}

TEST(ResolveDestination, CustomFolderExternalFilesAndFallbacks) {
  testing::FakeSettingsPlatform platform;
  std::strcpy(g_current.install_folder, "C:\\");
  // Code 8 expands item 9 into a copy; the item itself is left as it was.
  char custom[] = "#Windows#\\Help";
  char destination[kDestinationPath];
  EXPECT_EQ(ResolveDestination(Entry(8, "doc\\q.hlp", 0, custom), destination),
            DestinationStatus::kOk);
  EXPECT_STREQ(destination, "C:\\WINDOWS\\Help\\q.hlp");
  EXPECT_STREQ(custom, "#Windows#\\Help");
  // An external file lies in the source folder under its relative name.
  EXPECT_EQ(ResolveDestination(Entry(4, "extra\\big.dat", 0x100), destination),
            DestinationStatus::kOk);
  EXPECT_STREQ(destination, "D:\\setup\\extra\\big.dat");
  // The drive-root install folder keeps one backslash; a folder not found falls back.
  EXPECT_EQ(ResolveDestination(Entry(5, "a.lnk"), destination), DestinationStatus::kOk);
  EXPECT_STREQ(destination, "C:\\a.lnk");
}

TEST(ResolveDestination, RejectsAPathThatDoesNotFit) {
  testing::FakeSettingsPlatform platform;
  std::string folder(250, 'f');
  std::strcpy(g_current.install_folder, ("C:\\" + folder).c_str());
  // The lengths add up to the tested limit: 3 for "C:\" plus 250, one joining backslash, then 200
  // + 1 + 60 for the name, which makes 515.
  std::string name = std::string(200, 'd') + "\\" + std::string(60, 'n');
  char destination[kDestinationPath];
  EXPECT_EQ(ResolveDestination(Entry(0, name.c_str()), destination),
            DestinationStatus::kOk);  // 515 bytes
  EXPECT_EQ(std::strlen(destination), 515u);
  // Five more characters make 520 before the NUL, which no longer fits.
  name += "xxxxx";
  EXPECT_EQ(ResolveDestination(Entry(0, name.c_str()), destination), DestinationStatus::kTooLong);
  // A failure empties the buffer, so the 515-character path of the previous call does not linger
  // in it.
  EXPECT_STREQ(destination, "");
}

// A VariantTable whose text fields are given by offset field -> text.
struct FolderFields {
  const char* default_folder = nullptr;
  // Matches the number that starts the fake's registry keys, such as "1|Software\Q|Dir".
  uint32_t key_root = 1;
  const char* key_path = nullptr;
  const char* value_name = nullptr;
  const char* ini_file = nullptr;
  const char* ini_section = nullptr;
  const char* ini_key = nullptr;
};

struct OwnedTable {
  std::vector<uint8_t> bytes;
  // The Record points into "bytes", so the table must outlive it and must not be resized
  // meanwhile.
  Record record() { return Record{bytes.data(), uint32_t(bytes.size())}; }
};

OwnedTable FolderTable(const FolderFields& f) {
  namespace vt = format::variant_table;
  format::ByteWriter w;
  // The fixed part is zeroed first, so the texts appended later start at kMinSize and a field that
  // is never patched stays 0.
  w.Zeros(vt::kMinSize);
  w.PatchU32(vt::kFolderKeyRoot, f.key_root);
  std::pair<uint32_t, const char*> texts[] = {
      {vt::kDefaultFolder, f.default_folder}, {vt::kFolderKeyPath, f.key_path},
      {vt::kFolderValueName, f.value_name},   {vt::kFolderIniFile, f.ini_file},
      {vt::kFolderIniSection, f.ini_section}, {vt::kFolderIniKey, f.ini_key}};
  for (auto [field, text] : texts) {
    // A null text leaves its offset at 0, which stands for an absent field; an empty string would
    // get an offset and a NUL of its own.
    if (text == nullptr) continue;
    // The offset has to be taken before the text is appended, while the writer's size is still the
    // position where the text will start.
    w.PatchU32(field, uint32_t(w.size()));
    w.CString(text);
  }
  return OwnedTable{w.Take()};
}

std::string DefaultFolderOf(const FolderFields& fields, const char* before = "") {
  // DefaultInstallFolder can keep what the buffer already holds, so it is set before each call;
  // otherwise the result of an earlier case could pass for this one.
  std::strcpy(g_current.install_folder, before);
  OwnedTable table = FolderTable(fields);
  DefaultInstallFolder(table.record(), g_current.install_folder);
  return g_current.install_folder;
}

TEST(DefaultInstallFolder, DefaultAndPreviousFolders) {
  testing::FakeSettingsPlatform platform;
  platform.variables.use_current_install_folder = true;
  platform.system.folders = {"C:\\Old", "C:\\Games", "C:\\Games\\Quillmere"};
  // The fake's keys read root|path|value name. Whether a stored folder is accepted depends on the
  // folder list above, which has C:\Old but not C:\Removed.
  platform.system.registry = {{"2|Software\\Q|Path", "C:\\old\\app.exe"},
                              {"1|Software\\Q|Dir", "C:\\games\\quillmere"},
                              {"1|Software\\Q|Gone", "C:\\Removed"},
                              {"1|Software\\Q|GoneFile", "C:\\Removed\\app.exe"},
                              {"1|Software\\Q|NoDot", "C:\\Old\\app"}};

  FolderFields plain;
  plain.default_folder = "#Program Files#\\Quillmere";
  EXPECT_EQ(DefaultFolderOf(plain), "C:\\Program Files\\Quillmere");

  // A registry value naming a file gives its folder, with the case the disk reports.
  FolderFields file_value = plain;
  file_value.key_root = 2;
  file_value.key_path = "Software\\Q";
  file_value.value_name = "Path";
  EXPECT_EQ(DefaultFolderOf(file_value), "C:\\Old");
  // With "#parent#" the parent of that folder.
  FolderFields parent = file_value;
  parent.default_folder = "#PARENT#";
  // The parent is cut before the backslash, so C:\Old gives "C:" and not "C:\".
  EXPECT_EQ(DefaultFolderOf(parent), "C:");

  FolderFields folder_value = plain;
  folder_value.key_path = "Software\\Q";
  folder_value.value_name = "Dir";
  EXPECT_EQ(DefaultFolderOf(folder_value), "C:\\Games\\Quillmere");
  FolderFields parent_folder = folder_value;
  parent_folder.default_folder = "#parent#";
  EXPECT_EQ(DefaultFolderOf(parent_folder), "C:\\Games");

  // Previous folders that no longer exist are ignored.
  for (const char* gone : {"Gone", "GoneFile", "NoDot"}) {
    // Gone and GoneFile lead to C:\Removed, which is not listed. NoDot holds C:\Old\app: without
    // an extension it is not cut back to its folder as app.exe was, so the existing C:\Old is not
    // used.
    FolderFields missing = folder_value;
    missing.value_name = gone;
    EXPECT_EQ(DefaultFolderOf(missing), "C:\\Program Files\\Quillmere") << gone;
  }
}

TEST(DefaultInstallFolder, IniEntryAndParentMode) {
  testing::FakeSettingsPlatform platform;
  platform.variables.use_current_install_folder = true;
  platform.system.folders = {"C:\\Ini Place"};
  // The fake's INI keys read file|section|key. The stored lower-case path also shows that an INI
  // folder gets its case corrected, to C:\Ini Place.
  platform.system.ini = {{"q.ini|Setup|Dir", "C:\\ini place"}};
  FolderFields ini;
  ini.default_folder = "C:\\Default";
  ini.ini_file = "q.ini";
  ini.ini_section = "Setup";
  ini.ini_key = "Dir";
  EXPECT_EQ(DefaultFolderOf(ini), "C:\\Ini Place");
  // The INI entry is read only when the registry gave nothing, and only with all three.
  FolderFields registry_first = ini;
  registry_first.key_path = "Software\\Missing";
  EXPECT_EQ(DefaultFolderOf(registry_first), "C:\\Ini Place");
  FolderFields incomplete = ini;
  // With the key name absent the entry is not looked up, although the file and section match, and
  // the DefaultFolder applies.
  incomplete.ini_key = nullptr;
  EXPECT_EQ(DefaultFolderOf(incomplete), "C:\\Default");

  // "#parent#" without a previous folder keeps the folder already there (the previous
  // Variant's), expanded; without a DefaultFolder the same.
  FolderFields parent_only;
  parent_only.default_folder = "#parent#";
  // The marker itself never ends up in the result; the folder already in the buffer is used, with
  // #Windows# expanded.
  EXPECT_EQ(DefaultFolderOf(parent_only, "#Windows#\\Q"), "C:\\WINDOWS\\Q");
  EXPECT_EQ(DefaultFolderOf(FolderFields{}, "C:\\Kept"), "C:\\Kept");
  EXPECT_EQ(DefaultFolderOf(parent_only, ""), "");
}

}  // namespace
}  // namespace ferry::stub
