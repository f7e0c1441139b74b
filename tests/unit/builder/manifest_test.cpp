/*
 * Parses manifest texts and checks the Model that comes out, or the error. ParseManifest() gets
 * the text, a file name for its messages and the folder that relative sources start from; a
 * ScratchDir supplies that folder with the few files a test needs. The first test runs a table of
 * faulty manifests, most of them made from a valid head plus a tail. The others check package
 * settings, a manifest that sets nearly everything, paths with backslashes, and the uninstaller
 * and association entries that the parser derives by itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "builder/manifest.h"
#include "builder_test_util.h"
#include "format/file_table.h"
#include "format/setup_header.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;

// A valid manifest head: the lines below are numbered from 1 for the expectations.
const char kHead[] =
    "[product]\n"                // 1
    "name = \"Quillmere\"\n"     // 2
    "\n"                         // 3
    "[[variant]]\n"              // 4
    "[[variant.files]]\n"        // 5
    "source = \"app.exe\"\n";    // 6

std::string Manifest(const std::string& tail) { return std::string(kHead) + tail; }

// Texts of a chosen length, for going past a limit by a known amount.
std::string LongText(size_t n) { return std::string(n, 'x'); }

std::string Variants(int n) {
  std::string out = "[product]\nname = \"Q\"\n";
  for (int i = 0; i < n; ++i) out += "[[variant]]\nname = \"V" + std::to_string(i) + "\"\n";
  return out;
}

// One faulty manifest. The error may say more than the expected part, but that part has to appear
// in it unbroken.
struct BadManifest {
  const char* what;
  std::string text;
  std::string expected;  // a part of the message, with file, line and key
};

// Each case has one fault, and the message must lead to it by file, line and key path. Array
// positions in the path count from 0 in the order of the manifest. They ignore the entry that the
// parser adds for the uninstaller: app.exe is files[0] in these messages although that entry
// precedes it in the model.
TEST(Manifest, ErrorsNameFileLineAndKey) {
  ScratchDir dir;
  // The file exists so that the cases built on the head fail for the fault they add and not for a
  // missing source.
  dir.Write("app.exe", "MZ not really a program");
  // Several numbers are derived. The long folder is "C:\" and 258 letters, 261 characters where
  // 259 fit. A dictionary of "65M" is 65 * 1048576 = 68157440 bytes, just past 64 MiB, and 65535
  // is one byte below 64 KiB. A fault in something that has no line of its own, such as a file
  // without a source, is reported at the line of the table around it.
  const BadManifest cases[] = {
      {"missing source", Manifest("[[variant.files]]\nsource = \"bin/x.dll\"\n"),
       "ferry.toml:8: variant[0].files[1].source: no such file 'bin/x.dll'"},
      {"misspelt key", Manifest("destinaton = \"windows\"\n"),
       "ferry.toml:7: variant[0].files[0].destinaton: unknown key"},
      {"unknown entry flag", Manifest("flags = [\"only-if-missing\", \"shiny\"]\n"),
       "ferry.toml:7: variant[0].files[0].flags: unknown name 'shiny'"},
      {"unknown destination", Manifest("destination = \"attic\"\n"),
       "ferry.toml:7: variant[0].files[0].destination: unknown destination 'attic'"},
      {"unknown system", Manifest("systems = [\"win31\"]\n"),
       "ferry.toml:7: variant[0].files[0].systems: unknown name 'win31'"},
      {"wrong type", Manifest("[setup]\nframe-width = \"wide\"\n"),
       "ferry.toml:8: setup.frame-width: expected an integer"},
      {"bad colour", Manifest("[setup]\nback-color-top = \"blue\"\n"),
       "ferry.toml:8: setup.back-color-top: expected a colour"},
      {"unknown page", "[product]\nname = \"Q\"\n[[variant]]\npages = [\"welcome\", \"shop\"]\n",
       "ferry.toml:4: variant[0].pages: unknown page 'shop'"},
      {"15 pages",
       "[product]\nname = \"Q\"\n[[variant]]\npages = [" + [] {
         std::string p;
         // The separator goes before each name but the first, which leaves no comma at the end.
         // Fifteen names are one more than the 14 that fit.
         for (int i = 0; i < 15; ++i) p += std::string(i ? ", " : "") + "\"welcome\"";
         return p;
       }() + "]\n",
       "ferry.toml:4: variant[0].pages: 15 pages; at most 14 fit"},
      {"page without layout",
       "[product]\nname = \"Q\"\n[setup]\npage-layouts = [\"welcome\", \"end\"]\n"
       "[[variant]]\npages = [\"welcome\", \"license\", \"end\"]\n",
       "ferry.toml:6: variant[0].pages: page 'license' has no layout"},
      {"17 variants", Variants(17), "ferry.toml:36: variant[16].name: a Package holds at most 16 variants"},
      {"folder over 259 characters",
       "[product]\nname = \"Q\"\n[[variant]]\nfolder = \"C:\\\\" + LongText(258) + "\"\n",
       "ferry.toml:4: variant[0].folder: text of 261 characters; at most 259 fit"},
      {"message id outside the groups",
       "[product]\nname = \"Q\"\n[[variant]]\n[variant.messages]\n\"13.0\" = \"x\"\n",
       "ferry.toml:5: variant[0].messages.13.0: a message key is a MessageId"},
      {"general message too long",
       "[product]\nname = \"Q\"\n[[variant]]\n[variant.messages]\n\"7.31\" = \"" + LongText(1100) + "\"\n",
       "ferry.toml:5: variant[0].messages.7.31: text of 1100 characters; at most 1023 fit"},
      {"name leaving the install folder",
       Manifest("name = \"..\\\\..\\\\evil.dll\"\n"),
       "ferry.toml:7: variant[0].files[0].name: '..\\..\\evil.dll' must stay below the install folder"},
      {"shortcut name with a folder", Manifest("group-shortcut = \"tools\\\\App.lnk\"\n"),
       "ferry.toml:7: variant[0].files[0].group-shortcut: a shortcut name is a file name"},
      {"custom folder without custom destination",
       Manifest("destination = \"windows\"\nfolder = \"#Windows#\\\\x\"\n"),
       "ferry.toml:8: variant[0].files[0].folder: a folder needs destination = \"custom\""},
      {"file without a source", "[product]\nname = \"Q\"\n[[variant]]\n[[variant.files]]\nname = \"a.txt\"\n",
       "ferry.toml:4: variant[0].files[0]: a file needs a source"},
      {"installed key without path",
       Manifest("[setup]\ninstalled-key = { root = \"HKLM\" }\n"),
       "ferry.toml:8: setup.installed-key: the installed-product key needs a path"},
      {"unknown registry root",
       "[product]\nname = \"Q\"\n[[variant]]\nfolder-registry = { root = \"HKXX\", key = \"k\" }\n",
       "ferry.toml:4: variant[0].folder-registry.root: unknown registry root 'HKXX'"},
      {"download without a location", Manifest("flags = [\"download\"]\n"),
       "ferry.toml:7: variant[0].files[0].flags: the download flag needs setup.download-location"},
      {"download of a file copied from the source folder",
       Manifest("flags = [\"download\", \"source-copy\"]\n[setup]\ndownload-location = \"http://h/\"\n"),
       "ferry.toml:7: variant[0].files[0].flags: a downloaded part holds a file's stored data"},
      {"association of an unknown program",
       Manifest("[[variant.associations]]\nextension = \"q\"\ntype = \"Q.Doc\"\nprogram = \"other.exe\"\n"),
       "ferry.toml:10: variant[0].associations[0].program: 'other.exe' is neither an installed file"},
      {"association type Windows shares",
       Manifest("[[variant.associations]]\nextension = \"q\"\ntype = \"clsid\"\nprogram = \"app.exe\"\n"),
       "ferry.toml:9: variant[0].associations[0].type: 'clsid' is a key Windows shares"},
      {"association extension with a dot inside",
       Manifest("[[variant.associations]]\nextension = \"tar.gz\"\ntype = \"Q.Doc\"\nprogram = \"app.exe\"\n"),
       "ferry.toml:8: variant[0].associations[0].extension: an extension is one word"},
      {"patch from an unknown variant",
       "[product]\nname = \"Q\"\n[[variant]]\npatch-from = \"0.9\"\n",
       "ferry.toml:4: variant[0].patch-from: no variant named '0.9'"},
      {"patch base in an unknown variant",
       Manifest("patch-base = \"0.9\"\n"),
       "variant[0].files[0].patch-base: no variant named '0.9'"},
      {"no product", "[[variant]]\n", "ferry.toml:1: product: the manifest needs a [product] table"},
      {"no variant", "[product]\nname = \"Q\"\n", "ferry.toml:1: variant: the manifest needs at least one"},
      {"syntax error", "[product]\nname = \"Q\n", "ferry.toml:2: "},
      {"a removed key of one level",
       Manifest("[[variant]]\nuninstaller = { registry-keys = [{ root = \"HKCU\", key = \"Software\" }] }\n"),
       "ferry.toml:8: variant[1].uninstaller.registry-keys[0].key: a removed key needs a path of two levels"},
      {"uninstaller text of the wrong type", Manifest("[[variant]]\nuninstaller = { title = 1 }\n"),
       "ferry.toml:8: variant[1].uninstaller.title: expected a string"},
      {"unknown package method", Manifest("[package]\nmethod = \"zstd\"\n"),
       "ferry.toml:8: package.method: expected zlib, bzip2, lzma or auto"},
      {"unknown file method", Manifest("method = \"xz\"\n"),
       "ferry.toml:7: variant[0].files[0].method: expected zlib, bzip2, lzma or auto"},
      {"solid of the wrong type", Manifest("[package]\nsolid = \"yes\"\n"), "ferry.toml:8: package.solid: expected"},
      {"LZMA dictionary above 64 MiB", Manifest("[package]\nlzma-dictionary = \"65M\"\n"),
       "ferry.toml:8: package.lzma-dictionary: 68157440 bytes is out of range: from 64K to 64M"},
      {"LZMA dictionary below 64 KiB", Manifest("[package]\nlzma-dictionary = 65535\n"),
       "ferry.toml:8: package.lzma-dictionary: 65535 bytes is out of range"},
      {"LZMA dictionary in an unknown unit", Manifest("[package]\nlzma-dictionary = \"8G\"\n"),
       "ferry.toml:8: package.lzma-dictionary: expected a size like"},
      {"code page that is no ANSI code page", Manifest("[package]\ncode-page = 437\n"),
       "ferry.toml:8: package.code-page: 437 is not a Windows ANSI code page"},
      {"code page of the wrong type", Manifest("[package]\ncode-page = \"1252\"\n"),
       "ferry.toml:8: package.code-page: expected an integer"},
      {"unknown text encoding", Manifest("[package]\ntext-encoding = \"latin1\"\n"),
       "ferry.toml:8: package.text-encoding: expected \"auto\" or \"utf-8\", not 'latin1'"},
  };
  for (const BadManifest& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Parsing throws at a fault, so the next line is reached only when the manifest was wrongly
      // accepted. The loop then goes on with the next case.
      ParseManifest(c.text, "ferry.toml", dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST(Manifest, PackageKeysChooseLzmaSolidBlocksAndTheDictionary) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ not really a program");
  struct Case {
    std::string package;
    // Empty means that the manifest did not say. The model keeps this apart from an explicit
    // choice, so for solid "not set" and false are two different results.
    std::optional<Method> method;
    std::optional<bool> solid;
    uint32_t dictionary;
  };
  // The dictionary is 64 MiB unless given. A size can be plain bytes or a number with K, M or MiB,
  // in units of 1024: "512K" is 512 << 10. 65536 and "64MiB" are the two ends of the permitted
  // range and must still be accepted; the table of faulty manifests has values just outside it.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, 64u << 20},
      {"method = \"lzma\"\n", Method::kLzma, std::nullopt, 64u << 20},
      {"method = \"zlib\"\nsolid = true\n", Method::kZlib, true, 64u << 20},
      {"solid = false\nlzma-dictionary = \"8M\"\n", std::nullopt, false, 8u << 20},
      {"lzma-dictionary = \"512K\"\n", std::nullopt, std::nullopt, 512u << 10},
      {"lzma-dictionary = \"64MiB\"\n", std::nullopt, std::nullopt, 64u << 20},
      {"lzma-dictionary = 65536\n", std::nullopt, std::nullopt, 64u << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    // The table header closes the file entry of the head, so that the keys after it apply to the
    // package.
    Model m = ParseManifest(Manifest("[package]\n" + c.package), "ferry.toml", dir.path());
    EXPECT_EQ(m.default_method, c.method);
    EXPECT_EQ(m.solid, c.solid);
    EXPECT_EQ(m.lzma_dictionary, c.dictionary);
  }
  // Without a table header the key falls into the file entry of the head and sets the method of
  // that one file.
  Model m = ParseManifest(Manifest("method = \"lzma\"\n"), "ferry.toml", dir.path());
  // The file is the last entry, not the first: a variant that does not refuse the uninstaller has
  // it in front.
  EXPECT_EQ(m.variants[0].files.back().method, Method::kLzma);
}

TEST(Manifest, ReadsEverySetting) {
  ScratchDir dir;
  dir.Write("app.exe", "data");
  // The tree has a file at its top and one in a subfolder, to show how the relative path becomes
  // part of the installed name. No big.cab is written: with source-copy an entry may name a file
  // that is not there when the manifest is parsed.
  dir.Write("tree/a.txt", "a");
  dir.Write("tree/sub/b.txt", "b");
  const std::string text = R"(
[product]
name = "Quillmere"
title = "Quillmere 2"

[package]
volume-size = 1457664
method = "bzip2"

[setup]
flags = ["full-screen", "gradient", "silent", "uninstall-other-variants"]
back-color-top = "#112233"
back-color-bottom = 0x00445566
frame-width = 500
frame-height = 360
options = ["button-bar-separator"]
button-bar-color = "system"
button-bar-height = 50
installed-key = { root = "HKCU", path = "Software\\Q" }
required-file = "#System#\\kernel32.dll"
download-location = "http://example.com/parts/q"
page-layouts = ["welcome", "directory", "confirmation", "installing", "end", "version"]
[setup.font]
face = "Tahoma"
height = -12
weight = 700

[[variant]]
name = "Full"
product-name = "Quillmere Full"
uninstaller = false
flags = ["quick-space-check", "remember-folder-in-ini"]
flags2 = ["install-before-end"]
folder = "#parent#"
folder-registry = { root = "HKCU", key = "Software\\Q", value = "Dir" }
folder-ini = { file = "#Windows#\\q.ini", section = "Q", key = "Dir" }
pages = ["version", "welcome", "directory", "installing", "end"]
[variant.messages]
"0.2" = "Hi"
7.31 = "Damaged"
[[variant.files]]
source = "app.exe"
name = "bin\\app.exe"
destination = "custom"
folder = "#CommonFiles#\\Q"
flags = ["only-if-missing", "not-logged", "self-register"]
systems = ["nt4", "win2000", "xp"]
method = "zlib"
keep-times = false
desktop-shortcut = "Q"
event = 1
[[variant.files]]
name = "big.cab"
flags = ["source-copy"]
[[variant.folders]]
name = "logs"
[[variant.trees]]
source = "tree"
target = "docs"

[[variant]]
name = "Lite"
)";
  Model m = ParseManifest(text, "q.toml", dir.path());
  namespace sh = format::setup_header;
  namespace vt = format::variant_table;
  namespace ft = format::file_table;
  EXPECT_EQ(m.title, "Quillmere 2");
  EXPECT_EQ(m.volume_size, 1457664u);
  EXPECT_EQ(m.default_method, Method::kBzip2);
  // The names of a list are joined into one word of bits, and the equality also rules out bits
  // that were not asked for.
  EXPECT_EQ(m.setup.flags, sh::kFullScreen | sh::kGradient | sh::kSilent | sh::kUninstallOtherVariants);
  EXPECT_EQ(m.setup.back_color_top, 0x00332211u);  // "#RRGGBB" becomes a COLORREF
  EXPECT_EQ(m.setup.back_color_bottom, 0x00445566u);
  EXPECT_EQ(m.setup.options, sh::kButtonBarSeparator);
  // "system" is stored as 0xFFFFFFFF. A colour written as "#RRGGBB" cannot collide with it,
  // because its top byte is 0.
  EXPECT_EQ(m.setup.button_bar_color, 0xFFFFFFFFu);
  // The root of this key is the full Windows value of HKEY_CURRENT_USER. The variant's
  // folder_key_root below stores the same "HKCU" as 1, so the two fields must not be mixed.
  EXPECT_EQ(m.setup.installed_key_root, 0x80000001u);
  EXPECT_EQ(m.setup.font.face, "Tahoma");
  EXPECT_EQ(m.setup.font.weight, 700);
  EXPECT_EQ(m.setup.layout_kinds, (std::vector<uint8_t>{0, 3, 4, 5, 6, 10}));
  ASSERT_EQ(m.variants.size(), 2u);
  const Variant& v = m.variants[0];
  EXPECT_EQ(v.product_name, "Quillmere Full");
  EXPECT_EQ(v.flags, vt::kQuickSpaceCheck | vt::kRememberFolderInIni);
  EXPECT_EQ(v.flags2, vt::kInstallBeforeEnd);
  EXPECT_EQ(v.folder_key_root, 1u);
  EXPECT_EQ(v.folder_ini_file, "#Windows#\\q.ini");
  // The pages keep the order of the manifest, so Version stands before Welcome here, unlike in the
  // default sequence.
  EXPECT_EQ(v.pages, (std::vector<uint8_t>{10, 0, 3, 5, 6}));
  // Messages are keyed by group and number as a pair of integers, so "0.2" becomes {0, 2}.
  EXPECT_EQ(v.messages.at({0, 2}), "Hi");
  EXPECT_EQ(v.messages.at({7, 31}), "Damaged");  // unquoted 7.31 reads as a dotted key
  // Two files, one folder and the two files of the tree, in that order. This variant has
  // uninstaller = false, so no entry is put in front and files[0] is app.exe.
  ASSERT_EQ(v.files.size(), 5u);
  const FileItem& f = v.files[0];
  EXPECT_EQ(f.name, "bin\\app.exe");
  EXPECT_EQ(f.destination, ft::kDestCustom);
  EXPECT_EQ(f.custom_folder, "#CommonFiles#\\Q");
  // The three systems together are 0x70000, and the event number sits in its own bits from
  // kEventShift up. As the whole word is compared, this also shows that keep-times = false left
  // kHasFileTimes out.
  EXPECT_EQ(f.flags, ft::kOnlyIfMissing | ft::kNotLogged | ft::kSelfRegister | 0x70000u | (1u << ft::kEventShift));
  EXPECT_EQ(f.method, Method::kZlib);
  EXPECT_EQ(f.shortcut_items[4], "Q.lnk");  // item 5, the desktop shortcut, made a link
  // The mask limits the check to one bit, since the entry may carry others. The same holds for the
  // folder entry below.
  EXPECT_EQ(v.files[1].flags & ft::kSourceCopy, ft::kSourceCopy);
  // A folder is an entry like a file, told apart by its flag, and its name ends in a backslash.
  EXPECT_EQ(v.files[2].name, "logs\\");
  EXPECT_EQ(v.files[2].flags & ft::kFolderEntry, ft::kFolderEntry);
  // Names from a tree are the target, then the path below the source, with backslashes even where
  // the build system uses slashes.
  EXPECT_EQ(v.files[3].name, "docs\\a.txt");
  EXPECT_EQ(v.files[4].name, "docs\\sub\\b.txt");
  EXPECT_TRUE(v.files[3].flags & ft::kHasFileTimes);  // kept from the file by default
  // The default folder is made from the product's name. The title "Quillmere 2" and the name of
  // the variant, "Lite", play no part in it.
  EXPECT_EQ(m.variants[1].default_folder, "#Program Files#\\Quillmere");
  // Two variants: the default sequence offers the Version page after Welcome.
  EXPECT_EQ(m.variants[1].pages, (std::vector<uint8_t>{0, 10, 3, 4, 5, 6}));
}

// A manifest written on Windows builds on Linux too: "\\" separates folders in every
// path the manifest names (files, trees, pictures, the licence).
TEST(Manifest, BackslashesSeparateFoldersInPaths) {
  ScratchDir dir;
  dir.Write("dist/bin/app.exe", "MZ app");
  dir.Write("dist/help/a.txt", "a");
  dir.Write("docs/license.txt", "licence");
  dir.Write("app.exe", "MZ");
  // The paths stand in single quotes, which in TOML take a backslash literally; in double quotes
  // each would have to be doubled.
  Model m = ParseManifest(R"(
[product]
name = "Q"
license = 'docs\license.txt'
[[variant]]
[[variant.files]]
source = 'dist\bin\app.exe'
[[variant.trees]]
source = 'dist\help'
target = "help"
)", "q.toml", dir.path());
  // Sources are looked up by installed name, because the uninstaller's entry and the tree's files
  // make positions a poor key. A name that is missing yields an empty path, which fails the
  // comparison.
  std::map<std::string, std::filesystem::path> sources;
  for (const FileItem& f : m.variants[0].files) sources[f.name] = f.source;
  EXPECT_EQ(sources["app.exe"], dir.path() / "dist" / "bin" / "app.exe");
  EXPECT_EQ(sources["help\\a.txt"], dir.path() / "dist" / "help" / "a.txt");
  // A path with a drive letter has no meaning on Linux and must end as a missing file. The message
  // quotes it as the manifest spells it, backslashes included, and not in a converted form.
  try {
    ParseManifest(Manifest("[[variant.files]]\nsource = 'C:\\product\\x.dll'\n"), "q.toml", dir.path());
    ADD_FAILURE() << "a drive letter path was found on Linux";
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("q.toml:8: variant[0].files[1].source: no such file 'C:\\product\\x.dll'"),
              std::string::npos) << e.what();
  }
}

TEST(Manifest, UninstallerIsFerrysUnlessTheManifestSaysOtherwise) {
  ScratchDir dir;
  dir.Write("app.exe", "data");
  // Three variants for the three ways to treat the uninstaller: say nothing, switch it off, or
  // describe it in a table.
  Model m = ParseManifest(R"(
[product]
name = "Quillmere"
version = "2.1"
publisher = "Quill Ltd"
[[variant]]
[[variant.files]]
source = "app.exe"
[[variant]]
uninstaller = false
[[variant]]
[variant.uninstaller]
name = "Remove.exe"
extensions = ["gid"]
registry-keys = [{ root = "HKCU", key = "Software\\Quill" }]
question = "Really?"
never-ask = true
display-icon = "#InstallDir#\\app.exe"
)", "ferry.toml", dir.path());
  // The checks below index all three variants, so a wrong count has to stop the test here.
  ASSERT_EQ(m.variants.size(), 3u);
  // The first gets Ferry's uninstaller (no image: the build supplies it) and the values
  // of Windows' list of programs.
  const Variant& first = m.variants[0];
  ASSERT_TRUE(first.uninstaller);
  EXPECT_TRUE(first.uninstaller->image.empty());
  EXPECT_EQ(first.files[0].name, "Uninstall.exe");
  // Values are collected by name, so their order in the registry list does not matter here.
  std::map<std::string, std::string> values;
  for (const auto& r : first.registry) values[r.name] = r.data;
  // The path is quoted because the install folder may contain spaces, and the switch stays outside
  // the quotes.
  EXPECT_EQ(values["QuietUninstallString"], "\"#InstallDir#\\Uninstall.exe\" /X");
  EXPECT_EQ(values["InstallLocation"], "#InstallDir#");
  EXPECT_EQ(values["DisplayVersion"], "2.1");
  EXPECT_EQ(values["Publisher"], "Quill Ltd");
  // Windows reads this value in units of 1024 bytes. The 4 bytes of app.exe must still count as 1
  // and not be rounded down to 0.
  EXPECT_EQ(values["EstimatedSize"], "1");
  EXPECT_EQ(values["NoModify"], "1");
  // No display-icon was given, so the value is left out altogether. count() is used because
  // operator[] would create the entry it looks for.
  EXPECT_EQ(values.count("DisplayIcon"), 0u);
  // None: no entry, no values.
  EXPECT_FALSE(m.variants[1].uninstaller);
  EXPECT_TRUE(m.variants[1].files.empty());
  EXPECT_TRUE(m.variants[1].registry.empty());
  const Variant& third = m.variants[2];
  // The variant lists no files, yet it has an entry at the front: the uninstaller, under the name
  // the manifest chose.
  EXPECT_EQ(third.files[0].name, "Remove.exe");
  // The question is the text at index 1 of the uninstaller's texts.
  EXPECT_EQ(third.uninstaller->texts[1], "Really?");
  EXPECT_TRUE(third.uninstaller->never_ask);
  ASSERT_EQ(third.uninstaller->registry_keys.size(), 1u);
  // Root 1 is HKCU in the short numbering. The path has two levels, the least that is accepted for
  // a key to be removed.
  EXPECT_EQ(third.uninstaller->registry_keys[0].root, 1u);
  EXPECT_EQ(third.uninstaller->registry_keys[0].path, "Software\\Quill");
  // Stays empty if the variant has no such value, and then the comparison fails.
  std::string icon;
  for (const auto& r : third.registry)
    if (r.name == "DisplayIcon") icon = r.data;
  EXPECT_EQ(icon, "#InstallDir#\\app.exe");
}

TEST(Manifest, AssociationsBecomeClassesRootValuesTheUninstallerRemoves) {
  ScratchDir dir;
  dir.Write("app.exe", "data");
  // The extension comes with its dot and the program in capitals. Both must be accepted: "APP.EXE"
  // matches the installed app.exe regardless of case, and the values keep the spelling of the
  // manifest.
  Model m = ParseManifest(Manifest("[[variant.associations]]\nextension = \".quill\"\n"
                                   "type = \"Quill.Doc\"\ndescription = \"Quill document\"\n"
                                   "program = \"APP.EXE\"\narguments = \"/open\"\nicon-index = 2\n"),
                          "ferry.toml", dir.path());
  const Variant& v = m.variants.at(0);
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& r : v.registry) {
    // rfind() from position 0 tests for a prefix. The values for Windows' list of programs are in
    // the same registry list, since the head leaves the uninstaller on, and have to be skipped
    // here.
    if (r.key.rfind("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\", 0) == 0) continue;
    EXPECT_EQ(r.root, 0u);  // HKEY_CLASSES_ROOT
    values.emplace_back(r.key, r.data);
  }
  // The order is checked as well: the extension points to the type, and the type carries the
  // description, icon and command. The icon index follows a comma. In the command the program and
  // "%1" are quoted separately, with the arguments between them, so a document path with spaces
  // stays one argument.
  EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>>{
                        {".quill", "Quill.Doc"},
                        {"Quill.Doc", "Quill document"},
                        {"Quill.Doc\\DefaultIcon", "#InstallDir#\\APP.EXE,2"},
                        {"Quill.Doc\\shell\\open\\command", "\"#InstallDir#\\APP.EXE\" /open \"%1\""}}));
  // The uninstaller gets the two top keys, with root 0 for HKEY_CLASSES_ROOT. The subkeys for icon
  // and command are not listed on their own, as they lie below Quill.Doc.
  EXPECT_EQ(v.removed_keys, (std::vector<std::pair<uint32_t, std::string>>{{0, ".quill"}, {0, "Quill.Doc"}}));
}

}  // namespace
}  // namespace ferry::builder
