#include "streams/decode.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdlib>

#include "common/memory.h"
#include "format/records.h"

// libbz2 built without stdio support calls this when one of its own consistency checks
// fails. Its state cannot be trusted after that, so the program ends at once with the
// exit code of a broken Package. (Defined beside the decoder so that the static link
// always pulls it in.)
extern "C" void bz_internal_error(int error_code) {
  (void)error_code;
  std::_Exit(-1);
}

namespace ferry::stub {
namespace {

// What one call of a decoder engine achieved.
enum class Step { kProgress, kEnd, kStalled, kError };

// inflate, fed chunk by chunk without flushing.
class ZlibEngine {
 public:
  DecodeStatus Init() {
    int rc = inflateInit(&stream_);
    if (rc == Z_MEM_ERROR) return DecodeStatus::kOutOfMemory;
    return rc == Z_OK ? DecodeStatus::kOk : DecodeStatus::kDataError;
  }
  void Feed(uint8_t* input, uint32_t count) {
    stream_.next_in = input;
    stream_.avail_in = count;
  }
  uint32_t InputLeft() const { return stream_.avail_in; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) {
    stream_.next_out = out;
    stream_.avail_out = space;
    uint32_t input_before = stream_.avail_in;
    int rc = inflate(&stream_, Z_NO_FLUSH);
    *produced = space - stream_.avail_out;
    if (rc == Z_STREAM_END) return Step::kEnd;
    if (rc == Z_BUF_ERROR) return Step::kStalled;  // no progress was possible
    if (rc != Z_OK) return Step::kError;
    if (*produced == 0 && stream_.avail_in == input_before) return Step::kStalled;
    return Step::kProgress;
  }
  bool End() { return inflateEnd(&stream_) == Z_OK; }

 private:
  z_stream stream_{};
};

// BZ2_bzDecompress with verbosity 0 and the normal (not small) memory mode.
class Bzip2Engine {
 public:
  DecodeStatus Init() {
    int rc = BZ2_bzDecompressInit(&stream_, 0, 0);
    if (rc == BZ_MEM_ERROR) return DecodeStatus::kOutOfMemory;
    return rc == BZ_OK ? DecodeStatus::kOk : DecodeStatus::kDataError;
  }
  void Feed(uint8_t* input, uint32_t count) {
    stream_.next_in = reinterpret_cast<char*>(input);
    stream_.avail_in = count;
  }
  uint32_t InputLeft() const { return stream_.avail_in; }
  Step Run(uint8_t* out, uint32_t space, uint32_t* produced) {
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = space;
    uint32_t input_before = stream_.avail_in;
    int rc = BZ2_bzDecompress(&stream_);
    *produced = space - stream_.avail_out;
    if (rc == BZ_STREAM_END) return Step::kEnd;
    if (rc != BZ_OK) return Step::kError;
    if (*produced == 0 && stream_.avail_in == input_before) return Step::kStalled;
    return Step::kProgress;
  }
  bool End() { return BZ2_bzDecompressEnd(&stream_) == BZ_OK; }

 private:
  bz_stream stream_{};
};

// Output into a file, 12,288 bytes at a time, counted and checksummed.
class FileSink {
 public:
  FileSink(DecodedOutput& out, uint8_t* buffer, uint32_t* size, uint32_t* checksum)
      : out_(out), buffer_(buffer), size_(size), checksum_(checksum) {}
  uint8_t* Space(uint32_t* space) {
    *space = kDecodeOutputChunk;
    return buffer_;
  }
  DecodeStatus Commit(uint32_t produced) {
    if (size_) *size_ += produced;
    if (checksum_) *checksum_ = format::PayloadChecksum(buffer_, produced, *checksum_);
    return out_.Write(buffer_, produced) == FileStatus::kOk ? DecodeStatus::kOk
                                                            : DecodeStatus::kWriteError;
  }

 private:
  DecodedOutput& out_;
  uint8_t* buffer_;
  uint32_t* size_;
  uint32_t* checksum_;
};

// Output straight into a block of fixed size.
class MemorySink {
 public:
  MemorySink(uint8_t* block, uint32_t size) : next_(block), left_(size) {}
  uint8_t* Space(uint32_t* space) {
    *space = left_;
    return next_;
  }
  DecodeStatus Commit(uint32_t produced) {
    next_ += produced;
    left_ -= produced;
    return DecodeStatus::kOk;
  }

 private:
  uint8_t* next_;
  uint32_t left_;
};

// Reads `coded` bytes in chunks of at most 8192 and runs the engine over each chunk
// until the chunk is used up and the output has room left. Stops at the stream's end;
// input that runs out before the stream ends is a data error, and so is a stream that
// wants more output than the sink can take.
template <class Engine, class Sink>
DecodeStatus Pump(Engine& engine, StoredInput& in, uint32_t coded, uint8_t* input, Sink& sink) {
  uint32_t remaining = coded;
  while (remaining > 0) {
    uint32_t chunk = remaining < kDecodeInputChunk ? remaining : kDecodeInputChunk;
    if (in.ReadStored(input, chunk) != FileStatus::kOk) return DecodeStatus::kReadError;
    remaining -= chunk;
    engine.Feed(input, chunk);
    for (;;) {
      uint32_t space = 0;
      uint8_t* out = sink.Space(&space);
      uint32_t produced = 0;
      Step step = engine.Run(out, space, &produced);
      if (produced) {
        DecodeStatus status = sink.Commit(produced);
        if (status != DecodeStatus::kOk) return status;
      }
      if (step == Step::kError) return DecodeStatus::kDataError;
      if (step == Step::kEnd) return DecodeStatus::kOk;
      if (step == Step::kStalled) {
        if (engine.InputLeft() == 0) break;  // wants the next chunk
        return DecodeStatus::kDataError;     // wants more room than there is
      }
      if (engine.InputLeft() == 0 && produced < space) break;
    }
  }
  return DecodeStatus::kDataError;  // the stream did not end inside its stored size
}

template <class Engine, class Sink>
DecodeStatus RunEngine(StoredInput& in, uint32_t coded, uint8_t* input, Sink& sink) {
  Engine engine;
  DecodeStatus status = engine.Init();
  if (status != DecodeStatus::kOk) return status;
  status = Pump(engine, in, coded, input, sink);
  if (!engine.End() && status == DecodeStatus::kOk) status = DecodeStatus::kDataError;
  return status;
}

template <class Sink>
DecodeStatus DecodeWith(uint8_t method, StoredInput& in, uint32_t coded, uint8_t* input, Sink& sink) {
  if (method == format::kMethodZlib) return RunEngine<ZlibEngine>(in, coded, input, sink);
  return RunEngine<Bzip2Engine>(in, coded, input, sink);
}

// Reads the method byte.
// Returns: true when decoding should go on; false with the final status in *done.
bool StartItem(StoredInput& in, uint32_t stored_size, uint8_t* method, DecodeStatus* done) {
  // A stored size of 0 cannot hold the method byte; the item is invalid.
  if (stored_size == 0 || in.ReadStored(method, 1) != FileStatus::kOk) {
    *done = DecodeStatus::kDataError;
    return false;
  }
  if (stored_size == 1) {  // no coded data: nothing to write
    *done = DecodeStatus::kOk;
    return false;
  }
  if (*method != format::kMethodZlib && *method != format::kMethodBzip2) {
    *done = DecodeStatus::kDataError;
    return false;
  }
  return true;
}

}  // namespace

DecodeStatus DecodeItem(StoredInput& in, uint32_t stored_size, DecodedOutput& out,
                        uint32_t* decoded_size, uint32_t* checksum) {
  if (decoded_size) *decoded_size = 0;
  if (checksum) *checksum = 0;
  uint8_t method = 0;
  DecodeStatus status = DecodeStatus::kOk;
  if (!StartItem(in, stored_size, &method, &status)) return status;
  HeapBlock<uint8_t> input, output;
  if (!input.Allocate(kDecodeInputChunk) || !output.Allocate(kDecodeOutputChunk)) {
    return DecodeStatus::kOutOfMemory;
  }
  FileSink sink(out, output.get(), decoded_size, checksum);
  return DecodeWith(method, in, stored_size - 1, input.get(), sink);
}

DecodeStatus DecodeItemToMemory(StoredInput& in, uint8_t* block, uint32_t decoded_size,
                                uint32_t stored_size) {
  uint8_t method = 0;
  DecodeStatus status = DecodeStatus::kOk;
  if (!StartItem(in, stored_size, &method, &status)) return status;
  HeapBlock<uint8_t> input;
  if (!input.Allocate(kDecodeInputChunk)) return DecodeStatus::kOutOfMemory;
  MemorySink sink(block, decoded_size);
  return DecodeWith(method, in, stored_size - 1, input.get(), sink);
}

bool PumpCountdownExpired(int32_t* countdown, uint32_t requested) {
  int64_t left = int64_t(*countdown) - int64_t(requested);
  if (left > 0) {
    *countdown = int32_t(left);
    return false;
  }
  *countdown = kPumpInterval;
  return true;
}

}  // namespace ferry::stub
