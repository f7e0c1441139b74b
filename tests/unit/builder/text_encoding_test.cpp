// The Package's text encoding: the ANSI code page when every text fits it, UTF-8
// otherwise; names outside ASCII; the UTF-8 application manifest written in place.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "builder/execution_level.h"
#include "builder/extract.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_texts.h"
#include "builder/package_writer.h"
#include "builder/pe_image.h"
#include "builder/records.h"
#include "builder/text_encoding.h"
#include "builder/utf8.h"
#include "builder/utf8_manifest.h"
#include "builder/windows_names.h"
#include "builder_test_util.h"
#include "format/setup_header.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;
namespace sh = format::setup_header;

// "Grüße", "张三", "Résumé" in UTF-8 and in their code pages.
const std::string kGruesse = "Gr\xC3\xBC\xC3\x9F" "e";
const std::string kGruesse1252 = "Gr\xFC\xDF" "e";
const std::string kZhangSan = "\xE5\xBC\xA0\xE4\xB8\x89";
const std::string kZhangSan936 = "\xD5\xC5\xC8\xFD";
const std::string kResume = "R\xC3\xA9sum\xC3\xA9.pdf";
const std::string kResume1252 = "R\xE9sum\xE9.pdf";

Model Parse(const ScratchDir& dir, const std::string& product, const std::string& file_name,
            const std::string& package = "") {
  std::string text = "[product]\nname = \"" + product + "\"\n" + package +
                     "[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\nname = \"" + file_name + "\"\n";
  return ParseManifest(text, "ferry.toml", dir.path());
}

TEST(TextEncoding, AnsiWhenEveryTextFitsTheCodePageElseUtf8) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  struct Case {
    const char* what;
    std::string product, file, package;
    bool utf8;
    std::string product_written, file_written;
    uint16_t code_page_field;
  } cases[] = {
      {"ASCII", "Quillmere", "app.exe", "", false, "Quillmere", "app.exe", 0},
      {"Latin in 1252", kGruesse, kResume, "", false, kGruesse1252, kResume1252, 0},
      {"Chinese in 936", kZhangSan, "app.exe", "[package]\ncode-page = 936\n", false, kZhangSan936, "app.exe", 936},
      {"Chinese does not fit 1252", kGruesse + " " + kZhangSan, kResume, "", true, kGruesse + " " + kZhangSan,
       kResume, 65001},
      {"a name alone does not fit", "Quillmere", kZhangSan + ".txt", "", true, "Quillmere", kZhangSan + ".txt", 65001},
      {"asked for", "Quillmere", "app.exe", "[package]\ntext-encoding = \"utf-8\"\n", true, "Quillmere", "app.exe",
       65001},
      // No look-alike stands in: a character 1252 lacks makes the Package UTF-8.
      {"no best fit", "\xC4\x80" "dam", "app.exe", "", true, "\xC4\x80" "dam", "app.exe", 65001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = Parse(dir, c.product, c.file, c.package);
    EXPECT_EQ(HasUtf8Texts(m), c.utf8);
    EXPECT_EQ(m.setup.text_code_page, c.code_page_field);
    const Variant& v = m.variants[0];
    EXPECT_EQ(v.product_name, c.product_written);
    EXPECT_EQ(v.files.back().name, c.file_written);
    // The default texts and the uninstaller's carry the product's name in the same form.
    const LanguageMessages& first = v.language_messages.front();
    std::string welcome = first.groups[format::variant_table::kPageWelcome][1];
    EXPECT_NE(welcome.find(c.product_written), std::string::npos) << welcome;
    EXPECT_EQ(first.uninstaller[0], c.product_written + " Uninstall");
    // So does the "Uninstall" key the installer writes and the uninstaller removes.
    EXPECT_EQ(v.registry.front().key, UninstallKeyPath(c.product_written));
    std::vector<uint8_t> entry = UninstallerEntryData(v, m.setup.style);
    EXPECT_EQ(v.files.front().inline_data, entry);
  }
}

// The texts resolved into the model (and converted there) write the same records as the
// defaults and overrides they come from.
TEST(TextEncoding, DefaultTextsInTheModelWriteTheSameRecords) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  dir.Write("readme.txt", "read me");
  Model m = ParseManifest(
      "[product]\nname = \"Quillmere\"\n[[variant]]\n[variant.messages]\n\"1.1\" = \"Hello\"\n"
      "[[variant.files]]\nsource = \"app.exe\"\nevent = 4\n",
      "ferry.toml", dir.path());
  Variant bare = m.variants[0];
  bare.messages = {{{1, 1}, "Hello"}};
  bare.uninstaller->texts = {};
  bare.language_messages.clear();
  Style style = m.setup.style;
  EXPECT_EQ(VariantTableBody(bare, m.product, style), VariantTableBody(m.variants[0], m.product, style));
  EXPECT_EQ(UninstallerEntryData(bare, style), UninstallerEntryData(m.variants[0], style));
}

TEST(TextEncoding, InvalidUtf8IsRefusedWithItsKey) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  Model m = Parse(dir, "Quillmere", "app.exe");
  m.variants[0].messages[{7, 3}] = "caf\xE9";
  try {
    EncodePackageTexts(m);
    ADD_FAILURE() << "accepted";
  } catch (const ModelError& e) {
    EXPECT_NE(std::string(e.what()).find("variant[0].messages.7.3: not valid UTF-8"), std::string::npos) << e.what();
  }
}

TEST(TextEncoding, Utf8Checks) {
  struct Case {
    std::string text;
    bool valid;
    size_t utf16;
  } cases[] = {
      {"", true, 0},
      {"abc", true, 3},
      {kGruesse, true, 5},
      {kZhangSan, true, 2},
      {"\xF0\x9F\x98\x80", true, 2},  // U+1F600: a surrogate pair
      {"\xC3", false, 0},             // cut short
      {"\xC3\x28", false, 0},         // a lead byte without its continuation
      {"\x80", false, 0},             // a stray continuation byte
      {"\xC0\xAF", false, 0},         // overlong '/'
      {"\xE0\x80\xAF", false, 0},     // overlong '/'
      {"\xED\xA0\x80", false, 0},     // a surrogate
      {"\xF4\x90\x80\x80", false, 0}, // above U+10FFFF
      {"\xFF", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    if (c.valid) {
      EXPECT_EQ(Utf16Length(c.text), c.utf16);
    }
  }
}

TEST(TextEncoding, NamesOutsideAsciiAndWhatWindowsStillCannotStore) {
  struct Case {
    std::string name, problem;  // "" when Windows stores it
  } cases[] = {
      {kResume, ""},
      {"\xE6\x96\x87\xE6\xA1\xA3\\\xE8\xAF\xB4\xE6\x98\x8E.txt", ""},  // 文档\说明.txt
      {"\xD0\x94\xD0\xBE\xD0\xBA\\" + kResume, ""},                      // Док\Résumé.pdf
      {std::string(255, 'x'), ""},
      {[] {
         std::string name;
         for (int i = 0; i < 100; ++i) name += "\xE6\x96\x87";  // 300 bytes, 100 units
         return name;
       }(),
       ""},
      {std::string(256, 'x'), "256 UTF-16 units long; Windows allows 255"},
      {std::string(254, 'x') + "\xF0\x9F\x98\x80", "256 UTF-16 units long"},
      {"caf\xE9.txt", "not valid UTF-8"},
      {"a\x01" "b", "a character Windows does not allow"},
      {"con.txt", "device name"},
      {"\xE6\x96\x87.", "ends with a dot or a blank"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string problem = WindowsNameProblem(c.name);
    if (c.problem.empty()) {
      EXPECT_EQ(problem, "");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

// Names that differ only in the case of their letters are one file on Windows.
TEST(TextEncoding, LettersOfEitherCaseAreOneName) {
  const std::pair<std::string, std::string> same[] = {
      {"README.TXT", "readme.txt"},
      {"R\xC3\x89SUM\xC3\x89.PDF", kResume},                           // É
      {"\xC3\x9C" "bersicht", "\xC3\xBC" "bersicht"},                  // Ü
      {"\xC5\x81\xC3\x93" "D\xC5\xB9", "\xC5\x82\xC3\xB3" "d\xC5\xBA"},  // ŁÓDŹ
      {"\xC5\xB8", "\xC3\xBF"},                                        // Ÿ
      {"\xCE\x91\xCE\x98\xCE\x97\xCE\x9D\xCE\x91", "\xCE\xB1\xCE\xB8\xCE\xB7\xCE\xBD\xCE\xB1"},  // ΑΘΗΝΑ
      {"\xD0\x94\xD0\x9E\xD0\x9A\xD0\x81", "\xD0\xB4\xD0\xBE\xD0\xBA\xD1\x91"},  // ДОКЁ
  };
  for (const auto& [upper, lower] : same) EXPECT_EQ(FoldedName(upper), FoldedName(lower)) << upper;
  const std::pair<std::string, std::string> different[] = {
      {"\xC3\x97", "\xC3\xB7"},  // × and ÷ are no letters
      {"\xC3\x9F", "ss"},
      {kZhangSan, kZhangSan936},
  };
  for (const auto& [a, b] : different) EXPECT_NE(FoldedName(a), FoldedName(b)) << a;
  EXPECT_EQ(FoldedName(kZhangSan), kZhangSan);
}

std::string ReadText(const std::string& relative) {
  std::ifstream in(std::string(FERRY_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A PE image whose one section holds a resource directory with an RT_MANIFEST resource
// of `manifest` (type 24, id 1, language 0x409), as windres lays one out.
std::vector<uint8_t> TinyPeImageWithManifest(const std::string& manifest) {
  std::vector<uint8_t> b = testing::TinyPeImage(kMachineI386);
  constexpr size_t kSection = 0x200, kData = 0x58;
  b.resize(kSection + kData + manifest.size());
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  };
  size_t directories = 0x98 + 96, section = 0x98 + 96 + 16 * 8;
  uint32_t raw = uint32_t(b.size() - kSection);
  put(section + 8, raw);
  put(section + 16, raw);
  put(directories + 2 * 8, 0x1000);  // the resource directory at the section's start
  put(directories + 2 * 8 + 4, raw);
  // Type, name and language levels, each one entry, then the data entry.
  const uint32_t kLevels[][2] = {{24, 0x80000000u | 0x18}, {1, 0x80000000u | 0x30}, {0x409, 0x48}};
  for (size_t level = 0; level < 3; ++level) {
    size_t dir = kSection + 0x18 * level;
    b[dir + 14] = 1;  // one id entry
    put(dir + 16, kLevels[level][0]);
    put(dir + 20, kLevels[level][1]);
  }
  put(kSection + 0x48, 0x1000 + kData);
  put(kSection + 0x4C, uint32_t(manifest.size()));
  std::copy(manifest.begin(), manifest.end(), b.begin() + kSection + kData);
  return b;
}

// The manifests Ferry's programs are built with, rewritten in their own length.
TEST(Utf8Manifest, FitsTheProgramsManifestsAndKeepsTheLevelSlot) {
  for (const char* file : {"stub/resources/ferry.manifest", "uninstaller/resources/uninstaller.manifest"}) {
    SCOPED_TRACE(file);
    std::string original = ReadText(file);
    ASSERT_FALSE(original.empty());
    std::optional<std::string> text = Utf8Manifest(original, original.size());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), original.size());
    size_t element = text->find(kUtf8CodePageElement);
    ASSERT_NE(element, std::string::npos);
    EXPECT_LT(text->find("<windowsSettings>"), element);
    EXPECT_GT(text->find("</windowsSettings>"), element);
    EXPECT_NE(text->find(kAsInvokerSlot), std::string::npos);
    EXPECT_EQ(text->find('\n'), std::string::npos) << "no indentation";
    EXPECT_EQ(text->substr(text->size() - 11), "</assembly>");
    // What the installer program's manifest holds besides stays.
    for (const char* kept : {"Microsoft.Windows.Common-Controls", "<dpiAware", "requestedExecutionLevel"})
      if (original.find(kept) != std::string::npos) {
        EXPECT_NE(text->find(kept), std::string::npos) << kept;
      }
  }
  std::string stub = ReadText("stub/resources/ferry.manifest");
  EXPECT_NE(Utf8Manifest(stub, stub.size())->find("<assemblyIdentity"), std::string::npos);
  EXPECT_FALSE(Utf8Manifest(stub, 300)) << "too small for the element";
}

TEST(Utf8Manifest, RewritesTheResourceInPlaceAndBack) {
  std::string original = ReadText("stub/resources/ferry.manifest");
  std::vector<uint8_t> program = TinyPeImageWithManifest(original);
  std::vector<uint8_t> before = program;
  ASSERT_TRUE(RequestUtf8CodePage(program));
  EXPECT_EQ(program.size(), before.size());
  EXPECT_TRUE(FindLevelSlot(program));
  ASSERT_TRUE(SetExecutionLevel(program, ExecutionLevel::kRequireAdministrator));
  std::string text(program.begin(), program.end());
  EXPECT_NE(text.find(kUtf8CodePageElement), std::string::npos);
  EXPECT_NE(text.find(kRequireAdministratorSlot), std::string::npos);
  ASSERT_TRUE(RemoveUtf8CodePage(program));
  text.assign(program.begin(), program.end());
  EXPECT_EQ(text.find(kUtf8CodePageElement), std::string::npos);
  EXPECT_FALSE(RemoveUtf8CodePage(program));
  // A program without a manifest resource stays as it is.
  std::vector<uint8_t> bare = testing::TinyPeImage(kMachineI386);
  std::vector<uint8_t> bare_before = bare;
  EXPECT_FALSE(RequestUtf8CodePage(bare));
  EXPECT_EQ(bare, bare_before);
}

// `ferry extract` makes UTF-8 file names from a Package's names, in whichever encoding
// the Package holds them.
TEST(TextEncoding, ExtractedNamesAreUtf8WhateverThePackagesEncoding) {
  const struct {
    const char* what;
    std::string name, package;
  } cases[] = {
      {"1252", kResume, ""},
      {"936", "\xE6\x96\x87\xE6\xA1\xA3\\\\" + kZhangSan + ".txt", "[package]\ncode-page = 936\n"},
      {"UTF-8", "\xD0\x94\xD0\xBE\xD0\xBA\\\\" + kZhangSan + ".txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.Write("app.exe", "MZ payload");
    Model m = Parse(dir, "Quillmere", c.name, c.package);
    BuildOptions o;
    o.stub = TinyPeImageWithManifest(ReadText("stub/resources/ferry.manifest"));
    o.uninstaller = testing::FakeUninstaller();
    o.progress = false;
    WriteBuild(BuildPackage(m, o), dir.path() / "setup.exe");
    ExtractVariant(ReadPackage(dir.path() / "setup.exe"), 0, dir.path() / "out");
    std::string expected = c.name;
    for (size_t at = expected.find("\\\\"); at != std::string::npos; at = expected.find("\\\\", at))
      expected.replace(at, 2, "/");
    EXPECT_EQ(ReadWholeFile(dir.path() / "out" / expected), std::vector<uint8_t>({'M', 'Z', ' ', 'p', 'a', 'y', 'l', 'o', 'a', 'd'}));
  }
}

}  // namespace
}  // namespace ferry::builder
