// The records the builder writes for Ferry's uninstaller, read back by the uninstaller's
// own reader, as the installed Uninstall.exe holds them: image, entry data (texts and
// the open end record, which the installer's log overwrites), the variant's extras.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/model_check.h"
#include "builder/records.h"
#include "format/records.h"
#include "uninstaller/log_reader.h"

namespace ferry::uninstaller {
namespace {

std::vector<uint8_t> TinyImage() {
  std::vector<uint8_t> image(0x200, 0);
  image[0] = 'M';
  image[1] = 'Z';
  image[0x3C] = 0x40;
  image[0x40] = 'P';
  image[0x41] = 'E';
  image[0x46] = 1;  // one section, no optional header: its table at 0x58
  image[0x58 + 17] = 0x01;  // raw size 0x100
  image[0x58 + 21] = 0x01;  // raw offset 0x100
  return image;
}

std::string S(const Counted& c) { return std::string(c.text, c.length); }

TEST(UninstallerRecords, WhatTheBuilderWritesTheUninstallerReads) {
  builder::Variant v;
  v.product_name = "Quill";
  v.uninstaller->extensions = {"gid", "log"};
  v.uninstaller->registry_keys = {{1, "Software\\Quill"}};
  v.uninstaller->texts[1] = "Remove Quill now?";
  v.uninstaller->never_ask = true;

  std::vector<uint8_t> file = TinyImage();
  std::vector<uint8_t> entry = builder::UninstallerEntryData(v, builder::Style::kClassic);
  file.insert(file.end(), entry.begin(), entry.end() - format::kRecordHeaderSize);
  std::vector<uint8_t> extras = builder::UninstallExtrasBody(v);
  file.insert(file.end(), extras.begin(), extras.end());
  const uint8_t end[] = {0x7F, 0x7F, 0x02, 0, 0, 0, 0, 0};
  file.insert(file.end(), end, end + sizeof end);

  UninstallLog log;
  ReadUninstallLog(file.data(), file.size(), AppendedDataOffset(file.data(), file.size()), &log);
  EXPECT_FALSE(log.damaged);
  EXPECT_EQ(log.end, LogEnd::kComplete);
  EXPECT_EQ(S(log.texts[0]), "Quill Uninstall");
  EXPECT_EQ(S(log.texts[1]), "Remove Quill now?");
  EXPECT_EQ(S(log.texts[5]).rfind("The uninstall information of Quill is damaged.", 0), 0u);
  ASSERT_EQ(log.keys.count, 2u);
  EXPECT_EQ(log.keys.at[0].root, 1u);
  EXPECT_EQ(S(log.keys.at[0].path), "Software\\Quill");
  EXPECT_EQ(log.keys.at[1].root, 2u);
  EXPECT_EQ(S(log.keys.at[1].path), "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quill");
  ASSERT_EQ(log.extensions.count, 2u);
  EXPECT_EQ(S(log.extensions.at[1]), "log");
  EXPECT_EQ(log.options, format::uninstaller_data::kNeverAsk);
  FreeLog(&log);
}

}  // namespace
}  // namespace ferry::uninstaller
