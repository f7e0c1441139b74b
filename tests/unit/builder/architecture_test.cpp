#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nettle/sha2.h>

#include "builder/dir_source.h"
#include "builder/inspect.h"
#include "builder/manifest.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/pe_image.h"
#include "builder/starter.h"
#include "builder/windows_names.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"
#include "format/lists.h"
#include "format/records.h"
#include "format/registry_view.h"
#include "format/setup_header.h"
#include "format/uninstall_log.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

namespace sh = format::setup_header;
namespace vt = format::variant_table;
using format::kRootView64;
using testing::FakeStub;
using testing::FakeUninstaller;
using testing::SampleBytes;
using testing::ScratchDir;
using testing::TinyPeImage;

BuildResult Build(const Model& m) {
  BuildOptions o;
  o.stub = FakeStub();
  o.uninstaller = FakeUninstaller();
  o.progress = false;
  return BuildPackage(m, o);
}

// A product that writes registry values of its own and of the builder's making (the
// "Uninstall" entry, an association), keys for the uninstaller, a remembered folder and
// an installed-product key: every place a root key code goes. `product_lines` go into
// [product] from line 3 on.
std::string EveryRootManifest(const std::string& product_lines) {
  return "[product]\nname = \"Quillmere\"\n" + product_lines +
         "version = \"2.0\"\n"
         "[setup]\n"
         "installed-key = { root = \"HKLM\", path = 'Software\\Quillmere' }\n"
         "[[variant]]\n"
         "folder-registry = { root = \"HKLM\", key = 'Software\\Quillmere', value = \"Dir\" }\n"
         "uninstaller = { registry-keys = [{ root = \"HKCU\", key = 'Software\\Quillmere' }] }\n"
         "[[variant.files]]\nsource = \"app.exe\"\nkeep-times = false\n"
         "[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Quillmere'\nname = \"Home\"\n"
         "string = \"#InstallDir#\"\n"
         "[[variant.registry]]\nkey = 'Software\\Quillmere'\nname = \"Runs\"\ndword = 0\n"
         "[[variant.associations]]\nextension = \"quill\"\ntype = \"Quillmere.Document\"\n"
         "program = \"app.exe\"\n";
}

// SHA-256 of the decoded records, each its type and body, but for the FileTable: its
// offsets and stored sizes follow the compressor's output, which another zlib or bzip2
// may change, while every other record is the builder's own.
std::string RecordsDigest(const std::vector<uint8_t>& installer) {
  sha256_ctx sha;
  sha256_init(&sha);
  for (const RecordView& r : ParsePackage(installer, "setup.exe").records) {
    if (r.type == format::kFileTable) continue;
    uint8_t type[2] = {uint8_t(r.type), uint8_t(r.type >> 8)};
    sha256_update(&sha, sizeof type, type);
    sha256_update(&sha, r.body.size(), r.body.data());
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&sha, sizeof digest, digest);
  std::string hex;
  for (uint8_t b : digest) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    hex += two;
  }
  return hex;
}

// An x86 Package is what the builder wrote before it knew architectures: the digest
// below is of the records the builder made of this manifest then, with the Product
// record and the "Uninstall" entry's FerryProductId that every such Package has carried
// since, and the UninstallExtras' list of the registry values (record 4669).
TEST(Architecture, AnX86PackageIsTheOneEarlierBuildersWrote) {
  ScratchDir dir;
  dir.Write("app.exe", SampleBytes(3000, 5));
  Model m = ParseManifest(EveryRootManifest(""), "ferry.toml", dir.path());
  BuildResult r = Build(m);
  EXPECT_EQ(RecordsDigest(r.installer),
            "b775445b82a0648a9d9ea3785c02d77f17460199230eeee6f4fa4ff7c6ba3ccd");
}

// ---- [product] architecture and --architecture ----------------------------------------

std::string Manifest(const std::string& product_lines, const std::string& tail = "") {
  return "[product]\nname = \"Quillmere\"\n" + product_lines +
         "[[variant]]\n[[variant.files]]\nsource = \"app.exe\"\n" + tail;
}

TEST(Architecture, ManifestOrCommandLineSetTheOptions) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  struct Case {
    std::string lines;
    std::optional<Architecture> command_line;
    uint32_t bits;
  } cases[] = {
      {"", std::nullopt, 0},
      {"architecture = \"x86\"\n", std::nullopt, 0},
      {"architecture = \"x64\"\n", std::nullopt, sh::kArchX64},
      {"architecture = \"x64-only\"\n", std::nullopt, sh::kArchX64 | sh::kArchX64Only},
      {"architecture = \"arm64\"\n", std::nullopt, sh::kArchArm64},
      // --architecture wins over the manifest.
      {"architecture = \"x64\"\n", Architecture::kX86, 0},
      {"", Architecture::kArm64, sh::kArchArm64},
      {"architecture = \"arm64\"\nscope = \"user\"\n", Architecture::kX64Only,
       sh::kArchX64 | sh::kArchX64Only | sh::kScopeUser},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines + (c.command_line ? " --architecture " +
                                                 std::string(ArchitectureName(*c.command_line))
                                           : ""));
    Model m =
        ParseManifest(Manifest(c.lines), "ferry.toml", dir.path(), std::nullopt, c.command_line);
    // The architecture bits join the options the manifest chose, which they leave alone.
    EXPECT_EQ(m.setup.options, sh::kButtonBarSeparator | sh::kKeepVisualStyles | c.bits);
    EXPECT_EQ(m.variants[0].default_folder, c.bits & sh::kScopeUser ? "#User Programs#\\Quillmere"
                                                                    : "#Program Files#\\Quillmere");
    EXPECT_EQ(ArchitectureOfOptions(m.setup.options), ArchitectureName(m.architecture));
  }
  // --dir takes it too.
  dir.Write("tree/a.txt", "a");
  Model from_dir = ModelFromDirectory(dir.path() / "tree", "Quillmere", false);
  from_dir.architecture = Architecture::kX64;
  FinishModel(from_dir);
  EXPECT_EQ(from_dir.setup.options & sh::kArchMask, sh::kArchX64);
  EXPECT_EQ(from_dir.variants[0].uninstall_key_root, 2u | kRootView64);
  // `ferry new` names the key, commented out with its default.
  std::string starter = StarterManifest("Q");
  EXPECT_NE(starter.find("\n# architecture = \"x86\"\n"), std::string::npos) << starter;
}

// An x86 Package, whether the manifest says so, the command line does or neither, is
// one and the same file.
TEST(Architecture, X86IsTheDefaultByteForByte) {
  ScratchDir dir;
  dir.Write("app.exe", SampleBytes(3000, 5));
  std::vector<uint8_t> unsaid =
      Build(ParseManifest(EveryRootManifest(""), "ferry.toml", dir.path())).installer;
  EXPECT_EQ(
      Build(ParseManifest(EveryRootManifest("architecture = \"x86\"\n"), "ferry.toml", dir.path()))
          .installer,
      unsaid);
  EXPECT_EQ(Build(ParseManifest(EveryRootManifest("architecture = \"arm64\"\n"), "ferry.toml",
                                dir.path(), std::nullopt, Architecture::kX86))
                .installer,
            unsaid);
}

// Each line below is one manifest's fault: its message names the file, the line and the key.
TEST(Architecture, ManifestKeysAreChecked) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  const std::string registry = "[[variant.registry]]\nkey = 'Software\\Q'\nstring = \"x\"\n";
  const std::string removed =
      "[variant.uninstaller]\n[[variant.uninstaller.registry-keys]]\nkey = 'Software\\Q'\n";
  const std::pair<std::string, std::string> cases[] = {
      {Manifest("architecture = \"amd64\"\n"),
       "ferry.toml:3: product.architecture: unknown architecture 'amd64' (known: x86, x64, "
       "x64-only, arm64)"},
      {Manifest("architecture = 64\n"), "ferry.toml:3: product.architecture: expected a string"},
      {Manifest("", registry + "view = \"64\"\n"),
       "ferry.toml:9: variant[0].registry[0].view: only a 64-bit Package (architecture = "
       "\"x64\", \"x64-only\" or \"arm64\") writes to the 64-bit registry view"},
      {Manifest("architecture = \"x86\"\n", removed + "view = \"64\"\n"),
       "ferry.toml:10: variant[0].uninstaller.registry-keys[0].view: only a 64-bit Package"},
      {Manifest("architecture = \"x64\"\n", registry + "view = \"both\"\n"),
       "ferry.toml:10: variant[0].registry[0].view: expected \"32\" or \"64\", not 'both'"},
      {Manifest("architecture = \"x64\"\n", registry + "view = 32\n"),
       "ferry.toml:10: variant[0].registry[0].view: expected a string"},
      // A per-user Package writes nothing under HKLM, in either view.
      {Manifest("architecture = \"x64\"\nscope = \"user\"\n",
                "[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Q'\nstring = \"x\"\n"),
       "ferry.toml:9: variant[0].registry[0].root: a per-user installation writes nothing "
       "under HKEY_LOCAL_MACHINE"},
  };
  for (const auto& [manifest, expected] : cases) {
    SCOPED_TRACE(manifest);
    try {
      ParseManifest(manifest, "ferry.toml", dir.path());
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
    }
  }
  // --architecture is checked before the entries that depend on it.
  EXPECT_THROW(ParseManifest(Manifest("architecture = \"x64\"\n", registry + "view = \"64\"\n"),
                             "ferry.toml", dir.path(), std::nullopt, Architecture::kX86),
               ManifestError);
}

// ---- The registry view of every root key code ----------------------------------------

// The root codes of a Variant's RegValues, in their order.
std::vector<uint32_t> RegValueRoots(const RecordView& r) {
  std::vector<uint8_t> body = r.body;
  format::lists::Scramble(body.data(), body.size(), format::lists::kRegValuesBase);
  format::lists::ListReader reader(body.data(), body.size());
  std::vector<uint32_t> roots;
  format::lists::RegEntry e;
  while (reader.Next(&e)) roots.push_back(e.root);
  EXPECT_EQ(roots.size(), reader.count());
  return roots;
}

// The keys of an UninstallExtras record's 4663 record: (root code, path).
std::vector<std::pair<uint32_t, std::string>> RemovedKeys(const RecordView& r) {
  std::vector<std::pair<uint32_t, std::string>> keys;
  format::ByteReader reader(r.body.data(), r.body.size());
  while (reader.ok() && reader.pos() < r.body.size()) {
    uint16_t type = reader.U16();
    reader.U16();
    uint32_t size = reader.U32();
    size_t end = reader.pos() + size;
    if (type == format::uninstall_log::kExtrasRegistryKeys) {
      for (uint32_t n = reader.U32(); n > 0 && reader.ok(); --n) {
        uint32_t root = reader.U32();
        uint16_t length = reader.U16();
        const uint8_t* text = reader.Bytes(length);
        if (text) keys.emplace_back(root, std::string(reinterpret_cast<const char*>(text), length));
      }
    }
    reader.Seek(end);
  }
  EXPECT_TRUE(reader.ok());
  return keys;
}

TEST(Architecture, A64BitPackageWritesEveryRootInThe64BitView) {
  ScratchDir dir;
  dir.Write("app.exe", SampleBytes(3000, 5));
  const uint32_t kCR = 0, kCU = 1, kLM = 2;
  for (const char* architecture : {"x86", "x64", "x64-only", "arm64"}) {
    SCOPED_TRACE(architecture);
    Model m =
        ParseManifest(EveryRootManifest("architecture = \"" + std::string(architecture) + "\"\n"),
                      "ferry.toml", dir.path());
    const uint32_t v64 = m.architecture == Architecture::kX86 ? 0 : kRootView64;
    PackageView p = ParsePackage(Build(m).installer, "setup.exe");
    EXPECT_EQ(format::LoadU32(p.setup_header->body.data() + sh::kInstalledKeyRoot),
              0x80000000u + (kLM | v64));
    ASSERT_EQ(p.variants.size(), 1u);
    const VariantView& v = p.variants[0];
    EXPECT_EQ(format::LoadU32(v.table->body.data() + vt::kFolderKeyRoot), kLM | v64);
    // The "Uninstall" entry's values, the manifest's two, the association's three.
    EXPECT_EQ(
        RegValueRoots(*v.registry),
        (std::vector<uint32_t>{kLM | v64, kLM | v64, kLM | v64, kLM | v64, kLM | v64, kLM | v64,
                               kLM | v64, kLM | v64, kCU | v64, kCR | v64, kCR | v64, kCR | v64}));
    // The association's keys, the manifest's, the "Uninstall" entry.
    auto keys = RemovedKeys(*v.extras);
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0], std::pair(kCR | v64, std::string(".quill")));
    EXPECT_EQ(keys[1], std::pair(kCR | v64, std::string("Quillmere.Document")));
    EXPECT_EQ(keys[2], std::pair(kCU | v64, std::string("Software\\Quillmere")));
    EXPECT_EQ(keys[3].first, kLM | v64);
  }
}

// A product that ships both: what the manifest keeps in the 32-bit view stays there.
TEST(Architecture, EntriesMayChooseTheirView) {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  Model m = ParseManifest(
      Manifest("architecture = \"x64\"\n",
               "[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Q32'\nstring = \"x\"\n"
               "view = \"32\"\n"
               "[[variant.registry]]\nroot = \"HKLM\"\nkey = 'Software\\Q64'\nstring = \"x\"\n"
               "view = \"64\"\n"
               "[variant.uninstaller]\n[[variant.uninstaller.registry-keys]]\nroot = \"HKLM\"\n"
               "key = 'Software\\Q32'\nview = \"32\"\n"),
      "ferry.toml", dir.path());
  const Variant& v = m.variants[0];
  ASSERT_EQ(v.registry.size(), 8u);  // six of the "Uninstall" entry first
  EXPECT_EQ(v.registry[6].root, 2u);
  EXPECT_EQ(v.registry[7].root, 2u | kRootView64);
  ASSERT_EQ(v.uninstaller->registry_keys.size(), 1u);
  EXPECT_EQ(v.uninstaller->registry_keys[0].root, 2u);
  EXPECT_NO_THROW(Build(m));
}

TEST(Architecture, InspectShowsTheArchitectureAndEachRootsView) {
  ScratchDir dir;
  dir.Write("app.exe", SampleBytes(3000, 5));
  for (const auto& [architecture, view] : {std::pair{"x86", ""}, std::pair{"x64-only", " (64-bit)"},
                                           std::pair{"arm64", " (64-bit)"}}) {
    SCOPED_TRACE(architecture);
    BuildResult r = Build(
        ParseManifest(EveryRootManifest("architecture = \"" + std::string(architecture) + "\"\n"),
                      "ferry.toml", dir.path()));
    std::ostringstream text, json;
    PrintInspection(ParsePackage(r.installer, "setup.exe"), false, text);
    PrintInspection(ParsePackage(r.installer, "setup.exe"), true, json);
    const std::string hklm = std::string("HKLM") + view;
    for (const std::string& line :
         {"  options: button-bar-separator|keep-visual-styles\n  scope: machine\n  architecture: " +
              std::string(architecture) + "\n",
          "\n  installed_key_root: " + hklm + "\n", "\n  folder_key_root: " + hklm + "\n",
          "\n    root: " + hklm + "\n", "\n    root: HKCU" + std::string(view) + "\n",
          "\n    root: HKCR" + std::string(view) + "\n"})
      EXPECT_NE(text.str().find(line), std::string::npos) << line;
    for (const std::string& field :
         {"\"architecture\": \"" + std::string(architecture) + "\"",
          "\"installed_key_root\": \"" + hklm + "\"", "\"root\": \"" + hklm + "\""})
      EXPECT_NE(json.str().find(field), std::string::npos) << field;
  }
}

// Install folders are measured as 64-bit Windows names them for the product: a file
// too long below "C:\Program Files (x86)\" fits below "C:\Program Files\".
TEST(Architecture, PathLengthsCountTheProductsFolders) {
  ScratchDir dir;
  // "C:\Program Files (x86)\Quillmere\" and the name: 260 characters, one too many.
  dir.Write("p/" + std::string(227, 'x'), "x");
  for (const auto& [architecture, fits] :
       {std::pair{Architecture::kX86, false}, std::pair{Architecture::kX64, true}}) {
    SCOPED_TRACE(ArchitectureName(architecture));
    Model m = ModelFromDirectory(dir.path() / "p", "Quillmere", false);
    m.architecture = architecture;
    if (fits) {
      EXPECT_NO_THROW(FinishModel(m));
    } else {
      EXPECT_THROW(FinishModel(m), ModelError);
    }
  }
  const std::pair<std::string, std::pair<size_t, size_t>> folders[] = {
      {"#Program Files#\\Q", {24, 18}}, {"#Program Files (x86)#\\Q", {24, 24}},
      {"#CommonFiles#\\Q", {37, 31}},   {"#CommonFiles (x86)#\\Q", {37, 37}},
      {"#System#\\Q", {21, 22}},
  };
  for (const auto& [folder, lengths] : folders) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(TypicalExpandedLength(folder, false), lengths.first);
    EXPECT_EQ(TypicalExpandedLength(folder, true), lengths.second);
  }
}

// ---- Programs of another architecture -------------------------------------------------

TEST(Architecture, ProgramsOfAnotherArchitectureAreWarnedOf) {
  ScratchDir dir;
  constexpr uint32_t kIlOnly = 0x1, k32BitRequired = 0x2;
  dir.Write("x86.dll", TinyPeImage(kMachineI386));
  dir.Write("x64.dll", TinyPeImage(kMachineAmd64));
  dir.Write("arm64.dll", TinyPeImage(kMachineArm64));
  dir.Write("anycpu.dll", TinyPeImage(kMachineI386, kIlOnly));
  dir.Write("net32.dll", TinyPeImage(kMachineI386, kIlOnly | k32BitRequired));
  dir.Write("x64.bin", TinyPeImage(kMachineAmd64));
  dir.Write("text.txt", std::string(800, 'M'));
  struct Case {
    const char* architecture;
    const char* source;
    std::string entry;   // more lines for the file's entry
    const char* misfit;  // "" for none
  } cases[] = {
      {"x86", "x86.dll", "", ""},
      {"x86", "anycpu.dll", "", ""},
      {"x86", "x64.dll", "", "(x64)"},
      {"x86", "x64.bin", "", "(x64)"},  // whatever its name
      {"x86", "arm64.dll", "", "(Arm64)"},
      {"x86", "text.txt", "", ""},
      {"x64", "x86.dll", "", "(32-bit x86)"},
      {"x64", "net32.dll", "", "(32-bit x86)"},
      {"x64", "anycpu.dll", "", ""},
      {"x64", "x64.dll", "", ""},
      {"x64", "arm64.dll", "", "(Arm64)"},
      {"x64-only", "x86.dll", "", "(32-bit x86)"},
      {"arm64", "arm64.dll", "", ""},
      {"arm64", "anycpu.dll", "", ""},
      {"arm64", "x64.dll", "", "(x64)"},
      {"arm64", "x86.dll", "", "(32-bit x86)"},
      {"x64", "x64.dll", "destination = \"system\"\n", ""},
      {"x64", "x86.dll", "destination = \"system\"\n", "(32-bit x86)"},
      // The 32-bit folders of 64-bit Windows take 32-bit programs.
      {"x64", "x86.dll", "folder = '#Program Files (x86)#\\Q'\n", ""},
      {"arm64", "x86.dll", "folder = '#commonfiles (x86)#\\Q'\n", ""},
      {"x64", "x64.dll", "folder = '#Program Files (x86)#\\Q'\n", "(x64 in a 32-bit folder)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.architecture) + " " + c.source + " " + c.entry);
    Model m = ParseManifest(
        "[product]\nname = \"Q\"\narchitecture = \"" + std::string(c.architecture) +
            "\"\n[[variant]]\n[[variant.files]]\nsource = \"" + c.source + "\"\n" + c.entry,
        "ferry.toml", dir.path());
    std::vector<std::string> warnings = Build(m).warnings;
    if (!*c.misfit) {
      EXPECT_TRUE(warnings.empty()) << warnings[0];
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("'" + std::string(c.source) + "' " + c.misfit), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("(" + std::string(c.architecture) + ")"), std::string::npos)
        << warnings[0];
  }
  // A variant whose folder is the 32-bit Program Files.
  Model both = ParseManifest(
      "[product]\nname = \"Q\"\narchitecture = \"x64\"\n"
      "[[variant]]\nfolder = '#Program Files (x86)#\\Q'\n[[variant.files]]\nsource = \"x86.dll\"\n",
      "ferry.toml", dir.path());
  EXPECT_TRUE(Build(both).warnings.empty());
}

TEST(Architecture, OneWarningNamesTenProgramsAndCountsTheRest) {
  ScratchDir dir;
  std::string files;
  for (int i = 0; i < 13; ++i) {
    dir.Write("bin/p" + std::to_string(i) + ".dll", TinyPeImage(kMachineAmd64));
    files += "[[variant.files]]\nsource = 'bin\\p" + std::to_string(i) + ".dll'\n";
  }
  // A second variant installs the first file again: it is named once.
  Model m = ParseManifest(
      "[product]\nname = \"Q\"\n[[variant]]\n" + files +
          "[[variant]]\nname = \"Again\"\n[[variant.files]]\nsource = 'bin\\p0.dll'\n",
      "ferry.toml", dir.path());
  std::vector<std::string> warnings = Build(m).warnings;
  ASSERT_EQ(warnings.size(), 1u);
  const std::string& w = warnings[0];
  EXPECT_EQ(
      w.rfind("13 programs do not match the Package's architecture (x86): 'p0.dll' (x64), ", 0), 0u)
      << w;
  EXPECT_NE(w.find("'p9.dll' (x64) and 3 more; "), std::string::npos) << w;
  EXPECT_EQ(w.find("p10.dll"), std::string::npos) << w;
}

}  // namespace
}  // namespace ferry::builder
