/*
 * Checks how a build is matched with a stub program able to decode it. A stub's decoders are read
 * from a text inside its bytes and held as a bit mask, a build reports the mask it needs, and the
 * smallest stub covering that mask is chosen. The automatic method adds a loop: the stubs at hand
 * limit which methods may be tried, and the finished installers are then compared by total size.
 * The last tests check that items, records and patch blocks stay within the decoders their method
 * allows.
 */
#include <gtest/gtest.h>

#include <string>

#include "builder/compress.h"
#include "builder/manifest.h"
#include "builder/package_writer.h"
#include "builder/patch_encoder.h"
#include "builder/stub_choice.h"
#include "builder_test_util.h"

namespace ferry::builder {
namespace {

using testing::FakeStub;
using testing::SampleBytes;
using testing::ScratchDir;
namespace d = decoders;

// Puts the text after the fake stub's own bytes, so the reader has to search for it. The text is
// copied by length, so a zero byte inside it is kept.
std::vector<uint8_t> StubWith(const std::string& text, size_t size = 20000) {
  std::vector<uint8_t> stub = FakeStub(size);
  stub.insert(stub.end(), text.begin(), text.end());
  return stub;
}

TEST(StubChoice, TheDecoderTextNamesWhatAStubDecodes) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    uint32_t decoders;
  };
  // The s suffix matters: it keeps the closing zero byte, which a plain literal turned into a
  // string would lose. Any stub with the text also gets the copy decoder, though the text never
  // names it.
  const Case cases[] = {
      {"", d::kZlib | d::kBzip2},  // no text: the stub of old, without copy items
      {"FERRY-DECODERS:zlib,bzip2\0"s, d::kCopy | d::kZlib | d::kBzip2},
      {"FERRY-DECODERS:lzma\0"s, d::kCopy | d::kLzma},
      {"FERRY-DECODERS:zlib,bzip2,lzma\0"s, d::kCopy | d::kZlib | d::kBzip2 | d::kLzma},
  };
  for (const Case& c : cases) EXPECT_EQ(StubDecoders(StubWith(c.text)), c.decoders) << c.text;
  // In order: a decoder name that is not known, an empty name after a comma, a text without its
  // closing zero byte, and a name of 100 characters. A malformed text must throw, not fall back to
  // the mask of a stub without text.
  for (std::string bad : {"FERRY-DECODERS:zstd\0"s, "FERRY-DECODERS:lzma,\0"s, "FERRY-DECODERS:lzma"s,
                          "FERRY-DECODERS:" + std::string(100, 'z') + '\0'}) {
    EXPECT_THROW(StubDecoders(StubWith(bad)), std::runtime_error) << bad;
  }
}

TEST(StubChoice, TheSmallestStubThatDecodesEverythingIsChosen) {
  // Sizes are 100, 90 and 120 bytes, and the smallest is not first, so taking the first match
  // would fail. A build that needs nothing gets the 90-byte stub; one that needs zlib rules that
  // out and gets 100 over 120.
  std::vector<StubCandidate> stubs = {
      {"ferry-stub.exe", std::vector<uint8_t>(100), d::kCopy | d::kZlib | d::kBzip2},
      {"ferry-stub-lzma.exe", std::vector<uint8_t>(90), d::kCopy | d::kLzma},
      {"ferry-stub-all.exe", std::vector<uint8_t>(120), d::kCopy | d::kZlib | d::kBzip2 | d::kLzma},
  };
  struct Case {
    uint32_t needed;
    const char* chosen;
  };
  const Case cases[] = {
      {0, "ferry-stub-lzma.exe"},
      {d::kZlib, "ferry-stub.exe"},
      {d::kZlib | d::kBzip2 | d::kCopy, "ferry-stub.exe"},
      {d::kLzma, "ferry-stub-lzma.exe"},
      {d::kLzma | d::kCopy, "ferry-stub-lzma.exe"},
      {d::kLzma | d::kZlib, "ferry-stub-all.exe"},
      {d::kLzma | d::kBzip2 | d::kCopy, "ferry-stub-all.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseStub(stubs, c.needed).path, c.chosen) << c.needed;
  // Without the all-decoder stub, a Package that needs lzma and zlib has none; the
  // message says what each stub lacks.
  stubs.pop_back();
  try {
    ChooseStub(stubs, d::kLzma | d::kZlib);
    ADD_FAILURE() << "chosen";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("ferry-stub.exe lacks lzma; ferry-stub-lzma.exe lacks zlib"),
              std::string::npos)
        << e.what();
  }
  // An empty list of stubs is an error as well, not an empty choice.
  EXPECT_THROW(ChooseStub({}, d::kZlib), std::runtime_error);
}

// auto tries LZMA only when a stub at hand decodes it: a build with the zlib and bzip2
// stub alone still fits that stub.
TEST(StubChoice, AutoKeepsToWhatTheStubsAtHandDecode) {
  // The candidates carry no bytes, since the decoder masks alone tell them apart here.
  StubCandidate classic{"ferry-stub.exe", {}, d::kCopy | d::kZlib | d::kBzip2};
  StubCandidate lzma{"ferry-stub-lzma.exe", {}, d::kCopy | d::kLzma};
  StubCandidate old{"old.exe", {}, d::kZlib | d::kBzip2};
  EXPECT_EQ(AutoForStubs(Method::kAuto, {classic}), Method::kAutoWithoutLzma);
  EXPECT_EQ(AutoForStubs(Method::kAuto, {old}), Method::kAutoWithoutLzma);
  // One stub with LZMA among those at hand is enough to keep it in play, even if another lacks it.
  EXPECT_EQ(AutoForStubs(Method::kAuto, {classic, lzma}), Method::kAuto);
  for (Method m : {Method::kZlib, Method::kBzip2, Method::kLzma})
    EXPECT_EQ(AutoForStubs(m, {classic}), m) << "a method asked for stays; the stub check refuses it";
  auto data = SampleBytes(100000, 7);
  auto item = EncodeStored(data.data(), data.size(), Method::kAutoWithoutLzma);
  // The first byte of a stored item names its method. The size check then shows that both
  // remaining methods were tried and the shorter result kept.
  EXPECT_NE(item[0], format::kMethodLzma);
  EXPECT_EQ(item.size(), std::min(EncodeStored(data.data(), data.size(), Method::kZlib).size(),
                                  EncodeStored(data.data(), data.size(), Method::kBzip2).size()));
}

// The decoders a build reports are those of its items, records and patch blocks, so
// that a zlib or bzip2 build keeps today's stub and an lzma build needs no zlib.
TEST(StubChoice, ABuildNeedsTheDecodersOfItsMethod) {
  ScratchDir dir;
  dir.Write("old/app.exe", SampleBytes(60000, 1));
  auto changed = SampleBytes(60000, 1);
  // Changes 3000 of 60000 bytes in one stretch, leaving enough in common for the new program to be
  // stored as a patch. The patch count below relies on this.
  for (size_t i = 0; i < 3000; ++i) changed[20000 + i] = uint8_t(i * 7);
  dir.Write("new/app.exe", changed);
  // The top byte of a fixed-seed generator gives noise that does not compress and is the same on
  // each run. The unsigned multiplication wraps around, which is well defined.
  dir.Write("new/noise.bin", [] {
    std::string s(5000, '\0');
    uint32_t x = 1;
    for (char& c : s) c = char((x = x * 1103515245 + 12345) >> 24);
    return s;
  }());
  dir.Write("ferry.toml", R"(
[product]
name = "Q"
[[variant]]
name = "Old"
uninstaller = false
[[variant.files]]
source = "old/app.exe"
[[variant]]
name = "New"
uninstaller = false
patch-from = "Old"
[[variant.files]]
source = "new/app.exe"
[[variant.files]]
source = "new/noise.bin"
)");
  struct Case {
    Method method;
    uint32_t allowed;
  };
  const Case cases[] = {
      {Method::kZlib, d::kZlib},
      {Method::kBzip2, d::kZlib | d::kBzip2},  // the incompressible file: a zlib stream of stored blocks
      {Method::kLzma, d::kLzma | d::kCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method));
    // Both settings are built because items stored singly and items in blocks take different paths
    // to the same list of needed decoders.
    for (bool solid : {false, true}) {
      BuildOptions o;
      o.method = c.method;
      o.solid = solid;
      o.progress = false;
      uint32_t asked = 0;
      // Stands in for the choice of a stub and records the mask it is given. As asked starts at 0
      // and the reported mask must not be 0, the equality below also proves that this was called.
      o.choose_stub = [&](uint32_t needed) {
        asked = needed;
        return FakeStub();
      };
      BuildResult r = BuildPackage(ReadManifest(dir.path() / "ferry.toml"), o);
      EXPECT_EQ(r.patch_count, 1u);
      EXPECT_EQ(asked, r.decoders);
      EXPECT_NE(r.decoders, 0u);
      // The allowed mask is an upper bound: bits outside it must be clear, but a build need not
      // use all of those inside.
      EXPECT_EQ(r.decoders & ~c.allowed, 0u) << r.decoders;
    }
  }
}

// auto keeps each item's smallest method, and then the smaller whole installer: where
// LZMA saves less than its larger program costs, the build without LZMA wins.
TEST(StubChoice, AutoKeepsTheSmallerInstallerOfTheStubsAtHand) {
  using namespace std::string_literals;
  ScratchDir dir;
  std::vector<uint8_t> text = SampleBytes(200000, 3);
  dir.Write("app.txt", std::string(text.begin(), text.end()));
  dir.Write("ferry.toml", "[product]\nname = \"A\"\n[[variant]]\nuninstaller = false\n"
                          "[[variant.files]]\nsource = \"app.txt\"\n");
  BuildOptions o;
  o.progress = false;
  // Builds the same manifest against two stubs, varying just the size of the one with LZMA, so a
  // different outcome can come from the program's size alone.
  auto build = [&](size_t all_size) {
    std::vector<StubCandidate> stubs = {
        {"ferry-stub.exe", StubWith("FERRY-DECODERS:zlib,bzip2\0"s, 20000), 0},
        {"ferry-stub-all.exe", StubWith("FERRY-DECODERS:zlib,bzip2,lzma\0"s, all_size), 0}};
    // The masks start at 0 and are filled from the text in the bytes, as they must be before the
    // candidates are used for a choice.
    for (StubCandidate& c : stubs) c.decoders = StubDecoders(c.bytes);
    return BuildWithStubs(ReadManifest(dir.path() / "ferry.toml"), o, stubs, false);
  };
  StubbedBuild close = build(20010);  // LZMA's saving outweighs ten bytes of program
  EXPECT_NE(close.result.decoders & d::kLzma, 0u);
  // A search backwards from position 0 can match at the start alone, so this tests for a prefix
  // and lets more text follow the name.
  EXPECT_EQ(close.stub.rfind("ferry-stub-all.exe", 0), 0u) << close.stub;
  StubbedBuild far = build(150000);  // and not 130,000
  EXPECT_EQ(far.result.decoders & d::kLzma, 0u);
  EXPECT_EQ(far.stub.rfind("ferry-stub.exe", 0), 0u) << far.stub;
  // The larger stub adds about 130000 bytes to the LZMA installer. The build without LZMA has to
  // come out below that sum, or choosing it was wrong.
  EXPECT_LT(far.result.installer.size(), close.result.installer.size() + 130000);
}

TEST(PatchBlocks, CompressWithWhatTheBuildsMethodAllows) {
  auto old_file = SampleBytes(200000, 4);
  auto new_file = old_file;
  // Rewrites 20000 bytes in the middle, so the patch has both stretches to copy from the old file
  // and new data to carry.
  for (size_t i = 0; i < 20000; ++i) new_file[50000 + i] = uint8_t(SampleBytes(20000, 5)[i]);
  struct Case {
    Method method;
    std::vector<uint8_t> allowed;
  };
  const Case cases[] = {
      {Method::kZlib, {1, 2}}, {Method::kBzip2, {1, 2}}, {Method::kLzma, {3}}, {Method::kAuto, {1, 2, 3}}};
  for (const Case& c : cases) {
    auto patch = EncodePatch(old_file, new_file, c.method);
    // The methods listed for a case are a ceiling, and a patch with no listed blocks would pass
    // this loop unchecked. The check after the loop rules that out for LZMA.
    for (uint8_t m : PatchBlockMethods(patch))
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), m), c.allowed.end()) << int(c.method) << ": " << int(m);
    // The patch must also rebuild the new file exactly, so a block marked with an allowed method
    // but packed wrongly is caught.
    EXPECT_EQ(ApplyPatchData(patch, old_file, new_file.size()), new_file) << int(c.method);
  }
  EXPECT_FALSE(PatchBlockMethods(EncodePatch(old_file, new_file, Method::kLzma)).empty());
}

}  // namespace
}  // namespace ferry::builder
