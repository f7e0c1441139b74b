#include "builder/lzma.h"

#include <lzma.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "builder/io.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

// The encoder's settings, measured on the bench's corpora (bench/README.md, "LZMA"):
// liblzma's level 6, its binary-tree match finder (bt4) with 64 fast bytes and lc=3,
// lp=0, pb=2. Longer matches (128, 273) and other lc/lp/pb gained under 0.5%; 32 fast
// bytes or a shallower search cost 10-17% on text for a third less time; hash chains
// lose more still.
constexpr uint32_t kLevel = 6;
constexpr uint32_t kMinDictionary = 64u << 10;
// The quick trial: level 1 (hash chains), 1 MiB dictionary.
constexpr uint32_t kQuickLevel = 1;
constexpr uint32_t kQuickDictionary = 1u << 20;

// lzma_alone_encoder writes the 5 property bytes, then the u64 decoded size, which is
// all ones ("unknown", and so the end marker follows the data); items drop those 8.
constexpr size_t kAloneSizeField = 8;

struct Stream {
  lzma_stream s = LZMA_STREAM_INIT;
  ~Stream() { lzma_end(&s); }
};

size_t EncodeInto(const uint8_t* data, size_t size, const lzma_options_lzma& options,
                  ScratchBuffer& scratch) {
  Stream st;
  if (lzma_alone_encoder(&st.s, &options) != LZMA_OK)
    throw std::runtime_error("lzma: cannot start the encoder");
  // LZMA grows incompressible data by about 1.5%; the rest covers headers and the marker.
  size_t room = 1 + size + size / 32 + 4096;
  uint8_t* out = scratch.Reserve(room);
  out[0] = format::kMethodLzma;
  st.s.next_in = data;
  st.s.avail_in = size;
  st.s.next_out = out + 1;
  st.s.avail_out = room - 1;
  lzma_ret rc;
  do rc = lzma_code(&st.s, LZMA_FINISH);
  while (rc == LZMA_OK && st.s.avail_out > 0);
  if (rc != LZMA_STREAM_END) throw std::runtime_error("lzma compression failed (" + std::to_string(rc) + ")");
  size_t produced = room - 1 - st.s.avail_out;
  if (produced < format::kLzmaPropertiesSize + kAloneSizeField)
    throw std::runtime_error("lzma compression failed (no header)");
  // Drop the size field: properties stay at out[1..5], the data moves up behind them.
  uint8_t* data_start = out + 1 + format::kLzmaPropertiesSize;
  std::copy(data_start + kAloneSizeField, out + 1 + produced, data_start);
  return 1 + produced - kAloneSizeField;
}

lzma_options_lzma Options(uint32_t level, uint32_t dictionary) {
  lzma_options_lzma options{};
  if (lzma_lzma_preset(&options, level)) throw std::runtime_error("lzma: no such level");
  options.dict_size = dictionary;
  return options;
}

}  // namespace

uint32_t LzmaDictionaryFor(uint64_t size, uint32_t cap) {
  uint32_t dictionary = kMinDictionary;
  while (dictionary < size && dictionary < format::kLzmaMaxDictionary) dictionary <<= 1;
  return std::max<uint32_t>(LZMA_DICT_SIZE_MIN, std::min(dictionary, cap));
}

std::vector<uint8_t> LzmaEncode(const uint8_t* data, size_t size, uint32_t dictionary) {
  thread_local ScratchBuffer scratch;
  size_t n = EncodeInto(data, size, Options(kLevel, dictionary), scratch);
  return std::vector<uint8_t>(scratch.data(), scratch.data() + n);
}

size_t LzmaQuickSize(const uint8_t* data, size_t size) {
  thread_local ScratchBuffer scratch;
  return EncodeInto(data, size, Options(kQuickLevel, LzmaDictionaryFor(size, kQuickDictionary)),
                    scratch);
}

}  // namespace ferry::builder
