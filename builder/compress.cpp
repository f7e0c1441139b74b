#include "builder/compress.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "format/records.h"

namespace ferry::builder {
namespace {

std::vector<uint8_t> Zlib(const uint8_t* data, size_t size) {
  uLongf bound = compressBound(uLong(size));
  std::vector<uint8_t> out(1 + bound);
  out[0] = format::kMethodZlib;
  if (compress2(out.data() + 1, &bound, data, uLong(size), 9) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  out.resize(1 + bound);
  return out;
}

std::vector<uint8_t> Bzip2(const uint8_t* data, size_t size) {
  unsigned int bound = unsigned(size + size / 100 + 600);
  std::vector<uint8_t> out(1 + size_t(bound));
  out[0] = format::kMethodBzip2;
  int rc = BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data() + 1), &bound,
                                    const_cast<char*>(reinterpret_cast<const char*>(data)),
                                    unsigned(size), 9, 0, 0);
  if (rc != BZ_OK) throw std::runtime_error("bzip2 compression failed");
  out.resize(1 + size_t(bound));
  return out;
}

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

std::string Finish(std::vector<uint8_t>* out, size_t produced, size_t expected, bool ended,
                   const char* method) {
  out->resize(std::min(produced, expected));
  if (produced > expected)
    return "the stream decodes to more than " + std::to_string(expected) + " bytes";
  if (!ended) return std::string(method) + ": the stream is damaged or ends early";
  if (produced != expected)
    return "decoded " + std::to_string(produced) + " bytes, expected " + std::to_string(expected);
  return "";
}

std::string Inflate(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "zlib: cannot start the decoder";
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
  return Finish(out, produced, expected, rc == Z_STREAM_END, "zlib");
}

std::string Bunzip2(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return "bzip2: cannot start the decoder";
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
  return Finish(out, produced, expected, rc == BZ_STREAM_END, "bzip2");
}

}  // namespace

std::vector<uint8_t> EncodeStored(const uint8_t* data, size_t size, Method method) {
  if (size == 0)
    return {uint8_t(method == Method::kBzip2 ? format::kMethodBzip2 : format::kMethodZlib)};
  if (method == Method::kZlib) return Zlib(data, size);
  if (method == Method::kBzip2) return Bzip2(data, size);
  auto z = Zlib(data, size);
  auto b = Bzip2(data, size);
  return b.size() < z.size() ? b : z;
}

std::string DecodeStored(const uint8_t* item, size_t size, size_t expected,
                         std::vector<uint8_t>* out) {
  out->clear();
  if (size == 0) return "the stored item is empty (no method byte)";
  uint8_t method = item[0];
  if (method != format::kMethodZlib && method != format::kMethodBzip2)
    return "unknown method byte " + std::to_string(method);
  if (size == 1) {
    if (expected != 0) return "decoded 0 bytes, expected " + std::to_string(expected);
    return "";
  }
  return method == format::kMethodZlib ? Inflate(item + 1, size - 1, expected, out)
                                       : Bunzip2(item + 1, size - 1, expected, out);
}

const char* MethodName(uint8_t method_byte) {
  switch (method_byte) {
    case format::kMethodZlib: return "zlib";
    case format::kMethodBzip2: return "bzip2";
    default: return "unknown";
  }
}

}  // namespace ferry::builder
