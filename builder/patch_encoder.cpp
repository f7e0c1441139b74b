#include "builder/patch_encoder.h"

#include <divsufsort.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "builder/compress.h"
#include "format/byte_reader.h"
#include "format/byte_writer.h"
#include "format/patch.h"

namespace ferry::builder {
namespace {

namespace patch = format::patch;

// A copy is taken when it saves at least this many bytes over sending its bytes as
// literals (before compression): its length minus the opcode and the offset field.
constexpr int64_t kMinGain = 3;
// Matches are measured up to this length; a longer run continues as the next match.
constexpr size_t kMaxMatch = size_t(1) << 20;
// Suffix-array neighbours examined for an equally long match with a cheaper offset.
constexpr int kNeighbours = 48;

struct Match {
  size_t pos = 0;  // in the old file
  size_t len = 0;
};

size_t CommonLength(const uint8_t* a, size_t an, const uint8_t* b, size_t bn) {
  size_t n = std::min({an, bn, kMaxMatch});
  size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// The bytes a copy saves over literals.
int64_t Gain(const Match& m, int64_t base_pos) {
  if (m.len == 0) return INT64_MIN;
  int64_t offset = int64_t(m.pos) - base_pos;
  return int64_t(m.len) - 1 - patch::OffsetFieldSize(offset);
}

// Longest matches of the new file's suffixes in the old file.
class SuffixMatcher {
 public:
  explicit SuffixMatcher(std::span<const uint8_t> old_file) : old_(old_file) {
    if (old_.size() >= size_t(INT32_MAX))
      throw std::runtime_error("a patch base of 2 GiB or more is not supported");
    sa_.resize(old_.size());
    if (!old_.empty() && divsufsort(old_.data(), sa_.data(), saidx_t(old_.size())) != 0)
      throw std::runtime_error("cannot sort the patch base (out of memory?)");
  }

  // The best match for `text` given the current base position: the longest one, and
  // among the longest the cheapest to address; the two positions where a copy would
  // continue the previous one (base_pos, and base_pos plus the pending literals, where
  // an edit of the same size resumes) compete by their gain.
  Match Best(const uint8_t* text, size_t n, int64_t base_pos, size_t pending) const {
    Match best = Longest(text, n, base_pos);
    for (int64_t at : {base_pos, base_pos + int64_t(pending)}) {
      if (at < 0 || size_t(at) >= old_.size()) continue;
      Match near{size_t(at), CommonLength(old_.data() + at, old_.size() - size_t(at), text, n)};
      if (Gain(near, base_pos) >= Gain(best, base_pos)) best = near;
    }
    return best;
  }

 private:
  size_t LengthAt(size_t index, const uint8_t* text, size_t n) const {
    size_t pos = size_t(sa_[index]);
    return CommonLength(old_.data() + pos, old_.size() - pos, text, n);
  }

  // True when the old suffix at `index` sorts before `text`.
  bool Before(size_t index, const uint8_t* text, size_t n) const {
    size_t pos = size_t(sa_[index]);
    size_t len = std::min(old_.size() - pos, n);
    int c = std::memcmp(old_.data() + pos, text, len);
    return c < 0 || (c == 0 && old_.size() - pos < n);
  }

  Match Longest(const uint8_t* text, size_t n, int64_t base_pos) const {
    if (sa_.empty() || n == 0) return {};
    size_t lo = 0, hi = sa_.size();  // first suffix not before text: lo
    while (lo < hi) {
      size_t mid = lo + (hi - lo) / 2;
      if (Before(mid, text, n)) lo = mid + 1;
      else hi = mid;
    }
    // The longest match is next to where text would sort: at lo or just before it.
    size_t index = lo < sa_.size() ? lo : lo - 1;
    size_t len = LengthAt(index, text, n);
    if (index == lo && lo > 0 && LengthAt(lo - 1, text, n) > len) {
      index = lo - 1;
      len = LengthAt(index, text, n);
    }
    if (len == 0) return {};
    Match best{size_t(sa_[index]), len};
    // Equally long matches are neighbours in the suffix array.
    auto consider = [&](size_t j) {
      if (LengthAt(j, text, n) < len) return false;
      Match m{size_t(sa_[j]), len};
      if (Gain(m, base_pos) > Gain(best, base_pos)) best = m;
      return true;
    };
    for (size_t j = index, k = 0; j > 0 && k < kNeighbours && consider(j - 1); --j, ++k) {}
    for (size_t j = index + 1, k = 0; j < sa_.size() && k < kNeighbours && consider(j); ++j, ++k) {}
    return best;
  }

  std::span<const uint8_t> old_;
  std::vector<saidx_t> sa_;
};

// Turns literals and copies into commands in their shortest forms.
class CommandWriter {
 public:
  explicit CommandWriter(DeltaBlocks& out) : out_(out) {}

  void Literal(uint8_t byte) { pending_.push_back(byte); }

  void Copy(size_t pos, size_t len, int64_t base_pos) {
    int64_t offset = int64_t(pos) - base_pos;
    size_t merged = pending_.size() % patch::kMaxLiteralRun;
    if (merged == 0 || merged > patch::kMaxMergedLiterals || len > patch::kMaxMergedCopy) merged = 0;
    FlushLiterals(pending_.size() - merged);
    if (merged) {
      Put(uint32_t(merged), uint32_t(len), offset);
      out_.data.insert(out_.data.end(), pending_.begin(), pending_.end());
      pending_.clear();
    } else {
      while (len > 0) {
        size_t chunk = std::min<size_t>(len, patch::kReadBufferSize);
        if (len - chunk == 1) --chunk;  // a copy of one byte has no form
        Put(0, uint32_t(chunk), offset);
        len -= chunk;
        offset = 0;
      }
    }
  }

  void Finish() { FlushLiterals(pending_.size()); }

 private:
  void Put(uint32_t literals, uint32_t copy, int64_t offset) {
    uint8_t bytes[patch::kMaxCommandSize];
    uint32_t n = patch::EncodeCommand(bytes, literals, copy, offset);
    out_.commands.insert(out_.commands.end(), bytes, bytes + n);
  }

  // Sends the first `count` pending literals as literal-only commands.
  void FlushLiterals(size_t count) {
    for (size_t done = 0; done < count;) {
      size_t run = std::min<size_t>(count - done, patch::kMaxLiteralRun);
      Put(uint32_t(run), 0, 0);
      done += run;
    }
    out_.data.insert(out_.data.end(), pending_.begin(), pending_.begin() + ptrdiff_t(count));
    pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(count));
  }

  DeltaBlocks& out_;
  std::vector<uint8_t> pending_;
};

}  // namespace

DeltaBlocks EncodeDelta(std::span<const uint8_t> old_file, std::span<const uint8_t> new_file) {
  DeltaBlocks out;
  SuffixMatcher matcher(old_file);
  CommandWriter writer(out);
  const uint8_t* text = new_file.data();
  size_t n = new_file.size();
  int64_t base_pos = 0;
  size_t pending = 0;
  for (size_t i = 0; i < n;) {
    Match m = matcher.Best(text + i, n - i, base_pos, pending);
    if (m.len < 2 || Gain(m, base_pos) < kMinGain) {
      writer.Literal(text[i++]);
      ++pending;
      continue;
    }
    // Lazy: a clearly better match one byte later wins over this one.
    if (i + 1 < n) {
      Match next = matcher.Best(text + i + 1, n - i - 1, base_pos, pending + 1);
      if (next.len >= 2 && Gain(next, base_pos) > Gain(m, base_pos) + 1) {
        writer.Literal(text[i++]);
        ++pending;
        continue;
      }
    }
    writer.Copy(m.pos, m.len, base_pos);
    base_pos = int64_t(m.pos + m.len);
    pending = 0;
    i += m.len;
  }
  writer.Finish();
  return out;
}

namespace {

// The block's smallest stored item among the methods the build's method allows: an LZMA
// build keeps to LZMA (its Package needs no other decoder), zlib and bzip2 builds to
// those two, auto tries all three.
std::vector<uint8_t> StoredBlock(const std::vector<uint8_t>& block, Method method,
                                 uint32_t lzma_dictionary_cap) {
  if (method == Method::kLzma || method == Method::kAuto)
    return EncodeStored(block.data(), block.size(), method, lzma_dictionary_cap);
  std::vector<uint8_t> z = EncodeStored(block.data(), block.size(), Method::kZlib);
  std::vector<uint8_t> b = EncodeStored(block.data(), block.size(), Method::kBzip2);
  return b.size() < z.size() ? b : z;
}

}  // namespace

std::vector<uint8_t> EncodePatchBlock(const std::vector<uint8_t>& block, Method method,
                                      uint32_t lzma_dictionary_cap) {
  format::ByteWriter w;
  size_t length = block.size();
  if (length > 0xFFFFFFFFu) throw std::runtime_error("a patch block of 4 GiB or more");
  uint8_t wide_length = length > 0xFFFF ? patch::kBlockLengthU32 : 0;
  std::vector<uint8_t> stored;
  if (length > 0) stored = StoredBlock(block, method, lzma_dictionary_cap);
  uint8_t wide_stored = stored.size() > 0xFFFF ? patch::kBlockStoredU32 : 0;
  size_t stored_field = wide_stored ? 4 : 2;
  bool compress = length > 0 && stored.size() + stored_field < length;
  w.U8(uint8_t(wide_length | (compress ? patch::kBlockCompressed | wide_stored : 0)));
  if (wide_length) w.U32(uint32_t(length));
  else w.U16(uint16_t(length));
  if (length == 0) return w.Take();
  if (compress) {
    if (wide_stored) w.U32(uint32_t(stored.size()));
    else w.U16(uint16_t(stored.size()));
    w.Bytes(stored);
  } else {
    w.Bytes(block);
  }
  return w.Take();
}

std::vector<uint8_t> EncodePatch(std::span<const uint8_t> old_file, std::span<const uint8_t> new_file,
                                 Method method, uint32_t lzma_dictionary_cap) {
  DeltaBlocks blocks = EncodeDelta(old_file, new_file);
  std::vector<uint8_t> out = EncodePatchBlock(blocks.commands, method, lzma_dictionary_cap);
  std::vector<uint8_t> data = EncodePatchBlock(blocks.data, method, lzma_dictionary_cap);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

namespace {

// Reads one block of patch data; throws DecodeError naming what is wrong.
std::vector<uint8_t> ReadBlock(format::ByteReader& r, const char* name) {
  uint8_t header = r.U8();
  uint32_t length = patch::BlockLengthWidth(header) == 4 ? r.U32() : r.U16();
  if (!r.ok()) throw DecodeError(std::string("the patch's ") + name + " block is cut short");
  std::vector<uint8_t> out;
  if (length == 0) return out;
  if (header & patch::kBlockCompressed) {
    uint32_t stored = patch::BlockStoredWidth(header) == 4 ? r.U32() : r.U16();
    const uint8_t* item = r.Bytes(stored);
    if (!r.ok() || !item) throw DecodeError(std::string("the patch's ") + name + " block is cut short");
    DecodeStored(item, stored, length, &out);
    return out;
  }
  const uint8_t* raw = r.Bytes(length);
  if (!raw) throw DecodeError(std::string("the patch's ") + name + " block is cut short");
  return std::vector<uint8_t>(raw, raw + length);
}

class MemoryBase final : public patch::PatchBase {
 public:
  explicit MemoryBase(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint32_t Size() override { return uint32_t(bytes_.size()); }
  bool ReadAt(uint32_t position, uint8_t* buffer, uint32_t count) override {
    if (!format::RangeInside(bytes_.size(), position, count)) return false;
    std::memcpy(buffer, bytes_.data() + position, count);
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
};

class MemoryOutput final : public patch::PatchOutput {
 public:
  MemoryOutput(std::vector<uint8_t>& out, size_t limit) : out_(out), limit_(limit) {}
  patch::ApplyStatus Write(const uint8_t* bytes, uint32_t count) override {
    if (count > limit_ - out_.size()) return patch::kApplyWriteShort;
    out_.insert(out_.end(), bytes, bytes + count);
    return patch::kApplyOk;
  }

 private:
  std::vector<uint8_t>& out_;
  size_t limit_;
};

const char* ApplyFailure(patch::ApplyStatus status) {
  switch (status) {
    case patch::kApplyNoDataBlock: return "a literal command without a data block";
    case patch::kApplyBaseReadFailed: return "the base cannot be read";
    case patch::kApplyWriteShort: return "the result is longer than the file";
    default: return "the commands run outside their blocks or the base";
  }
}

}  // namespace

std::vector<uint8_t> PatchBlockMethods(std::span<const uint8_t> patch_data) {
  format::ByteReader r(patch_data.data(), patch_data.size());
  std::vector<uint8_t> methods;
  for (int block = 0; block < 2; ++block) {
    uint8_t header = r.U8();
    uint32_t length = patch::BlockLengthWidth(header) == 4 ? r.U32() : r.U16();
    if (!r.ok() || length == 0) continue;
    uint32_t size = length;
    if (header & patch::kBlockCompressed) size = patch::BlockStoredWidth(header) == 4 ? r.U32() : r.U16();
    const uint8_t* bytes = r.Bytes(size);
    if (!r.ok() || !bytes) break;
    if ((header & patch::kBlockCompressed) && size > 0) methods.push_back(bytes[0]);
  }
  return methods;
}

std::vector<uint8_t> ApplyPatchData(std::span<const uint8_t> patch_data, std::span<const uint8_t> base,
                                    size_t expected_size) {
  if (base.size() > 0xFFFFFFFFu || expected_size > 0xFFFFFFFFu)
    throw DecodeError("a patched file or its base of 4 GiB or more");
  format::ByteReader r(patch_data.data(), patch_data.size());
  std::vector<uint8_t> commands = ReadBlock(r, "command");
  std::vector<uint8_t> data = ReadBlock(r, "data");
  std::vector<uint8_t> output_buffer(patch::kOutputBufferSize), read_buffer(patch::kReadBufferSize);
  patch::PatchInput in{commands.data(), commands.size(), data.empty() ? nullptr : data.data(),
                       data.size(), output_buffer.data(), read_buffer.data()};
  std::vector<uint8_t> out;
  MemoryBase source(base);
  MemoryOutput sink(out, expected_size);
  patch::PatchResult result;
  patch::ApplyStatus status = patch::ApplyCommands(in, source, sink, &result);
  if (status != patch::kApplyOk) throw DecodeError(std::string("invalid patch: ") + ApplyFailure(status));
  if (out.size() != expected_size)
    throw DecodeError("the patch makes " + std::to_string(out.size()) + " bytes, not " +
                      std::to_string(expected_size));
  return out;
}

}  // namespace ferry::builder
