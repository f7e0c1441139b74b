// The lists of system changes: a manifest's INI, registry and patch entries reach the
// installer intact; the portable decisions of applying them (target files, numbers,
// "keep existing", SharedDLLs counts, the windowed pattern search).
#include "system/lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../builder/builder_test_util.h"
#include "builder/inspect.h"
#include "builder/manifest.h"
#include "builder/package_writer.h"
#include "common/byte_source.h"
#include "format/lists.h"
#include "memory_source.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/package_state.h"
#include "paths/install_folder.h"
#include "settings_fakes.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fl = format::lists;
using builder::testing::ScratchDir;

// Leading white space and one sign are accepted, then digits up to the first other character;
// without digits the result is 0. "0x10" stops at the x and gives 0, "- 5" stops at the space, and
// a minus wraps modulo 2^32, so -1 becomes 0xFFFFFFFF.
TEST(Lists, DecimalConversionStopsAtTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"42", 42},       {"   42", 42},          {"\t+7x", 7},         {"0x10", 0},
      {"", 0},          {"abc", 0},             {"-1", 0xFFFFFFFFu},  {"4294967295", 0xFFFFFFFFu},
      {"12 34", 12},    {"- 5", 0},             {"20261215", 20261215},
  };
  for (const Case& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

// Decides whether "keep existing" has something to keep. The first argument tells a number from a
// text. An empty text and the number 0 both count as not set, so they are overwritten.
TEST(Lists, ExistingRegistryValuesThatCountAsSet) {
  const uint8_t empty[8] = {};
  const uint8_t text[8] = {'a', 0};
  const uint8_t zero[4] = {0, 0, 0, 0};
  const uint8_t three[4] = {3, 0, 0, 0};
  EXPECT_FALSE(RegistryValueIsSet(false, empty, 1, false));  // ""
  EXPECT_FALSE(RegistryValueIsSet(false, empty, 0, false));  // no data at all
  EXPECT_TRUE(RegistryValueIsSet(false, text, 2, false));
  // The size of 9000 is far beyond the 8-byte array, so with the last argument true the answer
  // must come without reading the data.
  EXPECT_TRUE(RegistryValueIsSet(false, empty, 9000, true));  // long: whatever its length
  EXPECT_FALSE(RegistryValueIsSet(true, zero, 4, false));
  EXPECT_TRUE(RegistryValueIsSet(true, three, 4, false));
}

// Counts are read as little-endian bytes, and a value shorter than four is filled up with zeros:
// FF 01 is 511, so the next count is 512. A full counter stays at its maximum, because wrapping to
// 0 would look like a file that nobody uses.
TEST(Lists, SharedCountsGrowByOneAndNeverWrapToZero) {
  const uint8_t three[4] = {3, 0, 0, 0};
  const uint8_t full[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint8_t short_value[2] = {0xFF, 0x01};
  EXPECT_EQ(NextSharedCount(nullptr, 0), 1u);  // the first reference
  EXPECT_EQ(NextSharedCount(three, 4), 4u);
  EXPECT_EQ(NextSharedCount(short_value, 2), 0x200u);
  EXPECT_EQ(NextSharedCount(full, 4), 0xFFFFFFFFu);
}

// A PatchSource over bytes in memory. It counts its reads, so a test can check how much of a file
// the search went through and not only what it found.
class MemoryFile : public PatchSource {
 public:
  explicit MemoryFile(Bytes bytes) : bytes(std::move(bytes)) {}
  uint32_t ReadAt(uint32_t offset, uint8_t* buffer, uint32_t count) override {
    ++reads;
    // Must come before the subtraction below, which would wrap for an offset past the end. Near
    // the end the read is short, as with a real file.
    if (offset >= bytes.size()) return 0;
    uint32_t n = std::min<uint32_t>(count, uint32_t(bytes.size() - offset));
    std::memcpy(buffer, bytes.data() + offset, n);
    return n;
  }
  Bytes bytes;
  int reads = 0;
};

// Where the text goes: the offset right after the first occurrence, or -1.
int64_t Find(const Bytes& file, const std::string& pattern) {
  MemoryFile source(file);
  // The search allocates nothing itself: the caller lends a window of kPatchWindow bytes.
  std::vector<uint8_t> window(kPatchWindow);
  uint32_t end = 0;
  bool found = FindPatchPattern(source, reinterpret_cast<const uint8_t*>(pattern.data()),
                                uint32_t(pattern.size()), window.data(), &end);
  // end means something only after a match. The wider signed type keeps -1 apart from every
  // possible 32-bit offset.
  return found ? int64_t(end) : -1;
}

// Fills the file with dots and lays the texts over them, so a pattern without dots matches only
// where it was placed. Each text must fit inside size, because std::copy does not grow the vector.
Bytes FileWith(size_t size, std::initializer_list<std::pair<size_t, std::string>> texts) {
  Bytes file(size, '.');
  for (auto& [at, text] : texts) std::copy(text.begin(), text.end(), file.begin() + at);
  return file;
}

// The offsets sit around multiples of 16384, where one step of the search ends and the next
// begins. "key=" at 16382 has two bytes on each side of the border and ends at 16386, so the
// search must keep the tail of one step beside the start of the next. Patterns longer than 16384
// bytes are refused even when the file contains them, and an empty pattern matches nothing.
TEST(Lists, PatternSearchFindsTheFirstOccurrenceAnywhere) {
  const std::string big(16384, 'q');
  struct Case {
    const char* what;
    Bytes file;
    std::string pattern;
    int64_t end;
  } cases[] = {
      {"twice: the first", FileWith(100, {{10, "key="}, {50, "key="}}), "key=", 14},
      {"at the start", FileWith(10, {{0, "ab"}}), "ab", 2},
      {"at the very end", FileWith(20, {{17, "xyz"}}), "xyz", 20},
      {"absent", FileWith(100, {}), "key=", -1},
      {"file shorter than the pattern", FileWith(3, {}), "....", -1},
      {"empty pattern", FileWith(10, {}), "", -1},
      {"pattern over 16384 bytes", FileWith(40000, {}), std::string(16385, '.'), -1},
      {"straddles 16384", FileWith(70000, {{16382, "key="}}), "key=", 16386},
      {"straddles 32768", FileWith(70000, {{32766, "key="}}), "key=", 32770},
      {"in the last window only", FileWith(70000, {{69990, "key="}}), "key=", 69994},
      {"a file of exactly one window", FileWith(32768, {{32764, "key="}}), "key=", 32768},
      {"16384-byte pattern straddling", FileWith(60000, {{20000, big}}), big, 20000 + 16384},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.file, c.pattern), c.end) << c.what;
}

TEST(Lists, PatternSearchKeepsOneWindowOfTheFile) {
  // A large file is read window by window, and the search ends at the first occurrence.
  MemoryFile source(FileWith(1 << 20, {{100000, "key="}}));
  std::vector<uint8_t> window(kPatchWindow);
  uint32_t end = 0;
  ASSERT_TRUE(FindPatchPattern(source, reinterpret_cast<const uint8_t*>("key="), 4, window.data(), &end));
  EXPECT_EQ(end, 100004u);
  // 100000 / 16384 is 6 in whole numbers, so the match takes 7 reads; going through the whole
  // megabyte in such steps would take 64.
  EXPECT_EQ(source.reads, 100000 / 16384 + 1);
}

using testing::MemorySource;

// Takes a manifest along the whole route: parsed into a model, built into an installer image, then
// loaded into g_package by the installer's own loader. The lists are thus checked in the form the
// installer meets them, and a mismatch between writer and reader shows up here.
class BuiltLists : public ::testing::Test {
 protected:
  // FreePackage needs the pointers in g_package, so the reset comes after it. TearDown runs before
  // the members are destroyed, so the fake platform still exists at this point.
  void TearDown() override {
    FreePackage();
    g_package = LoadedPackage{};
  }

  // Builds and loads one package; a test calls it before it touches g_package. The source files
  // are written first because the build reads them from the scratch folder.
  void Load(const std::string& manifest) {
    dir_.Write("bin/Tool.dll", "not really a DLL");
    dir_.Write("app.cfg", "path=\n");
    dir_.Write("ferry.toml", manifest);
    builder::Model model = builder::ReadManifest(dir_.path() / "ferry.toml");
    builder::BuildOptions options;
    options.stub = builder::testing::FakeStub();
    options.uninstaller = builder::testing::FakeUninstaller();
    options.progress = false;
    options.threads = 1;
    // Kept in a member because a test may inspect the same bytes again after loading.
    installer_ = builder::BuildPackage(model, options).installer;
    MemorySource source(installer_);
    // A failure ends Load here, before default folders are worked out for a package that did not
    // load.
    ASSERT_EQ(LoadFromSource(source, LoadOptions{}), LoadOutcome::kComplete);
    ComputeDefaultFolders();
  }

  testing::FakeSettingsPlatform platform_;
  ScratchDir dir_;
  Bytes installer_;
};

// One manifest fills all three lists, which are then looked at three ways: as inspection output,
// as decoded records in manifest order, and, for the file names in them, as resolved target paths.
TEST_F(BuiltLists, ManifestListsReachTheInstaller) {
  Load(R"(
[product]
name = "Quill"
[[variant]]
uninstaller = false
[[variant.files]]
source = "bin/Tool.dll"
name = 'bin\Tool.dll'
[[variant.files]]
source = "app.cfg"
destination = "windows"

[[variant.ini]]
file = '#Windows#\quill.ini'
section = "Main"
key = "Folder"
value = "#InstallDir#"
keep-existing = true

[[variant.registry]]
root = "HKLM"
key = 'Software\Quill'
name = "Path"
string = '#InstallDir#\bin'
[[variant.registry]]
key = 'Software\Quill'
name = "Count"
dword = 42
keep-existing = true
[[variant.registry]]
root = "HKCR"
key = ".quill"
dword = "#Date#"
[[variant.registry]]
key = 'Software\Quill'
name = "Minus"
dword = -2

[[variant.patches]]
file = "APP.CFG"
after = "path="
text = "#InstallDir#"
[[variant.patches]]
file = 'bin\tool.dll'
offset = 4
text = "ok"
)");
  // `ferry inspect` shows the lists as the installer reads them.
  std::ostringstream shown;
  builder::PrintInspection(builder::ParsePackage(installer_, "setup.exe"), true, shown);
  for (const char* text : {R"("section": "Main")", R"("data": "-2")", R"("pattern": "path=")",
                           R"("offset": 4)", R"("file": "bin\\tool.dll")"}) {
    EXPECT_NE(shown.str().find(text), std::string::npos) << text;
  }

  // The manifest has a single variant, so its records are in the first slot.
  VariantSlot& slot = g_package.slots[0];

  // Has to run before the ListReader is made, since it turns the slot's record into readable form
  // in place. Each list is decoded with its own base constant.
  ASSERT_TRUE(UnscrambleList(&slot.ini_list, fl::kIniListBase));
  fl::ListReader ini(slot.ini_list.bytes, slot.ini_list.size);
  fl::IniEntry i;
  ASSERT_TRUE(ini.Next(&i));
  // This is how keep-existing = true arrives. Variables such as #InstallDir# are still unexpanded,
  // because the folder is known only when the installer runs.
  EXPECT_EQ(i.flags, fl::kIniOnlyIfEmpty);
  EXPECT_STREQ(i.file, "#Windows#\\quill.ini");
  EXPECT_STREQ(i.section, "Main");
  EXPECT_STREQ(i.key, "Folder");
  EXPECT_STREQ(i.value, "#InstallDir#");
  // Checked after the last entry of each list, so an extra or split entry fails the test.
  EXPECT_FALSE(ini.Next(&i));

  ASSERT_TRUE(UnscrambleList(&slot.reg_values, fl::kRegValuesBase));
  fl::ListReader reg(slot.reg_values.bytes, slot.reg_values.size);
  // The second and fourth entries name no root and get 1, while HKLM is 2 and HKCR is 0. A missing
  // name becomes an empty string. Numbers are stored as text with kRegNumber set, which lets a
  // variable like #Date# stand in for a dword.
  struct Expected {
    uint32_t root;
    uint8_t flags;
    const char *key, *name, *data;
  } expected[] = {
      {2, 0, "Software\\Quill", "Path", "#InstallDir#\\bin"},
      {1, fl::kRegNumber | fl::kRegOnlyIfEmpty, "Software\\Quill", "Count", "42"},
      {0, fl::kRegNumber, ".quill", "", "#Date#"},
      {1, fl::kRegNumber, "Software\\Quill", "Minus", "-2"},
  };
  fl::RegEntry r;
  for (const Expected& e : expected) {
    ASSERT_TRUE(reg.Next(&r));
    EXPECT_EQ(r.root, e.root);
    EXPECT_EQ(r.flags, e.flags);
    EXPECT_STREQ(r.key, e.key);
    EXPECT_STREQ(r.name, e.name);
    EXPECT_STREQ(r.data, e.data);
  }
  EXPECT_FALSE(reg.Next(&r));
  // The stored text "-2" becomes a dword only at this step: 2^32 - 2.
  EXPECT_EQ(DecimalValue("-2"), 0xFFFFFFFEu);

  ASSERT_TRUE(UnscrambleList(&slot.file_patches, fl::kFilePatchesBase));
  fl::ListReader patches(slot.file_patches.bytes, slot.file_patches.size);
  fl::PatchEntry p;
  ASSERT_TRUE(patches.Next(&p));
  // A patch given by "after" has this marker in place of an offset and carries the pattern to look
  // for; one given by "offset" has the real position and a pattern length of 0.
  EXPECT_EQ(p.offset, fl::kPatchSearch);
  // The pattern comes with a length and must not be read as a terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.pattern), p.pattern_length), "path=");
  EXPECT_STREQ(p.text, "#InstallDir#");
  ASSERT_TRUE(patches.Next(&p));
  EXPECT_EQ(p.offset, 4u);
  EXPECT_EQ(p.pattern_length, 0u);
  EXPECT_FALSE(patches.Next(&p));

  // Target files: an installed file's name in any letter case means its destination;
  // anything else is a path with variables.
  platform_.system.destination_folders = {{1, "C:\\WINDOWS"}};
  // The folder may or may not end in a backslash, so the expected path is built with exactly one.
  // back() relies on the folder not being empty.
  std::string folder = g_current.install_folder;
  if (folder.back() != '\\') folder += '\\';
  char target[kDestinationPath];
  ASSERT_TRUE(ResolveTargetFile("BIN\\TOOL.DLL", target));
  // The result has the spelling of the installed file, not that of the request.
  EXPECT_EQ(std::string(target), folder + "bin\\Tool.dll");
  ASSERT_TRUE(ResolveTargetFile("app.cfg", target));
  // The file's own destination decides, so this does not land in the install folder.
  EXPECT_STREQ(target, "C:\\WINDOWS\\app.cfg");
  ASSERT_TRUE(ResolveTargetFile("#Windows#\\quill.ini", target));
  EXPECT_STREQ(target, "C:\\WINDOWS\\quill.ini");
  ASSERT_TRUE(ResolveTargetFile("Tool.dll", target));  // the base name is no match
  EXPECT_STREQ(target, "Tool.dll");
  // The expanded path does not fit the buffer. The call fails and also clears target, which still
  // held the name from the call before.
  const std::string too_long = "#Windows#\\" + std::string(260, 'x');
  EXPECT_FALSE(ResolveTargetFile(too_long.c_str(), target));
  EXPECT_STREQ(target, "");
}

// False stands for "no such list", so callers can use the one call both to test for a list and to
// decode it.
TEST_F(BuiltLists, AVariantWithoutListsHasNoRecords) {
  Load("[product]\nname = \"Quill\"\n[[variant]]\nuninstaller = false\n[[variant.files]]\nsource = \"app.cfg\"\n");
  EXPECT_FALSE(UnscrambleList(&g_package.slots[0].ini_list, fl::kIniListBase));
  EXPECT_FALSE(UnscrambleList(&g_package.slots[0].reg_values, fl::kRegValuesBase));
  EXPECT_FALSE(UnscrambleList(&g_package.slots[0].file_patches, fl::kFilePatchesBase));
}

TEST(ListManifest, ErrorsNameFileLineAndField) {
  ScratchDir dir;
  const std::string head = "[product]\nname = \"Q\"\n[[variant]]\n";  // lines 1-3
  struct Case {
    std::string tail;
    // Searched for inside the message, so a case may leave out the line number or the end of the
    // text.
    std::string expected;
  } cases[] = {
      {"[[variant.ini]]\nfile = \"a.ini\"\nsection = \"S\"\nkey = \"K\"\n",
       "ferry.toml:4: variant[0].ini[0]: this entry needs value"},
      {"[[variant.ini]]\nfile = \"a.ini\"\nsection = \"\"\nkey = \"K\"\nvalue = \"v\"\n",
       "ferry.toml:6: variant[0].ini[0].section: the section must not be empty"},
      {"[[variant.ini]]\nfile = \"a.ini\"\nsection = \"S\"\nkey = \"K\"\nvalue = \"v\"\nkeep = true\n",
       "ferry.toml:9: variant[0].ini[0].keep: unknown key"},
      {"[[variant.registry]]\nkey = 'Software\\Q'\nname = \"N\"\n",
       "ferry.toml:4: variant[0].registry[0]: a registry value needs exactly one of string and dword"},
      {"[[variant.registry]]\nkey = 'K'\nstring = \"a\"\ndword = 1\n",
       "variant[0].registry[0].string: a registry value needs exactly one of string and dword"},
      {"[[variant.registry]]\nkey = 'K'\ndword = \"0x10\"\n",
       "ferry.toml:6: variant[0].registry[0].dword: expected a number"},
      {"[[variant.registry]]\nkey = 'K'\ndword = 4294967296\n",
       "ferry.toml:6: variant[0].registry[0].dword: 4294967296 is out of range"},
      {"[[variant.registry]]\nkey = 'K'\nbinary = \"00ff\"\n",
       "ferry.toml:6: variant[0].registry[0].binary: a registry value is either string"},
      {"[[variant.registry]]\nroot = \"HKXX\"\nkey = 'K'\nstring = \"\"\n",
       "ferry.toml:5: variant[0].registry[0].root: unknown registry root 'HKXX'"},
      {"[[variant.registry]]\nkey = \"\"\nstring = \"x\"\n",
       "ferry.toml:5: variant[0].registry[0].key: the key path must not be empty"},
      {"[[variant.registry]]\nkey = 'K'\nstring = \"a\\u0000b\"\n",
       "ferry.toml:6: variant[0].registry[0].string: the text must not hold a NUL character"},
      {"[[variant.patches]]\nfile = \"a.cfg\"\ntext = \"x\"\n",
       "ferry.toml:4: variant[0].patches[0]: a patch needs exactly one of offset"},
      {"[[variant.patches]]\nfile = \"a.cfg\"\ntext = \"x\"\noffset = 1\nafter = \"y\"\n",
       "ferry.toml:7: variant[0].patches[0].offset: a patch needs exactly one of offset"},
      {"[[variant.patches]]\nfile = \"a.cfg\"\ntext = \"\"\noffset = 1\n",
       "ferry.toml:6: variant[0].patches[0].text: a patch needs a text to write"},
      {"[[variant.patches]]\nfile = \"a.cfg\"\ntext = \"x\"\noffset = 4294967295\n",
       "ferry.toml:7: variant[0].patches[0].offset: 4294967295 is out of range"},
      {"[[variant.patches]]\nfile = \"a.cfg\"\ntext = \"x\"\nafter = \"" + std::string(16385, 'p') + "\"\n",
       "ferry.toml:7: variant[0].patches[0].after: the text to find is longer than 16384 bytes"},
  };
  for (const Case& c : cases) {
    try {
      // No ferry.toml is written: the manifest is passed as text, and the name given with it heads
      // the messages.
      builder::ParseManifest(head + c.tail, "ferry.toml", dir.path());
      // An accepted manifest throws nothing, so without this line the case would pass unnoticed.
      ADD_FAILURE() << "accepted: " << c.tail;
    } catch (const builder::ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace ferry::stub
