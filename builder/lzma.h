// LZMA items, encoded by liblzma (the decoder is with the others in compress.cpp).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ferry::builder {

// The dictionary an item of `size` bytes gets: the smallest power of two of at least
// 64 KiB that holds it, at most `cap`. A larger dictionary than the data finds nothing
// more and makes the installer allocate memory it does not use.
uint32_t LzmaDictionaryFor(uint64_t size, uint32_t cap);

// The stream of an LZMA item (format/records.h), method byte first: the 5 property
// bytes and the data, ended by the end marker. `dictionary` is at least 4 KiB.
std::vector<uint8_t> LzmaEncode(const uint8_t* data, size_t size, uint32_t dictionary);

// The size of the stream LzmaEncode would give with fast settings: for telling whether
// data shrinks at all, without the cost of the full encoder.
size_t LzmaQuickSize(const uint8_t* data, size_t size);

}  // namespace ferry::builder
