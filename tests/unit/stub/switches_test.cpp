#include <gtest/gtest.h>

#include <string>

#include "startup/switches.h"

using ferry::stub::ParseCommandLine;
using ferry::stub::Switches;

namespace {
struct Expect {
  bool a = false;
  int b = 0;
  bool del = false;
  bool launch = true;
  bool r = false;
  bool v = false;
  const char* s = "";
};

struct Case {
  const char* line;
  Expect want;
};

const Case kCases[] = {
    {nullptr, {}},
    {"", {}},
    {"   ", {}},
    {"/A", {.a = true}},
    {"-a", {.a = true}},
    {"/A/N", {.a = true, .launch = false}},
    {"/B", {}},
    {"/B0", {}},
    {"/Bx", {}},
    {"/B7", {.b = 7}},
    {"/B12", {.b = 12}},
    {"/B123", {.b = 12}},
    {"/B5 /B", {}},
    {"/DEL", {.del = true}},
    {"/del", {.del = true}},
    {"/DELETE", {.del = true}},
    {"/DX", {}},
    {"/D", {}},
    {"/N", {.launch = false}},
    {"/R", {.r = true}},
    {"/R /V", {.r = true, .v = true}},
    {"/Rfoo", {}},
    {"/RX /V", {.v = true}},
    {"/V", {.v = true}},
    {"/Q /V", {.v = true}},
    {"foo /V", {}},
    {"/V foo /A", {.v = true}},
    {"/S\"C:\\My Files\\setup.exe\" /V", {.v = true, .s = "C:\\My Files\\setup.exe"}},
    {"/S \"C:\\a b\\x.exe\"", {.s = "C:\\a b\\x.exe"}},
    {"/SC:\\My Files\\setup.exe /V", {.s = "C:\\My"}},
    {"/S\"C:\\unterminated", {.s = "C:\\unterminated"}},
    {"/SC:\\x.exe/V", {.s = "C:\\x.exe/V"}},
    {"  /a   /v  ", {.a = true, .v = true}},
    {"/", {}},
};
}  // namespace

TEST(Switches, TableOfCommandLines) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line ? c.line : "(null)");
    Switches s;
    ParseCommandLine(c.line, &s);
    EXPECT_EQ(s.skip_if_installed, c.want.a);
    EXPECT_EQ(s.post_restart_variant, c.want.b);
    EXPECT_EQ(s.delete_self, c.want.del);
    EXPECT_EQ(s.launch_choice, c.want.launch);
    EXPECT_EQ(s.continue_on_data_errors, c.want.r);
    EXPECT_EQ(s.show_wizard, c.want.v);
    EXPECT_STREQ(s.source_path, c.want.s);
  }
}

TEST(Switches, SourcePathIsCutAtItsBuffer) {
  std::string long_path(400, 'p');
  Switches s;
  ParseCommandLine(("/S" + long_path + " /V").c_str(), &s);
  EXPECT_EQ(std::string(s.source_path), std::string(259, 'p'));
  EXPECT_TRUE(s.show_wizard);
  Switches quoted;
  ParseCommandLine(("/S\"" + long_path + "\" /N").c_str(), &quoted);
  EXPECT_EQ(std::string(quoted.source_path).size(), 259u);
  EXPECT_FALSE(quoted.launch_choice);
}
