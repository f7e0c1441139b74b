// `[setup] style`: which default texts a Package gets.
#include <gtest/gtest.h>

#include <nettle/sha2.h>

#include <chrono>
#include <string>
#include <vector>

#include "builder/dir_source.h"
#include "builder/layouts.h"
#include "builder/manifest.h"
#include "builder/package_writer.h"
#include "builder/starter.h"
#include "builder/messages/text_set.h"
#include "builder/records.h"
#include "builder/texts.h"
#include "builder_test_util.h"
#include "format/page_layout.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;
namespace pl = format::page_layout;
namespace sh = format::setup_header;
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
  // The update texts have no classic wording: both styles take the English set's.
  std::vector<std::string> update = DefaultMessages(vt::kGroupUpdate, "Q", Style::kClassic);
  EXPECT_EQ(update, DefaultMessages(vt::kGroupUpdate, "Q", Style::kModern));
  ASSERT_EQ(update.size(), messages::English().groups[vt::kGroupUpdate].size());
  EXPECT_EQ(update[0], "Q %s is installed on this computer. This wizard will update it to version %s.");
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

TEST(StyleLook, ModernSetsTheWindowedLookAndEveryKeyStillOverridesIt) {
  ScratchDir dir;
  const std::string head = "[product]\nname = \"Q\"\n[setup]\nstyle = \"modern\"\n";
  Model plain = ParseManifest(head + "[[variant]]\n", "ferry.toml", dir.path());
  const auto& s = plain.setup;
  EXPECT_EQ(s.flags, 0u);  // windowed: no full-screen background, no gradient
  EXPECT_EQ(s.options, sh::kKeepVisualStyles);
  EXPECT_EQ(s.font.face, "Segoe UI");
  EXPECT_EQ(s.font.height, -12);
  EXPECT_EQ(s.font.weight, 400);
  EXPECT_EQ(s.button_bar_color, 0xFFFFFFFFu);
  struct Pane {
    int kind;
    int32_t side_width, banner_height;
    uint32_t flags;
  };
  // Side picture on Welcome and End, a white banner with its line on the other pages,
  // white pages everywhere.
  const Pane panes[] = {{vt::kPageWelcome, 164, 0, 0},
                        {vt::kPageDirectory, 0, 58, pl::kBannerSeparator},
                        {vt::kPageConfirmation, 0, 58, pl::kBannerSeparator},
                        {vt::kPageInstalling, 0, 58, pl::kBannerSeparator},
                        {vt::kPageEnd, 164, 0, 0}};
  for (const Pane& want : panes) {
    SCOPED_TRACE(want.kind);
    LayoutSpec l = PageLayoutSpec(want.kind, s, 1);
    EXPECT_EQ(l.side_width, want.side_width);
    EXPECT_EQ(l.banner_height, want.banner_height);
    EXPECT_EQ(l.flags, want.flags);
    EXPECT_EQ(l.page_color, 0x00FFFFFFu);
    if (want.banner_height) {
      EXPECT_EQ(l.banner_color, 0x00FFFFFFu);
    } else {
      EXPECT_EQ(l.side_picture, 1u);  // the builder's own
    }
  }
  // The Installing page's progress stands on the page, without a group box.
  bool group_box = false;
  for (const pl::ControlRecord& c : PageLayoutSpec(vt::kPageInstalling, s, 1).page_controls)
    group_box = group_box || c.kind == pl::kGroupBox;
  EXPECT_FALSE(group_box);
  Model own = ParseManifest(head +
                                "flags = [\"full-screen\"]\noptions = [\"button-bar-separator\"]\n"
                                "[setup.font]\nface = \"Tahoma\"\n"
                                "[layouts.welcome]\npage-color = \"#102030\"\n[[variant]]\n",
                            "ferry.toml", dir.path());
  EXPECT_EQ(own.setup.flags, sh::kFullScreen);
  EXPECT_EQ(own.setup.options, sh::kButtonBarSeparator);
  EXPECT_EQ(own.setup.font.face, "Tahoma");
  EXPECT_EQ(own.setup.font.height, -12);  // the rest of the modern font stays
  EXPECT_EQ(PageLayoutSpec(vt::kPageWelcome, own.setup, 1).page_color, 0x00302010u);
}

TEST(StyleLook, NewManifestsAndDirectoryBuildsAreModern) {
  ScratchDir dir;
  dir.Write("files/app.exe", "MZ");
  EXPECT_EQ(ParseManifest(StarterManifest("Q"), "ferry.toml", dir.path()).setup.style, Style::kModern);
  Model m = ModelFromDirectory(dir.path() / "files", "Q", false, Scope::kMachine);
  EXPECT_EQ(m.setup.style, Style::kModern);
  EXPECT_EQ(m.setup.flags, 0u);
  Model silent = ModelFromDirectory(dir.path() / "files", "Q", true, Scope::kMachine);
  EXPECT_EQ(silent.setup.flags, sh::kSilent);
}

std::string Sha256Hex(const std::vector<uint8_t>& bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), bytes.data());
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  std::string hex;
  for (uint8_t b : digest) {
    const char* d = "0123456789abcdef";
    hex += d[b >> 4];
    hex += d[b & 15];
  }
  return hex;
}

// A manifest without `style` builds the installer it built before styles existed: the
// digest was taken from that builder's output (the same stand-in stub and uninstaller,
// zlib), and again once Packages with an "Uninstall" entry carried the Product record,
// the update texts (group 12) and FerryProductId, and once every variant's uninstall
// data listed its registry values (record 4669: the second variant here still writes an
// "Uninstall" entry, so `no_entry` changed with it), and once the --help text listed the
// switches of updates and of programs that hold files. Two variants, a licence, the ask
// scope and a 64-bit product reach every text the style chooses.
TEST(StyleBuild, AManifestWithoutStyleBuildsTheInstallerItAlwaysBuilt) {
  ScratchDir dir;
  using namespace std::chrono;
  auto when = file_clock::from_sys(sys_seconds{seconds{978307200}});  // 2001-01-01
  std::filesystem::last_write_time(dir.Write("app.exe", "MZ"), when);
  std::filesystem::last_write_time(dir.Write("LICENSE.txt", "Use it.\n"), when);
  const std::string manifest =
      "[product]\nname = \"Quillmere\"\nlicense = \"LICENSE.txt\"\nscope = \"ask\"\n"
      "architecture = \"x64\"\n[[variant]]\nname = \"Full\"\n[[variant.files]]\n"
      "source = \"app.exe\"\n[variant.uninstaller]\n[[variant]]\nname = \"Lite\"\n";
  BuildOptions o;
  o.stub = testing::FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.method = Method::kZlib;
  o.threads = 1;
  o.progress = false;
  std::vector<uint8_t> installer = BuildPackage(ParseManifest(manifest, "ferry.toml", dir.path()), o).installer;
  EXPECT_EQ(Sha256Hex(installer), "0f6f879d34bf3116a111aa4dc10dae61bd21bd3649198e42bf863b123f13ec83");
  std::string classic = manifest;
  classic.insert(classic.find("[[variant]]"), "[setup]\nstyle = \"classic\"\n");
  EXPECT_EQ(BuildPackage(ParseManifest(classic, "ferry.toml", dir.path()), o).installer, installer);
  std::string no_entry = manifest;
  no_entry.insert(no_entry.find("[[variant.files]]"), "flags = [\"folder-changeable\"]\n");
  EXPECT_EQ(Sha256Hex(BuildPackage(ParseManifest(no_entry, "ferry.toml", dir.path()), o).installer),
            "c01517da103cf32e96aa7023efe37c8ddd14c939a301ca6e6de54cf4838a1131");
}

}  // namespace
}  // namespace ferry::builder
