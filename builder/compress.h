// Stored items: one method byte followed by a zlib or bzip2 stream.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "builder/model.h"

namespace ferry::builder {

// zlib streams from libdeflate at level 7 (see compress.cpp), bzip2 with 900k blocks;
// kAuto keeps the smaller item (zlib on a tie). When the method does not make the data
// smaller than a zlib stream of stored blocks would hold it, the item is that raw stream
// (method byte 1), whatever the method: the installer then copies it instead of
// decoding. Empty data gives the method byte alone, which decodes
// to nothing.
std::vector<uint8_t> EncodeStored(const uint8_t* data, size_t size, Method method);

// Large items are tried in segments before they are compressed whole: the segments run
// on all threads at once, and when no segment shrinks under the item's method, the item
// is stored raw (RawStored) without the whole-item pass, which on incompressible data
// costs as much as the segments together and runs on one thread. Items of at least two
// segments are tried; the last segment is what is left.
constexpr size_t kTrialSegment = size_t(4) << 20;
constexpr uint64_t kTrialFrom = 2 * kTrialSegment;

// True when `method` makes these bytes smaller than a raw item would hold them.
bool Shrinks(const uint8_t* data, size_t size, Method method);

// The item as a zlib stream of stored blocks (method byte 1): what EncodeStored gives
// when compressing does not help.
std::vector<uint8_t> RawStored(const uint8_t* data, size_t size);

// Reads `n` bytes of an item at `offset` into `out`; false when it cannot.
using ItemReader = std::function<bool(uint64_t offset, size_t n, std::vector<uint8_t>* out)>;

// True when the stored item of `size` bytes is a zlib stream made of stored blocks only:
// its data kept as it is. Reads the method byte, the stream header and each block header.
bool IsRawItem(const ItemReader& read, uint64_t size);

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
