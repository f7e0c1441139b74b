// `ferry inspect --json`'s strings: a UTF-8 Package's texts keep their characters, an
// ANSI Package's bytes from 0x80 are shown as Latin-1, and control bytes are escaped.
#include <gtest/gtest.h>

#include <sstream>

#include "builder/tree_printer.h"

namespace ferry::builder::tree {
namespace {

std::string Json(const std::string& text) {
  std::ostringstream out;
  PrintJson(Node::Str(text), out, 0);
  return out.str();
}

TEST(TreePrinterJson, StringsKeepUtf8AndShowOtherBytesAsLatin1) {
  struct Case {
    std::string text, json;
  } const cases[] = {
      {"Grüße 张三", "\"Grüße 张三\""},
      {"Gr\xFC\xDF" "e", "\"Gr\\u00fc\\u00dfe\""},          // code page 1252
      {"a\"b\\c\n\x01\x7F", "\"a\\\"b\\\\c\\n\\u0001\\u007f\""},
      {"ü\xFF", "\"\\u00c3\\u00bc\\u00ff\""},              // not UTF-8 as a whole
  };
  for (const Case& c : cases) EXPECT_EQ(Json(c.text), c.json) << c.text;
}

}  // namespace
}  // namespace ferry::builder::tree
