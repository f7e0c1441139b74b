/*
 * Checks the text HumanSize gives for byte counts around the edges between units.
 */
#include <gtest/gtest.h>

#include "builder/human_size.h"

namespace ferry::builder {
namespace {

TEST(HumanSize, PicksTheUnitAndRoundsAtItsEdges) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 bytes"},          {1, "1 byte"},
      {1023, "1023 bytes"},    {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},       {1048524, "1023.9 KiB"},
      {1048575, "1.0 MiB"},    {13107200, "12.5 MiB"},
      {3435973837, "3.20 GiB"}, {UINT64_MAX, "16.00 EiB"},
  };
  // 1048575 bytes would round to 1024.0 KiB and so move up to 1.0 MiB.
  for (const auto& c : cases) EXPECT_EQ(HumanSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace ferry::builder
