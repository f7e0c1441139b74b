// The installer makes libbz2's CRC and randomisation tables itself; a single wrong
// entry would fail every bzip2 item's CRC check or mis-decode an old randomised block.
// They are compared here with the tables of the system's libbz2.
#include "streams/bzip2_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

extern "C" {
extern uint32_t BZ2_crc32Table[256];
extern int32_t BZ2_rNums[512];
}

namespace ferry::stub {
namespace {

TEST(Bzip2Tables, EqualLibbz2sOwn) {
  uint32_t crc[256] = {};
  int32_t random[512] = {};
  FillBzip2Tables(crc, random);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(crc[i], BZ2_crc32Table[i]) << "CRC entry " << i;
  for (int i = 0; i < 512; ++i) EXPECT_EQ(random[i], BZ2_rNums[i]) << "random number " << i;
}

}  // namespace
}  // namespace ferry::stub
