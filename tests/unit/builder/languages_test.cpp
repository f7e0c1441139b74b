// `[product] languages`, per-language messages and the wizard's fonts: what the builder
// accepts and refuses, and the texts it resolves for each language.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "builder/inspect.h"
#include "builder/languages.h"
#include "builder/manifest.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/records.h"
#include "builder/texts.h"
#include "builder_test_util.h"
#include "format/variant_table.h"
#include "format/file_table.h"
#include "format/uninstall_log.h"
#include "pseudo_language.h"
#include "uninstaller/log_reader.h"

namespace ferry::builder {
namespace {

using testing::PseudoLanguage;
using testing::ScratchDir;
namespace vt = format::variant_table;

// Lines numbered from 1 for the expectations.
std::string Manifest(const std::string& languages, const std::string& tail = "") {
  return "[product]\n"                                  // 1
         "name = \"Quillmere\"\n"                       // 2
         "languages = " + languages + "\n"              // 3
         "[[variant]]\n"                                // 4
         "[[variant.files]]\n"                          // 5
         "source = \"app.exe\"\n" + tail;               // 6
}

// Gives each test a folder with the one file the manifests name, so parsing can find its source.
class Languages : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before any manifest is parsed, as the tests name qps-ploc and expect it to be a known
    // language.
    PseudoLanguage();
    dir_.Write("app.exe", "MZ not really a program");
  }
  // The manifest is never written to disk: "ferry.toml" is just the name that errors show, and
  // relative sources are looked up in the scratch folder.
  Model Parse(const std::string& text) { return ParseManifest(text, "ferry.toml", dir_.path()); }
  ScratchDir dir_;
};

TEST_F(Languages, ManifestErrorsNameFileLineAndKey) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The expected texts are parts of the message, most of them with the line number and the full
  // key. QPS-PLOC counts as a repeat of qps-ploc, so codes are compared without regard to case,
  // and the error for an unlisted language names the ones that are listed.
  const Case cases[] = {
      {"unknown code", Manifest(R"(["en", "xx"])"),
       "ferry.toml:3: product.languages: unknown language 'xx' (known: en"},
      {"listed twice", Manifest(R"(["en", "qps-ploc", "QPS-PLOC"])"),
       "ferry.toml:3: product.languages: 'qps-ploc' is listed twice"},
      {"no language", Manifest("[]"), "ferry.toml:3: product.languages: a Package needs at least one language"},
      {"not a list of strings", Manifest("\"en\""), "ferry.toml:3: product.languages"},
      {"messages of a language not listed", Manifest(R"(["en"])", "[variant.messages.qps-ploc]\n\"0.1\" = \"x\"\n"),
       "ferry.toml:7: variant[0].messages.qps-ploc: 'qps-ploc' is not a language of the Package (product.languages: en)"},
      {"a bad MessageId in a language", Manifest(R"(["en", "qps-ploc"])", "[variant.messages.qps-ploc]\n\"0.x\" = \"x\"\n"),
       "ferry.toml:8: variant[0].messages.qps-ploc.0.x: a message key is a MessageId"},
      {"a language's text too long", Manifest(R"(["en", "qps-ploc"])", "[variant.messages.qps-ploc]\n\"7.0\" = \"" + std::string(501, 'x') + "\"\n"),
       "variant[0].messages.qps-ploc.7.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      Parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST_F(Languages, AClassicEnglishPackageCarriesNoLanguageList) {
  Model m = Parse(Manifest(R"(["en"])"));
  // With English alone in the classic style the list stays empty, yet the variant still has one
  // set of texts, so code that reads the texts must not take its count from the list.
  EXPECT_TRUE(m.language_list.empty());
  ASSERT_EQ(m.variants[0].language_messages.size(), 1u);
  // The VariantTable's texts are the ones written before languages existed.
  for (int g = 0; g < kMessageGroupCount; ++g)
    EXPECT_EQ(m.variants[0].language_messages[0].groups[size_t(g)], VariantMessages(m.variants[0], g, m.product, m.setup.style));
  EXPECT_EQ(m.variants[0].language_messages[0].uninstaller, UninstallerTexts(m.variants[0], m.setup.style));
}

TEST_F(Languages, EveryLanguageGetsItsSetWithTheProductAndTheListedOrder) {
  Model m = Parse(Manifest(R"(["qps-ploc", "en"])"));
  ASSERT_EQ(m.language_list.size(), 2u);
  // The order is the manifest's own, not sorted and not English first. Each set of texts has the
  // same index as its language in the list, so texts[0] is the pseudo-language here.
  EXPECT_EQ(m.language_list[0].code, "qps-ploc");
  EXPECT_EQ(m.language_list[0].id, 0x0501);
  EXPECT_EQ(m.language_list[0].name, "Pseudo");
  EXPECT_EQ(m.language_list[1].id, 0x0409);
  const auto& texts = m.variants[0].language_messages;
  ASSERT_EQ(texts.size(), 2u);
  // Group 0, text 1 is the text a manifest addresses as "0.1". The product's name has been put
  // into the translated sentence.
  EXPECT_EQ(texts[0].groups[0][1], "[Welcome to Quillmere]");
  EXPECT_EQ(texts[0].uninstaller[0], "[Quillmere Uninstall]");
  EXPECT_EQ(texts[1].groups[0][1], VariantMessages(m.variants[0], 0, m.product, m.setup.style)[1]);
}

TEST_F(Languages, VendorTextsOfTheFirstLanguageReachTheOthersOnlyWhereNoTranslationCan) {
  // The plain [variant.messages] table belongs to the first listed language, here English. What a
  // text there does to the others depends on whether it is emptied, whether their set has a
  // translation and whether they have an override of their own.
  Model m = Parse(Manifest(R"(["en", "qps-ploc"])",
                           "[variant.messages]\n"
                           "\"0.1\" = \"Welcome aboard\"\n"     // reworded: the translation stays
                           "\"7.14\" = \"\"\n"                  // emptied: no question in any language
                           "\"1.2\" = \"Read me first\"\n"      // the set has none: taken as written
                           "\"6.9\" = \"Restart now\"\n"
                           "[variant.messages.qps-ploc]\n"
                           "\"8.1\" = \"[Onward]\"\n"           // the language's own override
                           "\"1.2\" = \"[Read me]\"\n"));
  const auto& en = m.variants[0].language_messages[0].groups;
  const auto& pseudo = m.variants[0].language_messages[1].groups;
  struct Case {
    // The two numbers of a MessageId: "7.14" is group 7, index 14.
    int group, index;
    std::string first, other;
  };
  // For 1.2 the pseudo-language's own text wins over the vendor's English one, which would
  // otherwise have been taken over, as happens with 6.9. For 8.1 the override stays in its
  // language and English keeps its default.
  const Case cases[] = {
      {0, 1, "Welcome aboard", "[Welcome to Quillmere]"},
      {7, 14, "", ""},
      {1, 2, "Read me first", "[Read me]"},
      {6, 9, "Restart now", "Restart now"},
      {8, 1, DefaultMessages(8, "Quillmere", Style::kClassic)[1], "[Onward]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.group) + "." + std::to_string(c.index));
    EXPECT_EQ(en[size_t(c.group)][size_t(c.index)], c.first);
    EXPECT_EQ(pseudo[size_t(c.group)][size_t(c.index)], c.other);
  }
}

TEST_F(Languages, A64BitProductIsRefusedInEachLanguage) {
  Model x86 = Parse(Manifest(R"(["qps-ploc", "en"])"));
  Model x64 = Parse("[product]\nname = \"Q\"\nlanguages = [\"qps-ploc\", \"en\"]\narchitecture = \"x64\"\n"
                    "[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n");
  const auto& texts = x64.variants[0].language_messages;
  // The product's name is filled in, while %s is left in the text for later. A 32-bit product has
  // no index 6 in this group at all, so a reader must check the group's size before using it.
  EXPECT_EQ(texts[0].groups[11][6], "[Q needs %s]");
  EXPECT_EQ(texts[1].groups[11][6], UnsupportedSystemText("Q", Style::kClassic));
  EXPECT_LT(x86.variants[0].language_messages[0].groups[11].size(), 7u);  // x86: none
}

// The uninstaller's data as the installer leaves it, with the installed language logged,
// read back by the uninstaller.
std::string UninstallerTitle(const Variant& v, uint16_t installed) {
  std::vector<uint8_t> file = v.files.front().inline_data;
  // The data ends with an end record that marks the log as open. It has to come off first, because
  // the language record belongs before the end.
  file.resize(file.size() - format::kRecordHeaderSize);  // the open end record
  if (installed) {
    // Little-endian header fields: type 0x123C, flags 0 and a body of 2 bytes, then the language
    // id. 0x0501 is stored as 01 05.
    uint8_t record[] = {0x3C, 0x12, 0, 0, 2, 0, 0, 0, uint8_t(installed), uint8_t(installed >> 8)};
    file.insert(file.end(), std::begin(record), std::end(record));
  }
  uint8_t end[format::kRecordHeaderSize];
  format::uninstall_log::WriteLogEnd(format::uninstall_log::kLogComplete, end);
  file.insert(file.end(), std::begin(end), std::end(end));
  // Puts one byte in front of the log, so that the start offset of 1 passed to the reader is where
  // the log begins.
  file.insert(file.begin(), 0);  // the program image's last byte: the log starts after it
  uninstaller::UninstallLog log;
  uninstaller::ReadUninstallLog(file.data(), file.size(), 1, &log);
  // The text is a pointer and a length held by the log, so it is copied before FreeLog releases
  // the log.
  std::string title(log.texts[0].text, log.texts[0].length);
  EXPECT_FALSE(log.damaged);
  uninstaller::FreeLog(&log);
  return title;
}

TEST_F(Languages, TheUninstallerCarriesEveryLanguagesTexts) {
  Model m = Parse(Manifest(R"(["en", "qps-ploc"])"));
  const Variant& v = m.variants[0];
  // UninstallerTitle takes the variant's first file without looking at its kind, so this has to
  // hold before it is called.
  ASSERT_TRUE(v.files.front().kind & format::file_table::kKindUninstaller);
  // Without a logged language the uninstaller uses the first one listed, English in this manifest.
  EXPECT_EQ(UninstallerTitle(v, 0), "Quillmere Uninstall");
  EXPECT_EQ(UninstallerTitle(v, 0x0409), "Quillmere Uninstall");
  EXPECT_EQ(UninstallerTitle(v, 0x0501), "[Quillmere Uninstall]");
}

TEST(LanguageFonts, FollowTheScriptAndTheStyleUnlessTheVendorChoseOne) {
  struct Case {
    const char* code;
    Style style;
    // True when the vendor has chosen a font. The result is then no faces and charset 0 for any
    // script, as the last two cases show.
    bool given;
    std::string faces;
    int charset;
  };
  // The modern style names faces for each language here, while the classic style does so only for
  // Japanese. The charset follows the script in both styles: Ukrainian in the classic style has no
  // faces but still charset 204.
  const Case cases[] = {
      {"en", Style::kModern, false, "Segoe UI|Tahoma", 0},
      {"en", Style::kClassic, false, "", 0},
      {"ru", Style::kModern, false, "Segoe UI|Tahoma", 204},
      {"uk", Style::kClassic, false, "", 204},
      {"pl", Style::kModern, false, "Segoe UI|Tahoma", 238},
      {"tr", Style::kModern, false, "Segoe UI|Tahoma", 162},
      {"ja", Style::kModern, false, "Yu Gothic UI|Meiryo UI|MS UI Gothic", 128},
      {"ja", Style::kClassic, false, "Yu Gothic UI|Meiryo UI|MS UI Gothic", 128},
      {"zh-CN", Style::kModern, false, "Microsoft YaHei UI|Microsoft YaHei|SimSun", 134},
      {"zh-TW", Style::kModern, false, "Microsoft JhengHei UI|Microsoft JhengHei|PMingLiU", 136},
      {"ko", Style::kModern, false, "Malgun Gothic|Gulim", 129},
      {"ja", Style::kModern, true, "", 0},
      {"ru", Style::kModern, true, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    LanguageFont font = FontFor(c.code, c.style, c.given);
    EXPECT_EQ(font.faces, c.faces);
    EXPECT_EQ(font.charset, c.charset);
  }
}

TEST_F(Languages, AModernPackageListsItsLanguageEvenAlone) {
  Model m = Parse(Manifest(R"(["en"])"));
  m.setup.style = Style::kModern;
  // Parsing has already resolved the languages for the classic style, which left the list empty.
  // After a change of style they have to be resolved again, or the list would stay that way.
  ResolveLanguages(m);
  ASSERT_EQ(m.language_list.size(), 1u);
  EXPECT_EQ(m.language_list[0].faces, "Segoe UI|Tahoma");
  Model vendor_font = Parse(Manifest(R"(["en", "qps-ploc"])", "[setup.font]\nface = \"Verdana\"\n"));
  // A face set under [setup.font] applies to the whole package, so no language brings faces of its
  // own.
  for (const auto& l : vendor_font.language_list) EXPECT_EQ(l.faces, "") << l.code;
}

TEST_F(Languages, InspectListsTheLanguagesAndEachVariantsFurtherOnes) {
  // The tail adds a second variant with the same file, so that the further languages can be
  // checked for each variant.
  Model m = Parse(Manifest(R"(["en", "de", "qps-ploc"])", "[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n"));
  BuildOptions o;
  o.stub = testing::FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.progress = false;
  PackageView p = ParsePackage(BuildPackage(m, o).installer, "setup.exe");
  std::ostringstream text;
  PrintInspection(p, false, text);
  for (const std::string& part :
       {std::string("languages[1]:\n  id: 0x0407\n  charset: 0\n  code: de\n  name: Deutsch\n  faces: \n"),
        std::string("variants[0]:\n"), std::string("variants[1]:\n")})
    EXPECT_NE(text.str().find(part), std::string::npos) << part;
  size_t further = 0;
  // Counts the matches. The ++at steps past the start of the last hit; without it the search would
  // find the same line forever.
  for (size_t at = 0; (at = text.str().find("  message_languages: de qps-ploc\n", at)) != std::string::npos; ++at)
    ++further;
  // One line for each of the two variants. English is the first language and so does not appear
  // among the further ones.
  EXPECT_EQ(further, 2u) << text.str();
}

}  // namespace
}  // namespace ferry::builder
