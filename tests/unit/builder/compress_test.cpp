/*
 * Checks the stored-item codec in both directions. EncodeStored puts a method byte before the
 * encoded data, and DecodeStored has to return the original bytes when it is told their exact
 * size. The first tests cover round trips, the choice of method and the raw form used for data
 * that does not shrink. The later ones damage good items or announce wrong sizes and expect a
 * DecodeError with a fitting reason, without output beyond the announced size. Inputs come from
 * seeded generators, so a failure repeats with the same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "builder/compress.h"
#include "builder/lzma.h"
#include "builder_test_util.h"
#include "format/byte_reader.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

using testing::SampleBytes;

// Noise that no method can shrink, in contrast to SampleBytes, whose repeating letters compress.
// The seed fixes the bytes, so expectations about exact item sizes hold on each run.
std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(n);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

// IsRawItem gets at the item through a callback that reads `n` bytes at an offset, so this wraps a
// vector in one. A read past the end returns false instead of touching memory outside the vector,
// which lets the tests pass truncated items.
bool IsRaw(const std::vector<uint8_t>& item) {
  auto read = [&](uint64_t offset, size_t n, std::vector<uint8_t>* out) {
    if (offset + n > item.size()) return false;
    out->assign(item.begin() + std::ptrdiff_t(offset), item.begin() + std::ptrdiff_t(offset + n));
    return true;
  };
  return IsRawItem(read, item.size());
}

TEST(StoredItem, RoundTripsWithEachMethod) {
  for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(300000)}) {
    auto data = SampleBytes(size, unsigned(size));
    for (Method m : {Method::kZlib, Method::kBzip2, Method::kLzma, Method::kAuto}) {
      SCOPED_TRACE(std::to_string(size) + " bytes, method " + std::to_string(int(m)));
      auto item = EncodeStored(data.data(), data.size(), m);
      if (m == Method::kZlib || m == Method::kBzip2) {
        // When the data does not shrink, both methods fall back to the raw form, whose method byte
        // is the zlib one even if bzip2 was asked for. The method byte is therefore compared only
        // for items that are not raw.
        if (!IsRaw(item)) {
          EXPECT_EQ(item[0], m == Method::kZlib ? format::kMethodZlib : format::kMethodBzip2);
        }
      } else if (m == Method::kLzma) {
        // Zero or one byte cannot get smaller as an LZMA stream, so these two sizes become copy
        // items.
        EXPECT_EQ(item[0], size <= 1 ? format::kMethodCopy : format::kMethodLzma);
      }
      if (size == 0) {
        EXPECT_EQ(item.size(), 1u);  // the method byte alone
      }
      std::vector<uint8_t> out;
      EXPECT_NO_THROW(DecodeStored(item.data(), item.size(), size, &out));
      EXPECT_EQ(out, data);
    }
    // auto keeps the smallest of the three.
    auto z = EncodeStored(data.data(), data.size(), Method::kZlib);
    auto b = EncodeStored(data.data(), data.size(), Method::kBzip2);
    auto l = EncodeStored(data.data(), data.size(), Method::kLzma);
    // The rule needs data that compresses. A single byte with auto is a raw item of 13 bytes (1 +
    // 2 + 5 + 1 + 4), while lzma makes a copy item of 2 bytes from it, so the smallest of the
    // three would be the wrong expectation there.
    if (size > 1) {
      EXPECT_EQ(EncodeStored(data.data(), data.size(), Method::kAuto).size(), std::min({z.size(), b.size(), l.size()}));
    }
  }
}

// Each thread keeps its encoder state and buffers from item to item; an item's bytes must
// still depend on that item alone, whatever the thread encoded before.
TEST(StoredItem, BytesDoNotDependOnEarlierItems) {
  auto small = SampleBytes(5000, 3);
  auto large = SampleBytes(700000, 4);
  for (Method m : {Method::kZlib, Method::kBzip2, Method::kAuto}) {
    SCOPED_TRACE(int(m));
    std::vector<uint8_t> fresh_small, fresh_large;
    // A new thread starts without any kept encoder state, so its item serves as the reference.
    // Joining at once keeps the threads from overlapping and the captured references alive.
    std::thread([&] { fresh_small = EncodeStored(small.data(), small.size(), m); }).join();
    std::thread([&] { fresh_large = EncodeStored(large.data(), large.size(), m); }).join();
    // The order matters: the small item follows a large one and meets buffers already grown past
    // its needs, then the large item follows the small one. State left over in either direction
    // would change the bytes.
    std::thread([&] {
      EXPECT_EQ(EncodeStored(large.data(), large.size(), m), fresh_large);
      EXPECT_EQ(EncodeStored(small.data(), small.size(), m), fresh_small);
      EXPECT_EQ(EncodeStored(large.data(), large.size(), m), fresh_large);
    }).join();
  }
}

// Data that no method makes smaller is kept as it is, in a zlib stream of stored blocks,
// whatever the method asked for (a copy item with lzma, whose Packages need no zlib
// decoder); data that compresses keeps its method.
TEST(StoredItem, IncompressibleDataIsKeptRawWhateverTheMethod) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    bool raw;
  };
  // The sizes sit around 65535, the most that the 16-bit length of a stored block can hold, so
  // 65536 bytes is the first size that needs a second block.
  const Case cases[] = {
      {"1 random byte", RandomBytes(1, 1), true},
      {"100 random bytes", RandomBytes(100, 2), true},
      {"one full stored block", RandomBytes(65535, 3), true},
      {"one byte past a block", RandomBytes(65536, 4), true},
      {"several blocks", RandomBytes(300000, 5), true},
      {"text", SampleBytes(300000, 6), false},
      {"zeros", std::vector<uint8_t>(100000, 0), false},
  };
  for (const Case& c : cases) {
    for (Method m : {Method::kZlib, Method::kBzip2, Method::kLzma, Method::kAuto}) {
      SCOPED_TRACE(std::string(c.what) + ", method " + std::to_string(int(m)));
      auto item = EncodeStored(c.data.data(), c.data.size(), m);
      if (m == Method::kLzma) {
        EXPECT_EQ(item[0], c.raw ? format::kMethodCopy : format::kMethodLzma);
        if (c.raw) {
          EXPECT_EQ(std::vector<uint8_t>(item.begin() + 1, item.end()), c.data);
        }
      } else {
        EXPECT_EQ(IsRaw(item), c.raw);
      }
      if (m == Method::kLzma) {
      } else if (c.raw) {
        // Rounds up to whole blocks: 65535 bytes give 131069 / 65535 = 1, and 65536 bytes give
        // 131070 / 65535 = 2.
        size_t blocks = (c.data.size() + 65534) / 65535;
        // The method byte, the two zlib header bytes, five bytes of header for each block, the
        // data itself and the four-byte Adler-32. For 65536 bytes that is 1 + 2 + 10 + 65536 + 4 =
        // 65553.
        EXPECT_EQ(item.size(), 1 + 2 + 5 * blocks + c.data.size() + 4);
        EXPECT_EQ(item[0], format::kMethodZlib);
      } else {
        EXPECT_LT(item.size(), c.data.size());
        if (m == Method::kBzip2) {
          EXPECT_EQ(item[0], format::kMethodBzip2);
        }
      }
      std::vector<uint8_t> out;
      EXPECT_NO_THROW(DecodeStored(item.data(), item.size(), c.data.size(), &out));
      EXPECT_EQ(out, c.data);
    }
  }
}

// Starts from an item that does read as raw and spoils one property at a time, so each refusal can
// be put down to that one change. Compressed items and a lone method byte without a stream must be
// refused as well.
TEST(StoredItem, OnlyWholeStoredBlockStreamsReadAsRaw) {
  auto data = RandomBytes(70000, 8);
  auto raw = EncodeStored(data.data(), data.size(), Method::kZlib);
  ASSERT_TRUE(IsRaw(raw));
  auto cut = raw;
  cut.resize(cut.size() - 1);
  auto longer = raw;
  longer.push_back(0);
  auto bad_length = raw;
  // Index 6 is reached past the method byte, the two zlib header bytes, the block's first byte and
  // the two bytes of LEN.
  bad_length[1 + 2 + 3] ^= 1;  // ~LEN no longer matches LEN
  auto bad_header = raw;
  // The two zlib header bytes, read as one big-endian number, must be a multiple of 31; changing
  // the lowest bit breaks that.
  bad_header[2] ^= 1;  // header check fails
  auto text = SampleBytes(5000, 1);
  for (const auto& item : {cut, longer, bad_length, bad_header,
                           EncodeStored(text.data(), text.size(), Method::kZlib),
                           EncodeStored(text.data(), text.size(), Method::kBzip2),
                           std::vector<uint8_t>{format::kMethodZlib}}) {
    EXPECT_FALSE(IsRaw(item));
  }
}

TEST(StoredItem, DamagedItemsAreRefusedWithAReason) {
  auto data = SampleBytes(50000, 9);
  for (Method m : {Method::kZlib, Method::kBzip2, Method::kLzma}) {
    SCOPED_TRACE(int(m));
    auto item = EncodeStored(data.data(), data.size(), m);
    struct Case {
      const char* what;
      std::vector<uint8_t> item;
      size_t expected;
      const char* reason;
    };
    auto cut = item;
    cut.resize(item.size() / 2);
    auto bad_method = item;
    bad_method[0] = 4;
    auto flipped = item;
    flipped[item.size() / 3] ^= 0xFF;
    const Case cases[] = {
        {"stream cut in half", cut, data.size(), "ends early"},
        {"unknown method", bad_method, data.size(), "unknown method byte 4"},
        {"announced size too small", item, data.size() - 1, "decodes to more than"},
        {"announced size too large", item, data.size() + 1, "decoded 50000 bytes, expected 50001"},
        // A damaged size field must not make the decoder allocate 4 GiB first.
        {"absurd announced size", item, 0xFFFFFFF0u, "expected 4294967280"},
        // zlib's checks stop inside the stream; this flip makes the bzip2 stream run
        // on past the announced size, which ends its decoding before the block's CRC.
        {"damaged bytes", flipped, data.size(),
         m == Method::kZlib    ? "zlib: the stream is damaged"
         : m == Method::kBzip2 ? "decodes to more than 50000 bytes"
                               : ""},
        {"nothing at all", {}, 0, "no method byte"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      std::vector<uint8_t> out;
      // Stays empty when nothing is thrown, so the check below fails both for an accepted item and
      // for an exception without a message.
      std::string why;
      try {
        DecodeStored(c.item.data(), c.item.size(), c.expected, &out);
      } catch (const DecodeError& e) {
        why = e.what();
      }
      EXPECT_NE(why, "");
      // An empty reason is found in any text, so the damaged LZMA item only has to be refused with
      // some message.
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
      EXPECT_LE(out.size(), c.expected);
    }
  }
}

TEST(LzmaItem, DictionaryFitsTheDataWithinTheCap) {
  struct Case {
    uint64_t size;
    uint32_t cap, dictionary;
  };
  // The expected dictionary is the smallest power of two that holds the data, but at least 64 KiB
  // and at most the cap. One byte more than 64 KiB doubles it to 128 KiB, and 20 MiB of data under
  // a cap of 8 MiB stays at 8 MiB.
  const Case cases[] = {
      {0, 64u << 20, 64u << 10},        {1, 64u << 20, 64u << 10},
      {64u << 10, 64u << 20, 64u << 10}, {(64u << 10) + 1, 64u << 20, 128u << 10},
      {5u << 20, 64u << 20, 8u << 20},  {100u << 20, 64u << 20, 64u << 20},
      {20u << 20, 8u << 20, 8u << 20},  {uint64_t(5) << 30, 64u << 20, 64u << 20},
  };
  for (const Case& c : cases) EXPECT_EQ(LzmaDictionaryFor(c.size, c.cap), c.dictionary) << c.size;
  // The item's properties carry the dictionary it was encoded with.
  auto data = SampleBytes(300000, 21);
  auto item = EncodeStored(data.data(), data.size(), Method::kLzma, 8u << 20);
  ASSERT_EQ(item[0], format::kMethodLzma);
  // The dictionary size follows the method byte and the lc/lp/pb byte, hence offset 2. 300000
  // bytes do not fit 256 KiB, so the next power of two, 512 KiB, is used.
  EXPECT_EQ(format::LoadU32(item.data() + 2), 512u << 10);
  item = EncodeStored(data.data(), data.size(), Method::kLzma, 64u << 10);
  EXPECT_EQ(format::LoadU32(item.data() + 2), 64u << 10);
  std::vector<uint8_t> out;
  DecodeStored(item.data(), item.size(), data.size(), &out);
  EXPECT_EQ(out, data);
}

// What the installer refuses, the reader refuses too: properties it cannot decode with,
// a dictionary past the Package limit, and a stream without its end marker.
TEST(LzmaItem, BadPropertiesAndLargeDictionariesAreRefused) {
  auto data = SampleBytes(40000, 22);
  auto item = EncodeStored(data.data(), data.size(), Method::kLzma);
  ASSERT_EQ(item[0], format::kMethodLzma);
  // Returns a copy of the good item with `bytes` written over it from `at`. The length does not
  // change, so the patch has to fit inside the item.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    auto out = item;
    std::copy(bytes.begin(), bytes.end(), out.begin() + std::ptrdiff_t(at));
    return out;
  };
  auto no_marker = EncodeStored(data.data(), data.size(), Method::kLzma);
  // Nearly the whole stream remains, so the decoder must insist on a proper end and not settle for
  // the data it has got so far.
  no_marker.resize(no_marker.size() - 5);
  struct Case {
    const char* what;
    std::vector<uint8_t> item;
    const char* reason;
  };
  // The first property byte is (pb * 5 + lp) * 9 + lc, so 4 + 9 * 4 = 40 means lc 4 and lp 4, a
  // sum of 8. The dictionary bytes are little-endian: 1, 0, 0, 4 is 0x04000001, one more than 64
  // MiB.
  const Case cases[] = {
      {"lc/lp/pb byte past 224", with(1, {225}), "bad properties"},
      {"lc + lp above 4", with(1, {4 + 9 * 4}), "bad properties"},
      {"dictionary of 64 MiB + 1", with(2, {1, 0, 0, 4}), "above the 64 MiB limit"},
      {"dictionary of 4 GiB - 1", with(2, {0xFF, 0xFF, 0xFF, 0xFF}), "above the 64 MiB limit"},
      {"properties cut short", std::vector<uint8_t>(item.begin(), item.begin() + 4), "cut short"},
      {"end marker cut off", no_marker, "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> out;
    try {
      DecodeStored(c.item.data(), c.item.size(), data.size(), &out);
      ADD_FAILURE() << "decoded";
    } catch (const DecodeError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_LE(out.size(), data.size());
  }
  // A dictionary of exactly 64 MiB is the Package limit and decodes.
  auto limit = with(2, {0, 0, 0, 4});
  std::vector<uint8_t> out;
  EXPECT_NO_THROW(DecodeStored(limit.data(), limit.size(), data.size(), &out));
  EXPECT_EQ(out, data);
}

TEST(CopyItem, DecodesToItsBytesOfExactlyTheExpectedSize) {
  std::vector<uint8_t> item = {format::kMethodCopy, 'a', 'b', 'c'};
  std::vector<uint8_t> out;
  DecodeStored(item.data(), item.size(), 3, &out);
  EXPECT_EQ(out, std::vector<uint8_t>({'a', 'b', 'c'}));
  EXPECT_THROW(DecodeStored(item.data(), item.size(), 2, &out), DecodeError);
  // `out` held three bytes from the decode before, so this also shows that the refused call did
  // not leave them there.
  EXPECT_LE(out.size(), 2u);
  EXPECT_THROW(DecodeStored(item.data(), item.size(), 4, &out), DecodeError);
}

}  // namespace
}  // namespace ferry::builder
