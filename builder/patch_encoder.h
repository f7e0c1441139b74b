// The delta encoder: patch data that turns an old file into a new one, in the command
// format of format/patch.h, and the reverse for `ferry extract`.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "builder/model.h"
#include "format/records.h"

namespace ferry::builder {

// The two blocks of a patch before compression.
struct DeltaBlocks {
  std::vector<uint8_t> commands;
  std::vector<uint8_t> data;  // literal bytes, in the order the commands take them
};

// Matches the new file against a suffix array of the old one: a lazy parse that prefers
// long copies and cheap offsets (near where the previous copy ended), literal runs of
// 1 to 3 bytes merged into the following short copy, copies over 65,536 bytes split.
// Throws std::runtime_error for an old file of 2 GiB or more.
DeltaBlocks EncodeDelta(std::span<const uint8_t> old_file, std::span<const uint8_t> new_file);

// One block in its stored form, whichever is smallest: raw, or compressed with what the
// build's `method` allows (zlib and bzip2 builds: those two; lzma: LZMA; auto: all
// three), so that patches need no decoder the Package's files do not.
std::vector<uint8_t> EncodePatchBlock(const std::vector<uint8_t>& block, Method method = Method::kAuto,
                                      uint32_t lzma_dictionary_cap = format::kLzmaMaxDictionary);

// The patch data of an entry: the command block followed by the data block.
std::vector<uint8_t> EncodePatch(std::span<const uint8_t> old_file, std::span<const uint8_t> new_file,
                                 Method method = Method::kAuto,
                                 uint32_t lzma_dictionary_cap = format::kLzmaMaxDictionary);

// The method bytes of the patch's compressed blocks (none for raw or empty blocks), for
// choosing the installer program; stops quietly where the data is cut short.
std::vector<uint8_t> PatchBlockMethods(std::span<const uint8_t> patch);

// Applies patch data to `base` with the installer's own command decoder. The result must
// come to `expected_size` bytes. Throws DecodeError (builder/compress.h) saying why not.
std::vector<uint8_t> ApplyPatchData(std::span<const uint8_t> patch, std::span<const uint8_t> base,
                                    size_t expected_size);

}  // namespace ferry::builder
