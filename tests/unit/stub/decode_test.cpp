// The stored-item decoders against real zlib, bzip2 and LZMA streams and copy items:
// items that span many input chunks and output blocks (including outputs of exactly
// whole blocks), early stream ends, truncation, corruption, and failing reads and
// writes; and solid blocks read range by range.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "format/records.h"
#include "streams/decode.h"

namespace ferry::stub {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sample(size_t size, bool random) {
  Bytes data(size);
  std::mt19937 gen(uint32_t(size) + (random ? 7 : 0));
  for (size_t i = 0; i < size; ++i) data[i] = random ? uint8_t(gen()) : uint8_t("ferry "[i % 6] + i / 4096);
  return data;
}

// An LZMA stream as the builder stores it: liblzma's .lzma header without its 8 size
// bytes (the properties), then the data with the end marker.
Bytes LzmaStream(const Bytes& data, uint32_t dictionary = 1 << 20) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = dictionary;
  lzma_stream s = LZMA_STREAM_INIT;
  EXPECT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
  Bytes out(data.size() + data.size() / 50 + 1024);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(out.size() - s.avail_out);
  lzma_end(&s);
  out.erase(out.begin() + format::kLzmaPropertiesSize, out.begin() + format::kLzmaPropertiesSize + 8);
  return out;
}

// A stored item: the method byte and the stream.
Bytes StoredItem(uint8_t method, const Bytes& data) {
  Bytes out(1, method);
  if (method == format::kMethodCopy) {
    out.insert(out.end(), data.begin(), data.end());
  } else if (method == format::kMethodLzma) {
    Bytes stream = LzmaStream(data);
    out.insert(out.end(), stream.begin(), stream.end());
  } else if (method == format::kMethodZlib) {
    uLongf size = compressBound(data.size());
    out.resize(1 + size);
    EXPECT_EQ(compress2(out.data() + 1, &size, data.data(), data.size(), 9), Z_OK);
    out.resize(1 + size);
  } else {
    unsigned size = unsigned(data.size() + data.size() / 100 + 600);
    out.resize(1 + size);
    static char none = 0;  // bzip2 refuses a null source even for 0 bytes
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 1), &size,
                                       data.empty() ? &none : const_cast<char*>(reinterpret_cast<const char*>(data.data())),
                                       unsigned(data.size()), 9, 0, 0),
              BZ_OK);
    out.resize(1 + size);
  }
  return out;
}

// Serves bytes in the sizes the decoder asks for; can fail once `fail_at` bytes went.
class VectorInput final : public StoredInput {
 public:
  explicit VectorInput(Bytes bytes) : bytes_(std::move(bytes)) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    largest_request = std::max(largest_request, count);
    if (position_ + count > bytes_.size() || position_ + count > fail_at) {
      return FileStatus::kReadFailed;
    }
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return FileStatus::kOk;
  }
  size_t position() const { return position_; }
  size_t fail_at = SIZE_MAX;
  uint32_t largest_request = 0;

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

class VectorOutput final : public DecodedOutput {
 public:
  FileStatus Write(const uint8_t* bytes, uint32_t count) override {
    largest_write = std::max(largest_write, count);
    if (status != FileStatus::kOk) return status;
    data.insert(data.end(), bytes, bytes + count);
    return FileStatus::kOk;
  }
  Bytes data;
  FileStatus status = FileStatus::kOk;
  uint32_t largest_write = 0;
};

struct RoundTrip {
  uint8_t method;
  size_t size;
  bool random;
};

// Readable test names in ctest's listing: "zlib 12288 random", not the raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
  const char* names[] = {"copy ", "zlib ", "bzip2 ", "lzma "};
  *os << names[c.method] << c.size << (c.random ? " random" : " text");
}

class DecodeRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(DecodeRoundTrip, FileAndMemoryGiveTheOriginalBytes) {
  const RoundTrip& c = GetParam();
  Bytes data = Sample(c.size, c.random);
  Bytes item = StoredItem(c.method, data);

  VectorInput in(item);
  VectorOutput out;
  uint32_t size = 99, checksum = 99;
  ASSERT_EQ(DecodeItem(in, uint32_t(item.size()), out, &size, &checksum), DecodeStatus::kOk);
  EXPECT_EQ(out.data, data);
  EXPECT_EQ(size, data.size());
  EXPECT_EQ(checksum, format::PayloadChecksum(data.data(), data.size(), 0));
  EXPECT_LE(in.largest_request, kDecodeInputChunk);
  EXPECT_LE(out.largest_write, kDecodeOutputChunk);
  EXPECT_EQ(in.position(), item.size());

  VectorInput again(item);
  Bytes block(data.size() + 1, 0xEE);
  ASSERT_EQ(DecodeItemToMemory(again, block.data(), uint32_t(data.size()), uint32_t(item.size())),
            DecodeStatus::kOk);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), block.begin()));
  EXPECT_EQ(block.back(), 0xEE);  // nothing written past the decoded size
}

// Sizes around the 12,288-byte output block (a stream that fills the block exactly must
// not be taken for a stalled one) and items over many 8192-byte input chunks.
INSTANTIATE_TEST_SUITE_P(
    Items, DecodeRoundTrip,
    ::testing::Values(RoundTrip{1, 0, false}, RoundTrip{2, 0, false}, RoundTrip{1, 1, false},
                      RoundTrip{2, 1, true}, RoundTrip{1, 12288, true}, RoundTrip{2, 12288, true},
                      RoundTrip{1, 3 * 12288, false}, RoundTrip{1, 3 * 12288, true},
                      RoundTrip{2, 3 * 12288, true}, RoundTrip{1, 100001, true},
                      RoundTrip{2, 100001, true}, RoundTrip{1, 1 << 20, false},
                      RoundTrip{2, 1 << 20, false}, RoundTrip{3, 0, false},
                      RoundTrip{3, 1, true}, RoundTrip{3, 12288, true},
                      RoundTrip{3, 3 * 12288, false}, RoundTrip{3, 100001, true},
                      RoundTrip{3, 1 << 20, false}, RoundTrip{0, 1, true},
                      RoundTrip{0, 12288, true}, RoundTrip{0, 100001, true}));

TEST(Decode, MethodByteOnlyDecodesToNothing) {
  for (uint8_t method : {0, 1, 2, 3}) {
    VectorInput in(Bytes{method});
    VectorOutput out;
    uint32_t size = 5, checksum = 5;
    EXPECT_EQ(DecodeItem(in, 1, out, &size, &checksum), DecodeStatus::kOk) << int(method);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(checksum, 0u);
    EXPECT_TRUE(out.data.empty());
  }
}

TEST(Decode, InvalidItemsAreDataErrors) {
  Bytes good = StoredItem(1, Sample(5000, false));
  struct Case {
    const char* name;
    Bytes item;
    uint32_t stored_size;
  };
  Bytes method4 = good, method255 = good, corrupt = good;
  method4[0] = 4;
  method255[0] = 255;
  corrupt[good.size() / 2] ^= 0x55;
  Bytes lz = StoredItem(3, Sample(50000, true));
  Bytes lz_corrupt = lz, lz_huge_dictionary = lz, lz_bad_properties = lz;
  lz_corrupt[lz.size() / 2] ^= 0x55;
  lz_huge_dictionary[1 + 4] = 0x08;  // 128 MiB: more than a Package may ask for
  lz_bad_properties[1] = 225;        // lc/lp/pb out of range
  Bytes bz = StoredItem(2, Sample(50000, true));
  Bytes bz_corrupt = bz;
  bz_corrupt[bz.size() / 2] ^= 0x55;
  const Case cases[] = {
      {"method 4", method4, uint32_t(good.size())},
      {"method 255", method255, uint32_t(good.size())},
      {"lzma corrupt", lz_corrupt, uint32_t(lz.size())},
      {"lzma truncated", lz, uint32_t(lz.size() - 10)},
      {"lzma properties cut", lz, 4},
      {"lzma dictionary", lz_huge_dictionary, uint32_t(lz.size())},
      {"lzma properties", lz_bad_properties, uint32_t(lz.size())},
      {"zlib corrupt", corrupt, uint32_t(corrupt.size())},
      {"bzip2 corrupt", bz_corrupt, uint32_t(bz_corrupt.size())},
      {"zlib truncated", good, uint32_t(good.size() - 3)},
      {"bzip2 truncated", bz, uint32_t(bz.size() - 10)},
      {"stored size 0", good, 0},
      {"no method byte", Bytes{}, 10},
  };
  for (const Case& c : cases) {
    VectorInput in(c.item);
    VectorOutput out;
    EXPECT_EQ(DecodeItem(in, c.stored_size, out, nullptr, nullptr), DecodeStatus::kDataError)
        << c.name;
    VectorInput again(c.item);
    Bytes block(60000);
    EXPECT_EQ(DecodeItemToMemory(again, block.data(), uint32_t(block.size()), c.stored_size),
              DecodeStatus::kDataError)
        << c.name;
  }
}

TEST(Decode, StreamThatEndsBeforeItsStoredSizeStopsThere) {
  for (uint8_t method : {1, 2, 3}) {
    Bytes data = Sample(40000, true);
    Bytes item = StoredItem(method, data);
    size_t exact = item.size();
    item.insert(item.end(), 20000, 0xAB);  // bytes beyond the stream inside the item
    VectorInput in(item);
    VectorOutput out;
    uint32_t size = 0;
    EXPECT_EQ(DecodeItem(in, uint32_t(item.size()), out, &size, nullptr), DecodeStatus::kOk)
        << int(method);
    EXPECT_EQ(out.data, data);
    EXPECT_LT(in.position(), exact + kDecodeInputChunk);  // no further chunks were read
  }
}

TEST(Decode, MemoryBlockBoundsTheOutput) {
  for (uint8_t method : {0, 1, 2, 3}) {
    Bytes data = Sample(30000, true);
    Bytes item = StoredItem(method, data);
    // More than announced: a data error, and nothing beyond the block is touched.
    Bytes small(data.size() - 1 + 16, 0xEE);
    VectorInput in(item);
    EXPECT_EQ(DecodeItemToMemory(in, small.data(), uint32_t(data.size() - 1), uint32_t(item.size())),
              DecodeStatus::kDataError)
        << int(method);
    EXPECT_TRUE(std::all_of(small.end() - 16, small.end(), [](uint8_t b) { return b == 0xEE; }));
    // Fewer than announced: fine; the rest of the block stays as it was.
    Bytes large(data.size() + 100, 0xEE);
    VectorInput again(item);
    EXPECT_EQ(DecodeItemToMemory(again, large.data(), uint32_t(large.size()), uint32_t(item.size())),
              DecodeStatus::kOk);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), large.begin()));
    EXPECT_EQ(large.back(), 0xEE);
  }
}

TEST(Decode, ReadAndWriteFailures) {
  for (uint8_t method : {0, 1, 2, 3}) {
    Bytes item = StoredItem(method, Sample(60000, true));
    VectorInput method_fails(item);
    method_fails.fail_at = 0;
    VectorOutput out;
    EXPECT_EQ(DecodeItem(method_fails, uint32_t(item.size()), out, nullptr, nullptr),
              DecodeStatus::kDataError);

    VectorInput chunk_fails(item);
    chunk_fails.fail_at = 20000;
    VectorOutput partial;
    EXPECT_EQ(DecodeItem(chunk_fails, uint32_t(item.size()), partial, nullptr, nullptr),
              DecodeStatus::kReadError);
    VectorInput memory_fails(item);
    memory_fails.fail_at = 20000;
    Bytes block(60000);
    EXPECT_EQ(DecodeItemToMemory(memory_fails, block.data(), 60000, uint32_t(item.size())),
              DecodeStatus::kReadError);

    for (FileStatus status : {FileStatus::kWriteFailed, FileStatus::kWriteShort}) {
      VectorInput in(item);
      VectorOutput refusing;
      refusing.status = status;
      EXPECT_EQ(DecodeItem(in, uint32_t(item.size()), refusing, nullptr, nullptr),
                DecodeStatus::kWriteError);
    }
  }
}

// A payload of stored items, positioned by payload offset.
class VectorPayload final : public PayloadInput {
 public:
  explicit VectorPayload(Bytes bytes) : bytes_(std::move(bytes)) {}
  FileStatus ReadStored(uint8_t* buffer, uint32_t count) override {
    if (position_ + count > fail_at || position_ + count > bytes_.size()) return FileStatus::kReadFailed;
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    read += count;
    return FileStatus::kOk;
  }
  bool Seek(uint32_t offset) override {
    // Like the payload: at its end the source would look for a next volume.
    if (offset >= bytes_.size()) return false;
    position_ = offset;
    ++seeks;
    return true;
  }
  size_t fail_at = SIZE_MAX;
  size_t read = 0;
  int seeks = 0;

 private:
  Bytes bytes_;
  size_t position_ = 0;
};

// Three files in one block, after an unrelated item at payload offset 0.
struct SolidFixture {
  Bytes files[3] = {Sample(70000, true), Sample(0, false), Sample(150000, false)};
  Bytes payload;
  uint32_t block_at = 0, block_size = 0;
  BlockRange Range(int i) const {
    uint32_t offset = 0;
    for (int k = 0; k < i; ++k) offset += uint32_t(files[k].size());
    return {block_at, block_size, offset, uint32_t(files[i].size())};
  }
  explicit SolidFixture(uint8_t method) {
    payload = StoredItem(1, Sample(3000, true));
    Bytes all;
    for (const Bytes& f : files) all.insert(all.end(), f.begin(), f.end());
    Bytes block = StoredItem(method, all);
    block_at = uint32_t(payload.size());
    block_size = uint32_t(block.size());
    payload.insert(payload.end(), block.begin(), block.end());
  }
};

Bytes ReadRange(VectorPayload& in, const BlockRange& range, DecodeStatus* status) {
  VectorOutput out;
  uint32_t checksum = 0;
  *status = DecodeBlockRange(in, range, out, &checksum);
  if (*status == DecodeStatus::kOk) {
    EXPECT_EQ(checksum, format::PayloadChecksum(out.data.data(), out.data.size(), 0));
  }
  return out.data;
}

TEST(SolidBlock, FilesComeOutInOrderFromOneDecodingOfTheBlock) {
  for (uint8_t method : {0, 1, 2, 3}) {
    SolidFixture f(method);
    VectorPayload in(f.payload);
    DecodeStatus status;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadRange(in, f.Range(i), &status), f.files[i]) << int(method) << " file " << i;
      EXPECT_EQ(status, DecodeStatus::kOk);
    }
    EXPECT_LE(in.read, f.block_size);  // each stored byte read once
    CloseBlock();
  }
}

TEST(SolidBlock, SkippedFilesAreDecodedThroughAndEarlierOnesStartAgain) {
  SolidFixture f(3);
  VectorPayload in(f.payload);
  DecodeStatus status;
  EXPECT_EQ(ReadRange(in, f.Range(2), &status), f.files[2]);  // the first two left out
  EXPECT_EQ(ReadRange(in, f.Range(0), &status), f.files[0]);  // back: from the start
  EXPECT_EQ(status, DecodeStatus::kOk);
  // Another item read in between moves the source; the block reads on where it stopped.
  VectorOutput other;
  in.Seek(0);
  EXPECT_EQ(DecodeItem(in, f.block_at, other, nullptr, nullptr), DecodeStatus::kOk);
  EXPECT_EQ(ReadRange(in, f.Range(2), &status), f.files[2]);
  CloseBlock();
}

TEST(SolidBlock, DamagedOrShortBlocksFailAndCloseTheBlock) {
  SolidFixture f(3);
  BlockRange past = f.Range(2);
  past.size += 1;  // one byte more than the block holds
  DecodeStatus status;
  VectorPayload in(f.payload);
  ReadRange(in, past, &status);
  EXPECT_EQ(status, DecodeStatus::kDataError);

  Bytes damaged = f.payload;
  damaged[f.block_at + f.block_size / 2] ^= 0x55;
  VectorPayload bad(damaged);
  Bytes got = ReadRange(bad, f.Range(2), &status);
  EXPECT_TRUE(status == DecodeStatus::kDataError || got != f.files[2]);

  VectorPayload failing(f.payload);
  failing.fail_at = f.block_at + 100;
  ReadRange(failing, f.Range(0), &status);
  EXPECT_EQ(status, DecodeStatus::kReadError);
  // The block was closed: the next range starts it again and succeeds.
  VectorPayload good(f.payload);
  EXPECT_EQ(ReadRange(good, f.Range(1), &status), f.files[1]);
  EXPECT_EQ(ReadRange(good, f.Range(2), &status), f.files[2]);
  CloseBlock();
}

TEST(DecoderTag, NamesTheDecodersOfThisBuild) {
  EXPECT_STREQ(kDecoderTag, "FERRY-DECODERS:zlib,bzip2,lzma");
  EXPECT_STREQ(kDecoderTag + kDecoderTagPrefix, "zlib,bzip2,lzma");
}

TEST(PumpCountdown, PumpsEvery4096BytesRequested) {
  int32_t countdown = 0;
  EXPECT_TRUE(PumpCountdownExpired(&countdown, 1));  // starts at 0: the first read pumps
  EXPECT_EQ(countdown, 4096);
  EXPECT_FALSE(PumpCountdownExpired(&countdown, 4095));
  EXPECT_EQ(countdown, 1);
  EXPECT_TRUE(PumpCountdownExpired(&countdown, 1));
  EXPECT_TRUE(PumpCountdownExpired(&countdown, 0xFFFFFFFFu));  // no overflow
  EXPECT_EQ(countdown, 4096);
}

}  // namespace
}  // namespace ferry::stub
