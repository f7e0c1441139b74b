#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "builder/dir_source.h"
#include "builder/execution_level.h"
#include "builder/inspect.h"
#include "builder/manifest.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder_test_util.h"
#include "format/setup_header.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;
using testing::FakeStub;
using testing::FakeUninstaller;
using testing::ScratchDir;

// `scope_lines` go into [product] (line 3 on); the variant's first file is app.exe.
std::string Manifest(const std::string& scope_lines, const std::string& tail = "") {
  return "[product]\nname = \"Quillmere\"\n" + scope_lines +
         "[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n" + tail;
}

bool Contains(std::span<const uint8_t> bytes, std::string_view text) {
  // The cast matters where char is signed: a byte above 127 would otherwise never equal its
  // character.
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end(),
                     [](uint8_t b, char c) { return b == uint8_t(c); }) != bytes.end();
}

// Takes the programs by value and passes the model on as const, so a test can build from the same
// ones again and compare its own copy with the result.
BuildResult Build(const Model& m, std::vector<uint8_t> stub = FakeStub(),
                  std::vector<uint8_t> uninstaller = FakeUninstaller()) {
  BuildOptions o;
  o.stub = std::move(stub);
  o.uninstaller = std::move(uninstaller);
  o.progress = false;
  return BuildPackage(m, o);
}

// Each case gives the scope bits and the default folder expected from a manifest and an optional
// --scope. Asking keeps the Program Files folder even when ask-default is "user".
TEST(Scope, ManifestOrCommandLineSetTheOptionsAndTheDefaultFolder) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  struct Case {
    std::string lines;
    std::optional<Scope> command_line;
    uint32_t bits;
    std::string folder;
  } cases[] = {
      {"", std::nullopt, 0, "#Program Files#\\Quillmere"},
      {"scope = \"machine\"\n", std::nullopt, 0, "#Program Files#\\Quillmere"},
      {"scope = \"user\"\n", std::nullopt, sh::kScopeUser, "#User Programs#\\Quillmere"},
      {"scope = \"ask\"\n", std::nullopt, sh::kScopeAsk, "#Program Files#\\Quillmere"},
      {"scope = \"ask\"\nask-default = \"user\"\n", std::nullopt, sh::kScopeAsk,
       "#Program Files#\\Quillmere"},
      {"scope = \"ask\"\nask-default = \"machine\"\n", std::nullopt,
       sh::kScopeAsk | sh::kAskDefaultAllUsers, "#Program Files#\\Quillmere"},
      // --scope wins over the manifest, and the default folder follows it.
      {"scope = \"machine\"\n", Scope::kUser, sh::kScopeUser, "#User Programs#\\Quillmere"},
      {"scope = \"user\"\n", Scope::kMachine, 0, "#Program Files#\\Quillmere"},
      {"", Scope::kAsk, sh::kScopeAsk, "#Program Files#\\Quillmere"},
      {"scope = \"ask\"\nask-default = \"machine\"\n", Scope::kUser, sh::kScopeUser,
       "#User Programs#\\Quillmere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines +
                 (c.command_line ? " --scope " + std::string(ScopeName(*c.command_line)) : ""));
    // A command-line scope replaces the manifest's completely: with "ask" and "machine" in the
    // manifest and --scope user, the all-users default bit must vanish too.
    Model m = ParseManifest(Manifest(c.lines), "ferry.toml", dir.path(), c.command_line);
    // The scope bits join the options the manifest chose, which they leave alone.
    EXPECT_EQ(m.setup.options, sh::kButtonBarSeparator | sh::kKeepVisualStyles | c.bits);
    EXPECT_EQ(m.variants[0].default_folder, c.folder);
    EXPECT_TRUE(m.warnings.empty());
  }
  // A folder the manifest names stays, whatever the scope.
  Model named = ParseManifest(Manifest("scope = \"user\"\n", "[[variant]]\nfolder = 'C:\\Q'\n"),
                              "ferry.toml", dir.path());
  // The tail opened a second variant, so the named folder is at index 1, while variant 0 still
  // gets its default.
  EXPECT_EQ(named.variants[1].default_folder, "C:\\Q");
  // --dir takes the scope too.
  dir.Write("tree/a.txt", "a");
  Model from_dir = ModelFromDirectory(dir.path() / "tree", "Quillmere", false, Scope::kUser);
  // A model made from a directory has to be finished before its options and folder can be checked.
  FinishModel(from_dir);
  // The mask leaves only the scope bits, so the check does not depend on the other options a
  // directory model starts with.
  EXPECT_EQ(from_dir.setup.options & ScopeOptionMask(), sh::kScopeUser);
  EXPECT_EQ(from_dir.variants[0].default_folder, "#User Programs#\\Quillmere");
}

// Each line below is one manifest's fault: its message names the file, the line and the key.
TEST(Scope, WhatAPerUserPackageCannotDoIsRefusedAndAnAskingOneWarnedOf) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  dir.Write("tree/a.dll", "MZ");
  struct Case {
    std::string tail;  // from line 7 on
    std::string key;   // "ferry.toml:LINE: KEY"
    std::string why;   // a part of the per-user refusal
  } cases[] = {
      {"destination = \"windows\"\n", "ferry.toml:7: variant[0].files[0].destination",
       "the Windows folder belongs to the whole machine"},
      {"destination = \"system\"\n", "ferry.toml:7: variant[0].files[0].destination",
       "the system folder belongs to the whole machine"},
      {"folder = '#System#\\q'\n", "ferry.toml:7: variant[0].files[0].folder",
       "'#System#\\q' belongs to the whole machine"},
      {"folder = '#windows#\\q'\n", "ferry.toml:7: variant[0].files[0].folder",
       "'#windows#\\q' belongs"},
      {"folder = '#CommonFiles#\\Quill'\n", "ferry.toml:7: variant[0].files[0].folder",
       "belongs to the whole machine"},
      {"folder = '#CommonFiles (x86)#\\Quill'\n", "ferry.toml:7: variant[0].files[0].folder",
       "belongs to the whole machine"},
      {"flags = [\"shared-dll\"]\n", "ferry.toml:7: variant[0].files[0].flags", "SharedDLLs"},
      {"[[variant.trees]]\nsource = \"tree\"\ndestination = \"system\"\n",
       "ferry.toml:8: variant[0].trees[0].source (a.dll)", "the system folder belongs"},
      {"[[variant.registry]]\nkey = 'Software\\Q'\nstring = \"x\"\n"
       "[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Q'\nstring = \"x\"\n",
       "ferry.toml:11: variant[0].registry[1].root",
       "writes nothing under HKEY_LOCAL_MACHINE; use HKCU"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    try {
      ParseManifest(Manifest("scope = \"user\"\n", c.tail), "ferry.toml", dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      // The message must begin with the place and key; the reason may stand anywhere after it.
      EXPECT_EQ(std::string(e.what()).rfind(c.key + ": ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
    }
    // The user may choose either: a warning names the same entry.
    Model ask = ParseManifest(Manifest("scope = \"ask\"\n", c.tail), "ferry.toml", dir.path());
    // Exactly one warning, so an entry is not reported twice. Stopping here on failure also keeps
    // the index below valid.
    ASSERT_EQ(ask.warnings.size(), 1u);
    EXPECT_EQ(ask.warnings[0].rfind(c.key + ": ", 0), 0u) << ask.warnings[0];
    EXPECT_NE(ask.warnings[0].find("for the current user alone"), std::string::npos)
        << ask.warnings[0];
    EXPECT_TRUE(ParseManifest(Manifest("", c.tail), "ferry.toml", dir.path()).warnings.empty());
  }
  // What the installer moves to the user's own places itself: the builder's "Uninstall"
  // entry values (HKLM), classes of associations (HKCR), fonts, the common desktop.
  Model m = ParseManifest(
      Manifest(
          "scope = \"user\"\nversion = \"2.0\"\n",
          "[[variant.files]]\nsource = \"tree/a.dll\"\ndestination = \"common-desktop\"\n"
          "[[variant.files]]\nsource = \"tree/a.dll\"\nname = \"q.ttf\"\ndestination = \"fonts\"\n"
          "[[variant.associations]]\nextension = \"q\"\ntype = \"Q.Doc\"\nprogram = \"app.exe\"\n"),
      "ferry.toml", dir.path());
  size_t machine_values = 0;
  // Adds 1 for each value whose root is 2, the number that stands for HKLM here.
  for (const auto& r : m.variants[0].registry) machine_values += r.root == 2;
  EXPECT_EQ(machine_values, 7u);  // QuietUninstallString ... DisplayVersion, FerryProductId
  // Parsing alone is not enough: the build must accept these entries for a per-user package too.
  EXPECT_NO_THROW(Build(m));
}

// ask-default is refused without scope = "ask", also when the scope key is absent altogether. The
// line number tells the cases apart: 3 when the key stands alone, 4 when it follows a scope line.
TEST(Scope, ManifestKeysAreChecked) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  const std::pair<std::string, std::string> cases[] = {
      {"scope = \"everyone\"\n",
       "ferry.toml:3: product.scope: unknown scope 'everyone' (known: machine, user, ask)"},
      {"scope = 1\n", "ferry.toml:3: product.scope: expected a string"},
      {"ask-default = \"user\"\n", "ferry.toml:3: product.ask-default: only with scope = \"ask\""},
      {"scope = \"user\"\nask-default = \"machine\"\n",
       "ferry.toml:4: product.ask-default: only with scope = \"ask\""},
      {"scope = \"ask\"\nask-default = \"ask\"\n",
       "ferry.toml:4: product.ask-default: expected \"user\" or \"machine\", not 'ask'"},
  };
  for (const auto& [lines, expected] : cases) {
    SCOPED_TRACE(lines);
    try {
      ParseManifest(Manifest(lines), "ferry.toml", dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      // Unlike the test above, this accepts the expected text anywhere in the message.
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

// The level the installer program and the uninstaller ask Windows for, in place: nothing
// of either moves.
TEST(Scope, ProgramsAskForAdministratorRightsOnlyForAllUsers) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  // The scope is given as a command-line value, so the manifest is the same in all three rounds.
  // Only kMachine expects the administrator level; an asking package starts with the caller's
  // rights, like a per-user one.
  for (Scope scope : {Scope::kMachine, Scope::kUser, Scope::kAsk}) {
    SCOPED_TRACE(ScopeName(scope));
    Model m = ParseManifest(Manifest(""), "ferry.toml", dir.path(), scope);
    std::vector<uint8_t> stub = FakeStub();
    BuildResult r = Build(m, stub);
    std::string_view expected =
        scope == Scope::kMachine ? kRequireAdministratorSlot : kAsInvokerSlot;
    // The installer file begins with the program, so its first stub.size() bytes are the program
    // as written.
    std::vector<uint8_t> written(r.installer.begin(), r.installer.begin() + long(stub.size()));
    std::copy(expected.begin(), expected.end(), stub.begin() + 2);
    EXPECT_EQ(written, stub);
    PackageView p = ParsePackage(r.installer, "setup.exe");
    ASSERT_TRUE(p.uninstaller_image);
    std::vector<uint8_t> image = FakeUninstaller();
    // The uninstaller's slot is at offset 2 as well, and its image is compared whole in the same
    // way.
    std::copy(expected.begin(), expected.end(), image.begin() + 2);
    EXPECT_EQ(p.uninstaller_image->body, image);
    EXPECT_TRUE(r.warnings.empty());
  }
  // A program whose level another build set already gets the one of this Package.
  std::vector<uint8_t> elevated = FakeStub();
  // Prepares a program that already asks for administrator rights; it then serves as both
  // installer program and uninstaller of a per-user package.
  ASSERT_TRUE(SetExecutionLevel(elevated, ExecutionLevel::kRequireAdministrator));
  Model user = ParseManifest(Manifest(""), "ferry.toml", dir.path(), Scope::kUser);
  BuildResult r = Build(user, elevated, elevated);
  // The search is limited to the program at the front, so that a slot elsewhere in the installer
  // cannot satisfy it.
  EXPECT_TRUE(Contains(std::span(r.installer).first(elevated.size()), kAsInvokerSlot));
  EXPECT_TRUE(
      Contains(ParsePackage(r.installer, "setup.exe").uninstaller_image->body, kAsInvokerSlot));
}

// The installer program must hold exactly one slot. The inputs have none, the same slot a second
// time at offset 5000, and a slot of the other level there.
TEST(Scope, AProgramWithoutItsLevelSlot) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  Model m = ParseManifest(Manifest(""), "ferry.toml", dir.path());
  std::vector<uint8_t> none(20000, 'x'), twice = FakeStub(), both = FakeStub();
  std::copy(kAsInvokerSlot.begin(), kAsInvokerSlot.end(), twice.begin() + 5000);
  std::copy(kRequireAdministratorSlot.begin(), kRequireAdministratorSlot.end(),
            both.begin() + 5000);
  // The installer program: which level Windows reads must be known.
  for (const auto& stub : {none, twice, both}) {
    // All three give the same message, since two slots leave it as unclear as none which level
    // applies.
    try {
      Build(m, stub);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(
          std::string(e.what()).find("the installer program has no room for the execution level"),
          std::string::npos)
          << e.what();
    }
  }
  // An uninstaller of the vendor's own is stored as it is; for a per-machine Package
  // the builder says that it asks for no rights.
  BuildResult machine = Build(m, FakeStub(), none);
  EXPECT_EQ(ParsePackage(machine.installer, "setup.exe").uninstaller_image->body, none);
  ASSERT_EQ(machine.warnings.size(), 1u);
  EXPECT_NE(machine.warnings[0].find("has no room for the execution level: it is stored as it is"),
            std::string::npos)
      << machine.warnings[0];
  Model user = ParseManifest(Manifest(""), "ferry.toml", dir.path(), Scope::kUser);
  // A per-user package needs no administrator rights, so the missing slot gives no warning.
  EXPECT_TRUE(Build(user, FakeStub(), none).warnings.empty());
}

// A package that asks also shows the scope a silent run takes, which is "user" unless ask-default
// says "machine".
TEST(Scope, InspectNamesTheScope) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  const std::pair<std::string, std::string> cases[] = {
      {"", "scope: machine"},
      {"scope = \"user\"\n", "scope: user"},
      {"scope = \"ask\"\n", "scope: ask (silent: user)"},
      {"scope = \"ask\"\nask-default = \"machine\"\n", "scope: ask (silent: machine)"},
  };
  for (const auto& [lines, expected] : cases) {
    SCOPED_TRACE(lines);
    BuildResult r = Build(ParseManifest(Manifest(lines), "ferry.toml", dir.path()));
    // The flag passed to PrintInspection chooses the format: false gives plain text, true gives
    // JSON.
    std::ostringstream text, json;
    PrintInspection(ParsePackage(r.installer, "setup.exe"), false, text);
    PrintInspection(ParsePackage(r.installer, "setup.exe"), true, json);
    // The text must have the scope line directly below the options, and the options line must not
    // repeat the scope bits.
    EXPECT_NE(
        text.str().find("  options: button-bar-separator|keep-visual-styles\n  " + expected + "\n"),
        std::string::npos)
        << text.str().substr(0, 600);
    // Drops the "scope: " label by cutting after the first space: "scope: ask (silent: user)"
    // becomes "ask (silent: user)", the value the JSON holds.
    std::string value = expected.substr(expected.find(' ') + 1);
    EXPECT_NE(json.str().find("\"scope\": \"" + value + "\""), std::string::npos);
  }
}

// The user's programs folder is longer than Program Files: a file that fits below one
// may not fit below the other.
TEST(Scope, PathLengthsCountTheUsersProgramsFolder) {
  ScratchDir dir;
  // The folder p is the source root, so the path below the install folder is just this name of 215
  // characters. The length is chosen to lie between the limits of the two default folders;
  // changing either folder's assumed length may require another number.
  dir.Write("p/" + std::string(215, 'x'), "x");
  Model machine = ModelFromDirectory(dir.path() / "p", "Q", false, Scope::kMachine);
  EXPECT_NO_THROW(FinishModel(machine));
  Model user = ModelFromDirectory(dir.path() / "p", "Q", false, Scope::kUser);
  try {
    // The error comes from FinishModel and not from reading the directory, so only this call is
    // inside the try block.
    FinishModel(user);
    ADD_FAILURE() << "accepted";
  } catch (const ModelError& e) {
    EXPECT_NE(std::string(e.what()).find("characters long below the install folder"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace ferry::builder
