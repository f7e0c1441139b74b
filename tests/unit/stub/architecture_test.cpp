// Which Windows runs which Package: the rule behind the refusal before anything is written.
#include "startup/architecture.h"

#include <gtest/gtest.h>

#include <string>

#include "format/setup_header.h"

namespace ferry::stub {
namespace {

namespace sh = format::setup_header;

TEST(RequiredWindows, TableOfPackagesAndSystems) {
  const NativeSystem x86{kMachineI386, false}, x64{kMachineAmd64, false},
      arm64_win10{kMachineArm64, false}, arm64_win11{kMachineArm64, true}, itanium{0x0200, false};
  const struct {
    uint32_t options;
    NativeSystem system;
    const char* needed;  // null: runs
  } cases[] = {
      // An x86 Package runs everywhere, as before.
      {0, x86, nullptr}, {0, x64, nullptr}, {0, arm64_win10, nullptr}, {sh::kScopeUser, x86, nullptr},
      // x64: x64 Windows, and Arm64 Windows that runs x64 programs unless x64-only.
      {sh::kArchX64, x64, nullptr},
      {sh::kArchX64, arm64_win11, nullptr},
      {sh::kArchX64, arm64_win10, "x64"},
      {sh::kArchX64, x86, "x64"},
      {sh::kArchX64, itanium, "x64"},
      {sh::kArchX64 | sh::kArchX64Only, x64, nullptr},
      {sh::kArchX64 | sh::kArchX64Only, arm64_win11, "x64"},
      {sh::kArchX64 | sh::kScopeAsk, x64, nullptr},
      // Arm64: Arm64 Windows alone.
      {sh::kArchArm64, arm64_win10, nullptr},
      {sh::kArchArm64, arm64_win11, nullptr},
      {sh::kArchArm64, x64, "Arm64"},
      {sh::kArchArm64, x86, "Arm64"},
  };
  for (const auto& c : cases) {
    const char* needed = RequiredWindows(c.options, c.system);
    EXPECT_EQ(std::string(needed ? needed : "-"), std::string(c.needed ? c.needed : "-"))
        << std::hex << c.options << " on " << c.system.machine << (c.system.runs_x64 ? "+x64" : "");
  }
}

}  // namespace
}  // namespace ferry::stub
