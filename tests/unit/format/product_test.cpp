// The Product record's reader against damaged bodies, and the version numbers that
// the builder writes and the installer compares.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "format/product.h"
#include "format/product_writer.h"

namespace ferry::format::product {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives the tests a valid body to read or to damage. The id has 17 characters, so it takes 18
// bytes with its NUL, and the test that moves the texts by hand relies on that length. The display
// version comes last, so dropping the final byte of the body removes its NUL.
Bytes SampleBody() {
  ProductFields fields;
  fields.flags = kAllowDowngrade | kCloseApplications;
  fields.version = {1, 2, 3, 0};
  fields.close_timeout_ms = 7000;
  fields.id = "com.example.hello";
  fields.display_version = "1.2.3 beta";
  return ProductBody(fields);
}

// Overwrites four bytes in place, least significant first, so that one field can be changed
// without rebuilding the body. The body does not grow: at + 4 must lie within it.
void PutU32(Bytes& body, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) body[at + i] = uint8_t(v >> (8 * i));
}

TEST(ProductRecord, WrittenFieldsReadBack) {
  Bytes body = SampleBody();
  Info info;
  ASSERT_TRUE(ParseProduct(body.data(), body.size(), &info));
  EXPECT_EQ(info.flags, kAllowDowngrade | kCloseApplications);
  EXPECT_EQ(info.version[0], 1);
  EXPECT_EQ(info.version[2], 3);
  EXPECT_EQ(info.close_timeout_ms, 7000u);
  EXPECT_STREQ(info.id, "com.example.hello");
  EXPECT_STREQ(info.display_version, "1.2.3 beta");
}

// A later fixed part (more fields before the texts) still reads.
TEST(ProductRecord, ALongerFixedPartStillReads) {
  Bytes body = SampleBody();
  // Eight filler bytes push both texts back, so the recorded size of the fixed part and the two
  // offsets have to grow by 8 as well. The extra 18 in the second offset skips the id and its NUL.
  body.insert(body.begin() + kFixedSize, 8, 0xEE);
  PutU32(body, kFixedPartSize, kFixedSize + 8);
  PutU32(body, kIdOffset, kFixedSize + 8);
  PutU32(body, kDisplayVersionOffset, kFixedSize + 8 + 18);
  Info info;
  ASSERT_TRUE(ParseProduct(body.data(), body.size(), &info));
  EXPECT_STREQ(info.id, "com.example.hello");
  EXPECT_STREQ(info.display_version, "1.2.3 beta");
}

TEST(ProductRecord, DamagedBodiesAreRefused) {
  struct Case {
    const char* name;
    void (*damage)(Bytes&);
  };
  // One change per case ties a refusal to its cause. The cases with 0xFFFFFFFF catch bounds checks
  // that add in 32 bits: 0xFFFFFFFF + 1 wraps to 0, which would seem to lie inside the body.
  const Case cases[] = {
      {"shorter than the fixed part", [](Bytes& b) { b.resize(kFixedSize - 1); }},
      {"fixed part smaller than its fields", [](Bytes& b) { PutU32(b, kFixedPartSize, 24); }},
      {"fixed part past the body", [](Bytes& b) { PutU32(b, kFixedPartSize, uint32_t(b.size()) + 1); }},
      {"fixed part of 4 GiB", [](Bytes& b) { PutU32(b, kFixedPartSize, 0xFFFFFFFF); }},
      {"id offset 0", [](Bytes& b) { PutU32(b, kIdOffset, 0); }},
      {"id inside the fixed part", [](Bytes& b) { PutU32(b, kIdOffset, kFlags); }},
      {"id past the body", [](Bytes& b) { PutU32(b, kIdOffset, uint32_t(b.size())); }},
      {"id offset that wraps", [](Bytes& b) { PutU32(b, kIdOffset, 0xFFFFFFFF); }},
      {"empty id", [](Bytes& b) { b[kFixedSize] = 0; }},
      {"display version past the body", [](Bytes& b) { PutU32(b, kDisplayVersionOffset, uint32_t(b.size()) + 5); }},
      {"display version without its NUL", [](Bytes& b) { b.pop_back(); }},
      {"display version offset 0", [](Bytes& b) { PutU32(b, kDisplayVersionOffset, 0); }},
  };
  for (const Case& c : cases) {
    Bytes body = SampleBody();
    c.damage(body);
    Info info;
    EXPECT_FALSE(ParseProduct(body.data(), body.size(), &info)) << c.name;
    // A refused body must leave no id behind, since a caller could otherwise go on with a pointer
    // into damaged data.
    EXPECT_EQ(info.id, nullptr) << c.name;
  }
  Info info;
  EXPECT_FALSE(ParseProduct(nullptr, 0, &info));
}

TEST(ProductVersion, NumbersFromTheLeft) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t numbers[4];
  };
  // Reading ends quietly at the first thing that is not a further number, and the places not
  // reached are 0. It fails when the text does not begin with a digit or when one of the first
  // four numbers exceeds 65535. The twenty-digit number would overflow even 64 bits, so the limit
  // has to be checked while the digits are read.
  const Case cases[] = {
      {"1.2.3.4", true, {1, 2, 3, 4}},
      {"2.0", true, {2, 0, 0, 0}},
      {"10", true, {10, 0, 0, 0}},
      {"1.2.3-beta", true, {1, 2, 3, 0}},
      {"1.2beta.7", true, {1, 2, 0, 0}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"1..2", true, {1, 0, 0, 0}},
      {"3.", true, {3, 0, 0, 0}},
      {"65535.0", true, {65535, 0, 0, 0}},
      {"007.010", true, {7, 10, 0, 0}},
      {"65536", false, {0, 0, 0, 0}},
      {"1.99999", false, {0, 0, 0, 0}},
      {"1.2.3.99999999999999999999", false, {0, 0, 0, 0}},
      {"v1.0", false, {0, 0, 0, 0}},
      {" 1.0", false, {0, 0, 0, 0}},
      {"", false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The 9s show that a failure clears the output: for "1.99999" the 1 that was read before the
    // bad number must be gone too.
    uint16_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(ParseVersion(c.text, out), c.ok) << c.text;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.numbers[i]) << c.text << " number " << i;
  }
  uint16_t out[4];
  EXPECT_FALSE(ParseVersion(nullptr, out));
}

TEST(ProductVersion, ComparedNumberByNumber) {
  // The first number that differs decides, so 2.0 is above 1.10 although 0 is below 10, and the
  // fourth number still counts when the others are equal.
  const uint16_t v1[4] = {1, 0, 0, 0}, v1_10[4] = {1, 10, 0, 0}, v1_9[4] = {1, 9, 0, 0},
                 v2[4] = {2, 0, 0, 0}, v1_0_0_1[4] = {1, 0, 0, 1};
  EXPECT_EQ(CompareVersions(v1, v1), 0);
  EXPECT_EQ(CompareVersions(v1_9, v1_10), -1);  // not as texts: 9 < 10
  EXPECT_EQ(CompareVersions(v2, v1_10), 1);
  EXPECT_EQ(CompareVersions(v1, v1_0_0_1), -1);
  EXPECT_EQ(CompareVersions(v1_0_0_1, v1), 1);
}

}  // namespace
}  // namespace ferry::format::product
