// A Package of several languages made by the builder and read by the installer's
// loader: the language each LANGID and --language gets, the texts it shows, and what the
// loader does with damaged language records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../builder/builder_test_util.h"
#include "../builder/pseudo_language.h"
#include "builder/manifest.h"
#include "builder/package_writer.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/languages.h"
#include "format/languages_writer.h"
#include "format/records.h"
#include "format/uninstall_log.h"
#include "memory_source.h"
#include "package/languages.h"
#include "package/package.h"
#include "package/package_state.h"
#include "package/variants.h"
#include "settings_fakes.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;
namespace vt = format::variant_table;

// One installer is built for the whole suite, and each test loads it or an altered copy through
// Load. The result lands in the global g_package, so Load and TearDown both empty that global to
// keep one case out of the next.
class LanguagePackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    builder::testing::PseudoLanguage();
    builder::testing::ScratchDir dir;
    dir.Write("app.exe", "MZ not really a program");
    dir.Write("ferry.toml", R"(
[product]
name = "Quillmere"
languages = ["en", "qps-ploc"]
[[variant]]
name = "One"
[variant.messages.qps-ploc]
"0.0" = "[One]"
[[variant.files]]
source = "app.exe"
[[variant]]
name = "Two"
[[variant.files]]
source = "app.exe"
)");
    builder::Model model = builder::ReadManifest(dir.path() / "ferry.toml");
    builder::BuildOptions options;
    options.stub = builder::testing::FakeStub();
    options.uninstaller = builder::testing::FakeUninstaller();
    options.progress = false;
    options.threads = 1;
    // The scratch folder lives only as long as this function, so the finished bytes are copied to
    // the heap for the tests; TearDownTestSuite deletes them.
    installer_ = new Bytes(builder::BuildPackage(model, options).installer);
  }
  static void TearDownTestSuite() { delete installer_; }
  void TearDown() override {
    FreePackage();
    g_package = LoadedPackage{};
  }

  LoadOutcome Load(const Bytes& bytes, const char* requested, uint16_t user_language) {
    // Freed before the reset: assigning an empty LoadedPackage first would drop the pointers
    // FreePackage needs.
    FreePackage();
    g_package = LoadedPackage{};
    testing::MemorySource source(bytes);
    LoadOptions options;
    options.language = requested;
    options.user_language = user_language;
    return LoadFromSource(source, options);
  }

  // The installer with `record` put after its first VariantTable and the VariantMessages
  // records that follow it.
  static Bytes WithRecordAfterFirstVariant(uint16_t type, const Bytes& body) {
    // Works on a copy, because the tests share installer_. The walk steps from header to header
    // with no bound of its own, so it relies on a sound package in which some other record follows
    // the first Variant's messages.
    Bytes b = *installer_;
    size_t at = FirstRecord(b);
    bool in_variant = false;
    for (;;) {
      format::RecordHeader h = format::ParseRecordHeader(b.data() + at);
      // Tested before in_variant is updated, so the VariantTable that sets it is stepped over. In
      // the order VariantTable, VariantMessages, X the loop stops on X.
      if (in_variant && h.type != format::kVariantMessages) break;
      in_variant = in_variant || h.type == format::kVariantTable;
      at += format::kRecordHeaderSize + h.size;
    }
    format::ByteWriter w;
    w.U16(type);
    w.U16(0);
    w.U32(uint32_t(body.size()));
    w.Bytes(body);
    b.insert(b.begin() + long(at), w.bytes().begin(), w.bytes().end());
    return b;
  }

  static size_t FirstRecord(const Bytes& b) {
    // Returns the position just past the marker. A hit gives at least kMarkerSize, so 0 can only
    // mean that no marker was found.
    for (size_t i = format::kMarkerMinOffset; i + format::kMarkerSize <= b.size(); ++i)
      if (std::equal(format::kMarker, format::kMarker + format::kMarkerSize, b.begin() + long(i)))
        return i + format::kMarkerSize;
    return 0;
  }

  static Bytes* installer_;
  testing::FakeSettingsPlatform platform_;
};

Bytes* LanguagePackage::installer_ = nullptr;

TEST_F(LanguagePackage, EachUserLanguageGetsItsTextsInEveryVariant) {
  struct Case {
    const char* requested;
    uint16_t user;
    const char* code;
    const char* welcome;  // 0.1 of Variant 0
  };
  // With no code requested the user's LANGID decides: 0x0501 picks the pseudo language, 0x0409
  // English. A requested code outranks it, and its letter case does not matter, as the last two
  // rows show.
  const Case cases[] = {
      {"", 0x0501, "qps-ploc", "[Welcome to Quillmere]"},
      {"", 0x0409, "en", "Welcome to the Quillmere Install program."},
      {"", 0x0407, "en", "Welcome to the Quillmere Install program."},  // German not shipped: English
      {"QPS-PLOC", 0x0409, "qps-ploc", "[Welcome to Quillmere]"},
      {"en", 0x0501, "en", "Welcome to the Quillmere Install program."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.requested) + " " + std::to_string(c.user));
    ASSERT_EQ(Load(*installer_, c.requested, c.user), LoadOutcome::kComplete);
    EXPECT_FALSE(g_package.language_unknown);
    EXPECT_STREQ(LanguageCode(), c.code);
    EXPECT_STREQ(MessageText(0, 1), c.welcome);
    bool pseudo = std::string(c.code) == "qps-ploc";
    EXPECT_STREQ(MessageText(0, 0), pseudo ? "[One]" : "Welcome");  // Variant 0's own override
    // The manifest overrides text 0.0 in Variant One only, so after the switch the same number
    // gives the pseudo language's general text, [Welcome], not [One].
    SelectVariant(1);
    EXPECT_STREQ(MessageText(0, 0), pseudo ? "[Welcome]" : "Welcome");
    EXPECT_STREQ(MessageText(8, 1), pseudo ? "[Next >]" : "&Next >");
    EXPECT_STREQ(MessageText(7, 31), MessageText(msg::kInvalidData));
  }
}

TEST_F(LanguagePackage, ACodeThePackageDoesNotHoldIsRefusedAfterTheLoad) {
  // 0x040C is French, so neither the request nor the user's language is in the package. The load
  // still completes and only sets language_unknown; the refusal is left to the caller.
  ASSERT_EQ(Load(*installer_, "fr", 0x040C), LoadOutcome::kComplete);
  EXPECT_TRUE(g_package.language_unknown);
}

TEST_F(LanguagePackage, DamagedLanguageRecordsFailTheLoad) {
  std::array<std::vector<std::string>, 13> groups;
  groups[0] = {"[Damaged]"};
  Bytes good = format::languages::MessagesBody(0x0501, groups);
  // The two bytes set below read 0xFFF0, or 65520, low byte first. That offset is the only
  // difference from the good body.
  Bytes outside = good;
  outside[format::languages::kMessagesGroups] = 0xF0;  // group 0 far past the end
  outside[format::languages::kMessagesGroups + 1] = 0xFF;
  Bytes short_body(good.begin(), good.begin() + 20);
  Bytes list = format::languages::LanguagesBody({{0x0409, 0, "en", "English", ""}});
  list[0] = 9;  // nine languages announced, one held
  struct Case {
    const char* what;
    uint16_t type;
    Bytes body;
    uint16_t user;
    bool loads;
  };
  // Group offsets are checked only for the chosen language, so the same bad offset fails for
  // 0x0501 and passes for 0x0409. A body too short for its offsets fails even when its language is
  // not the chosen one.
  const Case cases[] = {
      {"a group outside the chosen language's record", format::kVariantMessages, outside, 0x0501, false},
      {"the same record when another language is chosen", format::kVariantMessages, outside, 0x0409, true},
      {"a record too short for its offsets", format::kVariantMessages, short_body, 0x0409, false},
      {"a language list that announces more than it holds", format::kLanguages, list, 0x0409, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(WithRecordAfterFirstVariant(c.type, c.body), "", c.user),
              c.loads ? LoadOutcome::kComplete : LoadOutcome::kFailed);
  }
  // A sound record placed later replaces the chosen language's texts.
  ASSERT_EQ(Load(WithRecordAfterFirstVariant(format::kVariantMessages, good), "", 0x0501), LoadOutcome::kComplete);
  EXPECT_STREQ(MessageText(0, 0), "[Damaged]");
  // The replacement is whole, not text by text: 0.1 comes out in English although the package's
  // own earlier qps-ploc texts had it as [Welcome to Quillmere].
  EXPECT_STREQ(MessageText(0, 1), "Welcome to the Quillmere Install program.");  // not in it: the VariantTable's
}

TEST_F(LanguagePackage, AVariantMessagesRecordBeforeAnyVariantIsInvalid) {
  Bytes b = *installer_;
  // The package's very first record, hence ahead of every VariantTable. The body inserted here is
  // well formed and its language is not the chosen one, so its place alone causes the failure.
  size_t at = FirstRecord(b);
  std::array<std::vector<std::string>, 13> groups;
  Bytes body = format::languages::MessagesBody(0x0501, groups);
  format::ByteWriter w;
  w.U16(format::kVariantMessages);
  w.U16(0);
  w.U32(uint32_t(body.size()));
  w.Bytes(body);
  b.insert(b.begin() + long(at), w.bytes().begin(), w.bytes().end());
  EXPECT_EQ(Load(b, "", 0x0409), LoadOutcome::kFailed);
}

TEST(LanguagelessPackage, AClassicEnglishPackageHasNoLanguageRecords) {
  builder::testing::ScratchDir dir;
  dir.Write("app.exe", "MZ not really a program");
  dir.Write("ferry.toml", "[product]\nname = \"Q\"\n[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n");
  builder::BuildOptions options;
  options.stub = builder::testing::FakeStub();
  options.uninstaller = builder::testing::FakeUninstaller();
  options.progress = false;
  options.threads = 1;
  builder::Model model = builder::ReadManifest(dir.path() / "ferry.toml");
  Bytes installer = builder::BuildPackage(model, options).installer;
  testing::FakeSettingsPlatform platform;
  testing::MemorySource source(installer);
  LoadOptions load;
  load.language = "de";  // nothing to choose from: the one language is taken
  ASSERT_EQ(LoadFromSource(source, load), LoadOutcome::kComplete);
  EXPECT_FALSE(g_package.languages.present());
  EXPECT_FALSE(g_package.language_unknown);
  // The code is an empty string, not en. Asking for de leaves language_unknown clear here, while
  // in a package with languages a code it does not hold sets it.
  EXPECT_STREQ(LanguageCode(), "");
  // This test has no fixture and so no TearDown; the global is emptied here for the tests that run
  // after it.
  FreePackage();
  g_package = LoadedPackage{};
}

}  // namespace
}  // namespace ferry::stub
