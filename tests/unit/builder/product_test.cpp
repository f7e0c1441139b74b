// The product's id, its update settings and the Product record: the id's rules, the
// derived and the random id, the manifest's keys and their errors, and what a Package
// carries with an "Uninstall" entry and without one.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "builder/manifest.h"
#include "builder/model_check.h"
#include "builder/package_reader.h"
#include "builder/package_writer.h"
#include "builder/product_record.h"
#include "builder/starter.h"
#include "builder_test_util.h"
#include "format/lists.h"
#include "format/product.h"
#include "format/records.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

using testing::ScratchDir;
namespace pr = format::product;
namespace vt = format::variant_table;

// The two long names mark the length limit: "a." with 98 letters makes 100 characters and passes,
// one letter more is refused.
TEST(ProductId, GuidsAndReverseDnsNamesAreIds) {
  struct Case {
    std::string id;
    bool valid;
  };
  const Case cases[] = {
      {"{8F4C0D2E-1A2B-4C3D-8E4F-5A6B7C8D9E0F}", true},
      {"{8f4c0d2e-1a2b-4c3d-8e4f-5a6b7c8d9e0f}", true},
      {"com.example.hello", true},
      {"org.example-corp.My_App2", true},
      {"a.b", true},
      {"a." + std::string(98, 'b'), true},  // 100 characters
      {"a." + std::string(99, 'b'), false},
      {"", false},
      {"hello", false},  // no dot
      {".hello", false},
      {"hello.", false},
      {"com..example", false},
      {"com.example/hello", false},
      {"com.exämple.hello", false},
      {"com example.hello", false},
      {"{8F4C0D2E-1A2B-4C3D-8E4F-5A6B7C8D9E0}", false},  // a digit short
      {"{8F4C0D2E-1A2B-4C3D-8E4F-5A6B7C8D9E0G}", false},
      {"8F4C0D2E-1A2B-4C3D-8E4F-5A6B7C8D9E0F", false},  // no braces: not a name either
      {"{8F4C0D2E1A2B-4C3D-8E4F-5A6B7C8D9E0FF}", false},
  };
  // An empty text from ProductIdProblem means the id is valid; otherwise the text is printed with
  // the failure.
  for (const Case& c : cases) EXPECT_EQ(ProductIdProblem(c.id).empty(), c.valid) << c.id << ": " << ProductIdProblem(c.id);
}

TEST(ProductId, DerivedFromTheNameAndRandomForNewManifests) {
  std::string hello = DerivedProductId("Hello");
  EXPECT_EQ(hello, DerivedProductId("Hello"));
  EXPECT_NE(hello, DerivedProductId("Hello 2"));
  EXPECT_EQ(ProductIdProblem(hello), "");
  // Index 15 is the GUID's version digit: the brace, 8 digits, a hyphen, 4 digits and another
  // hyphen take 0 to 14.
  EXPECT_EQ(hello[15], '8');  // a name-based GUID (RFC 9562 version 8)
  std::string first = RandomProductId(), second = RandomProductId();
  EXPECT_EQ(ProductIdProblem(first), "");
  EXPECT_NE(first, second);
  EXPECT_EQ(first[15], '4');
  std::string starter = StarterManifest("Q");
  // The searched text has 8 characters and ends with the brace, so the id starts at at + 7. A GUID
  // with its braces has 38 characters.
  size_t at = starter.find("\nid = \"{");
  ASSERT_NE(at, std::string::npos);
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "files");
  Model m = ParseManifest(starter, "ferry.toml", dir.path());
  // The id must come from the manifest's own line and not be derived again from the name.
  EXPECT_EQ(m.update.id, starter.substr(at + 7, 38));
}

Model Parse(const std::string& product_keys, const std::string& variant = "[[variant]]\n") {
  ScratchDir dir;
  return ParseManifest("[product]\nname = \"Hello\"\n" + product_keys + variant, "ferry.toml", dir.path());
}

TEST(ProductKeys, DefaultsAndValues) {
  Model defaults = Parse("version = \"1.0\"\n");
  // Without an id key the id is derived from the name, so the same name gives the same id at each
  // build.
  EXPECT_EQ(defaults.update.id, DerivedProductId("Hello"));
  EXPECT_FALSE(defaults.update.allow_folder_change);
  EXPECT_FALSE(defaults.update.allow_downgrade);
  EXPECT_TRUE(defaults.update.close_applications);
  EXPECT_EQ(defaults.update.close_timeout_seconds, 10u);
  EXPECT_TRUE(defaults.update.restart_applications);

  // Every value here differs from its default, so a key that was ignored would show. 600 is the
  // largest timeout accepted.
  Model set = Parse(
      "id = \"com.example.hello\"\nallow-folder-change-on-update = true\nallow-downgrade = true\n"
      "close-applications = false\nclose-timeout = 600\nrestart-applications = false\n");
  EXPECT_EQ(set.update.id, "com.example.hello");
  EXPECT_TRUE(set.update.allow_folder_change);
  EXPECT_TRUE(set.update.allow_downgrade);
  EXPECT_FALSE(set.update.close_applications);
  EXPECT_EQ(set.update.close_timeout_seconds, 600u);
  EXPECT_FALSE(set.update.restart_applications);
}

TEST(ProductKeys, ErrorsNameTheFileLineAndKey) {
  struct Case {
    std::string keys;
    std::string variant;
    std::string error;
  };
  const Case cases[] = {
      {"id = \"hello\"\n", "[[variant]]\n", "ferry.toml:3: product.id: 'hello' is neither"},
      {"id = \"{1234}\"\n", "[[variant]]\n", "ferry.toml:3: product.id: '{1234}' is not a GUID"},
      {"id = 7\n", "[[variant]]\n", "ferry.toml:3: product.id: expected"},
      {"close-timeout = 0\n", "[[variant]]\n", "ferry.toml:3: product.close-timeout: 0 is out of range 1 to 600"},
      {"close-timeout = 601\n", "[[variant]]\n", "ferry.toml:3: product.close-timeout: 601 is out of range"},
      {"allow-downgrade = \"yes\"\n", "[[variant]]\n", "ferry.toml:3: product.allow-downgrade: expected true or false"},
      {"version = \"v1.0\"\n", "[[variant]]\n", "ferry.toml:3: product.version: 'v1.0' is not a version"},
      {"version = \"1.70000\"\n", "[[variant]]\n", "ferry.toml:3: product.version: '1.70000' is not a version"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.keys, c.variant);
      // Records the failure and lets the loop go on with the remaining cases.
      ADD_FAILURE() << c.keys << " was accepted";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 matches at the start only, so the message has to open with the file,
      // line and key.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
  // Without an "Uninstall" entry no update compares the version: any text is one.
  EXPECT_EQ(Parse("version = \"v1.0\"\n", "[[variant]]\nflags = [\"folder-changeable\"]\n").version, "v1.0");
}

BuildResult BuildHello(const std::string& product_keys, const std::string& variant_keys = "") {
  ScratchDir dir;
  dir.Write("app.exe", "MZ");
  // variant_keys must come before [[variant.files]]: in TOML, keys after that header would belong
  // to the file entry.
  Model m = ParseManifest("[product]\nname = \"Hello\"\nversion = \"1.2 beta\"\n" + product_keys +
                              "[[variant]]\n" + variant_keys + "[[variant.files]]\nsource = \"app.exe\"\n",
                          "ferry.toml", dir.path());
  BuildOptions o;
  o.stub = testing::FakeStub();
  o.uninstaller = testing::FakeUninstaller();
  o.method = Method::kZlib;
  o.threads = 1;
  o.progress = false;
  // The scratch folder lives until this call returns, so app.exe can still be read during the
  // build.
  return BuildPackage(std::move(m), o);
}

// The pointers lead into p.records, so the result must not outlive the view. Records keep the
// order they have there.
std::vector<const RecordView*> RecordsOf(const PackageView& p, uint16_t type) {
  std::vector<const RecordView*> found;
  for (const RecordView& r : p.records)
    if (r.type == type) found.push_back(&r);
  return found;
}

// The registry values of a RegValues record: (name, data, key).
std::vector<std::array<std::string, 3>> RegistryValues(const RecordView& r) {
  // Works on a copy, because Scramble changes the bytes in place and the record is const. The list
  // can be read only after that call.
  std::vector<uint8_t> body = r.body;
  format::lists::Scramble(body.data(), body.size(), format::lists::kRegValuesBase);
  format::lists::ListReader reader(body.data(), body.size());
  std::vector<std::array<std::string, 3>> values;
  // The entry is reused for each value, so its texts are copied into strings before the next read.
  for (format::lists::RegEntry e; reader.Next(&e);) values.push_back({e.name, e.data, e.key});
  return values;
}

// The update texts' group of the first VariantTable.
size_t UpdateTextCount(const PackageView& p) {
  const RecordView& table = *p.variants.at(0).table;
  // The table holds one 4-byte offset per message group, counted from the start of the record's
  // body.
  uint32_t group = format::LoadU32(table.body.data() + vt::kMessageGroups + 4 * vt::kGroupUpdate);
  // Offset 0 means the group is absent. Otherwise the group begins with a 16-bit count of its
  // texts.
  return group ? format::LoadU16(table.body.data() + group) : 0;
}

TEST(ProductRecordInPackage, CarriedWithTheUninstallEntry) {
  BuildResult built = BuildHello("id = \"com.example.hello\"\nallow-downgrade = true\nclose-timeout = 3\n");
  PackageView p = ParsePackage(built.installer, "setup.exe");
  auto products = RecordsOf(p, format::kProduct);
  ASSERT_EQ(products.size(), 1u);
  // Once, before the first VariantTable.
  EXPECT_LT(products[0]->offset, RecordsOf(p, format::kVariantTable).at(0)->offset);
  pr::Info info;
  ASSERT_TRUE(pr::ParseProduct(products[0]->body.data(), products[0]->body.size(), &info));
  EXPECT_STREQ(info.id, "com.example.hello");
  EXPECT_STREQ(info.display_version, "1.2 beta");
  // "1.2 beta" gives the numbers 1, 2 and 0, while display_version above keeps the whole text.
  EXPECT_EQ(info.version[0], 1);
  EXPECT_EQ(info.version[1], 2);
  EXPECT_EQ(info.version[2], 0);
  // Allowing downgrades comes from the manifest, closing and restarting applications are defaults.
  // The folder-change flag must stay clear.
  EXPECT_EQ(info.flags, pr::kAllowDowngrade | pr::kCloseApplications | pr::kRestartApplications);
  // The manifest gives seconds, the record holds milliseconds.
  EXPECT_EQ(info.close_timeout_ms, 3000u);
  EXPECT_EQ(UpdateTextCount(p), 8u);

  // The "Uninstall" entry holds the id beside DisplayVersion.
  bool found = false;
  for (const auto& [name, data, key] : RegistryValues(*p.variants.at(0).registry)) {
    if (name != "FerryProductId") continue;
    found = true;
    EXPECT_EQ(data, "com.example.hello");
    EXPECT_NE(key.find("Uninstall\\Hello"), std::string::npos);
  }
  // Without this check the loop would also pass if the value were missing.
  EXPECT_TRUE(found);
}

TEST(ProductRecordInPackage, NoneWithoutAnUninstallEntry) {
  // Either key alone leaves the package without an "Uninstall" entry, and then the record, the
  // update texts and the id value must all be absent.
  for (const char* variant : {"flags = [\"folder-changeable\"]\n", "uninstaller = false\n"}) {
    SCOPED_TRACE(variant);
    PackageView p = ParsePackage(BuildHello("", variant).installer, "setup.exe");
    EXPECT_TRUE(RecordsOf(p, format::kProduct).empty());
    EXPECT_EQ(UpdateTextCount(p), 0u);
    // Looks at every RegValues record, since the value could otherwise remain in one that the
    // first variant does not use.
    for (const RecordView* r : RecordsOf(p, format::kRegValues))
      for (const auto& value : RegistryValues(*r)) EXPECT_NE(value[0], "FerryProductId");
  }
}

}  // namespace
}  // namespace ferry::builder
