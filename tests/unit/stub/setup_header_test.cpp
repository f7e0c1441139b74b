// Preparing the SetupHeader: bounds of every offset, page layouts and the Silent rule.
#include "package/setup_header.h"

#include <gtest/gtest.h>

#include "format/setup_header.h"
#include "settings_records.h"

namespace ferry::stub {
namespace {

namespace sh = format::setup_header;
using testing::OwnedRecord;
// Page layouts are found through a table of 4-byte offsets indexed by page kind, so kind 3 has its
// slot 12 bytes into the table. The malformed cases overwrite this slot, or follow the offset in
// it to spoil the layout itself.
constexpr uint32_t kLayoutOfKind3 = sh::kPageLayouts + 4 * 3;

class SetupHeaderTest : public ::testing::Test {
 protected:
  // The loaded record's bytes sit in a vector local to the test body, which is gone when TearDown
  // runs. Clearing the globals keeps the next test from starting on a dangling record.
  void TearDown() override { testing::ResetLoadedState(); }
};

TEST_F(SetupHeaderTest, ReadsFieldsTextsAndLayouts) {
  OwnedRecord header = testing::SetupHeaderRecord(0x56, {0, 3, 10});
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  EXPECT_EQ(SetupU32(sh::kFrameWidth), 490u);
  EXPECT_TRUE(SetupFlag(sh::kFullScreen));
  EXPECT_FALSE(SetupFlag(sh::kSilent));
  EXPECT_STREQ(SetupText(sh::kInstalledKeyPath), "Software\\Quillmere");
  EXPECT_STREQ(SetupText(sh::kDownloadLocation), "http://example.invalid/parts/");
  // Pointer equality shows that the accessor points into the record itself, so the record must
  // outlive each use of the result.
  EXPECT_EQ(ButtonBarControls(), header.bytes.data() + 178);
  for (uint32_t kind : {0u, 3u, 10u}) {
    const uint8_t* layout = PageLayoutOfKind(kind);
    ASSERT_NE(layout, nullptr) << kind;
    EXPECT_EQ(layout[0], kind);
  }
  // Kind 4 is in the default record but not in this one. A kind without a layout gives null,
  // however large its number.
  for (uint32_t kind : {1u, 2u, 4u, 12u, 13u, 255u}) EXPECT_EQ(PageLayoutOfKind(kind), nullptr);
  EXPECT_EQ(SetupU32(4000), 0u);  // a field beyond the record reads as 0
}

TEST_F(SetupHeaderTest, AbsentTextsAndNoHeader) {
  OwnedRecord header = testing::SetupHeaderRecord();
  // Offset 0 means the text is absent, which is valid here, unlike a zero controls offset with a
  // non-zero count.
  header.PutU32(sh::kRequiredFile, 0);
  ASSERT_EQ(testing::LoadSetupHeader(header), RecordStatus::kOk);
  EXPECT_EQ(SetupText(sh::kRequiredFile), nullptr);
  g_package.setup_header = Record{};  // freed: nothing reads the old bytes
  EXPECT_FALSE(SetupHeaderReady());
  EXPECT_EQ(SetupU32(sh::kFlags), 0u);
  EXPECT_EQ(PageLayoutOfKind(0), nullptr);
  EXPECT_EQ(SetupText(sh::kInstalledKeyPath), nullptr);
}

// 0x4056 is 0x56 plus the bit 0x4000, the one that SetupFlag reads for kSilent.
TEST_F(SetupHeaderTest, SilentRule) {
  bool silent = false;
  OwnedRecord with_v = testing::SetupHeaderRecord(0x4056);
  ASSERT_EQ(testing::LoadSetupHeader(with_v, /*show_wizard=*/true, &silent), RecordStatus::kOk);
  EXPECT_FALSE(silent);
  EXPECT_EQ(with_v.GetU32(sh::kFlags), 0x56u);  // the loaded copy loses the bit

  OwnedRecord without_v = testing::SetupHeaderRecord(0x4056);
  ASSERT_EQ(testing::LoadSetupHeader(without_v, false, &silent), RecordStatus::kOk);
  EXPECT_TRUE(silent);
  EXPECT_TRUE(SetupFlag(sh::kSilent));

  // Still true from the load before, so it is cleared to show that a header without the bit does
  // not set it.
  silent = false;
  OwnedRecord not_silent = testing::SetupHeaderRecord(0x56);
  ASSERT_EQ(testing::LoadSetupHeader(not_silent, false, &silent), RecordStatus::kOk);
  EXPECT_FALSE(silent);
}

TEST_F(SetupHeaderTest, RejectsEveryOffsetOutsideTheRecord) {
  struct Case {
    const char* what;
    void (*spoil)(OwnedRecord&);
  };
  const Case cases[] = {
      {"177 bytes", [](OwnedRecord& r) { r.bytes.resize(177); }},
      {"controls beyond the end",
       [](OwnedRecord& r) { r.PutU32(sh::kButtonBarControls, uint32_t(r.bytes.size()) - 31); }},
      {"control count too large", [](OwnedRecord& r) { r.PutU32(sh::kButtonBarControlCount, 0x08000001); }},
      {"controls counted but absent", [](OwnedRecord& r) { r.PutU32(sh::kButtonBarControls, 0); }},
      {"key path outside", [](OwnedRecord& r) { r.PutU32(sh::kInstalledKeyPath, 0xFFFFFFF0u); }},
      {"required file unterminated",
       [](OwnedRecord& r) {
         r.bytes.back() = 'x';  // the last layout's last byte: no NUL after this offset
         // The offset of the last byte is inside the record, so only the missing NUL can reject
         // it.
         r.PutU32(sh::kRequiredFile, uint32_t(r.bytes.size()) - 1);
       }},
      {"download location at the end",
       [](OwnedRecord& r) { r.PutU32(sh::kDownloadLocation, uint32_t(r.bytes.size())); }},
      {"layout outside", [](OwnedRecord& r) { r.PutU32(kLayoutOfKind3, uint32_t(r.bytes.size()) + 4); }},
      {"layout cut by the end",
       [](OwnedRecord& r) { r.PutU32(kLayoutOfKind3, uint32_t(r.bytes.size()) - 55); }},
      {"layout's page controls outside",
       [](OwnedRecord& r) { r.PutU32(r.GetU32(kLayoutOfKind3) + 48, 0x7FFFFFF0); }},
      {"layout's banner controls counted too many",
       [](OwnedRecord& r) { r.bytes[r.GetU32(kLayoutOfKind3) + 46] = 200; }},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, as spoiling changes it in place. Its silent bit would set the
    // flag if the header were valid, so the flag staying false shows that rejection comes first.
    OwnedRecord header = testing::SetupHeaderRecord(0x4056);
    c.spoil(header);
    bool silent = false;
    EXPECT_EQ(testing::LoadSetupHeader(header, false, &silent), RecordStatus::kInvalid) << c.what;
    EXPECT_FALSE(silent) << c.what;
    EXPECT_FALSE(SetupHeaderReady()) << c.what;
    // Kind 0 keeps its good layout in the cases that spoil kind 3, yet one bad offset makes the
    // whole header unreadable.
    EXPECT_EQ(PageLayoutOfKind(0), nullptr) << c.what;
  }
}

}  // namespace
}  // namespace ferry::stub
