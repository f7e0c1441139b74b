// `ferry new`'s starter: the names it takes, and a manifest that builds as written.
#include <gtest/gtest.h>

#include "builder/extract.h"
#include "builder/io.h"
#include "builder/manifest.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/starter.h"
#include "builder_test_util.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;

// The check returns an empty string for a good name and otherwise a message, so one comparison
// covers both results. The last two rows fix the length bound: 64 characters pass and 65 do not.
TEST(Starter, ProductNamesAreOneFolderNameWindowsAccepts) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"Quillmere", true},          {"My Product 2", true},   {"O'Brien Tools", true},
      {"", false},                  {".", false},             {"..", false},
      {"../escape", false},         {"a/b", false},           {"a\\b", false},
      {"C:", false},                {"/etc", false},          {"\\\\server\\share", false},
      {"x\"y", false},              {"con", false},           {"LPT1.txt", false},
      {"trailing.", false},         {"trailing ", false},     {" leading", false},
      {"#System#", false},          {"tab\there", false},     {"caf\xc3\xa9", true},
      {"caf\xe9", false},  // not UTF-8
      {std::string(64, 'n'), true}, {std::string(65, 'n'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProductNameProblem(c.name).empty(), c.ok) << ProductNameProblem(c.name);
  }
}

TEST(Starter, WritesAManifestThatBuildsAndInstallsTheFilesFolder) {
  ScratchDir dir;
  auto written = WriteStarter(dir.path() / "Quill Pen", "Quill Pen");
  ASSERT_EQ(written.size(), 2u);
  // Added after the starter is written but before its manifest is read, so the unedited manifest
  // has to pick up a file it cannot know by name. The content is 12 bytes long, the size checked
  // after extraction.
  dir.Write("Quill Pen/files/bin/pen.exe", "MZ a program");

  Model m = ReadManifest(dir.path() / "Quill Pen" / "ferry.toml");
  ASSERT_EQ(m.variants.size(), 1u);
  EXPECT_EQ(m.product, "Quill Pen");
  EXPECT_EQ(m.variants[0].default_folder, "#Program Files#\\Quill Pen");
  BuildOptions o;
  o.stub = testing::FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.progress = false;
  BuildResult r = BuildPackage(m, o);
  WriteBuild(r, dir.path() / "setup.exe");
  PackageView p = ReadPackage(dir.path() / "setup.exe");
  ExtractVariant(p, 0, dir.path() / "out");
  EXPECT_EQ(ReadWholeFile(dir.path() / "out" / "bin" / "pen.exe").size(), 12u);
  // The test never writes this file itself: it comes from the starter's own files folder and must
  // reach the installed tree.
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "out" / "readme.txt"));
}

TEST(Starter, LeavesAnExistingManifestAndRefusesBadNamesBeforeWriting) {
  ScratchDir dir;
  dir.Write("p/ferry.toml", "# mine");
  EXPECT_THROW(WriteStarter(dir.path() / "p", "P"), std::runtime_error);
  // Six bytes is the length of "# mine", so the file was neither replaced nor extended.
  EXPECT_EQ(ReadWholeFile(dir.path() / "p" / "ferry.toml").size(), 6u);
  // The folder is a usable one and just the product name is bad. The folder must not exist
  // afterwards, which shows that the name is checked before anything is created.
  EXPECT_THROW(WriteStarter(dir.path() / "q", "../q"), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "q"));
}

}  // namespace
}  // namespace ferry::builder
