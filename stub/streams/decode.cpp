#include "streams/decode.h"

#include "common/memory.h"
#include "format/records.h"
#include "streams/engines.h"

namespace ferry::stub {
namespace {

// Where an engine's output goes.
class Sink {
 public:
  virtual uint8_t* Space(uint32_t* space) = 0;
  virtual DecodeStatus Commit(uint32_t produced) = 0;
  // True when the sink wants no more bytes (decoding stops before the stream's end).
  virtual bool Satisfied() const { return false; }

 protected:
  ~Sink() = default;
};

// Output into a file (or nowhere), 12,288 bytes at a time, counted and checksummed, up
// to `limit` bytes.
class StreamSink final : public Sink {
 public:
  StreamSink(DecodedOutput* out, uint8_t* buffer, uint32_t* size, uint32_t* checksum,
             uint32_t limit)
      : out_(out), buffer_(buffer), size_(size), checksum_(checksum), left_(limit) {}
  uint8_t* Space(uint32_t* space) override {
    *space = left_ < kDecodeOutputChunk ? left_ : kDecodeOutputChunk;
    return buffer_;
  }
  DecodeStatus Commit(uint32_t produced) override {
    left_ -= produced;
    if (size_) *size_ += produced;
    if (checksum_) *checksum_ = format::PayloadChecksum(buffer_, produced, *checksum_);
    if (out_ && out_->Write(buffer_, produced) != FileStatus::kOk) return DecodeStatus::kWriteError;
    return DecodeStatus::kOk;
  }
  bool Satisfied() const override { return left_ == 0; }

 private:
  DecodedOutput* out_;
  uint8_t* buffer_;
  uint32_t* size_;
  uint32_t* checksum_;
  uint32_t left_;
};

// Output straight into a block of fixed size. Once it is full the engine gets one more
// byte of room, so that it can reach the stream's end (which an engine with no room at
// all may not look for); a byte produced there is one too many.
class MemorySink final : public Sink {
 public:
  MemorySink(uint8_t* block, uint32_t size) : next_(block), left_(size) {}
  uint8_t* Space(uint32_t* space) override {
    *space = left_ ? left_ : 1;
    return left_ ? next_ : &overflow_;
  }
  DecodeStatus Commit(uint32_t produced) override {
    if (!left_) return DecodeStatus::kDataError;
    next_ += produced;
    left_ -= produced;
    return DecodeStatus::kOk;
  }

 private:
  uint8_t* next_;
  uint32_t left_;
  uint8_t overflow_ = 0;
};

// One item's stream: its engine, fed from `coded` bytes of input read in chunks of at
// most 8192. Fill runs until the stream ends or the sink is satisfied, and can be called
// again with another sink to go on where it stopped.
class ItemStream {
 public:
  DecodeStatus Start(uint8_t method, uint32_t coded, uint8_t* input) {
    input_ = input;
    coded_left_ = coded;
    want_input_ = true;
    ended_ = false;
    DecodeStatus status;
    engine_ = StartEngine(method, coded, &storage_, &status);
    return status;
  }
  DecodeStatus Fill(StoredInput& in, Sink& sink);
  // Returns: false when the engine reports an error at its end.
  bool End() {
    bool ok = !engine_ || engine_->End();
    engine_ = nullptr;
    return ok;
  }
  bool ended() const { return ended_; }
  uint32_t coded_left() const { return coded_left_; }

 private:
  DecodeStatus Feed(StoredInput& in);
  DecodeStatus RunOnce(Sink& sink);

  EngineStorage storage_;
  Engine* engine_ = nullptr;
  uint8_t* input_ = nullptr;
  uint32_t coded_left_ = 0;
  bool want_input_ = true;
  bool ended_ = false;
};

DecodeStatus ItemStream::Feed(StoredInput& in) {
  // Input that runs out before the stream ends is a damaged item.
  if (coded_left_ == 0) return DecodeStatus::kDataError;
  uint32_t chunk = coded_left_ < kDecodeInputChunk ? coded_left_ : kDecodeInputChunk;
  if (in.ReadStored(input_, chunk) != FileStatus::kOk) return DecodeStatus::kReadError;
  coded_left_ -= chunk;
  engine_->Feed(input_, chunk);
  want_input_ = false;
  return DecodeStatus::kOk;
}

DecodeStatus ItemStream::RunOnce(Sink& sink) {
  uint32_t space = 0;
  uint8_t* out = sink.Space(&space);
  uint32_t produced = 0;
  Step step = engine_->Run(out, space, &produced);
  if (produced) {
    DecodeStatus status = sink.Commit(produced);
    if (status != DecodeStatus::kOk) return status;
  }
  switch (step) {
    case Step::kError: return DecodeStatus::kDataError;
    case Step::kNoMemory: return DecodeStatus::kOutOfMemory;
    case Step::kEnd: ended_ = true; break;
    case Step::kStalled:
      // Stuck with input left: the stream wants more room than there is.
      if (engine_->InputLeft()) return DecodeStatus::kDataError;
      want_input_ = true;
      break;
    case Step::kProgress: want_input_ = engine_->InputLeft() == 0 && produced < space; break;
  }
  return DecodeStatus::kOk;
}

DecodeStatus ItemStream::Fill(StoredInput& in, Sink& sink) {
  while (!ended_ && !sink.Satisfied()) {
    DecodeStatus status = want_input_ ? Feed(in) : DecodeStatus::kOk;
    if (status == DecodeStatus::kOk) status = RunOnce(sink);
    if (status != DecodeStatus::kOk) return status;
  }
  return DecodeStatus::kOk;
}

// Reads the method byte.
// Returns: true when decoding should go on; false with the final status in *done.
bool StartItem(StoredInput& in, uint32_t stored_size, uint8_t* method, DecodeStatus* done) {
  // A stored size of 0 cannot hold the method byte; the item is invalid.
  if (stored_size == 0 || in.ReadStored(method, 1) != FileStatus::kOk) {
    *done = DecodeStatus::kDataError;
    return false;
  }
  *done = DecodeStatus::kOk;
  return stored_size > 1;  // no coded data: nothing to write
}

// Decodes a whole item's stream into `sink`: it must end inside its stored size.
DecodeStatus DecodeWhole(StoredInput& in, uint8_t method, uint32_t coded, uint8_t* input,
                         Sink& sink) {
  ItemStream stream;
  DecodeStatus status = stream.Start(method, coded, input);
  if (status == DecodeStatus::kOk) status = stream.Fill(in, sink);
  if (status == DecodeStatus::kOk && !stream.ended()) status = DecodeStatus::kDataError;
  if (!stream.End() && status == DecodeStatus::kOk) status = DecodeStatus::kDataError;
  return status;
}

// The solid block being read: its stream, where it lies, how many decoded bytes have
// been handed out, and its input and output chunks.
struct OpenBlock {
  ItemStream stream;
  uint32_t payload_offset = 0;
  uint32_t stored_size = 0;
  uint32_t position = 0;
  uint8_t* buffers = nullptr;
  bool busy = false;           // DecodeBlockRange is under way
  bool close_pending = false;  // CloseBlock was called meanwhile
};
OpenBlock g_block;

void ReleaseBlock() {
  g_block.stream.End();
  Free(&g_block.buffers);
  g_block.close_pending = false;
}

bool ContinuesOpenBlock(const BlockRange& range) {
  return g_block.buffers && g_block.payload_offset == range.payload_offset &&
         g_block.stored_size == range.stored_size && range.offset >= g_block.position;
}

// Positions the input where the block's reading stopped, or opens the block at its start.
DecodeStatus ReachBlock(PayloadInput& in, const BlockRange& range) {
  if (ContinuesOpenBlock(range)) {
    // All of it read (into the input chunk): there is nothing to position, and the
    // block's end may be the end of the payload, past which no volume follows.
    uint32_t left = g_block.stream.coded_left();
    if (left == 0) return DecodeStatus::kOk;
    uint32_t read = g_block.stored_size - left;
    return in.Seek(g_block.payload_offset + read) ? DecodeStatus::kOk : DecodeStatus::kReadError;
  }
  ReleaseBlock();
  uint8_t method = 0;
  DecodeStatus status = DecodeStatus::kOk;
  if (!in.Seek(range.payload_offset)) return DecodeStatus::kReadError;
  if (!StartItem(in, range.stored_size, &method, &status)) {
    return status == DecodeStatus::kOk ? DecodeStatus::kDataError : status;  // an empty block
  }
  if (!Allocate(kDecodeInputChunk + kDecodeOutputChunk, &g_block.buffers)) {
    return DecodeStatus::kOutOfMemory;
  }
  g_block.payload_offset = range.payload_offset;
  g_block.stored_size = range.stored_size;
  g_block.position = 0;
  return g_block.stream.Start(method, range.stored_size - 1, g_block.buffers);
}

// Decodes `count` bytes of the open block into `out` (nowhere when null).
DecodeStatus TakeFromBlock(PayloadInput& in, DecodedOutput* out, uint32_t count,
                           uint32_t* checksum) {
  uint32_t produced = 0;
  StreamSink sink(out, g_block.buffers + kDecodeInputChunk, &produced, checksum, count);
  DecodeStatus status = g_block.stream.Fill(in, sink);
  g_block.position += produced;
  if (status == DecodeStatus::kOk && produced != count) status = DecodeStatus::kDataError;
  return status;
}

}  // namespace

DecodeStatus DecodeItem(StoredInput& in, uint32_t stored_size, DecodedOutput& out,
                        uint32_t* decoded_size, uint32_t* checksum) {
  if (decoded_size) *decoded_size = 0;
  if (checksum) *checksum = 0;
  uint8_t method = 0;
  DecodeStatus status = DecodeStatus::kOk;
  if (!StartItem(in, stored_size, &method, &status)) return status;
  HeapBlock<uint8_t> buffers;
  if (!buffers.Allocate(kDecodeInputChunk + kDecodeOutputChunk)) return DecodeStatus::kOutOfMemory;
  StreamSink sink(&out, buffers.get() + kDecodeInputChunk, decoded_size, checksum, 0xFFFFFFFFu);
  return DecodeWhole(in, method, stored_size - 1, buffers.get(), sink);
}

DecodeStatus DecodeItemToMemory(StoredInput& in, uint8_t* block, uint32_t decoded_size,
                                uint32_t stored_size) {
  uint8_t method = 0;
  DecodeStatus status = DecodeStatus::kOk;
  if (!StartItem(in, stored_size, &method, &status)) return status;
  HeapBlock<uint8_t> input;
  if (!input.Allocate(kDecodeInputChunk)) return DecodeStatus::kOutOfMemory;
  MemorySink sink(block, decoded_size);
  return DecodeWhole(in, method, stored_size - 1, input.get(), sink);
}

DecodeStatus DecodeBlockRange(PayloadInput& in, const BlockRange& range, DecodedOutput& out,
                              uint32_t* checksum) {
  if (checksum) *checksum = 0;
  g_block.busy = true;
  DecodeStatus status = ReachBlock(in, range);
  if (status == DecodeStatus::kOk) status = TakeFromBlock(in, nullptr, range.offset - g_block.position, nullptr);
  if (status == DecodeStatus::kOk) status = TakeFromBlock(in, &out, range.size, checksum);
  g_block.busy = false;
  if (status != DecodeStatus::kOk || g_block.close_pending) ReleaseBlock();
  return status;
}

void CloseBlock() {
  if (g_block.busy) {
    g_block.close_pending = true;
    return;
  }
  ReleaseBlock();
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
