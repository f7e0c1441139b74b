// VariantTables: the checks made when a slot opens, Variant selection with its
// per-Variant install folders, message lookups and the confirm logic.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "format/variant_table.h"
#include "package/package_state.h"
#include "package/setup_header.h"
#include "package/variants.h"
#include "paths/install_folder.h"
#include "settings_fakes.h"
#include "settings_records.h"

namespace ferry::stub {
namespace {

namespace vt = format::variant_table;
using testing::OwnedRecord;
using testing::VariantTexts;

class VariantsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(testing::LoadSetupHeader(header_), RecordStatus::kOk); }
  void TearDown() override { testing::ResetLoadedState(); }

  // Opens the next slot with `table`, as the loader does, and computes its default
  // install folder as the start-up does after the load.
  RecordStatus Open(OwnedRecord& table) {
    VariantSlot* slot = &g_package.slots[g_package.variant_count];
    RecordStatus status = OpenVariantSlot(slot, table.record());
    if (status == RecordStatus::kOk) {
      ++g_package.variant_count;
      ComputeDefaultFolder(slot);
    }
    return status;
  }

  testing::FakeSettingsPlatform platform_;
  OwnedRecord header_ = testing::SetupHeaderRecord(0x56, {0, 3, 4, 5, 6, 10});
};

TEST_F(VariantsTest, RejectsMalformedTables) {
  struct Case {
    const char* what;
    void (*spoil)(OwnedRecord&);
  };
  const Case cases[] = {
      {"137 bytes", [](OwnedRecord& r) { r.bytes.resize(137); }},
      {"product name outside", [](OwnedRecord& r) { r.PutU32(vt::kProductName, 100000); }},
      {"ini key at the end", [](OwnedRecord& r) { r.PutU32(vt::kFolderIniKey, uint32_t(r.bytes.size())); }},
      {"text without its NUL",
       [](OwnedRecord& r) {
         r.bytes.back() = 'x';
         r.PutU32(vt::kFolderKeyPath, uint32_t(r.bytes.size()) - 1);
       }},
      {"group outside", [](OwnedRecord& r) { r.PutU32(vt::kMessageGroups + 4 * 12, 0xFFFFFFFFu); }},
      {"group count beyond its texts",
       [](OwnedRecord& r) { r.bytes[r.GetU32(vt::kMessageGroups + 4 * 7)] = 200; }},
      {"page kind 7 has no page", [](OwnedRecord& r) { r.bytes[vt::kPageSequence + 1] = 7; }},
      {"page kind 1 has no layout", [](OwnedRecord& r) { r.bytes[vt::kPageSequence + 1] = 1; }},
      {"sequence without its end",
       [](OwnedRecord& r) {
         for (uint32_t i = 0; i < vt::kPageSequenceSize; ++i) r.bytes[vt::kPageSequence + i] = 3;
       }},
  };
  for (const Case& c : cases) {
    OwnedRecord table = testing::VariantTableRecord();
    c.spoil(table);
    VariantSlot slot;
    EXPECT_EQ(OpenVariantSlot(&slot, table.record()), RecordStatus::kInvalid) << c.what;
    EXPECT_EQ(slot.variant_table.bytes, table.bytes.data()) << c.what;  // the slot owns it
    EXPECT_EQ(slot.install_folder, nullptr) << c.what;
  }
}

TEST_F(VariantsTest, AcceptsEveryPageKindWithALayoutAndA14PageSequence) {
  VariantTexts texts;
  texts.pages = {10, 0, 3, 4, 5, 6, 0, 3, 4, 5, 6, 0, 3, 4, 255};
  OwnedRecord table = testing::VariantTableRecord(texts);
  EXPECT_EQ(Open(table), RecordStatus::kOk);
  EXPECT_STREQ(g_package.slots[0].install_folder, "C:\\Quill");
}

TEST(VariantsWithoutHeader, AVariantTableBeforeTheSetupHeaderIsInvalid) {
  testing::FakeSettingsPlatform platform;
  OwnedRecord table = testing::VariantTableRecord();
  VariantSlot slot;
  EXPECT_EQ(OpenVariantSlot(&slot, table.record()), RecordStatus::kInvalid);
  testing::ResetLoadedState();
}

TEST_F(VariantsTest, MessageLookups) {
  VariantTexts texts;
  texts.groups = {{0, {"Welcome", "", "third"}}, {9, {}}, {12, {"last group"}}};
  std::vector<std::string> general;
  for (int i = 0; i < 36; ++i) general.push_back("text 7." + std::to_string(i));
  texts.groups.push_back({7, general});
  OwnedRecord table = testing::VariantTableRecord(texts);
  ASSERT_EQ(Open(table), RecordStatus::kOk);
  EXPECT_STREQ(MessageText(0, 0), "");  // nothing selected yet
  SelectVariant(0);

  struct Case {
    uint32_t group, index;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Welcome"},  {0, 1, ""},  {0, 2, "third"},  {0, 3, ""},
      {7, 35, "text 7.35"}, {7, 36, ""},  // past the count
      {9, 0, ""},                        // a group of no texts
      {8, 0, ""},                        // an absent group
      {12, 0, "last group"},
      {13, 0, ""},  {0xFFFFFFFF, 0, ""},  // no group 13 or beyond
      {0, 65536, "Welcome"},  // the index is compared as 16 bits
      {0, 65538, "third"},    {7, 65536 + 36, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(MessageText(c.group, c.index), c.text) << c.group << "." << c.index;
  }
  EXPECT_STREQ(VariantText(vt::kVariantName), "Default");
  EXPECT_STREQ(VariantText(vt::kFolderIniFile), "");
  EXPECT_EQ(VariantU32(vt::kVariantFlags), 0xE2u);
}

// Each group is followed by more texts, so an index at the count would find one if it
// were let through. Group 12 holds the most texts a u16 count allows: index 0xFFFF (the
// MessageId that never has a text) is absent even there.
TEST_F(VariantsTest, MessageIndexAtTheGroupLimit) {
  VariantTexts texts;
  std::vector<std::string> general(36, "general"), full(0xFFFF, "t");
  general.back() = "7.35";
  full.back() = "12.65534";
  texts.groups = {{7, general}, {12, full}, {0, {"Welcome"}}, {8, {"&Back"}}};
  OwnedRecord table = testing::VariantTableRecord(texts);
  ASSERT_EQ(Open(table), RecordStatus::kOk);
  SelectVariant(0);
  struct Case {
    uint32_t group, index;
    const char* text;
  };
  const Case cases[] = {
      {7, 35, "7.35"},           {7, 36, ""},       {7, 0xFFFF, ""},
      {12, 0xFFFE, "12.65534"},  {12, 0xFFFF, ""},  {12, 0x1FFFE, "12.65534"},
      {12, 0xFFFFFFFF, ""},      {0, 1, ""},        {8, 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(MessageText(c.group, c.index), c.text) << c.group << "." << c.index;
  }
}

TEST_F(VariantsTest, EachVariantKeepsItsOwnInstallFolder) {
  VariantTexts first, second;
  first.default_folder = "#Windows#\\First";
  second.default_folder = "C:\\Second";
  second.variant_name = "Second";
  OwnedRecord a = testing::VariantTableRecord(first), b = testing::VariantTableRecord(second);
  ASSERT_EQ(Open(a), RecordStatus::kOk);
  ASSERT_EQ(Open(b), RecordStatus::kOk);
  SelectVariant(0);
  EXPECT_STREQ(g_current.install_folder, "C:\\WINDOWS\\First");
  SelectVariant(1);
  EXPECT_STREQ(VariantText(vt::kVariantName), "Second");
  EXPECT_STREQ(g_current.install_folder, "C:\\Second");
  std::strcpy(g_current.install_folder, "D:\\Chosen");
  SelectVariant(0);
  EXPECT_STREQ(g_current.install_folder, "C:\\WINDOWS\\First");
  EXPECT_STREQ(VariantText(vt::kVariantName), "Default");
  SelectVariant(1);
  EXPECT_STREQ(g_current.install_folder, "D:\\Chosen");
  SelectVariant(2);  // no such Variant: nothing changes
  SelectVariant(-1);
  EXPECT_EQ(g_current.index, 1);
  EXPECT_STREQ(g_current.install_folder, "D:\\Chosen");
}

TEST_F(VariantsTest, SelectTakesTheFileTable) {
  OwnedRecord table = testing::VariantTableRecord();
  ASSERT_EQ(Open(table), RecordStatus::kOk);
  uint8_t file_table[12] = {2, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9};
  g_package.slots[0].file_table = Record{file_table, sizeof file_table};
  SelectVariant(0);
  EXPECT_EQ(g_current.file_entry_count, 2u);
  EXPECT_EQ(g_current.file_entries, file_table + 4);
  EXPECT_EQ(g_current.file_table_size, 8u);
  g_package.slots[0].file_table = Record{file_table, 3};  // too short for its count
  SelectVariant(0);
  EXPECT_EQ(g_current.file_entry_count, 0u);
  EXPECT_EQ(g_current.file_entries, nullptr);
}

TEST_F(VariantsTest, ConfirmAndShowMessage) {
  VariantTexts texts;
  texts.groups = {{7, {"Caption", "Sure?", "", "Told you."}}};
  OwnedRecord table = testing::VariantTableRecord(texts);
  ASSERT_EQ(Open(table), RecordStatus::kOk);
  SelectVariant(0);
  auto& boxes = testing::MessageBoxes();

  // Yes: the question, then the information.
  EXPECT_TRUE(Confirm({7, 1}, {7, 3}));
  ASSERT_EQ(boxes.calls.size(), 2u);
  EXPECT_EQ(boxes.calls[0].text, "Sure?");
  EXPECT_EQ(boxes.calls[0].caption, "Caption");
  EXPECT_EQ(boxes.calls[0].style, kMbIconQuestion | kMbYesNo);
  EXPECT_EQ(boxes.calls[1].text, "Told you.");
  EXPECT_EQ(boxes.calls[1].style, kMbIconInformation);

  // No: false, and no information.
  boxes.calls.clear();
  boxes.answer = 7;  // IDNO
  EXPECT_FALSE(Confirm({7, 1}, {7, 3}));
  EXPECT_EQ(boxes.calls.size(), 1u);

  // An empty or missing question counts as Yes without a box; the information shows.
  boxes.calls.clear();
  EXPECT_TRUE(Confirm({7, 2}, {7, 3}));
  EXPECT_TRUE(Confirm({7, 40}));
  EXPECT_TRUE(Confirm({7, 2}, {7, 2}));  // empty information: nothing shown
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Told you.");

  // The owner: the frame dialog, else the background window.
  boxes.calls.clear();
  int frame = 0, background = 0;
  g_message_owners.background_window = &background;
  ShowMessage("a", 0);
  g_message_owners.frame_dialog = &frame;
  EXPECT_EQ(ShowMessage("b", 0), 7);
  EXPECT_EQ(boxes.calls[0].owner, &background);
  EXPECT_EQ(boxes.calls[1].owner, &frame);
}

// --silent: no box is shown; each gets the answer of its default button.
TEST_F(VariantsTest, SilentSwitchAnswersWithTheDefaultButton) {
  VariantTexts texts;
  texts.groups = {{7, {"Caption", "Sure?"}}};
  OwnedRecord table = testing::VariantTableRecord(texts);
  ASSERT_EQ(Open(table), RecordStatus::kOk);
  SelectVariant(0);
  g_automation.silent = true;
  const unsigned kMbOk = 0;
  const struct {
    unsigned style;
    int answer;
  } cases[] = {
      {kMbOk | kMbIconInformation, kIdOk},
      {kMbOkCancel, kIdOk},
      {kMbOkCancel | kMbDefButton2, kIdCancel},
      {kMbYesNo | kMbIconQuestion, kIdYes},
      {kMbYesNo | kMbIconQuestion | kMbDefButton2, kIdNo},  // "overwrite the newer file?"
  };
  for (const auto& c : cases) EXPECT_EQ(ShowMessage("text", c.style), c.answer) << c.style;
  EXPECT_TRUE(Confirm({7, 1}));
  EXPECT_TRUE(testing::MessageBoxes().calls.empty());
  g_automation = AutomationSwitches{};
}

}  // namespace
}  // namespace ferry::stub
