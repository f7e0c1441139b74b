#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nettle/sha2.h>

#include "builder/manifest.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder_test_util.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

using testing::FakeStub;
using testing::FakeUninstaller;
using testing::SampleBytes;
using testing::ScratchDir;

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
// below is of the records the builder made of this manifest then.
TEST(Architecture, AnX86PackageIsTheOneEarlierBuildersWrote) {
  ScratchDir dir;
  dir.Write("app.exe", SampleBytes(3000, 5));
  Model m = ParseManifest(EveryRootManifest(""), "ferry.toml", dir.path());
  BuildResult r = Build(m);
  EXPECT_EQ(RecordsDigest(r.installer),
            "a4917d036f0ea2965624e81ebcf6d01cc4a57b1ffc86312135d6f42420a7c904");
}

}  // namespace
}  // namespace ferry::builder
