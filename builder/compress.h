// Stored items: one method byte followed by a zlib or bzip2 stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// zlib at level 9 (with a shorter match search, see compress.cpp), bzip2 with 900k
// blocks; kAuto keeps the smaller item (zlib on a tie).
// Empty data gives the method byte alone, which decodes to nothing.
std::vector<uint8_t> EncodeStored(const uint8_t* data, size_t size, Method method);

// A stored item that does not decode to what its entry or record says; what() tells why.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes a stored item of `size` bytes into `out`, which must come to exactly
// `expected` bytes. Throws DecodeError when it does not; `out` then holds at most
// `expected` bytes of what was decoded.
void DecodeStored(const uint8_t* item, size_t size, size_t expected, std::vector<uint8_t>* out);

const char* MethodName(uint8_t method_byte);

}  // namespace ferry::builder
