// Stored items: one method byte followed by a zlib, bzip2 or LZMA stream, or by the data
// itself (a copy item).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "builder/model.h"
#include "format/records.h"

namespace ferry::builder {

// zlib streams from libdeflate at level 7 (see compress.cpp), bzip2 with 900k blocks,
// LZMA from liblzma (lzma.cpp) with the dictionary LzmaDictionaryFor(size,
// `lzma_dictionary_cap`); kAuto keeps the smallest item (zlib on a tie, then bzip2), and
// kAutoWithoutLzma the smaller of zlib and bzip2.
// When the method does not make the data smaller than StoredAsIs would hold it, the
// item is StoredAsIs: the installer then copies it instead of decoding. Empty data
// gives the method byte alone, which decodes to nothing (a copy item's for kLzma).
std::vector<uint8_t> EncodeStored(const uint8_t* data, size_t size, Method method,
                                  uint32_t lzma_dictionary_cap = format::kLzmaMaxDictionary);

// The data kept as it is: a copy item (method byte 0) for kLzma, so that an LZMA Package
// needs no zlib decoder; RawStored for the other methods.
std::vector<uint8_t> StoredAsIs(const uint8_t* data, size_t size, Method method);

// Large items are tried in segments before they are compressed whole: the segments run
// on all threads at once, and when no segment shrinks under the item's method, the item
// is stored as it is (StoredAsIs) without the whole-item pass, which on incompressible data
// costs as much as the segments together and runs on one thread. Items of at least two
// segments are tried; the last segment is what is left.
constexpr size_t kTrialSegment = size_t(4) << 20;
constexpr uint64_t kTrialFrom = 2 * kTrialSegment;

// True when `method` makes these bytes smaller than StoredAsIs would hold them (LZMA is
// tried with fast settings).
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

// "copy", "zlib", "bzip2", "lzma" or "unknown".
const char* MethodName(uint8_t method_byte);

}  // namespace ferry::builder
