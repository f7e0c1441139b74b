// Measuring and cutting texts when they are UTF-8 (a UTF-8 Package's installer and
// uninstaller): whole characters are counted and kept, and ANSI texts are cut by bytes
// as before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text.h"
#include "wizard/markup.h"

namespace ferry::stub {
namespace {

// Texts are UTF-8 for the scope of one test, and ANSI again after it.
class Utf8Texts : public ::testing::Test {
 protected:
  void SetUp() override { SetUtf8Texts(true); }
  void TearDown() override { SetUtf8Texts(false); }
};

const char kE[] = "\xC3\xA9";              // é, 2 bytes
const char kWen[] = "\xE6\x96\x87";        // 文, 3 bytes
const char kSmile[] = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes

TEST_F(Utf8Texts, CopiesAndFormatsCutAtWholeCharacters) {
  struct Case {
    std::string source;
    size_t capacity;
    std::string expected;
  } cases[] = {
      {"ab" + std::string(kE), 4, "ab"},                 // é would end half written
      {"ab" + std::string(kE), 5, "ab" + std::string(kE)},
      {"a" + std::string(kWen), 3, "a"},
      {"a" + std::string(kWen), 4, "a"},
      {"a" + std::string(kWen) + "b", 5, "a" + std::string(kWen)},
      {std::string(kSmile) + "x", 4, ""},
      {std::string(kSmile) + "x", 5, kSmile},
      {"abc", 3, "ab"},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " in " + std::to_string(c.capacity));
    char out[16];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(CopyText(out, c.capacity, c.source.c_str()), c.expected.size());
    EXPECT_EQ(std::string(out), c.expected);
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(FormatMessageText(out, c.capacity, "%s!", c.source.c_str()), c.expected.size());
    EXPECT_EQ(std::string(out), c.expected);
  }
  // A 259-byte path buffer filled with 3-byte characters keeps 86 of them, not a part of the 87th.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += kWen;
  char path[kPath];
  EXPECT_EQ(CopyText(path, kPath, long_name.c_str()), 258u);
  char appended[kPath] = "C:\\";
  EXPECT_EQ(AppendText(appended, kPath, long_name.c_str()), 3u + 255u);
}

TEST(AnsiTexts, CutByBytesAsBefore) {
  char out[4];
  EXPECT_EQ(CopyText(out, sizeof out, "ab\xC3\xA9"), 3u);
  EXPECT_EQ(std::string(out), "ab\xC3");  // é and à in code page 1252: whole characters
  EXPECT_EQ(FormatMessageText(out, sizeof out, "%s!", "ab\xE9\xE0"), 3u);
  char path[] = "C:\\\xC4\xD6\xDC\\\xC4\xD6\xDC\\\xC4\xD6\xDC\\\xC4\xD6\xDC\\\xC4\xD6\xDC\\data.bin";
  ShortenPath(path, 20);
  EXPECT_STREQ(path, "C:\\\xC4\xD6\xDC\\\xC4\xD6\xDC\\...\\data.bin");
}

TEST_F(Utf8Texts, ShortenPathCountsCharacters) {
  auto Path = [](std::initializer_list<std::string> parts) {
    std::string path;
    for (const std::string& p : parts) path += p;
    return path;
  };
  std::string folder = Path({kWen, kWen, kWen, kWen});  // 4 characters, 12 bytes
  struct Case {
    std::string path;
    size_t limit;
    std::string expected;
  } cases[] = {
      // 30 characters (70 bytes) is not over 30: it stays.
      {Path({"C:\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\xt"}), 30,
       Path({"C:\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\xt"})},
      {Path({"C:\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\x.t"}), 30,
       Path({"C:\\", folder, "\\", folder, "\\", folder, "\\", folder, "\\...\\x.t"})},
      {Path({"C:\\Program Files\\", kSmile, kSmile, "\\", folder, "\\", folder, "\\d.txt"}), 30,
       Path({"C:\\Program Files\\", kSmile, kSmile, "\\...\\d.txt"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string buffer = c.path;
    ShortenPath(buffer.data(), c.limit);
    EXPECT_EQ(std::string(buffer.c_str()), c.expected);
    EXPECT_LE(CharacterCount(buffer.c_str(), std::strlen(buffer.c_str())), c.limit + 3);
  }
}

TEST_F(Utf8Texts, RichEditPositionsCountUtf16Units) {
  MarkupPositions rich_edit2;
  rich_edit2.line_break_is_one = true;
  rich_edit2.utf16_units = true;
  struct Case {
    std::string text, runs;
  } cases[] = {
      {std::string(kE) + "<b>x</b>", "b1-2"},
      {std::string(kWen) + kWen + "\r\n<b>" + kWen + "</b>", "b3-4"},
      {std::string(kSmile) + "<i>a</i>", "i2-3"},  // a surrogate pair counts two
      {std::string("<u>") + kE + kWen + kSmile + "</u>!", "u0-4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MarkupText markup;
    ASSERT_TRUE(ParseMarkup(c.text.c_str(), rich_edit2, &markup));
    ASSERT_EQ(markup.run_count, 1u);
    const MarkupRun& run = markup.runs.get()[0];
    std::string names[] = {"b", "i", "u"};
    EXPECT_EQ(names[run.row] + std::to_string(run.start) + "-" + std::to_string(run.end), c.runs);
  }
}

}  // namespace
}  // namespace ferry::stub
