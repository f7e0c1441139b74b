#include "builder/compress.h"

#include <bzlib.h>
#include <zlib.h>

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

std::string Inflate(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return "zlib: cannot start the decoder";
  out->assign(expected + 1, 0);  // one spare byte reveals a stream that is too long
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(size);
  z.next_out = out->data();
  z.avail_out = uInt(expected + 1);
  int rc = Z_OK;
  while (rc == Z_OK && z.avail_in > 0 && z.avail_out > 0) rc = inflate(&z, Z_NO_FLUSH);
  size_t produced = expected + 1 - z.avail_out;
  inflateEnd(&z);
  out->resize(expected);
  if (produced > expected)
    return "the stream decodes to more than " + std::to_string(expected) + " bytes";
  if (rc != Z_STREAM_END) return "zlib: the stream is damaged or ends early";
  if (produced != expected)
    return "decoded " + std::to_string(produced) + " bytes, expected " + std::to_string(expected);
  return "";
}

std::string Bunzip2(const uint8_t* in, size_t size, size_t expected, std::vector<uint8_t>* out) {
  bz_stream s{};
  if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK) return "bzip2: cannot start the decoder";
  out->assign(expected + 1, 0);  // one spare byte reveals a stream that is too long
  s.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
  s.avail_in = unsigned(size);
  s.next_out = reinterpret_cast<char*>(out->data());
  s.avail_out = unsigned(expected + 1);
  int rc = BZ_OK;
  while (rc == BZ_OK && s.avail_in > 0 && s.avail_out > 0) rc = BZ2_bzDecompress(&s);
  size_t produced = expected + 1 - s.avail_out;
  BZ2_bzDecompressEnd(&s);
  out->resize(expected);
  if (produced > expected)
    return "the stream decodes to more than " + std::to_string(expected) + " bytes";
  if (rc != BZ_STREAM_END) return "bzip2: the stream is damaged or ends early";
  if (produced != expected)
    return "decoded " + std::to_string(produced) + " bytes, expected " + std::to_string(expected);
  return "";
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
