// `[setup] style`: which default texts a Package gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/manifest.h"
#include "builder/messages/text_set.h"
#include "builder/records.h"
#include "builder/texts.h"
#include "builder_test_util.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;
namespace vt = format::variant_table;

std::string Named(std::string_view text, const std::string& product) {
  std::string out;
  for (char c : text) out += c == '@' ? product : std::string(1, c);
  return out;
}

// A 64-bit product whose user chooses the scope (so that 11.5 and 11.6 are the builder's
// own), with one text of its own.
Model StyledModel(const std::string& style_line) {
  ScratchDir dir;
  return ParseManifest("[product]\nname = \"Q\"\nscope = \"ask\"\narchitecture = \"x64\"\n"
                       "[setup]\n" + style_line + "\n[[variant]]\n[variant.messages]\n\"4.1\" = \"Mine\"\n",
                       "ferry.toml", dir.path());
}

TEST(StyleTexts, ModernPackagesTakeEveryDefaultFromTheEnglishSet) {
  Model m = StyledModel("style = \"modern\"");
  ASSERT_EQ(m.setup.style, Style::kModern);
  const messages::TextSet& en = messages::English();
  const Variant& v = m.variants[0];
  for (int g = 0; g < kMessageGroupCount; ++g) {
    SCOPED_TRACE(g);
    std::vector<std::string> got = VariantMessages(v, g, "Q", m.setup.style);
    std::vector<std::string> want;
    for (std::string_view text : en.groups[size_t(g)]) want.push_back(Named(text, "Q"));
    if (g == vt::kPageConfirmation) want[1] = "Mine";
    if (g == vt::kPageEnd) want[3] = want[4] = want[6] = want[7] = "";  // nothing to view or launch
    if (g == vt::kGroupAutomation) {
      want[5] += "\n\nStart Setup again and choose \"Install for me only\".";
      want.push_back(Named(en.unsupported_system, "Q"));
    }
    EXPECT_EQ(got, want);
  }
  std::array<std::string, 6> uninstaller = UninstallerTexts(v, m.setup.style);
  for (size_t i = 0; i < uninstaller.size(); ++i)
    EXPECT_EQ(uninstaller[i], Named(en.uninstaller[i], "Q")) << i;
  // The End page's Next button says Finish; the Ready page's says Install.
  EXPECT_EQ(VariantMessages(v, vt::kGroupButtons, "Q", m.setup.style)[7], "&Finish");
  EXPECT_EQ(VariantMessages(v, vt::kGroupButtons, "Q", m.setup.style)[3], "&Install");
}

TEST(StyleTexts, ClassicPackagesKeepTheOriginalTexts) {
  for (const char* line : {"", "style = \"classic\""}) {
    SCOPED_TRACE(line);
    Model m = StyledModel(line);
    ASSERT_EQ(m.setup.style, Style::kClassic);
    const Variant& v = m.variants[0];
    auto text = [&](int g, size_t i) { return VariantMessages(v, g, "Q", m.setup.style).at(i); };
    EXPECT_EQ(text(vt::kPageWelcome, 1), "Welcome to the Q Install program.");
    EXPECT_EQ(text(vt::kPageConfirmation, 1), "Mine");
    EXPECT_EQ(text(vt::kGroupButtons, 2), "E&xit");
    EXPECT_EQ(VariantMessages(v, vt::kGroupButtons, "Q", m.setup.style).size(), 7u);  // no 8.7
    EXPECT_EQ(text(vt::kGroupAutomation, 5),
              "Administrator rights are needed to install Q here. Windows denied access to:\n%s"
              "\n\nStart the installer again and choose \"Install for me only\".");
    EXPECT_EQ(text(vt::kGroupAutomation, 6),
              "Q needs %s Windows. It cannot be installed on this computer.");
    EXPECT_EQ(UninstallerTexts(v, m.setup.style)[1],
              "Do you want to remove Q and all of its components?");
  }
}

TEST(StyleTexts, VendorTextsWinOverEitherStyle) {
  ScratchDir dir;
  for (const char* style : {"modern", "classic"}) {
    SCOPED_TRACE(style);
    Model m = ParseManifest(std::string("[product]\nname = \"Q\"\n[setup]\nstyle = \"") + style +
                                "\"\n[[variant]]\n[variant.messages]\n\"8.1\" = \"Onward\"\n"
                                "[variant.uninstaller]\nquestion = \"Really?\"\n",
                            "ferry.toml", dir.path());
    const Variant& v = m.variants[0];
    EXPECT_EQ(VariantMessages(v, vt::kGroupButtons, "Q", m.setup.style)[1], "Onward");
    EXPECT_EQ(UninstallerTexts(v, m.setup.style)[1], "Really?");
  }
}

TEST(StyleTexts, AnUnknownStyleNamesTheKey) {
  ScratchDir dir;
  try {
    ParseManifest("[product]\nname = \"Q\"\n[setup]\nstyle = \"retro\"\n[[variant]]\n", "ferry.toml",
                  dir.path());
    ADD_FAILURE() << "accepted";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("ferry.toml:4: setup.style: \"retro\" is no style"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace ferry::builder
