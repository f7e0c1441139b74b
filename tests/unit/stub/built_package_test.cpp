// A Package made by the builder from a manifest, read back by the stub's own loader
// and FileTable parser: every field the manifest sets must arrive where the installer
// looks for it. The builder's own reader shares the layouts, so only this direction
// catches a field that the writer and the installer disagree on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../builder/builder_test_util.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/package_writer.h"
#include "builder/pe_image.h"
#include "common/byte_source.h"
#include "common/memory.h"
#include "engine/downloads.h"
#include "engine/file_writer_rules.h"
#include "engine/patch_rules.h"
#include "format/byte_reader.h"
#include "format/file_table.h"
#include "format/part_digests.h"
#include "format/patch.h"
#include "memory_source.h"
#include "package/file_entries.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "paths/destination.h"
#include "paths/install_folder.h"
#include "settings_fakes.h"
#include "streams/decode.h"
#include "streams/patch_blocks.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;
namespace ft = format::file_table;
using builder::testing::SampleBytes;
using builder::testing::ScratchDir;

using testing::MemorySource;

// Serves stored bytes from memory to the installer's decoders, one after the other. The bytes are
// not copied, so the buffer must outlive the object.
class SpanInput final : public StoredInput {
 public:
  SpanInput(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    // Comparing with what is left avoids the sum at_ + count, and at_ stays at or below size_, so
    // the subtraction cannot wrap. A request that is too large fails as a whole and moves nothing,
    // which exposes a decoder that reads beyond its item.
    if (count > size_ - at_) return FileStatus::kReadFailed;
    std::memcpy(buffer, bytes_ + at_, count);
    at_ += count;
    return FileStatus::kOk;
  }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t at_ = 0;
};

// Gathers the decoded bytes. It appends, because an item may arrive in several writes, and it
// reports success each time, so a failed decode has its cause in the input or the decoder.
class CollectOutput final : public DecodedOutput {
 public:
  FileStatus Write(const uint8_t* bytes, uint32_t count) override {
    data.insert(data.end(), bytes, bytes + count);
    return FileStatus::kOk;
  }
  Bytes data;
};

// Sets a file's modification time (seconds and nanoseconds since 1970, UTC).
void SetModificationTime(const std::filesystem::path& path, time_t seconds, long nanoseconds) {
  // The call takes an access time and a modification time, in that order; both get the same value.
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The installer read as the stub reads it: located, walked, Variant 0 selected.
class BuiltPackage : public ::testing::Test {
 protected:
  // The loaded Package lives in the global g_package. Its memory is released first and the fields
  // are reset afterwards, since resetting first would lose what has to be freed. Without this a
  // test would start with the Package of the one before.
  void TearDown() override {
    FreePackage();
    g_package = LoadedPackage{};
  }

  Bytes Build() { return BuildWithParts().installer; }

  // Expects ferry.toml and the files it names to be in the scratch folder already. The result
  // holds the installer and also the parts meant for download, which Build() drops.
  builder::BuildResult BuildWithParts() {
    builder::Model model = builder::ReadManifest(dir_.path() / "ferry.toml");
    builder::BuildOptions options;
    options.stub = builder::testing::FakeStub();
    options.uninstaller = builder::testing::FakeUninstaller();
    options.progress = false;
    options.threads = 1;
    return builder::BuildPackage(model, options);
  }

  // Loads `installer` and returns the current Variant's entries in table order.
  std::vector<ft::FileEntry> Load(const Bytes& installer) {
    // Drops an earlier Package first, so a test may load more than once. The returned entries are
    // copies, but their texts and `bytes` point into the table data, so use them before the next
    // load or release.
    FreePackage();
    g_package = LoadedPackage{};
    MemorySource source(installer);
    EXPECT_EQ(LoadFromSource(source, LoadOptions{}), LoadOutcome::kComplete);
    ComputeDefaultFolders();  // as the start-up does after the load
    std::vector<ft::FileEntry> entries;
    // ForEachEntry reports a malformed table through its result. The count below is compared as
    // well, so that a walk that ends early is noticed.
    bool inside = ForEachEntry([&](ft::FileEntry* e) { entries.push_back(*e); });
    EXPECT_TRUE(inside) << "an entry does not lie inside the FileTable";
    EXPECT_EQ(entries.size(), CurrentEntryCount());
    return entries;
  }

  // The entry's stored item, decoded by the stub's decoder; checks its size and checksum.
  Bytes Decode(const Bytes& installer, const ft::FileEntry& e) {
    // Payload offsets count from the start of the payload, not of the installer. The sum is made
    // in 64 bits so that large values cannot wrap round and pass the check.
    uint64_t at = uint64_t(g_package.payload_start) + e.payload_offset;
    EXPECT_LE(at + e.stored_size, installer.size());
    // The expectation above reports the problem but does not stop the test, so this return keeps
    // the span from reaching past the installer.
    if (at + e.stored_size > installer.size()) return {};
    SpanInput input(installer.data() + at, e.stored_size);
    CollectOutput output;
    uint32_t decoded = 0, checksum = 0;
    // The decoder works out the size and checksum of what it produced. Comparing them with the
    // entry ties the builder's numbers to the ones the installer computes.
    EXPECT_EQ(DecodeItem(input, e.stored_size, output, &decoded, &checksum), DecodeStatus::kOk);
    EXPECT_EQ(decoded, e.file_size);
    EXPECT_EQ(checksum, e.checksum);
    return output.data;
  }

  testing::FakeSettingsPlatform platform_;
  ScratchDir dir_;
};

// Reads one of the entry's three 8-byte times, low half first; `which` runs from 0 to 2. Valid
// only for an entry with has_times, as times_offset has no meaning otherwise.
uint64_t TimeAt(const ft::FileEntry& e, int which) {
  const uint8_t* p = e.bytes + e.times_offset + 8 * which;
  return uint64_t(format::LoadU32(p)) | uint64_t(format::LoadU32(p + 4)) << 32;
}

// Both values count 100 ns steps since 1601. The start of 1970 is 116444736000000000, and adding
// 10000000001234567 gives kSourceTime. The source file is set to 123456789 ns, of which the last
// two digits are finer than one step and drop out.
constexpr uint64_t kManifestTime = 133590384000000000ull;  // 2024-05-01T12:00:00Z
constexpr uint64_t kSourceTime = 126444736001234567ull;    // 1000000000.1234567 s after 1970

TEST_F(BuiltPackage, EveryFileTableFieldReachesTheInstaller) {
  // The files differ in size and content, so data or sizes swapped between entries would show.
  Bytes tool = SampleBytes(70000, 21), quill = SampleBytes(150000, 22), cab = SampleBytes(1234, 23);
  dir_.Write("tools/tool.dll", tool);
  dir_.Write("bin/quill.exe", quill);
  dir_.Write("samples.cab", cab);
  SetModificationTime(dir_.path() / "bin/quill.exe", 1000000000, 123456789);
  dir_.Write("ferry.toml", R"(
[product]
name = "Quillmere"
[[variant]]
name = "Full"
uninstaller = false

[[variant.files]]
source = "tools/tool.dll"
folder = '#Windows#\Quill Tools'
flags = ["refuse-in-use", "check-version", "check-language", "cancel-disabled-after",
         "shared-dll", "self-register", "group-shortcut-all-users"]
systems = ["win98", "nt4", "xp"]
version = "2.7.13.40"
language = 0x0407
time = 2024-05-01T12:00:00Z
event = 2
icon-index = 3
method = "zlib"
groups = 'Quill;Quill\Tools'
group-shortcut = "Quill Tool.lnk"
group-shortcut-args = "/g"
group-shortcut-icon = '#InstallDir#\g.ico'
desktop-shortcut = "Tool.lnk"
desktop-shortcut-args = "/d"
desktop-shortcut-icon = '#InstallDir#\d.ico'
run-args = '/run #InstallDir#'

[[variant.files]]
source = "bin/quill.exe"
name = 'bin\quill.exe'
flags = ["only-if-missing", "not-logged", "desktop-shortcut-all-users", "view", "wait",
         "delete-after-run", "ask-before-run", "after-restart"]
event = 1
method = "bzip2"
run-args = "--first"

[[variant.files]]
source = "samples.cab"
name = "samples.cab"
destination = "temp"
flags = ["source-copy", "check-language"]
version = "1.0.0.1"
language = 0x0409
keep-times = false

[[variant.files]]
name = 'extra\big.dat'
flags = ["external", "screen-saver"]
systems = ["win95", "winme"]

[[variant.folders]]
name = "logs"
folder = 'D:\Logs'
systems = ["win2000"]
)");
  Bytes installer = Build();
  std::vector<ft::FileEntry> e = Load(installer);
  ASSERT_EQ(e.size(), 5u);

  struct Expected {
    uint16_t icon_index;
    uint32_t flags;
    uint32_t destination;
    bool has_version;
    uint32_t version_ms, version_ls, language;
    bool has_times;
    uint64_t time;
    const char* items[10];
    uint32_t file_size;
    const Bytes* content;  // the stored item decodes to this; none for entries without data
  };
  // An entry whose manifest part names no systems gets the full mask, meaning that it applies to
  // all of them.
  const uint32_t all = ft::kSystemMask;
  const Expected expected[] = {
      {3,
       ft::kRefuseInUse | ft::kCheckVersion | ft::kCheckLanguage | ft::kHasFileTimes |
           ft::kCancelDisabledAfter | ft::kSharedDll | ft::kSelfRegister |
           ft::kGroupShortcutAllUsers | ft::kOsWin98 | ft::kOsNt4 | ft::kOsXpOrLater |
           (2u << ft::kEventShift),
       ft::kDestCustom, true, 0x00020007, 0x000D0028, 0x0407, true, kManifestTime,
       {"tool.dll", "Quill;Quill\\Tools", "Quill Tool.lnk", "/g", "#InstallDir#\\g.ico", "Tool.lnk", "/d",
        "#InstallDir#\\d.ico", "/run #InstallDir#", "#Windows#\\Quill Tools"},
       70000, &tool},
      {0,
       ft::kOnlyIfMissing | ft::kNotLogged | ft::kDesktopShortcutAllUsers | ft::kView | ft::kWait |
           ft::kDeleteAfterRun | ft::kAskBeforeRun | ft::kAfterRestart | ft::kHasFileTimes | all |
           (1u << ft::kEventShift),
       ft::kDestInstallFolder, false, 0, 0, 0, true, kSourceTime,
       {"bin\\quill.exe", "", "", "", "", "", "", "", "--first", nullptr},
       150000, &quill},
      {0, ft::kSourceCopy | ft::kCheckLanguage | all, ft::kDestTemporary, true, 0x00010000,
       0x00000001, 0x0409, false, 0,
       {"samples.cab", "", "", "", "", "", "", "", "", nullptr},
       1234, nullptr},
      {0, ft::kExternal | ft::kScreenSaver | ft::kOsWin95 | ft::kOsWinMe,
       ft::kDestInstallFolder, false, 0, 0, 0, false, 0,
       {"extra\\big.dat", "", "", "", "", "", "", "", "", nullptr},
       0, nullptr},
      {0, ft::kFolderEntry | ft::kOsWin2000, ft::kDestCustom, false, 0, 0, 0, false, 0,
       {"logs\\", "", "", "", "", "", "", "", "", "D:\\Logs"},
       0, nullptr},
  };
  for (size_t i = 0; i < e.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    const Expected& x = expected[i];
    EXPECT_EQ(e[i].kind, 0u);
    EXPECT_EQ(e[i].icon_index, x.icon_index);
    EXPECT_EQ(e[i].flags, x.flags) << std::hex << e[i].flags << " " << x.flags;
    EXPECT_EQ(e[i].destination, x.destination);
    EXPECT_EQ(e[i].base_variant, 0u);
    EXPECT_EQ(e[i].base_entry, 0);
    EXPECT_EQ(e[i].has_version, x.has_version);
    EXPECT_EQ(e[i].version_ms, x.version_ms) << std::hex << e[i].version_ms;
    EXPECT_EQ(e[i].version_ls, x.version_ls) << std::hex << e[i].version_ls;
    EXPECT_EQ(e[i].language, x.language) << std::hex << e[i].language;
    EXPECT_EQ(e[i].has_times, x.has_times);
    // The offset of the times is used only when both sides agree that they exist; a mismatch has
    // been reported just above.
    if (e[i].has_times && x.has_times) {
      for (int t = 0; t < 3; ++t) EXPECT_EQ(TimeAt(e[i], t), x.time) << "time " << t;
    }
    for (int k = 0; k < 10; ++k) {
      if (x.items[k] == nullptr) {
        EXPECT_EQ(e[i].items[k], nullptr) << "item " << k;
      } else {
        ASSERT_NE(e[i].items[k], nullptr) << "item " << k;
        EXPECT_STREQ(e[i].items[k], x.items[k]) << "item " << k;
      }
    }
    // The items end the entry: nothing is left over behind the last one.
    const ft::FileEntry& last = e[i];
    // The tenth text is present for a custom destination alone, so otherwise the ninth ends the
    // entry. Its NUL must be the last byte that the entry's size covers.
    const char* final_item = last.items[last.destination == ft::kDestCustom ? 9 : 8];
    EXPECT_EQ(final_item + std::strlen(final_item) + 1,
              reinterpret_cast<const char*>(last.bytes) + last.size);
    EXPECT_EQ(e[i].file_size, x.file_size);
    if (x.content != nullptr) {
      EXPECT_EQ(Decode(installer, e[i]), *x.content);
    } else {
      // Without stored data both fields are 0, even where file_size is not, as in the source-copy
      // entry.
      EXPECT_EQ(e[i].stored_size, 0u);
      EXPECT_EQ(e[i].checksum, 0u);
    }
  }
  // Stored items follow each other in table order.
  EXPECT_EQ(e[0].payload_offset, 0u);
  EXPECT_EQ(e[1].payload_offset, e[0].stored_size);
  // Only the first two entries have data, so the payload is exactly their sum, with nothing
  // between or behind the items.
  EXPECT_EQ(g_package.payload_size, e[0].stored_size + e[1].stored_size);

  // What the installer makes of them: where the files go, and the update decision.
  char destination[kDestinationPath];
  EXPECT_EQ(ResolveDestination(e[0], destination), DestinationStatus::kOk);
  EXPECT_STREQ(destination, "C:\\WINDOWS\\Quill Tools\\tool.dll");
  EXPECT_EQ(ResolveDestination(e[1], destination), DestinationStatus::kOk);
  EXPECT_STREQ(destination, "C:\\Program Files\\Quillmere\\bin\\quill.exe");

  // Answers no wherever the user would be asked, so a case that leads to a question ends with the
  // installed file kept. `false` from NewerQuestionEmpty means that there is a question to ask.
  struct NoQuestions final : VersionQuestions {
    bool NewerQuestionEmpty() override { return false; }
    bool OverwriteNewer() override { return false; }
    bool OverwriteLanguage() override { return false; }
  } no;
  struct Installed {
    uint32_t ms, ls;
    uint16_t language;
    bool replaced;
  };
  const Installed installed[] = {
      {0x00020007, 0x000D0027, 0x0407, true},   // 2.7.13.39: older, replaced
      {0x00020007, 0x000D0029, 0x0407, false},  // 2.7.13.41: newer, kept
      {0x00020006, 0x00FF0000, 0x0407, true},   // 2.6.255.0: older, replaced
      {0x00020007, 0x000D0028, 0x0409, false},  // the same version in English: asked, kept
      {0x00020007, 0x000D0028, 0x0407, true},   // the same file
  };
  for (const Installed& c : installed) {
    InstalledVersion v{true, c.ms, c.ls, true, c.language};
    EXPECT_EQ(DecideVersion(e[0], v, false, no), c.replaced)
        << std::hex << c.ms << "." << c.ls << " " << c.language;
  }
}

// A version the builder reads from the file's own VERSIONINFO reaches the entry as the
// file states it.
TEST_F(BuiltPackage, VersionReadFromTheFileReachesTheInstaller) {
  const char* dll = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/version.dll";
  if (!std::filesystem::exists(dll)) GTEST_SKIP() << "no Wine DLL on this machine";
  Bytes image = builder::ReadWholeFile(dll);
  // The fixed file information follows the key "VS_VERSION_INFO" (UTF-16) and starts
  // with its signature: the version the file states.
  Bytes key;
  for (char c : std::string("VS_VERSION_INFO")) key.insert(key.end(), {uint8_t(c), 0});
  // The search for the signature begins at the key, because the same four bytes could occur
  // earlier in the image by chance. In the fixed file information the two halves of the file
  // version stand 8 and 12 bytes behind the start of the signature.
  auto info = std::search(image.begin(), image.end(), key.begin(), key.end());
  ASSERT_NE(info, image.end());
  const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  auto at = std::search(info, image.end(), std::begin(signature), std::end(signature));
  ASSERT_NE(at, image.end());
  size_t fixed = size_t(at - image.begin());
  uint32_t ms = format::LoadU32(image.data() + fixed + 8), ls = format::LoadU32(image.data() + fixed + 12);
  // With equal halves the comparisons below could not notice that the two had been swapped.
  ASSERT_NE(ms, ls);
  dir_.Write("version.dll", image);
  dir_.Write("ferry.toml", R"(
[product]
name = "Quillmere"
[[variant]]
uninstaller = false
[[variant.files]]
source = "version.dll"
flags = ["check-version"]
method = "zlib"
)");
  Bytes installer = Build();
  std::vector<ft::FileEntry> e = Load(installer);
  ASSERT_EQ(e.size(), 1u);
  // The manifest gives neither version nor language, so what the entry holds must have come from
  // the DLL.
  EXPECT_TRUE(e[0].has_version);
  EXPECT_EQ(e[0].version_ms, ms) << std::hex << e[0].version_ms << " " << ms;
  EXPECT_EQ(e[0].version_ls, ls) << std::hex << e[0].version_ls << " " << ls;
  EXPECT_NE(e[0].language, 0u);
  EXPECT_EQ(Decode(installer, e[0]), image);
}

// Runs a patch entry's data (its e.stored_size bytes at `patch`) through the installer's
// block reader and command decoder against `base`. Returns: the new file, empty when a
// block does not read.
Bytes ApplyWithInstallerCode(const uint8_t* patch, const ft::FileEntry& e, const Bytes& base,
                             format::patch::PatchResult* result) {
  SpanInput input(patch, e.stored_size);
  // Both block reads draw on this one budget. The commands come first and the data second, and
  // together they must use it up to exactly 0.
  uint32_t budget = e.stored_size;
  PatchBlock commands, data;
  // The size of the new file limits what each block may unpack to, so a wrong length in a patch
  // cannot ask for an unbounded amount of memory.
  EXPECT_EQ(ReadPatchBlock(input, &budget, format::patch::MaxCommandBytes(e.file_size), &commands),
            PatchBlockStatus::kOk);
  EXPECT_EQ(ReadPatchBlock(input, &budget, e.file_size, &data), PatchBlockStatus::kOk);
  EXPECT_EQ(budget, 0u) << "the blocks fill the stored size exactly";
  Bytes output(format::patch::kOutputBufferSize), read(format::patch::kReadBufferSize);
  format::patch::PatchInput in{commands.bytes, commands.length, data.bytes, data.length,
                               output.data(), read.data()};
  // ReadAt does not check its range. It relies on the decoder to keep at + count within Size().
  struct : format::patch::PatchBase {
    const Bytes* bytes;
    uint32_t Size() override { return uint32_t(bytes->size()); }
    bool ReadAt(uint32_t at, uint8_t* buffer, uint32_t count) override {
      std::memcpy(buffer, bytes->data() + at, count);
      return true;
    }
  } source;
  source.bytes = &base;
  struct : format::patch::PatchOutput {
    Bytes out;
    format::patch::ApplyStatus Write(const uint8_t* bytes, uint32_t count) override {
      out.insert(out.end(), bytes, bytes + count);
      return format::patch::kApplyOk;
    }
  } sink;
  EXPECT_EQ(format::patch::ApplyCommands(in, source, sink, result), format::patch::kApplyOk);
  // The blocks can go only after ApplyCommands, because `in` holds pointers to them. The rebuilt
  // file is kept in the sink's own vector and is not affected.
  Free(&commands.bytes);
  Free(&data.bytes);
  return sink.out;
}

TEST_F(BuiltPackage, PatchEntriesRebuildTheNewVersionWithTheInstallersCode) {
  Bytes v1 = SampleBytes(150000, 3);
  Bytes v2 = v1;
  // The insertion shifts everything behind 70000, and the loop then changes one byte in every
  // 5000. A patch has to find the moved data again to stay under the 2000 bytes demanded below,
  // for a file of 150300.
  v2.insert(v2.begin() + 70000, 300, 'Z');
  for (size_t i = 1000; i < v2.size(); i += 5000) v2[i] ^= 0x21;
  Bytes same = SampleBytes(20000, 4);
  dir_.Write("v1/app.dll", v1);
  dir_.Write("v2/app.dll", v2);
  dir_.Write("v1/data/same.bin", same);
  dir_.Write("v2/data/same.bin", same);
  dir_.Write("ferry.toml", R"(
[product]
name = "Patchy"
[[variant]]
name = "1.0"
[[variant.trees]]
source = "v1"
[[variant]]
name = "2.0"
patch-from = "1.0"
[[variant.trees]]
source = "v2"
)");
  Bytes installer = Build();
  auto old_entries = Load(installer);
  // Makes the second Variant the current one, so the next walk goes through its entries. The
  // entries collected before still describe Variant 0 and stay usable, as the Package is not
  // loaded again.
  SelectVariant(1);
  std::vector<ft::FileEntry> entries;
  ForEachEntry([&](ft::FileEntry* e) { entries.push_back(*e); });
  auto named = [](const std::vector<ft::FileEntry>& list, const char* name) {
    for (const ft::FileEntry& e : list)
      if (std::strcmp(e.items[0], name) == 0) return e;
    ADD_FAILURE() << "no entry " << name;
    return ft::FileEntry{};
  };
  const ft::FileEntry app = named(entries, "app.dll");
  ASSERT_TRUE(app.kind & ft::kKindPatch);
  EXPECT_LT(app.stored_size, 2000u);
  ft::FileEntry base;
  // The base is found through the Variant and entry numbers stored in the patch entry. It belongs
  // to Variant 0 although Variant 1 is the selected one.
  ASSERT_TRUE(FindBaseEntry(app, &base));
  EXPECT_STREQ(base.items[0], "app.dll");
  Bytes base_bytes = Decode(installer, base);
  EXPECT_EQ(base_bytes, v1);
  format::patch::PatchResult result;
  EXPECT_EQ(ApplyWithInstallerCode(installer.data() + g_package.payload_start + app.payload_offset,
                                   app, base_bytes, &result), v2);
  // The entry states the size and checksum of the rebuilt file, not of the patch, so the installer
  // can check its result against them.
  EXPECT_EQ(result.size, app.file_size);
  EXPECT_EQ(result.checksum, app.checksum);
  // The unchanged file is no patch: it shares the first version's stored item.
  const ft::FileEntry same_now = named(entries, "data\\same.bin");
  EXPECT_FALSE(same_now.kind & ft::kKindPatch);
  EXPECT_EQ(same_now.payload_offset, named(old_entries, "data\\same.bin").payload_offset);
  // A patch whose stored size ends inside its data block is invalid data.
  SpanInput cut(installer.data() + g_package.payload_start + app.payload_offset, app.stored_size);
  // The input still holds the full patch and the budget alone is one byte short. The commands come
  // first and read as before; the data block is the one that no longer fits.
  uint32_t budget = app.stored_size - 1;
  PatchBlock commands, data;
  EXPECT_EQ(ReadPatchBlock(cut, &budget, format::patch::MaxCommandBytes(app.file_size), &commands),
            PatchBlockStatus::kOk);
  EXPECT_EQ(ReadPatchBlock(cut, &budget, app.file_size, &data), PatchBlockStatus::kInvalid);
  // A failed read leaves no buffer behind, so only the commands have to be freed.
  EXPECT_EQ(data.bytes, nullptr);
  Free(&commands.bytes);
  // A base reference outside the Package, to the patch itself or to another Variant's
  // uninstaller is no base.
  ft::FileEntry wrong = app;
  // Finds the position of the patch entry in its own Variant. Copies of an entry share the same
  // `bytes` address, so that address identifies it.
  int own = 0;
  while (entries[size_t(own)].bytes != app.bytes) ++own;
  ASSERT_TRUE(old_entries[0].kind & ft::kKindUninstaller);
  // With two Variants, number 5 does not exist. The next two pairs lie just past the last entry
  // and just before the first. Then comes the patch itself, and {0, 0} is the uninstaller
  // confirmed above.
  for (auto [variant, entry] : {std::pair{5, 0}, std::pair{0, int(old_entries.size())}, std::pair{0, -1},
                                std::pair{1, own}, std::pair{0, 0}}) {
    wrong.base_variant = uint16_t(variant);
    wrong.base_entry = entry;
    EXPECT_FALSE(FindBaseEntry(wrong, &base)) << variant << "/" << entry;
  }
}

// A base that is downloaded, patched by an entry whose patch data is itself downloaded
// and by one whose patch is in the payload: the parts hold what the installer reads (the
// base's stored item, the patch data), each with its digest listed, and the installer
// fetches the base's part before the patch's own.
TEST_F(BuiltPackage, PatchesReadTheirBaseAndTheirDataFromDownloadedParts) {
  Bytes v1 = SampleBytes(120000, 5);
  // The two new files differ from the base in separate ways, one by an insertion and one by single
  // changed bytes, so a mix-up of their patches cannot pass.
  Bytes v2 = v1, other = v1;
  v2.insert(v2.begin() + 50000, 200, 'Y');
  for (size_t i = 3000; i < other.size(); i += 7000) other[i] ^= 0x42;
  dir_.Write("v1/app.dll", v1);
  dir_.Write("v2/app.dll", v2);
  dir_.Write("v2/other.dll", other);
  dir_.Write("ferry.toml", R"(
[product]
name = "Patchy"
[setup]
download-location = "http://h/p/"
[[variant]]
name = "1.0"
[[variant.files]]
source = "v1/app.dll"
flags = ["download"]
[[variant]]
name = "2.0"
patch-from = "1.0"
[[variant.files]]
source = "v2/app.dll"
flags = ["download"]
[[variant.files]]
source = "v2/other.dll"
patch-base = { variant = "1.0", name = "app.dll" }
)");
  builder::BuildResult built = BuildWithParts();
  // The parts are the base file and the patch for app.dll. The patch for other.dll has no download
  // flag and stays inside the installer.
  ASSERT_EQ(built.parts.size(), 2u);
  // Parts are matched by payload offset, the same number under which their digests are looked up
  // below. An offset without a part gives null.
  auto part_at = [&](uint32_t offset) -> const Bytes* {
    for (const builder::DownloadPart& part : built.parts)
      if (part.payload_offset == offset) return &part.stored;
    return nullptr;
  };
  Load(built.installer);
  SelectVariant(1);
  std::vector<ft::FileEntry> entries;
  ForEachEntry([&](ft::FileEntry* e) { entries.push_back(*e); });
  ASSERT_EQ(entries.size(), 3u);  // the uninstaller, app.dll, other.dll
  const ft::FileEntry& app = entries[1];
  const ft::FileEntry& local = entries[2];
  ASSERT_TRUE((app.kind & ft::kKindPatch) && (local.kind & ft::kKindPatch));
  ASSERT_TRUE(app.flags & ft::kDownload);
  ASSERT_FALSE(local.flags & ft::kDownload);

  ft::FileEntry parts[2];
  // Returns the number of parts to fetch and puts them in the order of fetching. The base has to
  // come first because the patch cannot be applied without it.
  ASSERT_EQ(EntryParts(app, parts), 2);
  // Copied because the later EntryParts calls write to the same array.
  const ft::FileEntry base = parts[0];
  EXPECT_TRUE(base.flags & ft::kDownload);
  EXPECT_EQ(parts[1].bytes, app.bytes);
  // The patch data of this entry is in the payload, so its downloaded base is the one thing to
  // fetch.
  ASSERT_EQ(EntryParts(local, parts), 1);
  EXPECT_EQ(parts[0].bytes, base.bytes);
  EXPECT_EQ(EntryParts(entries[0], parts), 0);
  ft::FileEntry skipped = app;
  skipped.flags |= ft::kExternal;  // taken from the source folder: nothing to fetch
  EXPECT_EQ(EntryParts(skipped, parts), 0);

  for (const ft::FileEntry* e : {&base, &app}) {
    EXPECT_NE(format::part_digests::FindPartDigest(g_package.part_digests.bytes,
                                                   g_package.part_digests.size, e->payload_offset),
              nullptr);
  }
  const Bytes* base_part = part_at(base.payload_offset);
  const Bytes* app_part = part_at(app.payload_offset);
  ASSERT_TRUE(base_part && app_part);
  // A part is the stored item as it stands, with no header of its own, so its size equals the
  // entry's stored size.
  ASSERT_EQ(base_part->size(), base.stored_size);
  ASSERT_EQ(app_part->size(), app.stored_size);
  EXPECT_LT(app.stored_size, 2000u) << "stored as a patch, not whole";
  SpanInput input(base_part->data(), base_part->size());
  CollectOutput decoded;
  // The size and checksum results are optional and may be null; the content is compared directly.
  ASSERT_EQ(DecodeItem(input, base.stored_size, decoded, nullptr, nullptr), DecodeStatus::kOk);
  EXPECT_EQ(decoded.data, v1);
  format::patch::PatchResult result;
  EXPECT_EQ(ApplyWithInstallerCode(app_part->data(), app, v1, &result), v2);
  EXPECT_EQ(result.checksum, app.checksum);
  // The same code applies both patches. The one above was read from its part, while this one is
  // found in the installer at its offset from the payload start.
  EXPECT_EQ(ApplyWithInstallerCode(built.installer.data() + g_package.payload_start +
                                       local.payload_offset,
                                   local, v1, &result),
            other);
  EXPECT_EQ(result.checksum, local.checksum);
}

}  // namespace
}  // namespace ferry::stub
