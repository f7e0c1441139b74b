#include "builder/compress.h"

#include <bzlib.h>
#include <libdeflate.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <stdexcept>

#include "builder/io.h"
#include "builder/lzma.h"
#include "format/byte_reader.h"
#include "format/records.h"

namespace ferry::builder {
namespace {

// zlib streams come from libdeflate, which finds better matches than zlib's own deflate
// in less time: at level 7 its output is smaller than zlib's level 9 on program files
// and text, and it runs 2-3 times faster. The streams are standard zlib streams; each
// item's bytes depend on that item alone, so builds stay identical whatever the number
// of threads.
constexpr int kDeflateLevel = 7;

// One compressor per thread: its tables are set up once and reused for every item.
class Deflater {
 public:
  Deflater() : compressor_(libdeflate_alloc_compressor(kDeflateLevel)) {
    if (!compressor_) throw std::runtime_error("zlib: cannot start the encoder");
  }
  ~Deflater() { libdeflate_free_compressor(compressor_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::vector<uint8_t> Encode(const uint8_t* data, size_t size) {
    size_t room = 1 + libdeflate_zlib_compress_bound(compressor_, size);
    uint8_t* out = scratch_.Reserve(room);
    out[0] = format::kMethodZlib;
    size_t produced = libdeflate_zlib_compress(compressor_, data, size, out + 1, room - 1);
    if (produced == 0) throw std::runtime_error("zlib compression failed");
    return std::vector<uint8_t>(out, out + 1 + produced);
  }

 private:
  libdeflate_compressor* compressor_;
  ScratchBuffer scratch_;  // room for the worst case, reused; the item is copied out
};

std::vector<uint8_t> Zlib(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) throw std::runtime_error("zlib: larger than 4 GiB");
  thread_local Deflater deflater;
  return deflater.Encode(data, size);
}

// bzip2 allocates about 7.6 MB of sorting tables per item and fills them anew for each
// block, so freed tables are kept per thread and handed out again: a build of many small
// files then does not map and fault in fresh memory for each one.
class TableCache {
 public:
  ~TableCache() {
    for (auto& [size, block] : free_) std::free(block);
  }
  void* Take(size_t size) {
    for (size_t i = 0; i < free_.size(); ++i) {
      if (free_[i].first != size) continue;
      void* block = free_[i].second;
      free_.erase(free_.begin() + std::ptrdiff_t(i));
      return block;
    }
    return std::malloc(size);
  }
  void Give(void* block, size_t size) { free_.emplace_back(size, block); }

  static void* Allocate(void* cache, int items, int size) {
    size_t bytes = size_t(items) * size_t(size);
    auto* block = static_cast<size_t*>(static_cast<TableCache*>(cache)->Take(bytes + sizeof(size_t)));
    if (!block) return nullptr;
    *block = bytes;
    return block + 1;
  }
  static void Release(void* cache, void* block) {
    if (!block) return;
    size_t* start = static_cast<size_t*>(block) - 1;
    static_cast<TableCache*>(cache)->Give(start, *start + sizeof(size_t));
  }

 private:
  std::vector<std::pair<size_t, void*>> free_;
};

std::vector<uint8_t> Bzip2(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) throw std::runtime_error("bzip2: larger than 4 GiB");
  thread_local TableCache cache;
  thread_local ScratchBuffer scratch;
  bz_stream s{};
  s.bzalloc = TableCache::Allocate;
  s.bzfree = TableCache::Release;
  s.opaque = &cache;
  if (BZ2_bzCompressInit(&s, 9, 0, 0) != BZ_OK) throw std::runtime_error("bzip2: cannot start the encoder");
  size_t room = 1 + size + size / 100 + 600;
  uint8_t* out = scratch.Reserve(room);
  out[0] = format::kMethodBzip2;
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(data));
  s.avail_in = unsigned(size);
  s.next_out = reinterpret_cast<char*>(out + 1);
  s.avail_out = unsigned(room - 1);
  int rc;
  do rc = BZ2_bzCompress(&s, BZ_FINISH);
  while (rc == BZ_FINISH_OK && s.avail_out > 0);
  size_t produced = room - 1 - s.avail_out;
  BZ2_bzCompressEnd(&s);
  if (rc != BZ_STREAM_END) throw std::runtime_error("bzip2 compression failed");
  return std::vector<uint8_t>(out, out + 1 + produced);
}

// A zlib stream of stored blocks: the data as it is, in blocks of at most 65,535 bytes
// (each a 5-byte header: final flag and type 00, LEN, ~LEN), which inflate copies
// without decoding. The header's level bits say "fastest".
constexpr size_t kStoredBlock = 65535;
constexpr uint8_t kZlibHeaderFastest[2] = {0x78, 0x01};

size_t RawItemSize(size_t size) {
  size_t blocks = std::max<size_t>(1, (size + kStoredBlock - 1) / kStoredBlock);
  return 1 + sizeof kZlibHeaderFastest + 5 * blocks + size + 4;
}

}  // namespace

std::vector<uint8_t> RawStored(const uint8_t* data, size_t size) {
  if (size == 0) return {format::kMethodZlib};
  std::vector<uint8_t> out;
  out.reserve(RawItemSize(size));
  out.push_back(format::kMethodZlib);
  out.insert(out.end(), kZlibHeaderFastest, kZlibHeaderFastest + 2);
  size_t at = 0;
  do {
    size_t n = std::min(kStoredBlock, size - at);
    bool last = at + n == size;
    uint8_t header[5] = {uint8_t(last ? 1 : 0), uint8_t(n), uint8_t(n >> 8), uint8_t(~n), uint8_t(~n >> 8)};
    out.insert(out.end(), header, header + 5);
    out.insert(out.end(), data + at, data + at + n);
    at += n;
  } while (at < size);
  uint32_t sum = libdeflate_adler32(1, data, size);  // libdeflate's is vectorised
  for (int shift : {24, 16, 8, 0}) out.push_back(uint8_t(sum >> shift));
  return out;
}

namespace {

// The output grows as the stream produces bytes, up to one byte past `expected`, so a
// damaged size field never makes the decoder allocate what the stream does not hold.
class Output {
 public:
  explicit Output(size_t expected) : limit_(expected + 1) {}
  // Room for the next bytes; false once the limit is reached.
  bool Grow(std::vector<uint8_t>* out, size_t used) {
    if (used >= limit_) return false;
    size_t size = std::min(limit_, std::max<size_t>(used * 2, 1 << 20));
    out->resize(size);
    return true;
  }

 private:
  size_t limit_;
};

void Finish(std::vector<uint8_t>* out, size_t produced, size_t expected, bool ended,
            const char* method) {
  out->resize(std::min(produced, expected));
  if (produced > expected)
    throw DecodeError("the stream decodes to more than " + std::to_string(expected) + " bytes");
  if (!ended) throw DecodeError(std::string(method) + ": the stream is damaged or ends early");
  if (produced != expected)
    throw DecodeError("decoded " + std::to_string(produced) + " bytes, expected " +
                      std::to_string(expected));
}

void Inflate(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw DecodeError("zlib: cannot start the decoder");
  Output room(expected);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(size);
  size_t produced = 0;
  int rc = Z_OK;
  while (rc == Z_OK && room.Grow(out, produced)) {
    z.next_out = out->data() + produced;
    z.avail_out = uInt(out->size() - produced);
    rc = inflate(&z, Z_NO_FLUSH);
    produced = out->size() - z.avail_out;
    if (rc == Z_OK && z.avail_out > 0 && z.avail_in == 0) break;  // input ran out
  }
  inflateEnd(&z);
  Finish(out, produced, expected, rc == Z_STREAM_END, "zlib");
}

void Bunzip2(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) throw DecodeError("bzip2: cannot start the decoder");
  Output room(expected);
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
  s.avail_in = unsigned(size);
  size_t produced = 0;
  int rc = BZ_OK;
  while (rc == BZ_OK && room.Grow(out, produced)) {
    s.next_out = reinterpret_cast<char*>(out->data() + produced);
    s.avail_out = unsigned(out->size() - produced);
    rc = BZ2_bzDecompress(&s);
    produced = out->size() - s.avail_out;
    if (rc == BZ_OK && s.avail_out > 0 && s.avail_in == 0) break;  // input ran out
  }
  BZ2_bzDecompressEnd(&s);
  Finish(out, produced, expected, rc == BZ_STREAM_END, "bzip2");
}

// An LZMA stream through liblzma's decoder for .lzma files, whose 13-byte header is the
// item's 5 property bytes and a decoded size of all ones ("unknown": the data ends with
// the end marker, where the installer's decoder stops too).
void Unlzma(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  if (size < format::kLzmaPropertiesSize) throw DecodeError("lzma: the properties are cut short");
  if (in[0] >= 9 * 5 * 5) throw DecodeError("lzma: bad properties (lc/lp/pb byte " + std::to_string(in[0]) + ")");
  uint32_t dictionary = format::LoadU32(in + 1);
  if (dictionary > format::kLzmaMaxDictionary)
    throw DecodeError("lzma: a dictionary of " + std::to_string(dictionary) + " bytes, above the " +
                      std::to_string(format::kLzmaMaxDictionary >> 20) + " MiB limit");
  uint8_t header[13];
  std::copy(in, in + format::kLzmaPropertiesSize, header);
  std::fill(header + format::kLzmaPropertiesSize, header + sizeof header, 0xFF);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) throw DecodeError("lzma: cannot start the decoder");
  Output room(expected);
  size_t produced = 0;
  lzma_ret rc = LZMA_OK;
  s.next_in = header;
  s.avail_in = sizeof header;
  bool header_done = false;
  while (rc == LZMA_OK && room.Grow(out, produced)) {
    if (s.avail_in == 0 && !header_done) {
      header_done = true;
      s.next_in = in + format::kLzmaPropertiesSize;
      s.avail_in = size - format::kLzmaPropertiesSize;
    }
    s.next_out = out->data() + produced;
    s.avail_out = out->size() - produced;
    rc = lzma_code(&s, LZMA_RUN);
    produced = out->size() - s.avail_out;
    if (rc == LZMA_OK && header_done && s.avail_out > 0 && s.avail_in == 0) break;  // input ran out
  }
  lzma_end(&s);
  if (rc == LZMA_OPTIONS_ERROR || rc == LZMA_FORMAT_ERROR) {
    out->clear();
    throw DecodeError("lzma: bad properties");
  }
  Finish(out, produced, expected, rc == LZMA_STREAM_END, "lzma");
}

// Copy items: the data as it is.
std::vector<uint8_t> CopyItem(const uint8_t* data, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(1 + size);
  out.push_back(format::kMethodCopy);
  out.insert(out.end(), data, data + size);
  return out;
}

void Uncopy(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  out->assign(in, in + std::min(size, expected));
  if (size != expected)
    throw DecodeError("a copy item of " + std::to_string(size) + " bytes, expected " + std::to_string(expected));
}

// The smallest item: zlib first on a tie, then bzip2, then lzma.
std::vector<uint8_t> Smallest(std::vector<uint8_t> best, std::vector<uint8_t> other) {
  return other.size() < best.size() ? std::move(other) : std::move(best);
}

std::vector<uint8_t> Compress(const uint8_t* data, size_t size, Method method, uint32_t dictionary_cap) {
  if (method == Method::kZlib) return Zlib(data, size);
  if (method == Method::kBzip2) return Bzip2(data, size);
  auto lzma = [&] { return LzmaEncode(data, size, LzmaDictionaryFor(size, dictionary_cap)); };
  if (method == Method::kLzma) return lzma();
  if (method == Method::kAutoWithoutLzma) return Smallest(Zlib(data, size), Bzip2(data, size));
  return Smallest(Smallest(Zlib(data, size), Bzip2(data, size)), lzma());
}

// What an item holds the data in when no method makes it smaller: LZMA Packages take a
// copy item (they need no zlib decoder for it), the others a zlib stream of stored blocks.
size_t AsIsSize(size_t size, Method method) {
  return method == Method::kLzma ? 1 + size : RawItemSize(size);
}

}  // namespace

std::vector<uint8_t> StoredAsIs(const uint8_t* data, size_t size, Method method) {
  return method == Method::kLzma ? CopyItem(data, size) : RawStored(data, size);
}

std::vector<uint8_t> EncodeStored(const uint8_t* data, size_t size, Method method,
                                  uint32_t lzma_dictionary_cap) {
  if (size == 0) {
    if (method == Method::kLzma) return {format::kMethodCopy};
    return {uint8_t(method == Method::kBzip2 ? format::kMethodBzip2 : format::kMethodZlib)};
  }
  std::vector<uint8_t> item = Compress(data, size, method, lzma_dictionary_cap);
  if (item.size() >= AsIsSize(size, method)) return StoredAsIs(data, size, method);
  return item;
}

bool Shrinks(const uint8_t* data, size_t size, Method method) {
  if (size == 0) return false;
  size_t as_is = AsIsSize(size, method);
  if (method == Method::kLzma) return LzmaQuickSize(data, size) < as_is;
  if (method != Method::kBzip2 && Zlib(data, size).size() < as_is) return true;  // auto: bzip2 not needed
  return method != Method::kZlib && Bzip2(data, size).size() < as_is;
}

bool IsRawItem(const ItemReader& read, uint64_t size) {
  std::vector<uint8_t> head;
  if (size < 3 + 5 + 4 || !read(0, 3, &head) || head[0] != format::kMethodZlib) return false;
  if ((head[1] & 0x0F) != 8 || (head[2] & 0x20) || (head[1] * 256u + head[2]) % 31 != 0) return false;
  uint64_t at = 3;
  for (;;) {
    std::vector<uint8_t> block;
    if (at + 5 > size || !read(at, 5, &block)) return false;
    if ((block[0] & 0x06) != 0) return false;  // not a stored block
    unsigned length = block[1] | block[2] << 8, check = block[3] | block[4] << 8;
    if ((length ^ 0xFFFF) != check) return false;
    at += 5 + length;
    if (block[0] & 1) return at + 4 == size;
  }
}

void DecodeStored(const uint8_t* item, size_t size, size_t expected, std::vector<uint8_t>* out) {
  out->clear();
  if (size == 0) throw DecodeError("the stored item is empty (no method byte)");
  uint8_t method = item[0];
  if (method > format::kMethodLzma) throw DecodeError("unknown method byte " + std::to_string(method));
  if (size == 1) {
    if (expected != 0) throw DecodeError("decoded 0 bytes, expected " + std::to_string(expected));
    return;
  }
  switch (method) {
    case format::kMethodCopy: return Uncopy(item + 1, size - 1, expected, out);
    case format::kMethodZlib: return Inflate(item + 1, size - 1, expected, out);
    case format::kMethodBzip2: return Bunzip2(item + 1, size - 1, expected, out);
    default: return Unlzma(item + 1, size - 1, expected, out);
  }
}

const char* MethodName(uint8_t method_byte) {
  switch (method_byte) {
    case format::kMethodZlib: return "zlib";
    case format::kMethodBzip2: return "bzip2";
    case format::kMethodLzma: return "lzma";
    case format::kMethodCopy: return "copy";
    default: return "unknown";
  }
}

}  // namespace ferry::builder
